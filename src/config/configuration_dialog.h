// The Configuration window: the two custom buttons, the editor after export, the language and
// the update check. A view over ConfigurationForm; it is filled each time it opens.
#pragma once

#include <QDialog>
#include <functional>

#include "config/configuration_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvarin {

class ConfigurationDialog : public QDialog {
  Q_OBJECT
 public:
  ConfigurationDialog(ConfigurationForm& form, const MessageTable& texts,
                      QWidget* parent = nullptr);

  // Captions from the message table.
  void FrmCust_Translate();
  // Fills the fields from the records, the settings and the language list.
  void Activate();

  // "Check Now": one interactive update check.
  std::function<void()> checkNow;
  // After OK stored the records: the main window shows the new captions.
  std::function<void()> stored;

  void accept() override;  // CmdOK
  void reject() override;  // CmdCancel, Esc and the window's close button

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ConfigurationFields Fields() const;

  ConfigurationForm& form_;
  const MessageTable& texts_;
  ConfigurationFields shown_;
  bool filling_ = false;
  QGroupBox* frame_[4];
  QLabel *nameLabel_[2], *fileLabel_[2];
  QLineEdit *name_[2], *file_[2], *param_[2];
  QPushButton* selector_[2];
  QRadioButton *programDir_[2], *dataDir_[2];
  QCheckBox *autoEdit_, *exportUtf8_, *autoCheck_;
  QLabel *languageLabel_, *intervalLabel_;
  QComboBox *language_, *interval_;
  QPushButton *checkUpdate_, *ok_, *cancel_;
};

}  // namespace tolvarin
