// The Prepare Picture window: the preview of the steps, Apply and Revert on the main window's
// picture, the steps kept between runs, what Auto found shown over the picture, and the prepared
// picture saved as PNG.
#include "app/prepare_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadialGradient>
#include <QTest>
#include <random>

#include "mesh/color_map.h"
#include "mesh/mesh_tables.h"
#include "pipeline/btg_files.h"
#include "platform/picture_image.h"
#include "platform/settings_store.h"
#include "prepare/prepare_picture.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::MainWindowTest;
using testing::ScratchFolder;

// A nebula on a lifted, noisy sky, with a trail across it when `trail`: what Auto prepares.
QImage RawSky(bool trail = false) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    QRadialGradient glow(QPointF(320, 240), 170);
    glow.setColorAt(0, QColor(255, 200, 170));
    glow.setColorAt(0.6, QColor(150, 50, 190));
    glow.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), glow);
    if (trail) {
      // Light added, as a satellite's is.
      painter.setCompositionMode(QPainter::CompositionMode_Plus);
      painter.setPen(QPen(QColor(90, 90, 90), 2));
      painter.drawLine(0, 100, 639, 220);
    }
  }
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < 480; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 640; ++x) {
      const auto lift = [&](int v) {
        return std::clamp(int(std::lround(v + 25 + noise(random))), 0, 255);
      };
      line[x] = qRgb(lift(qRed(line[x])), lift(qGreen(line[x])), lift(qBlue(line[x])));
    }
  }
  return image;
}

class PrepareWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    window->show();
  }

  void LoadRawSky(bool trail = false) {
    const std::filesystem::path file = folder / "raw.png";
    ASSERT_TRUE(RawSky(trail).save(QString::fromStdString(file.string())));
    AnswerNextFileDialog(QString::fromStdString(file.string()));
    window->mnuFileOpen_Click();
  }

  frmPrepare* Open() {
    window->findChild<QAction*>("mnuViewPrepare")->trigger();
    return window->findChild<frmPrepare*>("frmPrepare");
  }

  // Waits until the preview of the preparation shows a picture.
  bool WaitForPreview(frmPrepare* prepare) {
    auto* after = prepare->findChild<PictureView*>("picAfter");
    return QTest::qWaitFor([after] { return !after->picture().isNull(); }, 20000);
  }

  ScratchFolder folder;
};

TEST_F(PrepareWindowTest, ApplyMakesThePreparedPictureThePreviewsAndRevertBringsTheLoadedBack) {
  LoadRawSky();
  const RgbImage loaded = SampleGridPicture(window->previewColors());
  frmPrepare* prepare = Open();
  ASSERT_NE(prepare, nullptr);
  EXPECT_EQ(prepare->windowTitle(), "Prepare Picture");
  EXPECT_EQ(prepare->Settings(), AutoPreparation());
  ASSERT_TRUE(WaitForPreview(prepare));
  // Nothing changes in the main window before Apply.
  EXPECT_TRUE(SampleGridPicture(window->previewColors()) == loaded);

  prepare->findChild<QPushButton*>("cmdApply")->click();
  // The preview's picture is the preparation's own: what skyloom-batch --prepare auto meshes.
  const Result<PreparedPicture> expected =
      PreparePicture(PictureOf(window->loadedPicture()), AutoPreparation());
  ASSERT_TRUE(expected.ok());
  EXPECT_TRUE(SampleGridPicture(window->previewColors()) ==
              SampleGridPicture(PreviewRaster(QImageOf(expected->picture))));
  auto* caption = Find<QLineEdit>("Text2");
  EXPECT_TRUE(caption->text().endsWith("raw.png (prepared)")) << caption->text().toStdString();

  prepare->findChild<QPushButton*>("cmdRevert")->click();
  EXPECT_TRUE(SampleGridPicture(window->previewColors()) == loaded);
  EXPECT_TRUE(caption->text().endsWith("raw.png")) << caption->text().toStdString();
}

TEST_F(PrepareWindowTest, StepsAndStrengthsAreKeptBetweenRuns) {
  frmPrepare* prepare = Open();
  prepare->findChild<QCheckBox*>("chkStars")->setChecked(false);
  prepare->findChild<QDoubleSpinBox*>("spnBlack")->setValue(20);
  prepare->findChild<QDoubleSpinBox*>("spnSides")->setValue(5);
  prepare->findChild<QCheckBox*>("chkHot")->setChecked(false);
  prepare->findChild<QDoubleSpinBox*>("spnVignetting")->setValue(12);
  prepare->findChild<QComboBox*>("cboTrails")->setCurrentIndex(1);
  prepare->findChild<QCheckBox*>("chkJpeg")->setChecked(false);
  const PrepareSettings chosen = prepare->Settings();
  EXPECT_FALSE(chosen.stars);
  EXPECT_EQ(chosen.blackLevel, Strength::Of(20));
  EXPECT_FALSE(chosen.hotPixels || chosen.jpeg);
  EXPECT_EQ(chosen.vignettingLoss, Strength::Of(12));
  EXPECT_TRUE(chosen.trails && chosen.trailsAlways);
  EXPECT_EQ(ReadPrepareSteps(""), FormatPrepareSettings(chosen));
  // The placement keys are the window's own and untouched.
  window.reset();
  window = std::make_unique<frmMain>();
  window->Load();
  EXPECT_EQ(Open()->Settings(), chosen);
  // Auto: every step on, every strength Auto again.
  Open()->findChild<QPushButton*>("cmdAuto")->click();
  EXPECT_EQ(Open()->Settings(), AutoPreparation());
}

TEST_F(PrepareWindowTest, WhatAutoFoundIsShownAsFiguresAndOnRequestOverThePicture) {
  LoadRawSky(true);
  frmPrepare* prepare = Open();
  ASSERT_TRUE(WaitForPreview(prepare));
  const Result<PreparedPicture> expected =
      PreparePicture(PictureOf(window->loadedPicture()), AutoPreparation());
  ASSERT_TRUE(expected.ok());
  ASSERT_EQ(expected->report.trails.size(), 1u);
  const QString figures = prepare->findChild<QLabel*>("lblSkyModel")->text();
  EXPECT_TRUE(figures.startsWith("Sky model: rises ")) << figures.toStdString();
  EXPECT_TRUE(figures.contains("1 trails removed")) << figures.toStdString();
  // The existing line of figures is still there, worded as before.
  EXPECT_TRUE(prepare->findChild<QLabel*>("lblFound")->text().startsWith("A raw photograph: sky "));

  auto* before = prepare->findChild<PictureView*>("picBefore");
  EXPECT_TRUE(PictureOf(before->picture()) == PictureOf(window->loadedPicture()));
  prepare->findChild<QCheckBox*>("chkShowFound")->setChecked(true);
  // The trail is drawn in red where it was found, the sky model over the rest.
  const QImage shown = before->picture();
  ASSERT_EQ(shown.size(), QSize(640, 480));
  const QRgb onTrail = shown.pixel(320, 160);
  EXPECT_GT(qRed(onTrail), 200);
  EXPECT_LT(qGreen(onTrail), 60);
  EXPECT_NE(shown.pixel(20, 20), window->loadedPicture().pixel(20, 20));
  prepare->findChild<QCheckBox*>("chkShowFound")->setChecked(false);
  EXPECT_TRUE(PictureOf(before->picture()) == PictureOf(window->loadedPicture()));
}

TEST_F(PrepareWindowTest, TheNewestChangeWinsAndThePreparedPictureSavesAsPng) {
  LoadRawSky();
  frmPrepare* prepare = Open();
  auto* black = prepare->findChild<QDoubleSpinBox*>("spnBlack");
  // A quick run of changes, as a drag gives: the last one is what shows.
  for (int level = 10; level <= 60; level += 10) black->setValue(level);
  PrepareSettings last = prepare->Settings();
  const Result<PreparedPicture> expected = PreparePicture(PictureOf(window->loadedPicture()), last);
  ASSERT_TRUE(expected.ok());
  auto* after = prepare->findChild<PictureView*>("picAfter");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return !after->picture().isNull() && PictureOf(after->picture()) == expected->picture;
      },
      20000));

  const std::filesystem::path png = folder / "prepared.png";
  AnswerNextFileDialog(QString::fromStdString(png.string()));
  prepare->findChild<QPushButton*>("cmdSave")->click();
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(png.string())));
  EXPECT_TRUE(PictureOf(saved) == expected->picture);
}

// Apply and Save as PNG pressed while the preparation of a change is under way take it when it
// arrives, not the one before, and nothing is prepared on the window's thread meanwhile: until
// the answer comes the main window keeps its picture. A change after the press is what they take.
TEST_F(PrepareWindowTest, ApplyAndSaveBeforeThePreparationArrivesTakeItWhenItArrives) {
  LoadRawSky();
  const RgbImage loaded = SampleGridPicture(window->previewColors());
  frmPrepare* prepare = Open();
  ASSERT_TRUE(WaitForPreview(prepare));
  auto* black = prepare->findChild<QDoubleSpinBox*>("spnBlack");
  auto* caption = Find<QLineEdit>("Text2");
  const QString loadedCaption = caption->text();

  black->setValue(30);
  prepare->findChild<QPushButton*>("cmdApply")->click();
  const std::filesystem::path png = folder / "prepared.png";
  auto dialog = AnswerNextFileDialog(QString::fromStdString(png.string()));
  prepare->findChild<QPushButton*>("cmdSave")->click();
  // The answer comes through the event loop, which has not run since the change.
  EXPECT_TRUE(SampleGridPicture(window->previewColors()) == loaded);
  EXPECT_EQ(caption->text(), loadedCaption);
  EXPECT_FALSE(std::filesystem::exists(png));
  black->setValue(40);

  const Result<PreparedPicture> expected =
      PreparePicture(PictureOf(window->loadedPicture()), prepare->Settings());
  ASSERT_TRUE(expected.ok());
  const RgbImage expectedGrid = SampleGridPicture(PreviewRaster(QImageOf(expected->picture)));
  ASSERT_FALSE(expectedGrid == loaded);
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(png); }, 20000));
  EXPECT_EQ(dialog->title, "Save Prepared Picture");
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(png.string())));
  EXPECT_TRUE(PictureOf(saved) == expected->picture);
  EXPECT_TRUE(SampleGridPicture(window->previewColors()) == expectedGrid);
  EXPECT_TRUE(caption->text().endsWith("raw.png (prepared)")) << caption->text().toStdString();
}

TEST_F(PrepareWindowTest, GenerateBtgAfterApplyGivesTheBytesOfTheBatchWithTheSameSteps) {
  LoadRawSky();
  for (const char* program : {"terra", "waitmark.exe", "skyloom-batch"})
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
  window->SetWorkFolder(folder.path());
  frmPrepare* prepare = Open();
  prepare->findChild<QDoubleSpinBox*>("spnSides")->setValue(5);
  prepare->findChild<QPushButton*>("cmdApply")->click();
  auto* caption = Find<QLineEdit>("Text2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return caption->text().endsWith("(prepared)"); }, 20000));
  window->findChild<QAction*>("mnuFileClose")->trigger();  // Generate BTG, 1000 vertices
  ASSERT_GT(Mesh().faceCount, 0);
  ASSERT_TRUE(SaveBtgFile(folder / "window.BTG").ok());

  const auto runBatch = [&](QStringList arguments) {
    QProcess batch;
    batch.setWorkingDirectory(QString::fromStdString(folder.path().string()));
    batch.start(QString::fromStdString((folder / "skyloom-batch").string()), arguments);
    EXPECT_TRUE(batch.waitForFinished(30000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  };
  runBatch({"--prepare", QString::fromStdString(FormatPrepareSettings(prepare->Settings())),
            "raw.png", "batch.BTG"});
  runBatch({"raw.png", "plain.BTG"});
  EXPECT_NE(folder.Read("window.BTG"), folder.Read("plain.BTG"));
  EXPECT_EQ(folder.Read("window.BTG"), folder.Read("batch.BTG"));
}

}  // namespace
}  // namespace skyloom
