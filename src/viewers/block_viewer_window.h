// The block viewer: one block, or the whole data area, as a hex dump and, for a channel or
// transponder list block, as its decoded list. It only reads the image.
#pragma once

#include <QDialog>

#include "viewers/block_view.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tolvarin {

class HexView;

class BlockViewerWindow : public QDialog {
  Q_OBJECT
 public:
  // Fills the viewer for block k of the loaded image, or for the whole data area.
  BlockViewerWindow(const Services& svc, const Document& doc, const ListOptions& options, int k,
                    bool wholeArea, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  HexView* hexView() const { return hex_; }
  QListWidget* list() const { return list_; }
  QLabel* listHeader() const { return listHeader_; }
  // "Go to offset": scrolls to the hex offset typed (within the bytes shown).
  bool goToOffset(const QString& hex);
  QPushButton* compareButton() const { return compare_; }
  // "Compare with file…": a chosen image or list file against the block (or the whole
  // area) shown, in a read-only text window; null when nothing was compared.
  QPlainTextEdit* compareWithFile();

 private:
  const Services& svc_;
  // The image as it was shown: a later change in the main window does not move what is
  // compared.
  Document shown_;
  int block_;
  bool wholeArea_;
  QPushButton* compare_;
  QTabWidget* tabs_;
  HexView* hex_;
  QLabel* hexHeader_;
  QLineEdit* goTo_;
  QListWidget* list_;
  QLabel* listHeader_;
};

}  // namespace tolvarin
