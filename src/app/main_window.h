// The program's first window: loads a data file and shows its block list, size and type.
#pragma once

#include <QMainWindow>

#include "app/app_controller.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tolvarin {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(AppController& app, QWidget* parent = nullptr);
  // "&Load Bin": choose a data file and load it.
  void loadBin();
  void refresh();
  // The status bar text composed from an action and a detail.
  void showStatus(const std::string& action, const std::string& detail);

  QListWidget* blockList() const { return list_; }
  QLabel* sizeLabel() const { return size_; }
  QLabel* typeLabel() const { return type_; }
  QLabel* fileLabel() const { return file_; }
  QPushButton* loadButton() const { return load_; }

 private:
  AppController& app_;
  QListWidget* list_;
  QLabel* file_;
  QLabel* size_;
  QLabel* status_;
  QLabel* type_;
  QPushButton* load_;
};

// The file-name part shown in the file field: after the last separator, shortened when long.
std::string FileFieldText(const std::string& currentFileName);

}  // namespace tolvarin
