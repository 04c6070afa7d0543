#include "qt/qt_settings_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

#include "core/setting_keys.h"

namespace tolvarin {
namespace {

// The settings file is read when QSettings opens it; a named pipe or a device there would hold
// the program up (or be replaced by the next save). Only a regular file, or none yet, is used.
bool UsableSettingsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Where QSettings keeps the user's INI file on this platform.
std::string UserSettingsFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (folder + QLatin1Char('/') + QLatin1String(settings::kOrganisation) + QLatin1Char('/') +
          QLatin1String(settings::kApplication) + QLatin1String(".ini"))
      .toLocal8Bit()
      .toStdString();
}

std::string NotKeptNotice(const std::string& path) {
  return "Settings file " + path + " is not a regular file; settings are not kept.";
}

}  // namespace

QtSettingsStore::QtSettingsStore() : path_(UserSettingsFile()) {
  if (UsableSettingsFile(path_)) {
    settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            settings::kOrganisation, settings::kApplication);
    path_ = settings_->fileName().toLocal8Bit().toStdString();
  } else {
    notice_ = NotKeptNotice(path_);
  }
}

QtSettingsStore::QtSettingsStore(const std::string& path) : path_(path) {
  if (UsableSettingsFile(path_))
    settings_ =
        std::make_unique<QSettings>(QString::fromLocal8Bit(path.c_str()), QSettings::IniFormat);
  else
    notice_ = NotKeptNotice(path_);
}

QtSettingsStore::~QtSettingsStore() = default;

// Values are bytes; they cross into Qt as Latin-1 so every byte comes back unchanged.
std::string QtSettingsStore::get(const std::string& name) {
  if (!settings_) {
    const auto it = memory_.find(name);
    return it == memory_.end() ? std::string() : it->second;
  }
  settings_->sync();
  const QVariant v = settings_->value(QString::fromLatin1(name.c_str()));
  // A hand-edited file may hold a comma list without quotes, which the INI reader splits.
  if (v.typeId() == QMetaType::QStringList)
    return v.toStringList().join(QLatin1Char(',')).toLatin1().toStdString();
  return v.toString().toLatin1().toStdString();
}

void QtSettingsStore::set(const std::string& name, const std::string& value) {
  if (!settings_) {
    memory_[name] = value;
    return;
  }
  // An unchanged value is not written: a run that changed nothing leaves the file as it was
  // (and does not overwrite what another run stored meanwhile).
  if (get(name) == value) return;
  settings_->setValue(QString::fromLatin1(name.c_str()),
                      QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())));
  settings_->sync();
}

void QtSettingsStore::update(const std::string& name,
                             const std::function<std::string(const std::string& stored)>& merge) {
  if (!settings_) {
    set(name, merge(get(name)));
    return;
  }
  // Not the settings file's own lock, which the store takes while it writes. On a first run
  // the folder is not there yet, and without it there is no lock.
  const QString file = QString::fromLocal8Bit(path_.c_str());
  QDir().mkpath(QFileInfo(file).absolutePath());
  QLockFile lock(file + QStringLiteral(".update-lock"));
  lock.setStaleLockTime(10000);
  // A lock that cannot be had (a folder not writable, a run hanging on to it) does not keep
  // the value from being stored; it is then only not merged.
  const bool locked = lock.tryLock(5000);
  set(name, merge(get(name)));
  if (locked) lock.unlock();
}

std::string QtSettingsStore::TakeNotice() {
  return std::exchange(notice_, {});
}

std::string QtSettingsStore::fileName() const {
  return path_;
}

}  // namespace tolvarin
