// The list editor: the channel and transponder lists as tables (one tab each), edited in
// place, reordered, sorted, searched and checked, with undo; OK or Apply hands the lists back
// to be stored, Cancel drops them.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "core/outcome.h"
#include "lists/list_table_model.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tolvarin {

class ListEditorWindow : public QDialog {
  Q_OBJECT
 public:
  // Stores the lists (before: as last stored, after: as edited); Done when they arrived.
  using Store = std::function<Outcome(const EditedLists& before, const EditedLists& after)>;

  ListEditorWindow(const Services& svc, EditedLists lists, bool pioneerSwap, Store store,
                   ListType firstTab, const QString& title, QWidget* parent = nullptr);
  ~ListEditorWindow() override;

  ListEditorSession& session() { return *session_; }
  QTabWidget* tabs() const { return tabs_; }
  QTableView* view(ListType type) const;
  ListTableModel* model(ListType type) const;
  QLineEdit* findBox(ListType type) const;
  QListWidget* checks() const { return checks_; }
  QLabel* refusal() const { return refusal_; }
  QDialogButtonBox* buttons() const { return buttons_; }
  const std::string& lastReport() const { return report_; }
  // Whether the lists differ from what was last stored.
  bool unapplied() const;

  // The commands, on the list of the tab shown and its selected rows.
  ListType currentType() const;
  std::vector<int> selectedRows(ListType type) const;  // model rows, ascending
  void selectRows(ListType type, const std::vector<int>& rows);
  void insertRow();
  void duplicateRows();
  void deleteRows();
  void moveUp();
  void moveDown();
  // Moves the selected rows to start at a 1-based position.
  void moveSelectionTo(int position);
  // Asks for a reference file and puts the channels into its order.
  void applyOrderFrom();
  void applyOrderFrom(const std::string& path);
  // Stores the lists; false when they were refused.
  bool apply();

  void reject() override;

 private:
  struct Page;
  void buildPage(ListType type);
  void refreshChecks();
  void updateTitles();
  void sortBy(ListType type, int column);

  const Services& svc_;
  std::unique_ptr<ListEditorSession> session_;
  Store store_;
  EditedLists stored_;
  std::string report_;
  QTabWidget* tabs_;
  QListWidget* checks_;
  QLabel* refusal_;
  QDialogButtonBox* buttons_;
  std::unique_ptr<Page> pages_[2];
  QString title_;
};

}  // namespace tolvarin
