// The help pages of the program in a window of their own, with links between the topics.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace tolvarin {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows the page at path and brings the window forward.
  void showTopic(const QString& path);

 private:
  QTextBrowser* browser_;
};

}  // namespace tolvarin
