/*
 * Holds the lists being edited and turns every user action into one QUndoStack step. Each action
 * builds a modified copy of lists_ with the list_editing helpers, compares it with the current
 * state, and pushes a StateCommand holding both whole states. QUndoStack::push runs redo at once,
 * so setState is the one place where lists_ changes, findings are recomputed and the signals go
 * out. ListTableModel follows those signals, using a reset when row counts change and dataChanged
 * otherwise, and sends edits and drops back to the session. ListFilterModel filters by reading the
 * session's lists directly.
 */
#include "lists/list_table_model.h"

#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

#include "qt/latin1.h"

namespace tolvarin {
namespace {

// The drag payload's format; drops that do not carry it are refused.
constexpr const char* kRowsMime = "application/x-tolvarin-list-rows";

// Index into byRow_: Channels maps to 0 and any other type maps to 1.
int Index(ListType type) {
  return type == ListType::Channels ? 0 : 1;
}

// A change of lists as one undo step: both states are kept whole (a full channel list is
// 65 KB), so undoing never has to work anything out again.
class StateCommand : public QUndoCommand {
 public:
  // sameShape_ is fixed here from the sizes of the two states. When both lists keep their lengths,
  // applying either state changes only fields, so views get dataChanged instead of a full reset.
  StateCommand(ListEditorSession& session, const QString& text, EditedLists before,
               EditedLists after, ListType type, std::vector<int> selectBefore,
               std::vector<int> selectAfter)
      : QUndoCommand(text),
        session_(session),
        before_(std::move(before)),
        after_(std::move(after)),
        type_(type),
        selectBefore_(std::move(selectBefore)),
        selectAfter_(std::move(selectAfter)),
        sameShape_(before_.channels.size() == after_.channels.size() &&
                   before_.transponders.size() == after_.transponders.size()) {}
  // QUndoStack::push calls redo right away, so pushing this command is what applies the change.
  void redo() override { session_.setState(after_, sameShape_, type_, selectAfter_); }
  void undo() override { session_.setState(before_, sameShape_, type_, selectBefore_); }

 private:
  ListEditorSession& session_;
  EditedLists before_, after_;
  ListType type_;
  std::vector<int> selectBefore_, selectAfter_;
  bool sameShape_;
};

// Sorts and drops duplicates, so {5, 2, 5} becomes {2, 5}.
std::vector<int> Sorted(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Where rows stand after a reordering.
std::vector<int> Moved(const RowOrder& order, const std::vector<int>& rows) {
  // pos[r] is the new index of old row r; rows outside the list are dropped.
  const std::vector<int> pos = NewPositions(order);
  std::vector<int> out;
  for (int r : rows)
    if (r >= 0 && r < static_cast<int>(pos.size())) out.push_back(pos[static_cast<size_t>(r)]);
  return Sorted(out);
}

}  // namespace

ListEditorSession::ListEditorSession(const Services& svc, EditedLists lists, bool pioneerSwap,
                                     QObject* parent)
    : QObject(parent), svc_(svc), lists_(std::move(lists)), pioneerSwap_(pioneerSwap) {
  // Findings must exist before any model asks for row colours or tooltips.
  recheck();
}

// row is 0-based here, while findings number records from 1; a row out of range gives an empty
// result.
std::vector<std::string> ListEditorSession::findingsOf(ListType type, int row) const {
  std::vector<std::string> out;
  const auto& rows = byRow_[Index(type)];
  if (row >= 0 && row < static_cast<int>(rows.size()))
    for (int i : rows[static_cast<size_t>(row)])
      out.push_back(findings_[static_cast<size_t>(i)].text);
  return out;
}

// Rebuilds byRow_ from scratch: each list gets one empty slot per row, then each finding's index
// is filed under its row. A finding whose record is 0 or past the list's end stays in findings_
// but marks no row.
void ListEditorSession::recheck() {
  findings_ = CheckEditedLists(lists_);
  for (ListType type : {ListType::Channels, ListType::Transponders}) {
    auto& rows = byRow_[Index(type)];
    rows.assign(lists_.of(type).size(), {});
  }
  for (size_t i = 0; i < findings_.size(); ++i) {
    const Finding& f = findings_[i];
    auto& rows = byRow_[Index(f.type)];
    if (f.record >= 1 && f.record <= static_cast<int64_t>(rows.size()))
      rows[static_cast<size_t>(f.record - 1)].push_back(static_cast<int>(i));
  }
}

void ListEditorSession::setState(const EditedLists& lists, bool sameShape, ListType type,
                                 const std::vector<int>& select) {
  // aboutToReset goes out before lists_ changes, so the models begin their reset while they still
  // see the old row counts.
  if (!sameShape) emit aboutToReset();
  lists_ = lists;
  recheck();
  if (sameShape)
    emit fieldsChanged();
  else
    emit reset();
  // The selection is sent last, after the models have caught up, so the rows it names already
  // exist in them.
  emit selectRows(static_cast<int>(type), select);
}

void ListEditorSession::push(const QString& text, EditedLists after, ListType type,
                             std::vector<int> selectBefore, std::vector<int> selectAfter) {
  // lists_ is copied as the before state at push time, and redo then installs after.
  undo_.push(new StateCommand(*this, text, lists_, std::move(after), type, std::move(selectBefore),
                              std::move(selectAfter)));
}

// Returns an empty string both when the value was stored and when it matched the current field;
// only a refusal gives text.
QString ListEditorSession::editField(ListType type, int row, int column, const QString& text) {
  std::string value;
  if (type == ListType::Channels && column == kChName) {
    std::string error;
    // The name column goes from UTF-8 through the receiver's name encoding; a name that cannot be
    // encoded is refused with that message.
    const auto bytes = ReceiverNameBytes(text.toUtf8().toStdString(), error);
    if (!bytes) return QString::fromUtf8(error.c_str());
    value = *bytes;
  } else {
    value = text.toStdString();
  }
  EditedLists after = lists_;
  const std::string error = SetField(after, type, row, column, value, pioneerSwap_);
  if (!error.empty()) return QString::fromUtf8(error.c_str());
  // An edit that leaves the lists equal adds no undo step.
  if (after == lists_) return {};
  push(QStringLiteral("Edit %1").arg(QString::fromLatin1(ColumnTitle(type, column))),
       std::move(after), type, {row}, {row});
  return {};
}

bool ListEditorSession::moveRows(ListType type, const std::vector<int>& rows, int destination) {
  const int n = static_cast<int>(lists_.of(type).size());
  const RowOrder order = MoveRowsOrder(n, rows, destination);
  return applyOrder(QStringLiteral("Move"), type, order, Sorted(rows), Moved(order, rows));
}

bool ListEditorSession::moveToPosition(ListType type, const std::vector<int>& rows, int position0) {
  const int n = static_cast<int>(lists_.of(type).size());
  const RowOrder order = MoveToPositionOrder(n, rows, position0);
  return applyOrder(QStringLiteral("Move to position"), type, order, Sorted(rows),
                    Moved(order, rows));
}

bool ListEditorSession::moveBy(ListType type, const std::vector<int>& rows, int step) {
  const std::vector<int> r = Sorted(rows);
  if (r.empty()) return false;
  const int n = static_cast<int>(lists_.of(type).size());
  // Up: the block goes before the row above its first; down: after the row below its last.
  const int destination = step < 0 ? r.front() - 1 : r.back() + 2;
  // Moving up from row 0 gives -1 and moving down from the last row gives n + 1, so a block at an
  // edge stays put and false is returned.
  if (destination < 0 || destination > n) return false;
  return moveRows(type, r, destination);
}

// Sorting selects nothing before or after, since every row may move.
bool ListEditorSession::sort(ListType type, int column, bool ascending) {
  return applyOrder(
      QStringLiteral("Sort by %1").arg(QString::fromLatin1(ColumnTitle(type, column))), type,
      SortOrder(lists_, type, column, ascending), {}, {});
}

bool ListEditorSession::applyOrder(const QString& text, ListType type, const RowOrder& order,
                                   std::vector<int> selectBefore, std::vector<int> selectAfter) {
  EditedLists after = lists_;
  Reorder(after, type, order);
  if (after == lists_) return false;  // nothing moved: no step to undo
  push(text, std::move(after), type, std::move(selectBefore), std::move(selectAfter));
  return true;
}

bool ListEditorSession::insertRow(ListType type, int at) {
  EditedLists after = lists_;
  // at is clamped to 0 through the list size, so -1 inserts at the top and any larger value
  // appends.
  at = std::clamp(at, 0, static_cast<int>(lists_.of(type).size()));
  // InsertRecords reports a refusal as text; the user is then told and no step is pushed.
  const std::string error = InsertRecords(after, type, at, {BlankRecord(type)});
  if (!error.empty()) {
    svc_.ui.message("Nothing was inserted: " + error + ".", Icon::Exclamation);
    return false;
  }
  push(QStringLiteral("Insert"), std::move(after), type, {}, {at});
  return true;
}

bool ListEditorSession::duplicateRows(ListType type, const std::vector<int>& rows) {
  const std::vector<int> r = Sorted(rows);
  if (r.empty()) return false;
  std::vector<std::string> copies;
  for (int i : r) copies.push_back(lists_.of(type)[static_cast<size_t>(i)]);
  EditedLists after = lists_;
  // The copies go as one block after the last selected row, in ascending order. Rows {2, 5} give
  // copies at 6 and 7, which are selected afterwards, while undo reselects the originals.
  const int at = r.back() + 1;
  const std::string error = InsertRecords(after, type, at, copies);
  if (!error.empty()) {
    svc_.ui.message("Nothing was duplicated: " + error + ".", Icon::Exclamation);
    return false;
  }
  std::vector<int> select;
  for (int i = 0; i < static_cast<int>(copies.size()); ++i) select.push_back(at + i);
  push(QStringLiteral("Duplicate"), std::move(after), type, r, select);
  return true;
}

bool ListEditorSession::removeRows(ListType type, const std::vector<int>& rows) {
  const std::vector<int> r = Sorted(rows);
  if (r.empty()) return false;
  // Only deleting transponders asks first, since channels refer to transponders by number; No is
  // the default and cancels the deletion.
  if (type == ListType::Transponders) {
    const int users = ChannelsUsing(lists_, r);
    if (users > 0 &&
        svc_.ui.ask(std::to_string(users) + (users == 1 ? " channel uses" : " channels use") +
                        (r.size() == 1 ? " this transponder" : " these transponders") +
                        "; deleted, they are left without a transponder.\r\nDelete anyway ?",
                    Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
      return false;
  }
  EditedLists after = lists_;
  RemoveRecords(after, type, r);
  // Selects the row now at the first deleted position, or the last row when that is past the end.
  // Deleting {4, 5} of 6 rows leaves 4 rows and selects row 3; an emptied list selects nothing.
  const int next = std::min(r.front(), static_cast<int>(after.of(type).size()) - 1);
  push(QStringLiteral("Delete"), std::move(after), type, r,
       next >= 0 ? std::vector<int>{next} : std::vector<int>{});
  return true;
}

bool ListEditorSession::applyOrder(const ReferenceList& reference, std::string& report) {
  OrderReport r;
  const RowOrder order = ReferenceOrder(lists_, reference, r);
  // report is filled even when the order changes nothing and false is returned.
  report = FormatOrderReport(lists_, reference, r);
  EditedLists after = lists_;
  Reorder(after, ListType::Channels, order);
  if (after == lists_) return false;
  push(QStringLiteral("Apply order"), std::move(after), ListType::Channels, {}, {});
  return true;
}

// ---- ListTableModel ----------------------------------------------------------------------

ListTableModel::ListTableModel(ListEditorSession& session, ListType type, QObject* parent)
    : QAbstractTableModel(parent), session_(session), type_(type) {
  // These lambdas pair with setState: aboutToReset and reset bracket a change of row counts, and
  // fieldsChanged repaints every cell with one dataChanged.
  connect(&session, &ListEditorSession::aboutToReset, this, [this] { beginResetModel(); });
  connect(&session, &ListEditorSession::reset, this, [this] { endResetModel(); });
  // An empty table has no valid corner index, so nothing is emitted for it.
  connect(&session, &ListEditorSession::fieldsChanged, this, [this] {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  });
}

int ListTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(session_.lists().of(type_).size());
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount(type_);
}

// Cells are read straight from the session's lists; no row data is cached here.
QVariant ListTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // The last argument tells the shown text apart from the text handed to the editor.
      return Text(FieldText(session_.lists(), type_, row, column, session_.pioneerSwap(),
                            role == Qt::DisplayRole));
    case Qt::BackgroundRole:
      // Rows with any finding get a light orange background, and their finding texts form the
      // tooltip, one per line.
      if (!session_.findingsOf(type_, row).empty()) return QBrush(QColor(255, 222, 173));
      return {};
    case Qt::ToolTipRole: {
      QStringList lines;
      for (const auto& f : session_.findingsOf(type_, row)) lines << QString::fromUtf8(f.c_str());
      return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    case Qt::TextAlignmentRole:
      // The name column keeps the view's default alignment, and every other column is
      // right-aligned.
      if (type_ == ListType::Channels && column == kChName) return {};
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::fromLatin1(ColumnTitle(type_, section));
  return {};
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the space between or after rows; allowing drops there lets rows
  // be dragged to the end.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
  // Column 0 is never edited in place.
  if (index.column() != 0) f |= Qt::ItemIsEditable;
  return f;
}

bool ListTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // A refused edit returns false and sends the reason through refused, for the window to show.
  const QString error = session_.editField(type_, index.row(), index.column(), value.toString());
  if (error.isEmpty()) return true;
  emit refused(error);
  return false;
}

Qt::DropActions ListTableModel::supportedDropActions() const {
  return Qt::MoveAction;
}

QStringList ListTableModel::mimeTypes() const {
  return {QString::fromLatin1(kRowsMime)};
}

QMimeData* ListTableModel::mimeData(const QModelIndexList& indexes) const {
  // A std::set collapses the one index per selected cell into one entry per row, in ascending
  // order.
  std::set<int> rows;
  for (const QModelIndex& i : indexes) rows.insert(i.row());
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The payload is a list tag, 0 for Channels and 1 otherwise, followed by each row as qint32.
  out << static_cast<qint32>(type_ == ListType::Channels ? 0 : 1);
  for (int r : rows) out << static_cast<qint32>(r);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kRowsMime), bytes);
  return data;
}

bool ListTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                  const QModelIndex& parent) {
  if (action != Qt::MoveAction || !data->hasFormat(QString::fromLatin1(kRowsMime))) return false;
  QDataStream in(data->data(QString::fromLatin1(kRowsMime)));
  qint32 type = -1;
  in >> type;
  // A payload from the other list's table is refused, so rows never cross between lists.
  if (type != (type_ == ListType::Channels ? 0 : 1)) return false;
  std::vector<int> rows;
  while (!in.atEnd()) {
    qint32 r;
    in >> r;
    rows.push_back(r);
  }
  // Between rows the view supplies row; on an item the destination is that item's row; on empty
  // space it is the end.
  const int destination = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
  session_.moveRows(type_, rows, destination);
  // The move is done; the view must not remove the dragged rows as well (it never can here,
  // since the model has no removeRows).
  return true;
}

// ---- ListFilterModel ---------------------------------------------------------------------

ListFilterModel::ListFilterModel(ListEditorSession& session, ListType type, QObject* parent)
    : QSortFilterProxyModel(parent), session_(session), type_(type) {}

// Comparing the converted bytes avoids refiltering when the text did not really change.
void ListFilterModel::setFindText(const QString& text) {
  const std::string bytes = Bytes(text);
  if (bytes == text_) return;
  text_ = bytes;
  invalidateFilter();
}

// Matching uses the session's record for the row, not the text the table displays.
bool ListFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return RowMatches(session_.lists(), type_, sourceRow, text_);
}

}  // namespace tolvarin
