// Load Image: the dialog's set-up, cancelling, failures, and pictures of other sizes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>

#include "mesh/mesh_tables.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::CloseNextMessageBox;
using testing::HalvesPicture;
using testing::MainWindowTest;
using testing::ScratchFolder;

// Snapshots the preview picture and its raster once the window is shown, so each test can check
// whether a load changed them.
class LoadImageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    window->show();
    pictureBefore = window->preview().picture();
    rasterBefore = window->previewRaster().raster();
  }

  // Chooses Load Image from the menu and answers the dialog with `fileName` (empty: cancel).
  std::shared_ptr<testing::SeenFileDialog> LoadImage(const QString& fileName) {
    // Registered before the trigger because the dialog opens during the trigger call; an empty
    // answer cancels it.
    auto dialog = AnswerNextFileDialog(fileName);
    window->findChild<QAction*>("mnuFileOpen")->trigger();
    return dialog;
  }

  void ExpectNothingChanged() {
    EXPECT_EQ(window->preview().picture(), pictureBefore);
    EXPECT_EQ(window->previewRaster().raster(), rasterBefore);
    EXPECT_EQ(Find<QLineEdit>("Text2")->text(), "Image: Default");
  }

  QString PathOf(const char* name) const {
    return QString::fromStdString((folder / name).string());
  }

  ScratchFolder folder;
  QImage pictureBefore;
  QImage rasterBefore;
};

TEST_F(LoadImageTest, DialogIsSetUpToOpenAnyFile) {
  // Cancelling still records how the dialog was set up, so no file is needed to check its title,
  // mode and filter.
  const auto dialog = LoadImage(QString());
  ASSERT_TRUE(dialog->seen);
  EXPECT_EQ(dialog->title, "Open");
  EXPECT_EQ(dialog->mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog->nameFilters, QStringList({"Image Files (*.*) (*)"}));
}

TEST_F(LoadImageTest, CancellingChangesNothingAndSaysNothing) {
  const auto message = CloseNextMessageBox();
  LoadImage(QString());
  EXPECT_FALSE(message->seen);
  ExpectNothingChanged();
}

TEST_F(LoadImageTest, FilesThatAreNoPictureGiveTheMessageAndChangeNothing) {
  folder.Write("notes.txt", "plain words\n");
  // A file with a .png name whose contents are not a picture, so the extension alone cannot make
  // it load.
  folder.Write("fake.png", "\x89PNG but not really");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"notes.txt", "Unsupported image format"},
      {"fake.png", "Unsupported image format"},
      {"missing.jpg", "No such file or directory"},
  };
  for (const auto& [name, reason] : cases) {
    // A fresh closer for each case, so one case's message cannot count for the next.
    const auto message = CloseNextMessageBox();
    LoadImage(PathOf(name));
    ASSERT_TRUE(message->seen) << name;
    EXPECT_EQ(message->text, " Not a valid image file ") << name;
    EXPECT_EQ(message->title, "Image Load Error ") << name;
    // The details give the path, a colon and the reason for the failure; a missing file gives a
    // different reason from a bad format.
    EXPECT_EQ(message->details, PathOf(name) + ": " + reason) << name;
    EXPECT_EQ(message->icon, QMessageBox::NoIcon) << name;
    EXPECT_EQ(message->buttonCount, 1) << name;
    EXPECT_TRUE(message->hasOk) << name;
    // The wait cursor has to be restored on the failure path as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor stays";
    ExpectNothingChanged();
  }
}

TEST_F(LoadImageTest, PicturesOfAnySizeFillThePreview) {
  // One picture smaller and one larger than 640 by 480, saved in two different formats.
  for (const QSize size : {QSize(320, 240), QSize(1024, 768)}) {
    const QString path = PathOf(size.width() == 320 ? "small.png" : "large.bmp");
    ASSERT_TRUE(HalvesPicture(size.width(), size.height()).save(path));
    const auto message = CloseNextMessageBox();
    LoadImage(path);
    EXPECT_FALSE(message->seen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor stays";
    EXPECT_EQ(Find<QLineEdit>("Text2")->text(), "Image: " + path);
    // The cursor at 0 keeps the start of a long path in view.
    EXPECT_EQ(Find<QLineEdit>("Text2")->cursorPosition(), 0);
    EXPECT_EQ(window->preview().picture().size(), size);
    // The preview keeps its designed place whatever the picture's size.
    EXPECT_EQ(window->preview().geometry(), QRect(8, 32, 427, 320));
    const QImage& raster = window->previewRaster().raster();
    // The raster is 640 by 480 in both cases: stretched up from 320 by 240 and shrunk down from
    // 1024 by 768.
    EXPECT_EQ(raster.size(), QSize(640, 480));
    EXPECT_EQ(raster.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(raster.pixel(639, 479), qRgb(0, 0, 255));
    // The preview shows the new picture stretched edge to edge, inside its border.
    const QImage shown = window->preview().grab().toImage();
    // The pixels at (2, 2) and (424, 317) lie just inside the border of the 427 by 320 preview, so
    // the picture reaches every edge.
    EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(424, 317), qRgb(0, 0, 255));
  }
}

TEST_F(LoadImageTest, NewPictureWipesTheOverlayButKeepsTheMesh) {
  // Starts the mesh tables empty, so the counts checked below come only from these three vertices
  // and one triangle.
  ClearMesh();
  for (int i = 0; i < 3; ++i) AddVertex(10 * i, 5 * i);
  AddTriangle(1, 2, 3);
  window->preview().AddOverlayLines({QLine(120, 480, 6510, 5270)});
  const QString path = PathOf("next.png");
  ASSERT_TRUE(HalvesPicture(64, 48).save(path));
  LoadImage(path);
  EXPECT_TRUE(window->preview().overlayLines().empty());
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Mesh().faceCount, 1);
  // Empties the tables again so that later tests do not inherit this mesh.
  ClearMesh();
}

}  // namespace
}  // namespace skyloom
