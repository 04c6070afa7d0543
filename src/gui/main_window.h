// The program's home window: the file, block, list and conversion commands over the loaded
// image, the block list with its menu, the compact and expanded layouts and the help. It only
// draws the controller's state and forwards clicks to it.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/app_controller.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace tolvarin {

class ListEditorWindow;

namespace receiver {
struct ReceiverSession;
class ReceiverWindow;
}  // namespace receiver

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(AppController& app, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Sets every caption and tool tip from the message table.
  void Form1_Translate();
  // The stored position and layout, applied once at start-up without the expand move.
  void applyStartLayout();
  void Form_Expand(bool move);
  void Form_Reduce(bool move);
  bool expanded() const { return app_.form().expanded; }
  // The status bar text composed from an action and a detail, and the file fields.
  void showStatus(const std::string& action, const std::string& detail);
  // Shows the controller's state: block list, fields, boxes, options, enabled commands.
  void refresh();

  // A double-click or Enter on a block line: the block on that line opens in the viewer.
  void openBlockLine(int row);
  // "&Load Bin": choose a data file and load it.
  void loadBin();
  // The block-list menu for a row (-1: below the last line), as a right click builds it.
  QMenu* buildBlockMenu(int row);
  // Builds the menu for the row and runs the entry chosen.
  void showBlockMenu(int row, const QPoint& global);
  // Runs the block-list menu entry with this caption.
  void runBlockMenuEntry(const QString& caption);
  // Opens the help at the topic of the current layout.
  void showHelp();

  // "Read Sat" and "Write Sat": the Receiver I/O window in its mode, modal; what it read is
  // taken over when it closes. beforeShow lets a caller (a test) drive the window.
  void readSat();
  void writeSat();
  std::function<void(receiver::ReceiverWindow&)> receiverWindowShown;
  receiver::ReceiverSession& receiverSession();

  // The list editor over the image's lists, modal, on the tab of that list; what it stores
  // arrives in the image. listEditorShown lets a caller (a test) drive the window.
  void editLists(ListType firstTab);
  std::function<void(ListEditorWindow&)> listEditorShown;

  // Where the desktop program opens the other windows; empty until they exist.
  std::function<void()> openBlockViewer, openListViewer, openConfiguration, openAbout, openReadSat,
      openWriteSat;
  // A custom button (0 or 1) and an editor button clicked, with the window's fields taken over.
  std::function<void(int)> customButtonClicked;
  std::function<void(ListKindId)> editTextClicked;
  // Runs once, soon after the window is first activated.
  std::function<void()> firstActivation;

  QListWidget* blockList() const { return list_; }
  QLabel* sizeLabel() const { return size_; }
  QLabel* typeLabel() const { return type_; }
  QLabel* fileLabel() const { return file_; }
  QLabel* statusLabel() const { return status_; }
  QPushButton* loadButton() const { return load_; }
  QList<QPushButton*> fileCommands() const { return needFile_; }
  QPushButton* customButton(int i) const { return i == 0 ? custom1_ : custom2_; }
  QPushButton* editListsButton() const { return editLists_; }
  QPushButton* editButton(ListKindId kind) const {
    return kind == ListKindId::Channels ? editTcs_ : editTpt_;
  }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Widgets to state before a command, state to widgets after it.
  void pullForm();
  void run(const std::function<void()>& command);
  QPushButton* button(QWidget* parent);
  int pixels(int twips) const;
  int twips(int pixels) const;
  void applyWidth();
  // The status text, shortened to the bar's width.
  void showElidedStatus();

  // The list frames of the expanded layout, made when it is first shown.
  void buildListFrames();
  void translateListFrames();
  // The list frames' boxes and options from the form state.
  void showListBoxes();
  // The help icon and the selectable fields, soon after the first paint.
  void finishAfterFirstPaint();
  // Opens the Receiver I/O window in the mode and waits until it is closed.
  void runReceiverWindow(bool writeMode, std::function<void(receiver::ReceiverWindow&)> closed);

  AppController& app_;
  bool pushing_ = false;
  std::unique_ptr<receiver::ReceiverSession> receiver_;
  std::string readSatName_;  // the name a completed Read Sat gave the image
  bool activated_ = false;
  bool paintedOnce_ = false;
  QString statusFull_;  // the status text before shortening

  QWidget* leftPanel_;
  QGroupBox* fileFrame_;
  QGroupBox* controlFrame_;
  QVBoxLayout* rightColumn_;
  // The list frames and their controls: null until the expanded layout is first shown.
  QGroupBox* tcsFrame_ = nullptr;
  QGroupBox* tptFrame_ = nullptr;
  QGroupBox* advancedFrame_;
  QLabel *fileCaption_, *sizeCaption_, *statusCaption_, *typeCaption_;
  QLabel *file_, *size_, *status_, *type_;
  QPushButton *load_, *save_, *readSat_, *writeSat_, *config_;
  QRadioButton *optData_, *optBlock_, *optArea_;
  QButtonGroup* scope_;
  QPushButton *readBlock_, *saveBlock_, *clearBlock_, *viewBlock_, *viewList_, *about_;
  QPushButton *swap_, *cleanup_, *export_, *import_;
  QCheckBox* pioneer_ = nullptr;
  QPushButton *tcsBinButton_ = nullptr, *tcsTxtButton_ = nullptr, *tcs2Txt_ = nullptr,
              *txt2Tcs_ = nullptr;
  QLineEdit *tcsBin_ = nullptr, *tcsTxt_ = nullptr;
  QLabel* tcsMaxLabel_ = nullptr;
  QComboBox* tcsMax_ = nullptr;
  QCheckBox* clean_ = nullptr;
  QPushButton *tptBinButton_ = nullptr, *tptTxtButton_ = nullptr, *tpt2Txt_ = nullptr,
              *txt2Tpt_ = nullptr;
  QLineEdit *tptBin_ = nullptr, *tptTxt_ = nullptr;
  QLabel* tptMaxLabel_ = nullptr;
  QComboBox* tptMax_ = nullptr;
  QPushButton *custom1_, *custom2_, *editTcs_, *editTpt_, *editLists_;
  QListWidget* list_;
  QToolButton *help_, *expand_, *reduce_;
  QList<QPushButton*> needFile_;
};

// The file-name part shown in the file field: after the last separator, shortened when long.
std::string FileFieldText(const std::string& currentFileName);

// Where the help pages are: the build tree while developing, the installed data folder after
// an install.
QString HelpDirectory();

}  // namespace tolvarin
