// The viewer windows, offscreen: which tab opens, the headers, going to an offset, copying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <filesystem>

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
  testing::SaveScreenshot(tcs, "viewer-tcs.png");
  tcs.tabs()->setCurrentIndex(0);
  testing::SaveScreenshot(tcs, "viewer-hex.png");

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
  std::string other(img.doc.data.bytes());
  other.replace(0x44 + 30, 7, "Sport 2");  // channel 2's name
  testing::WriteFile(dir.file("other.bin"), other);
  testing::WriteFile(dir.file("TPT"), img.doc.data.Read(img.doc.blocks[1].start, 240));

  BlockViewerWindow v(img.svc, img.doc, img.form.lists, 0, false);
  img.ui.queueFile(dir.file("other.bin"));
  v.compareButton()->click();
  const auto texts = v.findChildren<QPlainTextEdit*>();
  ASSERT_EQ(texts.size(), 1);
  testing::SaveScreenshot(*texts[0]->window(), "viewer-compare.png");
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
  testing::SaveScreenshot(w, "viewer-lists.png");
}

TEST(ListViewerWindow, ALongPathDoesNotWidenItAndAnEmptyBoxSaysSoCleanly) {
  App();
  testing::TempDir dir;
  ImageApp img;
  std::string deep = dir.path();
  for (int i = 0; i < 12; ++i) deep += "/a-rather-long-folder-name-" + std::to_string(i);
  std::filesystem::create_directories(deep);
  testing::WriteFile(deep + "/TCS", img.doc.data.Read(img.doc.blocks[0].start, 3000));
  ListViewerWindow plain(
      LoadViewerLists(img.svc, img.form.lists, 65536, dir.file("TCS"), dir.file("TPT")));
  ListViewerWindow w(LoadViewerLists(img.svc, img.form.lists, 65536, deep + "/TCS", ""));
  EXPECT_LE(w.minimumSizeHint().width(), plain.minimumSizeHint().width());
  EXPECT_LE(w.sizeHint().width(), plain.sizeHint().width());
  EXPECT_LT(w.width(), 1280);
  const auto frames = w.findChildren<QGroupBox*>();
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames[0]->toolTip().toStdString(), deep + "/TCS");
  EXPECT_TRUE(frames[0]->title().endsWith("/TCS"));
  // The empty TPT box: one plain line under the list's own name, so both lists line up.
  EXPECT_EQ(frames[1]->title(), "TPT");
  ASSERT_EQ(w.tptList()->count(), 1);
  EXPECT_EQ(w.tptList()->item(0)->text(), "File can not be found!");
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.tcsList()->mapTo(&w, QPoint()).y(), w.tptList()->mapTo(&w, QPoint()).y());
}

// A fixed font whose advance is not a whole number of pixels, as at most sizes and scales.
QFont FractionalFixedFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setHintingPreference(QFont::PreferNoHinting);
  QFont best = f;
  double bestFraction = 0;
  for (int px = 11; px <= 30; ++px) {
    f.setPixelSize(px);
    const double advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('0'));
    const double fraction = std::abs(advance - std::round(advance));
    if (fraction > bestFraction) bestFraction = fraction, best = f;
  }
  return best;
}

// Columns of x where the first text row of the image holds ink (dark pixels).
std::vector<bool> InkColumns(const QImage& image, int rowHeight) {
  std::vector<bool> ink(static_cast<size_t>(image.width()), false);
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < rowHeight && y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) < 80) ink[static_cast<size_t>(x)] = true;
  return ink;
}

TEST(HexView, SelectsDrawsAndCopiesTheColumnsTheUserSees) {
  App();
  HexView v;
  v.setFont(FractionalFixedFont());
  std::string bytes(16, ' ');
  bytes[15] = '#';  // alone at the line's last column, far from the hex digits
  v.setBytes(bytes);
  v.resize(1400, 120);
  v.show();
  QCoreApplication::processEvents();
  const int rowHeight = QFontMetrics(v.font()).height();
  const QImage before = v.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::vector<bool> ink = InkColumns(before, rowHeight);
  int right = static_cast<int>(ink.size()) - 1;
  while (right > 0 && !ink[static_cast<size_t>(right)]) --right;
  int left = right;
  while (left > 1 && (ink[static_cast<size_t>(left - 1)] || ink[static_cast<size_t>(left - 2)]))
    --left;
  ASSERT_GT(right, left);
  // A drag over the "#" as it is drawn selects and copies that column.
  const double cw = QFontMetricsF(v.font()).horizontalAdvance(QLatin1Char('0'));
  const double middle = (left + right) / 2.0;
  auto mouse = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
    const QPointF at(x, rowHeight / 2.0);
    QMouseEvent e(type, at, v.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &e);
  };
  mouse(QEvent::MouseButtonPress, middle - 0.35 * cw, Qt::LeftButton);
  mouse(QEvent::MouseMove, middle + 0.35 * cw, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, middle + 0.35 * cw, Qt::NoButton);
  EXPECT_EQ(v.selectedText(), "#");
  // Drawn once, in the selection's colours: no dark ink is left where the "#" stood.
  QCoreApplication::processEvents();
  const QImage after = v.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int dark = 0;
  for (int x = left; x <= right; ++x)
    for (int y = 0; y < rowHeight; ++y) dark += qGray(after.pixel(x, y)) < 80;
  EXPECT_EQ(dark, 0);
}

}  // namespace
}  // namespace tolvarin
