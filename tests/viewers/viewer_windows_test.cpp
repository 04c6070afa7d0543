// The viewer windows, offscreen: which tab opens, the headers, going to an offset, copying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "list_fixtures.h"
#include "sample_image.h"
#include "support/test_application.h"
#include "test_support.h"
#include "viewers/block_viewer_window.h"
#include "viewers/hex_view.h"
#include "viewers/list_viewer_window.h"

namespace tolvarin {
namespace {

using testing::App;
using testing::ImageApp;

void Shot(QWidget& w, const char* name) {
  // scripts/screenshots.sh renders the windows for the README through these tests.
  if (const char* dir = std::getenv("TOLVARIN_SCREENSHOT_DIR")) {
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
  }
}

TEST(BlockViewerWindow, ListBlockOnItsListTabWholeAreaOnHex) {
  App();
  samples::SampleOptions o;
  o.channels = 250;
  o.transponders = 40;
  ImageApp img(o);
  BlockViewerWindow tcs(img.svc, img.doc, img.form.lists, 0, false);
  EXPECT_EQ(tcs.windowTitle(), "Block Viewer");
  ASSERT_EQ(tcs.tabs()->count(), 2);
  EXPECT_EQ(tcs.tabs()->currentIndex(), 1);
  EXPECT_EQ(tcs.tabs()->tabText(1), "View as &TCS");
  EXPECT_EQ(tcs.listHeader()->text(),
            " Nr  Name            Use TP  SID  VPID  APID  Vecm  Aecm  PCR");
  EXPECT_EQ(tcs.list()->count(), 250);
  Shot(tcs, "viewer-tcs.png");
  tcs.tabs()->setCurrentIndex(0);
  Shot(tcs, "viewer-hex.png");

  BlockViewerWindow whole(img.svc, img.doc, img.form.lists, 0, true);
  EXPECT_EQ(whole.tabs()->count(), 1);
  EXPECT_EQ(whole.tabs()->tabText(0), "View as &Hex");
  EXPECT_EQ(whole.hexView()->lineCount(), 32768);
  EXPECT_TRUE(whole.goToOffset("1002A"));
  EXPECT_EQ(whole.hexView()->firstVisibleLine(), 0x1002A / 16);
  char pair[3];
  std::snprintf(pair, sizeof pair, "%02X", img.doc.data.ByteAt(0x1002A));
  EXPECT_EQ(whole.hexView()->selectedText(), pair);  // the byte's pair is selected
  EXPECT_FALSE(whole.goToOffset("80000"));           // past the end
  EXPECT_FALSE(whole.goToOffset("xyz"));
  whole.hexView()->selectAll();
  EXPECT_EQ(whole.hexView()->selectedText().size(), 32768 * 79 - 1);
}

TEST(BlockViewerWindow, OpensTheWholeFirmwareAtOnce) {
  App();
  samples::SampleOptions o;
  o.firmware = true;
  ImageApp img(o);
  QElapsedTimer clock;
  clock.start();
  BlockViewerWindow v(img.svc, img.doc, img.form.lists, 0, true);
  v.show();
  QCoreApplication::processEvents();
  // Far below the time a text box would need for 10 MB of text; the exact figure is measured
  // by bench/viewer_bench.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(v.hexView()->lineCount(), 32768);  // the data area of the firmware image
}

TEST(BlockViewerWindow, ComparesTheBlockWithAChosenFile) {
  App();
  testing::TempDir dir;
  ImageApp img;
  std::string other = img.doc.data.bytes();
  other.replace(0x44 + 30, 7, "Sport 2");  // channel 2's name
  testing::WriteFile(dir.file("other.bin"), other);
  testing::WriteFile(dir.file("TPT"), img.doc.data.Read(img.doc.blocks[1].start, 240));

  BlockViewerWindow v(img.svc, img.doc, img.form.lists, 0, false);
  img.ui.queueFile(dir.file("other.bin"));
  v.compareButton()->click();
  const auto texts = v.findChildren<QPlainTextEdit*>();
  ASSERT_EQ(texts.size(), 1);
  Shot(*texts[0]->window(), "viewer-compare.png");
  EXPECT_TRUE(texts[0]->isReadOnly());
  EXPECT_EQ(texts[0]->toPlainText().toStdString(),
            "block 0 TCS: 1 byte differs in $00068-$00068\n"
            "  channel 2 \"Sport 2\" changed: name \"Sport 1\" -> \"Sport 2\"\n");
  ASSERT_EQ(img.ui.choosers().size(), 1u);
  EXPECT_EQ(img.ui.choosers()[0].proposed, "Flash512K.bin");

  // A cancelled chooser opens nothing; a list file against a block that holds no list says so.
  EXPECT_EQ(v.compareWithFile(), nullptr);
  BlockViewerWindow settings(img.svc, img.doc, img.form.lists, 2, false);
  img.ui.queueFile(dir.file("TPT"));
  EXPECT_EQ(settings.compareWithFile(), nullptr);
  EXPECT_EQ(img.ui.texts().back(),
            dir.file("TPT") + " is a list file; it compares with a TCS or TPT block only.");
  EXPECT_EQ(v.findChildren<QPlainTextEdit*>().size(), 1);
}

TEST(ListViewerWindow, ShowsBothFilesSideBySide) {
  App();
  testing::TempDir dir;
  ImageApp img;
  testing::WriteFile(dir.file("TCS"), img.doc.data.Read(img.doc.blocks[0].start, 3000));
  const ListViewerContent c =
      LoadViewerLists(img.svc, img.form.lists, 65536, dir.file("TCS"), dir.file("none"));
  ListViewerWindow w(c);
  EXPECT_EQ(w.windowTitle(), "TCS/TPT Viewer");
  EXPECT_EQ(w.tcsList()->count(), 100);
  ASSERT_EQ(w.tptList()->count(), 1);
  EXPECT_EQ(w.tptList()->item(0)->text().toStdString(),
            "File " + dir.file("none") + " can not be found!");
  Shot(w, "viewer-lists.png");
}

}  // namespace
}  // namespace tolvarin
