// The TCS/TPT viewer: the channel list file and the transponder list file named in the main
// window's binary boxes, side by side. It does not block the main window.
#pragma once

#include <QDialog>

#include "viewers/list_view.h"

class QListWidget;

namespace tolvarin {

class ListViewerWindow : public QDialog {
  Q_OBJECT
 public:
  ListViewerWindow(const ListViewerContent& content, QWidget* parent = nullptr);
  QListWidget* tcsList() const { return tcs_; }
  QListWidget* tptList() const { return tpt_; }

 private:
  QListWidget* tcs_;
  QListWidget* tpt_;
};

}  // namespace tolvarin
