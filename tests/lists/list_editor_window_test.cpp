// The list editor window, offscreen, driven through its model and its view: editing, moves,
// deleting a used transponder, undo, storing into the image, cancelling, and the main window's
// ways in.
#include "lists/list_editor_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "gui/main_window.h"
#include "list_fixtures.h"
#include "support/test_application.h"

namespace tolvarin {
namespace {

using testing::App;
using testing::ImageApp;


// An editor over a sample image whose OK and Apply store into it.
struct Editor {
  ImageApp img;
  std::string original = std::string(img.doc.data.bytes());
  std::unique_ptr<ListEditorWindow> w;
  explicit Editor(samples::SampleOptions o, ListType tab = ListType::Channels) : img(o) {
    App();
    w = std::make_unique<ListEditorWindow>(
        img.svc, img.app.ListsForEditing(), false,
        [this](const EditedLists& b, const EditedLists& a) {
          return img.app.StoreEditedLists(b, a);
        },
        tab, QStringLiteral("List Editor"));
  }
  QString cell(ListType type, int row, int column) {
    return w->model(type)->index(row, column).data().toString();
  }
  // The action a key on the table triggers.
  void key(ListType type, const QKeySequence& k) {
    for (QAction* a : w->view(type)->actions())
      if (a->shortcut() == k) return a->trigger();
    ADD_FAILURE() << "no action for " << k.toString().toStdString();
  }
};

samples::SampleOptions Small() {
  samples::SampleOptions o;
  o.channels = 60;
  o.transponders = 12;
  return o;
}

TEST(ListEditorWindow, EditsInPlaceAndRefusesWhatTheRecordCannotHold) {
  Editor e(Small());
  QTableView* view = e.w->view(ListType::Channels);
  ASSERT_EQ(e.w->tabs()->count(), 2);
  EXPECT_EQ(e.w->tabs()->tabText(0), "&Channels (TCS): 60");
  EXPECT_EQ(e.w->tabs()->tabText(1), "T&ransponders (TPT): 12");
  EXPECT_EQ(e.w->model(ListType::Channels)->headerData(kChSid, Qt::Horizontal, Qt::DisplayRole),
            "SID");
  // Tab goes from the find box to its table.
  QWidget* next = e.w->findBox(ListType::Channels)->nextInFocusChain();
  while (next && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
  EXPECT_EQ(next, view);
  // The TP column names the transponder's frequency and polarisation.
  EXPECT_TRUE(
      e.cell(ListType::Channels, 0, kChTp).contains(QRegularExpression("^\\w\\w \\d{8} [HV]$")))
      << e.cell(ListType::Channels, 0, kChTp).toStdString();

  // F2 on a row opens its name; what is typed there is stored as the receiver's bytes.
  e.w->show();
  e.w->selectRows(ListType::Channels, {2});
  e.key(ListType::Channels, QKeySequence(Qt::Key_F2));
  auto* editor = view->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::fromUtf8("Caf\xC3\xA9 24"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits an edit once the key is handled
  EXPECT_EQ(e.cell(ListType::Channels, 2, kChName), QString::fromUtf8("Caf\xC3\xA9 24"));
  EXPECT_EQ(e.w->session().lists().channels[2].substr(0, 8), std::string("Caf\xE9 24\0", 8));
  EXPECT_TRUE(e.w->unapplied());
  EXPECT_TRUE(e.w->windowTitle().endsWith(" *"));

  // A refused value says why and changes nothing.
  const EditedLists before = e.w->session().lists();
  auto* model = e.w->model(ListType::Channels);
  EXPECT_FALSE(model->setData(model->index(2, kChSid), "70000", Qt::EditRole));
  EXPECT_EQ(e.w->refusal()->text(), "Not changed: SID takes a whole number from 0 to 65535.");
  EXPECT_FALSE(
      model->setData(model->index(2, kChName), QString::fromUtf8("\xE2\x82\xAC"), Qt::EditRole));
  EXPECT_TRUE(e.w->refusal()->text().contains("U+20AC"));
  EXPECT_EQ(e.w->session().lists(), before);
  EXPECT_EQ(e.w->session().undoStack()->count(), 1);

  // Undo and redo of the rename.
  e.w->session().undoStack()->undo();
  EXPECT_NE(e.cell(ListType::Channels, 2, kChName), QString::fromUtf8("Caf\xC3\xA9 24"));
  EXPECT_FALSE(e.w->unapplied());
  e.w->session().undoStack()->redo();
  EXPECT_EQ(e.cell(ListType::Channels, 2, kChName), QString::fromUtf8("Caf\xC3\xA9 24"));
}

TEST(ListEditorWindow, MovesSortsDragsAndFinds) {
  Editor e(Small());
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& r : e.w->session().lists().channels) out.push_back(r.substr(0, 16));
    return out;
  };
  const auto start = names();
  // Ctrl+Down moves the selection and keeps it selected.
  e.w->selectRows(ListType::Channels, {0, 1});
  e.key(ListType::Channels, QKeySequence(Qt::CTRL | Qt::Key_Down));
  EXPECT_EQ(names()[0], start[2]);
  EXPECT_EQ(names()[1], start[0]);
  EXPECT_EQ(e.w->selectedRows(ListType::Channels), (std::vector<int>{1, 2}));
  e.w->moveSelectionTo(59);  // the last two places
  EXPECT_EQ(names()[58], start[0]);
  EXPECT_EQ(names()[59], start[1]);

  // A header click sorts the list itself, as one step to undo.
  const int steps = e.w->session().undoStack()->count();
  emit e.w->view(ListType::Channels)->horizontalHeader()->sectionClicked(kChSid);
  const auto& sorted = e.w->session().lists().channels;
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(e.cell(ListType::Channels, static_cast<int>(i) - 1, kChSid).toInt(),
              e.cell(ListType::Channels, static_cast<int>(i), kChSid).toInt());
  e.w->session().undoStack()->undo();
  EXPECT_EQ(e.w->session().undoStack()->count(), steps + 1);
  EXPECT_EQ(names()[59], start[1]);

  // A drag of five rows dropped on the top, through the find filter's model.
  QAbstractItemModel* shown = e.w->view(ListType::Channels)->model();
  QModelIndexList dragged;
  for (int r = 10; r < 15; ++r) dragged << shown->index(r, 1);
  std::unique_ptr<QMimeData> data(shown->mimeData(dragged));
  const auto beforeDrop = names();
  ASSERT_TRUE(shown->dropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(names()[r], beforeDrop[10 + r]);
  EXPECT_EQ(names()[5], beforeDrop[0]);

  // The find box filters the view, not the list.
  const std::string first(e.w->session().lists().channels[0].c_str());
  e.w->findBox(ListType::Channels)->setText(QString::fromLatin1(first.c_str()));
  EXPECT_GE(shown->rowCount(), 1);
  EXPECT_LT(shown->rowCount(), 60);
  EXPECT_EQ(e.w->session().lists().channels.size(), 60u);
  e.w->findBox(ListType::Channels)->clear();
  EXPECT_EQ(shown->rowCount(), 60);
}

TEST(ListEditorWindow, DeletingAUsedTransponderAsksAndRenumbers) {
  Editor e(Small(), ListType::Transponders);
  EXPECT_EQ(e.w->currentType(), ListType::Transponders);
  const EditedLists start = e.w->session().lists();
  const int users = ChannelsUsing(start, {0});
  ASSERT_GT(users, 0);
  e.w->selectRows(ListType::Transponders, {0});
  e.img.ui.queueAnswer(Answer::No);
  e.key(ListType::Transponders, QKeySequence::Delete);
  EXPECT_EQ(e.img.ui.texts().back(),
            std::to_string(users) +
                " channels use this transponder; deleted, they are left without a "
                "transponder.\r\nDelete anyway ?");
  EXPECT_EQ(e.w->session().lists(), start);

  e.img.ui.queueAnswer(Answer::Yes);
  e.w->deleteRows();
  const EditedLists& now = e.w->session().lists();
  EXPECT_EQ(now.transponders.size(), start.transponders.size() - 1);
  for (size_t i = 0; i < now.channels.size(); ++i) {
    const int was = static_cast<uint8_t>(start.channels[i][17]);
    const int is = static_cast<uint8_t>(now.channels[i][17]);
    EXPECT_EQ(is, was == 1 ? 255 : was > 1 && was < 255 ? was - 1 : was) << i;
  }
  // The channels left without one are checked and listed; a click goes to the channel.
  ASSERT_GE(e.w->checks()->count(), users);
  QListWidgetItem* finding = e.w->checks()->item(0);
  EXPECT_TRUE(finding->text().contains("refers to no transponder"))
      << finding->text().toStdString();
  emit e.w->checks()->itemClicked(finding);
  EXPECT_EQ(e.w->currentType(), ListType::Channels);
  EXPECT_EQ(e.w->selectedRows(ListType::Channels).size(), 1u);

  e.w->session().undoStack()->undo();
  EXPECT_EQ(e.w->session().lists(), start);
  EXPECT_EQ(e.w->checks()->item(0)->text(), "No findings.");
}

TEST(ListEditorWindow, OkStoresIntoTheImageAndCancelLeavesItAlone) {
  {
    Editor e(Small());
    e.w->selectRows(ListType::Channels, {0});
    e.w->duplicateRows();
    EXPECT_EQ(e.w->session().lists().channels.size(), 61u);
    // Closing with edits not applied asks; No keeps the window.
    e.w->show();
    e.img.ui.queueAnswer(Answer::No);
    e.w->buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(e.img.ui.texts().back(),
              "The lists have changes that are not applied.\r\nClose without them ?");
    EXPECT_TRUE(e.w->isVisible());
    e.img.ui.queueAnswer(Answer::Yes);
    e.w->buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(e.w->isVisible());
    EXPECT_EQ(e.img.doc.data.bytes(), e.original);
    EXPECT_FALSE(e.img.doc.dataChanged);
  }
  Editor e(Small());
  e.w->selectRows(ListType::Channels, {0});
  e.w->duplicateRows();
  e.w->show();
  e.w->buttons()->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(e.w->isVisible());
  EXPECT_TRUE(e.img.doc.dataChanged);
  EXPECT_EQ(e.img.app.ListsForEditing().channels, e.w->session().lists().channels);
  EXPECT_EQ(e.img.doc.blocks[FindBlock(e.img.doc, "TCS")].length, 61 * 30);
}

TEST(ListEditorWindow, TheMainWindowOpensItOnTheBlocksList) {
  App();
  testing::TestApp t;
  t.app.StartUp();
  testing::TempDir dir;
  testing::WriteFile(dir.file("img.bin"), samples::MakeSampleImage(Small()));
  ASSERT_EQ(t.app.LoadBin(dir.file("img.bin")), Outcome::Done);
  MainWindow window(t.app);
  window.refresh();
  EXPECT_TRUE(window.editListsButton()->isEnabled());
  const int tpt = FindBlock(t.doc, "TPT");
  const int tcs = FindBlock(t.doc, "TCS");

  // The menu entry of the transponder block: the editor on that tab; OK after a move.
  std::vector<ListType> opened;
  window.listEditorShown = [&](ListEditorWindow& editor) {
    opened.push_back(editor.currentType());
    editor.selectRows(ListType::Transponders, {0});
    editor.moveDown();
    editor.buttons()->button(QDialogButtonBox::Ok)->click();
  };
  window.blockList()->setCurrentRow(tpt);
  window.runBlockMenuEntry(QStringLiteral("Edit list…"));
  ASSERT_EQ(opened, (std::vector<ListType>{ListType::Transponders}));
  EXPECT_TRUE(t.doc.dataChanged);
  EXPECT_EQ(window.statusLabel()->text(), "File Changed");

  // Enter on the channel block's line: the channel tab; Cancel changes nothing.
  const std::string stored(t.doc.data.bytes());
  window.listEditorShown = [&](ListEditorWindow& editor) {
    opened.push_back(editor.currentType());
    editor.buttons()->button(QDialogButtonBox::Cancel)->click();
  };
  window.blockList()->setCurrentRow(tcs);
  QTest::keyClick(window.blockList(), Qt::Key_Return);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], ListType::Channels);
  EXPECT_EQ(t.doc.data.bytes(), stored);
}

TEST(ListEditorWindow, Picture) {
  samples::SampleOptions o;
  o.channels = 400;
  o.transponders = 40;
  ImageApp img(o);
  App();
  EditedLists lists = img.app.ListsForEditing();
  lists.channels[3][17] = '\xFF';                                     // without a transponder
  lists.channels[6].replace(17, 3, lists.channels[5].substr(17, 3));  // a service twice
  ListEditorWindow w(img.svc, lists, false, {}, ListType::Channels, QStringLiteral("List Editor"));
  w.show();
  QCoreApplication::processEvents();
  w.selectRows(ListType::Channels, {3});
  EXPECT_GE(w.checks()->count(), 2);
  testing::SaveScreenshot(w, "list-editor.png");
}

}  // namespace
}  // namespace tolvarin
