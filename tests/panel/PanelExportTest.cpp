// "Data" > "Save Chart as PNG…": the chart as shown, at its size and at twice its size.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>

#include "measure/ChartPicture.h"
#include "panel/PanelFixture.h"
#include "support/OtherUser.h"

namespace corvane::test {
namespace {

class PanelExportTest : public PanelFixture {
 protected:
  QAction* saveChart() { return panel().findChild<QAction*>(QStringLiteral("mnuSaveChartPng")); }
};

TEST_F(PanelExportTest, DataMenuSitsBesideScript) {
  QStringList titles;
  for (QAction* a : panel().menuBar()->actions()) titles << a->text();
  ASSERT_GE(titles.size(), 2);
  EXPECT_EQ(titles[0], QStringLiteral("&Script"));
  EXPECT_EQ(titles[1], QStringLiteral("&Data"));
  ASSERT_NE(saveChart(), nullptr);
  EXPECT_EQ(saveChart()->text(), QStringLiteral("Save Chart as &PNG…"));
}

// The program's own saves ask through the save dialog, which asks before it replaces a
// file; the recording's "Browse" stays the open dialog it was designed as.
TEST_F(PanelExportTest, OwnSavesUseTheSaveDialogAndBrowseKeepsTheOpenDialog) {
  using Kind = RecordingDialogs::FileDialogKind;
  auto& dialogs = rig().rig.dialogs;
  ASSERT_GT(collect(3), 0);  // samples to export
  saveChart()->trigger();
  panel().findChild<QAction*>(QStringLiteral("mnuExportSamplesCsv"))->trigger();
  rig().click(QStringLiteral("cmdBrowse"));
  panel().findChild<QAction*>(QStringLiteral("mnuLogEverySample"))->trigger();
  ASSERT_EQ(dialogs.fileKinds.size(), 4u);
  EXPECT_EQ(dialogs.fileKinds[0], Kind::Save);
  EXPECT_EQ(dialogs.fileRequests[0].title, QStringLiteral("Save Chart as PNG"));
  EXPECT_FALSE(dialogs.fileRequests[0].appends);
  EXPECT_EQ(dialogs.fileKinds[1], Kind::Save);
  EXPECT_EQ(dialogs.fileRequests[1].title, QStringLiteral("Export Samples as CSV"));
  EXPECT_FALSE(dialogs.fileRequests[1].appends);
  EXPECT_EQ(dialogs.fileKinds[2], Kind::Open);
  EXPECT_EQ(dialogs.fileRequests[2].title, QStringLiteral("Select File For Recording"));
  // The sample log only ever adds rows to a file: its save dialog asks nothing.
  EXPECT_EQ(dialogs.fileKinds[3], Kind::Save);
  EXPECT_EQ(dialogs.fileRequests[3].title, QStringLiteral("Log Every Sample"));
  EXPECT_TRUE(dialogs.fileRequests[3].appends);
}

TEST_F(PanelExportTest, ChartIsSavedAndReadBackWithItsGridAndTrace) {
  auto& g = p().graph;
  g.TraceStart = 403;
  g.TraceY[403] = 60;
  panel().ScrollTrace();

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chart.png"));
  rig().rig.dialogs.paths.push_back(path);
  saveChart()->trigger();
  EXPECT_EQ(rig().rig.dialogs.messages, QStringList{"Chart saved to " + path + " and " + DoubleSizePath(path)});

  const QImage one(path);
  const QImage two(DoubleSizePath(path));
  ASSERT_EQ(one.size(), QSize(504, 360));
  ASSERT_EQ(two.size(), QSize(1008, 720));
  const QPoint at = rig().widget(QStringLiteral("Picture1"))->pos();  // the graph inside the labels
  EXPECT_EQ(at, QPoint(52, 20));
  struct Pixel {
    QPoint graph;
    QRgb colour;
  } pixels[] = {
      {{40, 10}, qRgb(0, 0, 0)},       // a vertical grid line
      {{41, 10}, qRgb(255, 255, 255)},
      {{10, 303}, qRgb(0, 0, 0)},      // the bottom grid row
      {{402, 60}, qRgb(255, 0, 0)},    // the trace
  };
  for (const auto& px : pixels) {
    SCOPED_TRACE(px.graph.x());
    EXPECT_EQ(one.pixel(at + px.graph) | 0xFF000000u, px.colour);
    for (const QPoint d : {QPoint(0, 0), QPoint(1, 1)}) EXPECT_EQ(two.pixel((at + px.graph) * 2 + d) | 0xFF000000u, px.colour);
  }
}

// On screen a step waits for the next frame to be drawn; the saved chart holds it all
// the same.
TEST_F(PanelExportTest, ChartSavedOnScreenHoldsTheStepsTakenSinceTheLastFrame) {
  auto& g = p().graph;
  panel().show();
  rig().rig.settle();
  panel().RestoreScreen();
  g.TraceStart = 403;
  g.TraceY[403] = 60;
  panel().ScrollTrace();
  ASSERT_GE(g.TraceStepsFrom, 0);  // not drawn yet

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chart.png"));
  rig().rig.dialogs.paths.push_back(path);
  saveChart()->trigger();
  const QImage one(path);
  ASSERT_FALSE(one.isNull());
  const QPoint at = rig().widget(QStringLiteral("Picture1"))->pos();
  EXPECT_EQ(one.pixel(at + QPoint(402, 60)) | 0xFF000000u, qRgb(255, 0, 0));
}

TEST_F(PanelExportTest, CancelWritesNothingAndAFailureShowsTheReason) {
  saveChart()->trigger();  // cancelled
  EXPECT_TRUE(rig().rig.dialogs.messages.isEmpty());
  QTemporaryDir dir;
  rig().rig.dialogs.paths.push_back(dir.filePath(QStringLiteral("missing/chart.png")));
  saveChart()->trigger();
  EXPECT_EQ(rig().rig.dialogs.messages, QStringList{dir.filePath("missing/chart.png") + ": No such file or directory"});
}

TEST(ChartPicture, DoubleSizeFileSitsBesideTheFirst) {
  EXPECT_EQ(DoubleSizePath(QStringLiteral("/d/chart.png")), QStringLiteral("/d/chart@2x.png"));
  EXPECT_EQ(DoubleSizePath(QStringLiteral("/d/chart")), QStringLiteral("/d/chart@2x.png"));
  EXPECT_EQ(DoubleSizePath(QStringLiteral("/d.x/chart.PNG")), QStringLiteral("/d.x/chart@2x.PNG"));
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// A full disk between the two pictures: the first fits, the double-size one does not.
// Both old pictures stay byte for byte, and the message gives the system's reason.
TEST_F(PanelExportTest, AFullDiskLeavesBothOldPicturesWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chart.png"));
  const QString twice = DoubleSizePath(path);
  for (const QString& file : {path, twice}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old picture " + file.toUtf8());
  }
  // The size of each new picture, to set the limit between them.
  qint64 sizes[2] = {};
  for (const int scale : {1, 2}) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ChartPicture(p().graph, QPoint(52, 20), QColor(240, 240, 240), scale).save(&buffer, "png");
    sizes[scale - 1] = png.size();
  }
  ASSERT_LT(sizes[0] + 64, sizes[1]);
  const QString seen = RunInChild([&] {
    LimitFileSize(static_cast<long>((sizes[0] + sizes[1]) / 2));
    rig().rig.dialogs.paths.push_back(path);
    saveChart()->trigger();
    return rig().rig.dialogs.messages.join('\n');
  });
  EXPECT_EQ(seen, twice + ": File too large");
  for (const QString& file : {path, twice}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old picture " + file.toUtf8());
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"chart.png", "chart@2x.png"}));
}

}  // namespace
}  // namespace corvane::test
