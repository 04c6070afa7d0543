#include "config/qt_settings_store.h"

#include <QSettings>
#include <QStringList>

#include "config/setting_keys.h"

namespace tolvarin {

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            settings::kOrganisation, settings::kApplication)) {}

QtSettingsStore::QtSettingsStore(const std::string& path)
    : settings_(std::make_unique<QSettings>(QString::fromLocal8Bit(path.c_str()),
                                            QSettings::IniFormat)) {}

QtSettingsStore::~QtSettingsStore() = default;

// Values are bytes; they cross into Qt as Latin-1 so every byte comes back unchanged.
std::string QtSettingsStore::get(const std::string& name) {
  settings_->sync();
  const QVariant v = settings_->value(QString::fromLatin1(name.c_str()));
  // A hand-edited file may hold a comma list without quotes, which the INI reader splits.
  if (v.typeId() == QMetaType::QStringList)
    return v.toStringList().join(QLatin1Char(',')).toLatin1().toStdString();
  return v.toString().toLatin1().toStdString();
}

void QtSettingsStore::set(const std::string& name, const std::string& value) {
  settings_->setValue(QString::fromLatin1(name.c_str()),
                      QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())));
  settings_->sync();
}

std::string QtSettingsStore::fileName() const {
  return settings_->fileName().toStdString();
}

}  // namespace tolvarin
