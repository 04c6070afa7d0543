// The list editor's data for the window: the lists being edited with their undo history and
// checks (ListEditorSession), a table model over one list, and the find filter.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QUndoStack>
#include <set>
#include <vector>

#include "core/services.h"
#include "lists/list_editing.h"
#include "lists/reference_order.h"

namespace tolvarin {

// Every change goes through here as one undoable step; the models and the window follow.
class ListEditorSession : public QObject {
  Q_OBJECT
 public:
  ListEditorSession(const Services& svc, EditedLists lists, bool pioneerSwap,
                    QObject* parent = nullptr);

  const Services& services() const { return svc_; }
  const EditedLists& lists() const { return lists_; }
  bool pioneerSwap() const { return pioneerSwap_; }
  QUndoStack* undoStack() { return &undo_; }
  const std::vector<Finding>& findings() const { return findings_; }
  // The findings' texts of a row (0-based), for its marking.
  std::vector<std::string> findingsOf(ListType type, int row) const;

  // Each returns false (after saying why, for an edit) when nothing changed.
  // A field typed by the user; empty result when stored, else the reason it was refused.
  QString editField(ListType type, int row, int column, const QString& text);
  bool moveRows(ListType type, const std::vector<int>& rows, int destination);
  bool moveToPosition(ListType type, const std::vector<int>& rows, int position0);
  bool moveBy(ListType type, const std::vector<int>& rows, int step);  // -1 up, +1 down
  bool sort(ListType type, int column, bool ascending);
  bool insertRow(ListType type, int at);
  bool duplicateRows(ListType type, const std::vector<int>& rows);
  // Deleting transponders that channels use asks first, naming how many.
  bool removeRows(ListType type, const std::vector<int>& rows);
  // Reorders the channels to a reference; the report says what matched.
  bool applyOrder(const ReferenceList& reference, std::string& report);

  // Used by the undo steps.
  void setState(const EditedLists& lists, bool sameShape, ListType type,
                const std::vector<int>& select);

 signals:
  void aboutToReset();
  void reset();
  void fieldsChanged();
  // The rows to select after a step, in the list of that type.
  void selectRows(int type, const std::vector<int>& rows);

 private:
  void push(const QString& text, EditedLists after, ListType type, std::vector<int> selectBefore,
            std::vector<int> selectAfter);
  // The list of that type in the order given, as one step; false when nothing moves.
  bool applyOrder(const QString& text, ListType type, const RowOrder& order,
                  std::vector<int> selectBefore, std::vector<int> selectAfter);
  void recheck();

  const Services& svc_;
  EditedLists lists_;
  bool pioneerSwap_;
  QUndoStack undo_;
  std::vector<Finding> findings_;
  // Row -> indexes into findings_, per list.
  std::vector<std::vector<int>> byRow_[2];
};

// One list as a table: the export's columns, editable in place, rows dragged to reorder.
class ListTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  ListTableModel(ListEditorSession& session, ListType type, QObject* parent = nullptr);

  ListType type() const { return type_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  // An edit that was refused, and why.
  void refused(const QString& reason);

 private:
  ListEditorSession& session_;
  ListType type_;
};

// The find box's filter over a list's model.
class ListFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  ListFilterModel(ListEditorSession& session, ListType type, QObject* parent = nullptr);
  void setFindText(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  ListEditorSession& session_;
  ListType type_;
  std::string text_;
};

}  // namespace tolvarin
