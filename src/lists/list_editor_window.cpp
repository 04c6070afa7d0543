/*
 * Builds the list editor dialog and routes every edit through the ListEditorSession, which holds
 * the lists and the undo stack. Each list that is present gets one tab: a find box drives a
 * ListFilterModel over a ListTableModel, and a table shows the filter, so view rows must be mapped
 * to model rows and back. The commands read the selection as model rows, and the session's
 * selectRows signal sets the selection again through the filter. stored_ holds the lists as last
 * stored: unapplied compares the session's lists with it, and apply passes both to the Store
 * callback. After each session reset or field change, the window rebuilds the checks list, the tab
 * counts and the " *" title mark.
 */
#include "lists/list_editor_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "qt/latin1.h"

namespace tolvarin {
namespace {

// The slot of pages_ for a list type: channels 0, transponders 1. A null slot means that list is
// absent and got no tab.
int Index(ListType type) {
  return type == ListType::Channels ? 0 : 1;
}

// The '&' marks the Alt mnemonic. updateTitles appends the record count to this text.
const char* TabTitle(ListType type) {
  return type == ListType::Channels ? "&Channels (TCS)" : "T&ransponders (TPT)";
}

}  // namespace

// The widgets of one tab. sortColumn -1 means no header has been clicked yet, so the first click
// on any column sorts ascending.
struct ListEditorWindow::Page {
  ListType type;
  QWidget* widget = nullptr;
  QLineEdit* find = nullptr;
  QTableView* view = nullptr;
  ListTableModel* model = nullptr;
  ListFilterModel* filter = nullptr;
  int sortColumn = -1;
  bool ascending = true;
};

// Members are initialised in declaration order, and session_ is declared before stored_. The
// session therefore copies lists before stored_ moves it away; reordering these members would hand
// the session an emptied object.
ListEditorWindow::ListEditorWindow(const Services& svc, EditedLists lists, bool pioneerSwap,
                                   Store store, ListType firstTab, const QString& title,
                                   QWidget* parent)
    : QDialog(parent),
      svc_(svc),
      session_(std::make_unique<ListEditorSession>(svc, lists, pioneerSwap)),
      store_(std::move(store)),
      stored_(std::move(lists)),
      title_(title) {
  setWindowTitle(title);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  auto* middle = new QHBoxLayout;
  tabs_ = new QTabWidget(this);
  middle->addWidget(tabs_, 1);
  // The tables first, so Tab goes from the find box to its table and on to the commands.
  if (session_->lists().hasChannels) buildPage(ListType::Channels);
  if (session_->lists().hasTransponders) buildPage(ListType::Transponders);

  // The commands beside the table, in the order Tab reaches them.
  auto* side = new QVBoxLayout;
  // setAutoDefault(false) keeps these buttons from becoming the default button that Enter presses
  // while the table or find box has focus.
  auto command = [&](const QString& text, const QString& tip, void (ListEditorWindow::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    b->setToolTip(tip);
    connect(b, &QPushButton::clicked, this, slot);
    side->addWidget(b);
    return b;
  };
  command(QStringLiteral("&Insert"),
          QStringLiteral("Insert an empty entry above the selection (Ins)"),
          &ListEditorWindow::insertRow);
  command(QStringLiteral("D&uplicate"), QStringLiteral("Copy the selected entries below them"),
          &ListEditorWindow::duplicateRows);
  command(QStringLiteral("&Delete"), QStringLiteral("Delete the selected entries (Del)"),
          &ListEditorWindow::deleteRows);
  side->addSpacing(8);
  command(QStringLiteral("Move &Up"), QStringLiteral("Move the selected entries up (Ctrl+Up)"),
          &ListEditorWindow::moveUp);
  command(QStringLiteral("Move Do&wn"),
          QStringLiteral("Move the selected entries down (Ctrl+Down)"),
          &ListEditorWindow::moveDown);
  auto* position = new QPushButton(QStringLiteral("Move to &position…"), this);
  position->setAutoDefault(false);
  position->setToolTip(QStringLiteral("Move the selected entries to a position in the list"));
  // With an empty list n is 0, and max(n, 1) keeps the range 1 to 1 valid. The default is the
  // first selected row in 1-based form: for rows {4, 7} it is 5. moveSelectionTo turns the answer
  // back into a 0-based row.
  connect(position, &QPushButton::clicked, this, [this] {
    const int n = static_cast<int>(session_->lists().of(currentType()).size());
    const std::vector<int> rows = selectedRows(currentType());
    bool ok = false;
    const int at =
        QInputDialog::getInt(this, QStringLiteral("Move to position"),
                             QStringLiteral("Position (1 to %1):").arg(std::max(n, 1)),
                             rows.empty() ? 1 : rows.front() + 1, 1, std::max(n, 1), 1, &ok);
    if (ok) moveSelectionTo(at);
  });
  side->addWidget(position);
  side->addSpacing(8);
  auto* order = new QPushButton(QStringLiteral("Apply &order from…"), this);
  order->setAutoDefault(false);
  order->setToolTip(
      QStringLiteral("Put the channels into the order of another image, list file or text list"));
  // The order is applied to channels only, so the button stays disabled without a channel list.
  order->setEnabled(session_->lists().hasChannels);
  // applyOrderFrom is overloaded; the cast picks the version without arguments for the clicked
  // signal.
  connect(order, &QPushButton::clicked, this,
          static_cast<void (ListEditorWindow::*)()>(&ListEditorWindow::applyOrderFrom));
  side->addWidget(order);
  side->addSpacing(8);
  // The actions are added to the dialog so their shortcuts work anywhere in the window. The
  // buttons below only mirror them.
  QAction* undo = session_->undoStack()->createUndoAction(this, QStringLiteral("Undo"));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = session_->undoStack()->createRedoAction(this, QStringLiteral("Redo"));
  redo->setShortcuts({QKeySequence::Redo, QKeySequence(QStringLiteral("Ctrl+Y"))});
  addAction(undo);
  addAction(redo);
  for (QAction* a : {undo, redo}) {
    auto* b = new QPushButton(a->text(), this);
    b->setAutoDefault(false);
    b->setEnabled(a->isEnabled());
    b->setToolTip(a->shortcut().toString(QKeySequence::NativeText));
    // The stack changes the action's text and enabled state as commands are pushed and undone; the
    // button copies both on every change.
    connect(a, &QAction::changed, b, [a, b] {
      b->setEnabled(a->isEnabled());
      b->setText(a->text());
    });
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    side->addWidget(b);
  }
  side->addStretch(1);
  middle->addLayout(side);
  layout->addLayout(middle, 1);

  auto* checksLabel = new QLabel(QStringLiteral("C&hecks (click one to go to its entry):"), this);
  checks_ = new QListWidget(this);
  checks_->setMaximumHeight(110);
  checksLabel->setBuddy(checks_);
  layout->addWidget(checksLabel);
  layout->addWidget(checks_);
  refusal_ = new QLabel(this);
  refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
  refusal_->setWordWrap(true);
  layout->addWidget(refusal_);
  buttons_ = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons_);
  // OK closes only when the store succeeded. A refused store leaves the dialog open with the edits
  // intact.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    if (apply()) accept();
  });
  // Cancel goes through the overridden reject, which asks before dropping unapplied changes.
  connect(buttons_, &QDialogButtonBox::rejected, this, &ListEditorWindow::reject);
  connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
          &ListEditorWindow::apply);

  // When firstTab names an absent list, the first tab built stays current.
  if (pages_[Index(firstTab)]) tabs_->setCurrentWidget(pages_[Index(firstTab)]->widget);

  // Items carry the list type in UserRole and the 1-based record in UserRole+1. The "No findings."
  // item and list-wide findings with record 0 give row -1 and are ignored.
  connect(checks_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const auto type = static_cast<ListType>(item->data(Qt::UserRole).toInt());
    const int row = item->data(Qt::UserRole + 1).toInt() - 1;
    Page* p = pages_[Index(type)].get();
    if (!p || row < 0) return;
    tabs_->setCurrentWidget(p->widget);
    // A row the find box hides is shown again.
    if (!p->filter->mapFromSource(p->model->index(row, 0)).isValid()) p->find->clear();
    selectRows(type, {row});
    p->view->setFocus();
  });
  // The session names model rows; selectRows maps them through the filter, so rows the find box
  // hides are left unselected.
  connect(session_.get(), &ListEditorSession::selectRows, this,
          [this](int type, const std::vector<int>& rows) {
            selectRows(static_cast<ListType>(type), rows);
          });
  // Any change also clears the refusal message, so a reason for an earlier refused edit does not
  // stay shown.
  auto changed = [this] {
    refreshChecks();
    updateTitles();
    refusal_->clear();
  };
  connect(session_.get(), &ListEditorSession::reset, this, changed);
  connect(session_.get(), &ListEditorSession::fieldsChanged, this, changed);
  refreshChecks();
  updateTitles();
  if (Page* p = pages_[Index(currentType())].get()) p->view->setFocus();
  resize(960, 640);
}

// The explicit delete is needed because QDialog's destructor deletes child widgets only after
// session_ is already destroyed, which would leave the models pointing at a dead session.
ListEditorWindow::~ListEditorWindow() {
  // The tables go before the session they show.
  delete tabs_;
}

// Builds one tab and stores it in pages_. Must run before any call that looks the page up, such as
// selectRows or sortBy.
void ListEditorWindow::buildPage(ListType type) {
  auto page = std::make_unique<Page>();
  page->type = type;
  page->widget = new QWidget(tabs_);
  auto* v = new QVBoxLayout(page->widget);
  auto* findRow = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Find:"), page->widget);
  page->find = new QLineEdit(page->widget);
  page->find->setClearButtonEnabled(true);
  page->find->setPlaceholderText(type == ListType::Channels
                                     ? QStringLiteral("name, service ID or transponder")
                                     : QStringLiteral("number or frequency"));
  label->setBuddy(page->find);
  findRow->addWidget(label);
  findRow->addWidget(page->find, 1);
  v->addLayout(findRow);

  page->model = new ListTableModel(*session_, type, page->widget);
  page->filter = new ListFilterModel(*session_, type, page->widget);
  page->filter->setSourceModel(page->model);
  page->view = new QTableView(page->widget);
  QTableView* view = page->view;
  view->setModel(page->filter);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // AnyKeyPressed makes typing start an edit of the current cell.
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  view->setDragDropMode(QAbstractItemView::InternalMove);
  view->setDefaultDropAction(Qt::MoveAction);
  // With overwrite mode off, a drop lands between rows instead of onto one.
  view->setDragDropOverwriteMode(false);
  view->setDropIndicatorShown(true);
  // Tab leaves the table for the next control instead of walking its cells.
  view->setTabKeyNavigation(false);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setSectionsClickable(true);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setWordWrap(false);
  // Widths from the fields' widest texts: measuring every row would cost more than the rest
  // of opening a full list.
  static const char* const kChannelSamples[] = {"0000",  "WWWWWWWWWWWWWWWW",
                                                "00",    "00 00000000 H",
                                                "00000", "00000",
                                                "00000", "00000",
                                                "00000", "00000"};
  static const char* const kTransponderSamples[] = {"000", "00000000", "00000", "00000", "00",
                                                    "00",  "0/0",      "H/D",   "DiSEqC"};
  // Each width is the larger of the sample and the header title, plus three average characters of
  // padding. Both sample arrays must have one entry per column in enum order: 10 for channels, 9
  // for transponders.
  const QFontMetrics text = view->fontMetrics();
  const QFontMetrics header = view->horizontalHeader()->fontMetrics();
  for (int c = 0; c < ColumnCount(type); ++c) {
    const char* sample = type == ListType::Channels ? kChannelSamples[c] : kTransponderSamples[c];
    view->setColumnWidth(
        c, std::max(text.horizontalAdvance(QString::fromLatin1(sample)),
                    header.horizontalAdvance(QString::fromLatin1(ColumnTitle(type, c)))) +
               text.averageCharWidth() * 3);
  }
  v->addWidget(view, 1);

  connect(page->find, &QLineEdit::textChanged, page->filter, &ListFilterModel::setFindText);
  // A header click reorders the records themselves through the session, not just the view, so it
  // can be undone.
  connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this, type](int column) { sortBy(type, column); });
  connect(page->model, &ListTableModel::refused, this, [this](const QString& reason) {
    refusal_->setText(QStringLiteral("Not changed: ") + reason + QLatin1Char('.'));
  });
  // Keys on the table: Delete, Insert, Ctrl+Up/Down; F2 renames a channel.
  auto key = [&](const QKeySequence& k, auto fn) {
    auto* a = new QAction(view);
    a->setShortcut(k);
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, fn);
    view->addAction(a);
  };
  key(QKeySequence::Delete, [this] { deleteRows(); });
  key(QKeySequence(Qt::Key_Insert), [this] { insertRow(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { moveUp(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { moveDown(); });
  if (type == ListType::Channels)
    key(QKeySequence(Qt::Key_F2), [this, view] {
      const QModelIndex current = view->currentIndex();
      if (current.isValid()) view->edit(current.sibling(current.row(), kChName));
    });

  tabs_->addTab(page->widget, QString::fromLatin1(TabTitle(type)));
  pages_[Index(type)] = std::move(page);
}

// Each of these accessors returns nullptr when the list has no tab.
QTableView* ListEditorWindow::view(ListType type) const {
  return pages_[Index(type)] ? pages_[Index(type)]->view : nullptr;
}

ListTableModel* ListEditorWindow::model(ListType type) const {
  return pages_[Index(type)] ? pages_[Index(type)]->model : nullptr;
}

QLineEdit* ListEditorWindow::findBox(ListType type) const {
  return pages_[Index(type)] ? pages_[Index(type)]->find : nullptr;
}

// Uses EditedLists' defaulted ==, so the presence flags and every raw record byte take part in the
// comparison.
bool ListEditorWindow::unapplied() const {
  return !(session_->lists() == stored_);
}

// Falls back to channels when no page matches the current tab.
ListType ListEditorWindow::currentType() const {
  for (const auto& p : pages_)
    if (p && tabs_->currentWidget() == p->widget) return p->type;
  return ListType::Channels;
}

// Selected view rows are mapped to model rows. When nothing is selected, the current cell's row is
// used, so a command still acts on the focused row. The result is sorted ascending.
std::vector<int> ListEditorWindow::selectedRows(ListType type) const {
  const Page* p = pages_[Index(type)].get();
  std::vector<int> rows;
  if (!p) return rows;
  for (const QModelIndex& i : p->view->selectionModel()->selectedRows())
    rows.push_back(p->filter->mapToSource(i).row());
  if (rows.empty() && p->view->currentIndex().isValid())
    rows.push_back(p->filter->mapToSource(p->view->currentIndex()).row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ListEditorWindow::selectRows(ListType type, const std::vector<int>& rows) {
  Page* p = pages_[Index(type)].get();
  if (!p) return;
  // Rows next to each other make one range: a drag of hundreds of rows selects a few ranges.
  std::vector<int> shown;
  for (int r : rows) {
    const QModelIndex i = p->filter->mapFromSource(p->model->index(r, 0));
    if (i.isValid()) shown.push_back(i.row());
  }
  std::sort(shown.begin(), shown.end());
  QItemSelection selection;
  QModelIndex first;
  const int lastColumn = p->model->columnCount() - 1;
  // Collects runs of adjacent rows: shown {2,3,4,9} gives the ranges 2–4 and 9–9, and first
  // becomes row 2.
  for (size_t k = 0; k < shown.size();) {
    size_t end = k;
    while (end + 1 < shown.size() && shown[end + 1] == shown[end] + 1) ++end;
    const QModelIndex top = p->filter->index(shown[k], 0);
    if (!first.isValid()) first = top;
    selection.select(top, p->filter->index(shown[end], lastColumn));
    k = end + 1;
  }
  QItemSelectionModel* sm = p->view->selectionModel();
  // When none of the rows is visible, the selection is cleared and the view does not scroll.
  if (!first.isValid()) {
    sm->clearSelection();
    return;
  }
  // Keeps the column the cursor was in, so the selection follows a moved row without jumping to
  // column 0.
  const int column = p->view->currentIndex().isValid() ? p->view->currentIndex().column() : 0;
  // NoUpdate moves the current index without touching the selection; ClearAndSelect then replaces
  // the whole selection at once.
  sm->setCurrentIndex(first.siblingAtColumn(column), QItemSelectionModel::NoUpdate);
  sm->select(selection, QItemSelectionModel::ClearAndSelect);
  p->view->scrollTo(first);
}

void ListEditorWindow::insertRow() {
  const ListType type = currentType();
  const std::vector<int> rows = selectedRows(type);
  // Inserts before the first selected row, or appends at size when nothing is selected.
  session_->insertRow(
      type, rows.empty() ? static_cast<int>(session_->lists().of(type).size()) : rows.front());
}

void ListEditorWindow::duplicateRows() {
  session_->duplicateRows(currentType(), selectedRows(currentType()));
}

void ListEditorWindow::deleteRows() {
  session_->removeRows(currentType(), selectedRows(currentType()));
}

void ListEditorWindow::moveUp() {
  session_->moveBy(currentType(), selectedRows(currentType()), -1);
}

void ListEditorWindow::moveDown() {
  session_->moveBy(currentType(), selectedRows(currentType()), +1);
}

void ListEditorWindow::moveSelectionTo(int position) {
  session_->moveToPosition(currentType(), selectedRows(currentType()), position - 1);
}

void ListEditorWindow::sortBy(ListType type, int column) {
  Page* p = pages_[Index(type)].get();
  // Clicking the same column again flips the direction; any other column starts ascending. Column
  // 2 clicked twice sorts ascending, then descending, and column 3 next sorts ascending.
  p->ascending = p->sortColumn == column ? !p->ascending : true;
  p->sortColumn = column;
  // The indicator shows only the last sort; later moves or edits do not clear it.
  p->view->horizontalHeader()->setSortIndicatorShown(true);
  p->view->horizontalHeader()->setSortIndicator(
      column, p->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  session_->sort(type, column, p->ascending);
}

void ListEditorWindow::applyOrderFrom() {
  const FileChoice c =
      svc_.ui.chooseFile(FileDialog::Open, "Apply order from", {}, {{"All Files", "*"}}, 0);
  // A cancelled dialog or an empty path does nothing.
  if (c.outcome == FileChoice::Outcome::Chosen && !c.path.empty()) applyOrderFrom(c.path);
}

void ListEditorWindow::applyOrderFrom(const std::string& path) {
  ReferenceList reference;
  std::string error;
  // When the file cannot be read, the error is shown and the lists stay unchanged.
  if (!ReadReferenceList(path, svc_.texts, reference, error)) {
    svc_.ui.message(error, Icon::Critical);
    return;
  }
  // report_ is filled by the session and kept for lastReport. The view switches to the channel
  // tab, where the new order shows.
  session_->applyOrder(reference, report_);
  if (pages_[0]) tabs_->setCurrentWidget(pages_[0]->widget);
  // The report can name every channel: a window of its own that can be scrolled and copied.
  auto* dialog = new QDialog(this);
  // open() shows the report window-modal without blocking, and WA_DeleteOnClose frees it when
  // closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Order applied"));
  auto* v = new QVBoxLayout(dialog);
  auto* text = new QPlainTextEdit(QString::fromUtf8(report_.c_str()), dialog);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  v->addWidget(text);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  v->addWidget(close);
  dialog->resize(560, 360);
  dialog->open();
}

bool ListEditorWindow::apply() {
  // Without changes the store is not called, so OK on an unchanged list just closes.
  if (!unapplied()) return true;
  // When the store refuses, stored_ stays as it was, so unapplied remains true and the title keeps
  // its mark.
  if (store_(stored_, session_->lists()) != Outcome::Done) return false;
  stored_ = session_->lists();
  // Marks the undo stack clean at the stored state.
  session_->undoStack()->setClean();
  updateTitles();
  return true;
}

void ListEditorWindow::reject() {
  // The question defaults to No, so pressing Enter keeps the dialog open.
  if (unapplied() &&
      svc_.ui.ask("The lists have changes that are not applied.\r\nClose without them ?",
                  Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
    return;
  QDialog::reject();
}

// Each finding becomes a line such as "<type name> <label>: <text>", with "list" standing in for
// an empty label.
void ListEditorWindow::refreshChecks() {
  checks_->clear();
  for (const Finding& f : session_->findings()) {
    const std::string line = std::string(ListTypeName(f.type)) + " " +
                             (f.label.empty() ? std::string("list") : f.label) + ": " + f.text;
    auto* item = new QListWidgetItem(QString::fromUtf8(line.c_str()), checks_);
    item->setData(Qt::UserRole, static_cast<int>(f.type));
    item->setData(Qt::UserRole + 1, static_cast<int>(f.record));
  }
  if (session_->findings().empty()) checks_->addItem(QStringLiteral("No findings."));
}

// A channel tab holding 120 records reads "&Channels (TCS): 120". The window title gains " *"
// while changes are unapplied.
void ListEditorWindow::updateTitles() {
  for (const auto& p : pages_)
    if (p)
      tabs_->setTabText(tabs_->indexOf(p->widget),
                        QString::fromLatin1(TabTitle(p->type)) +
                            QStringLiteral(": %1").arg(session_->lists().of(p->type).size()));
  setWindowTitle(title_ + (unapplied() ? QStringLiteral(" *") : QString()));
}

}  // namespace tolvarin
