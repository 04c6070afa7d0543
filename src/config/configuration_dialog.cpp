/*
 * Builds the Configuration window and copies values between its widgets and a ConfigurationForm,
 * which does all the storing. The constructor lays out two identical custom-button frames, a
 * miscellaneous frame and an update frame, then sets the captions. Each showEvent calls Activate,
 * which asks the form for a ConfigurationFields snapshot and fills the widgets while filling_ is
 * set. OK reads the widgets back with Fields and hands them to the form's Ok; Cancel calls the
 * form's Cancel. Two controls skip that round trip and reach the form as soon as they change: the
 * language box and the auto-check box.
 */
#include "config/configuration_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "qt/latin1.h"

namespace tolvarin {
// The form and the message table are held by reference, so both must outlive the dialog.
ConfigurationDialog::ConfigurationDialog(ConfigurationForm& form, const MessageTable& texts,
                                         QWidget* parent)
    : QDialog(parent), form_(form), texts_(texts) {
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // Index 0 builds the first button's frame and index 1 the second. The object names differ only
  // where the pairs are numbered apart: Label1/Label2 and Option1/Option2 for the first,
  // Label3/Label4 and Option3/Option4 for the second.
  for (int i = 0; i < 2; ++i) {
    const QString n = QString::number(i + 1);
    frame_[i] = new QGroupBox(this);
    frame_[i]->setObjectName("Frame" + n);
    auto* grid = new QGridLayout(frame_[i]);
    nameLabel_[i] = new QLabel(frame_[i]);
    nameLabel_[i]->setObjectName(i == 0 ? "Label1" : "Label3");
    name_[i] = new QLineEdit(frame_[i]);
    name_[i]->setObjectName("TxtName" + n);
    fileLabel_[i] = new QLabel(frame_[i]);
    fileLabel_[i]->setObjectName(i == 0 ? "Label2" : "Label4");
    file_[i] = new QLineEdit(frame_[i]);
    file_[i]->setObjectName("TxtFile" + n);
    file_[i]->setMinimumWidth(280);
    selector_[i] = new QPushButton(QStringLiteral("..."), frame_[i]);
    selector_[i]->setObjectName("Selector" + n);
    selector_[i]->setAutoDefault(false);
    // The button is exactly as wide as four dots plus 16 pixels of padding.
    selector_[i]->setFixedWidth(selector_[i]->fontMetrics().horizontalAdvance("....") + 16);
    param_[i] = new QLineEdit(frame_[i]);
    param_[i]->setObjectName("TxtParam" + n);
    programDir_[i] = new QRadioButton(frame_[i]);
    programDir_[i]->setObjectName(i == 0 ? "Option1" : "Option3");
    dataDir_[i] = new QRadioButton(frame_[i]);
    dataDir_[i]->setObjectName(i == 0 ? "Option2" : "Option4");
    // The group ties each frame's two radio buttons together, so ticking one unticks the other.
    auto* group = new QButtonGroup(frame_[i]);
    group->addButton(programDir_[i]);
    group->addButton(dataDir_[i]);
    nameLabel_[i]->setBuddy(name_[i]);
    fileLabel_[i]->setBuddy(file_[i]);
    // Rows run: name label, name, file label, file box with the selector beside it, parameters,
    // radio pair. Column 1 stretches, so extra width goes to the file box and not to the selector.
    grid->addWidget(nameLabel_[i], 0, 0, 1, 3);
    grid->addWidget(name_[i], 1, 0, 1, 3);
    grid->addWidget(fileLabel_[i], 2, 0, 1, 3);
    grid->addWidget(file_[i], 3, 0, 1, 2);
    grid->addWidget(selector_[i], 3, 2);
    grid->addWidget(param_[i], 4, 0, 1, 3);
    grid->addWidget(programDir_[i], 5, 0);
    grid->addWidget(dataDir_[i], 5, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(frame_[i]);
    // Each lambda captures i by value, so it edits its own box. The form returns the chosen path,
    // or the box's own text when the chooser is cancelled.
    connect(selector_[i], &QPushButton::clicked, this,
            [this, i] { file_[i]->setText(Text(form_.Selector(Bytes(file_[i]->text())))); });
  }

  auto* lower = new QHBoxLayout;
  frame_[2] = new QGroupBox(this);
  frame_[2]->setObjectName("Frame3");
  auto* misc = new QGridLayout(frame_[2]);
  autoEdit_ = new QCheckBox(frame_[2]);
  autoEdit_->setObjectName("Chk_AStart");
  exportUtf8_ = new QCheckBox(frame_[2]);
  exportUtf8_->setObjectName("Chk_Utf8");
  // Not one of the translated texts: the option came later.
  exportUtf8_->setText("Export text as UTF-8");
  languageLabel_ = new QLabel(frame_[2]);
  languageLabel_->setObjectName("LblLang");
  language_ = new QComboBox(frame_[2]);
  language_->setObjectName("CmbLang");
  language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  languageLabel_->setBuddy(language_);
  misc->addWidget(autoEdit_, 0, 0, 1, 2);
  misc->addWidget(exportUtf8_, 1, 0, 1, 2);
  misc->addWidget(languageLabel_, 2, 0);
  misc->addWidget(language_, 2, 1);
  misc->setColumnStretch(1, 1);
  misc->setRowStretch(3, 1);
  // The stretch factors 3 here and 2 for the update frame split extra width 3:2 between the two
  // lower frames.
  lower->addWidget(frame_[2], 3);

  frame_[3] = new QGroupBox(this);
  frame_[3]->setObjectName("Frame4");
  auto* update = new QGridLayout(frame_[3]);
  autoCheck_ = new QCheckBox(frame_[3]);
  autoCheck_->setObjectName("Chk_Auto");
  intervalLabel_ = new QLabel(frame_[3]);
  intervalLabel_->setObjectName("Label5");
  interval_ = new QComboBox(frame_[3]);
  interval_->setObjectName("Cmb_Int");
  intervalLabel_->setBuddy(interval_);
  checkUpdate_ = new QPushButton(frame_[3]);
  checkUpdate_->setObjectName("CmdCheckUpd");
  checkUpdate_->setAutoDefault(false);
  update->addWidget(autoCheck_, 0, 0, 1, 2);
  update->addWidget(intervalLabel_, 1, 0);
  update->addWidget(interval_, 1, 1);
  update->addWidget(checkUpdate_, 2, 0, 1, 2);
  update->setRowStretch(3, 1);
  lower->addWidget(frame_[3], 2);
  layout->addLayout(lower);

  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(this);
  ok_->setObjectName("CmdOK");
  // OK is the default, so Enter accepts. The other buttons turn autoDefault off so focusing them
  // does not take that role.
  ok_->setDefault(true);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName("CmdCancel");
  cancel_->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, &ConfigurationDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &ConfigurationDialog::reject);
  // The language applies as soon as it is picked; Cancel goes back to the stored one.
  connect(language_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Activate clears and refills this box, and that emits this signal, with index -1 after clear.
    // Without the filling_ guard, opening the window would reselect a language, and Select reloads
    // the whole message table.
    if (!filling_ && index >= 0) form_.languages().Select(index);
  });
  connect(autoCheck_, &QCheckBox::clicked, this,
          [this](bool ticked) { form_.AutoCheckClicked(ticked); });
  connect(checkUpdate_, &QPushButton::clicked, this, [this] {
    // With no checkNow callback set, the button does nothing.
    if (!checkNow) return;
    // The button stays disabled for the length of the synchronous call, so it cannot be clicked
    // again while the check runs.
    checkUpdate_->setEnabled(false);
    checkNow();
    checkUpdate_->setEnabled(true);
  });
  FrmCust_Translate();
}

// Every caption is read afresh from texts_, so calling this after a language change relabels the
// open window. The UTF-8 box keeps its fixed text.
void ConfigurationDialog::FrmCust_Translate() {
  const MessageTable& t = texts_;
  setWindowTitle(Text(t[msg::kConfiguration]));
  for (int i = 0; i < 2; ++i) {
    nameLabel_[i]->setText(Text(t[msg::kSelectButtonName]));
    fileLabel_[i]->setText(Text(t[msg::kWhatFileToStart]));
    programDir_[i]->setText(Text(t[msg::kRunInProgramDir]));
    dataDir_[i]->setText(Text(t[msg::kRunInDataFileDir]));
  }
  ok_->setText(Text(t[msg::kOk]));
  cancel_->setText(Text(t[msg::kCancel]));
  languageLabel_->setText(Text(t[msg::kSelectLanguage]));
  checkUpdate_->setText(Text(t[msg::kCheckNow]));
  autoCheck_->setText(Text(t[msg::kAutoCheck]));
  intervalLabel_->setText(Text(t[msg::kIntervalDays]));
  // Both button frames share one caption text; the number appended tells them apart.
  frame_[0]->setTitle(Text(t[msg::kCustomizeButton] + " 1"));
  frame_[1]->setTitle(Text(t[msg::kCustomizeButton] + " 2"));
  frame_[2]->setTitle(Text(t[msg::kMisc]));
  frame_[3]->setTitle(Text(t[msg::kCheckForUpdates]));
  autoEdit_->setText(Text(t[msg::kAutostartEditor]));
  // The dialog takes the parent's icon only when it has a parent.
  if (parentWidget()) setWindowIcon(parentWidget()->windowIcon());
}

void ConfigurationDialog::Activate() {
  FrmCust_Translate();
  // filling_ stays true until every widget is set, so the language handler ignores the signals the
  // filling emits.
  filling_ = true;
  // shown_ is kept because Fields starts from it.
  shown_ = form_.Activate();
  autoCheck_->setChecked(shown_.autoCheck);
  interval_->clear();
  for (const auto& item : shown_.intervals) interval_->addItem(Text(item));
  // The form supplies an interval that is one of the listed items, so this selects an existing
  // entry.
  interval_->setCurrentText(Text(shown_.interval));
  autoEdit_->setChecked(shown_.autoEdit);
  exportUtf8_->setChecked(shown_.exportUtf8);
  for (int i = 0; i < 2; ++i) {
    name_[i]->setText(Text(shown_.name[i]));
    file_[i]->setText(Text(shown_.file[i]));
    param_[i]->setText(Text(shown_.param[i]));
    (shown_.prgDir[i] ? programDir_[i] : dataDir_[i])->setChecked(true);
  }
  language_->clear();
  for (const auto& entry : form_.languages().entries()) language_->addItem(Text(entry));
  // The controller's current selection is shown, even if it was changed earlier and not yet
  // stored.
  language_->setCurrentIndex(form_.languages().selected());
  // The box keeps the least width it had while it was empty; the longest name sets it now,
  // and the window grows to fit.
  language_->setMinimumWidth(language_->sizeHint().width());
  filling_ = false;
}

ConfigurationFields ConfigurationDialog::Fields() const {
  // Starting from shown_ carries the intervals list across, since no widget edits it. The language
  // is not a field; it lives in the controller.
  ConfigurationFields f = shown_;
  for (int i = 0; i < 2; ++i) {
    f.name[i] = Bytes(name_[i]->text());
    f.file[i] = Bytes(file_[i]->text());
    f.param[i] = Bytes(param_[i]->text());
    // prgDir is true only when the program-directory option is ticked; otherwise the data-file
    // directory applies.
    f.prgDir[i] = programDir_[i]->isChecked();
  }
  f.autoEdit = autoEdit_->isChecked();
  f.exportUtf8 = exportUtf8_->isChecked();
  f.autoCheck = autoCheck_->isChecked();
  f.interval = Bytes(interval_->currentText());
  return f;
}

void ConfigurationDialog::showEvent(QShowEvent* event) {
  // Filled when it opens, not each time it regains focus, so a message box over it never
  // throws away what is being typed.
  Activate();
  QDialog::showEvent(event);
}

void ConfigurationDialog::accept() {
  // The form stores first, so the stored callback sees the new records before the dialog closes.
  form_.Ok(Fields());
  if (stored) stored();
  QDialog::accept();
}

void ConfigurationDialog::reject() {
  // Language picks were applied live, so they must be undone here; the other edits only lived in
  // the widgets.
  form_.Cancel();
  QDialog::reject();
}

}  // namespace tolvarin
