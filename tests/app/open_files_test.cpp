// Files opened from outside the menus: OpenFile (the command line's file), drops on the main
// window, the folders Load Image and Open BTG remember, and the status line that tells where the
// work files go.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QUrl>
#include <string>

#include "mesh/mesh_tables.h"
#include "pipeline/btg_files.h"
#include "platform/settings_store.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::CloseNextMessageBox;
using testing::MainWindowTest;
using testing::ScratchFolder;

class OpenFilesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    window->show();
    // A picture in two halves, and a BTG file of one triangle.
    QImage halves(64, 48, QImage::Format_RGB32);
    halves.fill(Qt::red);
    QPainter(&halves).fillRect(32, 0, 32, 48, Qt::blue);
    ASSERT_TRUE(halves.save(Path("halves.png")));
    ClearMesh();
    AddVertex(0, 0);
    AddVertex(639, 0);
    AddVertex(0, 479);
    for (int k = 1; k <= 3; ++k) ColorVertex(k, 200, 100, 50);
    AddTriangle(1, 2, 3);
    ASSERT_TRUE(SaveBtgFile(folder / "mesh.BTG").ok());
    ClearMesh();
  }
  void TearDown() override {
    ClearMesh();
    MainWindowTest::TearDown();
  }

  QString Path(const char* name) const { return QString::fromStdString((folder / name).string()); }
  QString Text2() const { return Find<QLineEdit>("Text2")->text(); }

  // Drags `urls` over the window and drops them; whether the window took the drag.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint middle = window->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    return drop.isAccepted();
  }

  ScratchFolder folder;
};

TEST_F(OpenFilesTest, PicturesOpenAsLoadImageAndBtgFilesAsOpenBtg) {
  EXPECT_TRUE(window->acceptDrops());
  window->OpenFile(folder / "halves.png");
  EXPECT_EQ(Text2(), "Image: " + Path("halves.png"));
  EXPECT_EQ(window->previewRaster().raster().pixel(639, 0), qRgb(0, 0, 255));
  EXPECT_EQ(Mesh().faceCount, 0);

  // The BTG file by its name, and a copy without an extension by its header.
  std::filesystem::copy_file(folder / "mesh.BTG", folder / "mesh");
  for (const char* name : {"mesh.BTG", "mesh"}) {
    ClearMesh();
    window->OpenFile(folder / name);
    EXPECT_EQ(Mesh().vertexCount, 3) << name;
    EXPECT_EQ(Mesh().faceCount, 1) << name;
    EXPECT_FALSE(window->preview().overlayLines().empty()) << name;
    EXPECT_EQ(Text2(), "Image: " + Path("halves.png")) << name;
  }
}

TEST_F(OpenFilesTest, FilesThatCannotBeOpenedSayWhyAsTheirCommandDoes) {
  folder.Write("notes.txt", "plain words\n");
  folder.Write("damaged.btg", "BTG?");
  const struct {
    const char* name;
    const char* text;  // the message box's text, blanks and all
    const char* title;
  } cases[] = {
      {"notes.txt", " Not a valid image file ", "Image Load Error "},
      {"missing.png", " Not a valid image file ", "Image Load Error "},
      {"damaged.btg", nullptr, "Open BTG Error "},
  };
  for (const auto& [name, text, title] : cases) {
    const auto message = CloseNextMessageBox();
    window->OpenFile(folder / name);
    ASSERT_TRUE(message->seen) << name;
    if (text != nullptr) {
      EXPECT_EQ(message->text, text) << name;
    }
    EXPECT_EQ(message->title, title) << name;
    EXPECT_EQ(Text2(), "Image: Default") << name;
    EXPECT_EQ(Mesh().faceCount, 0) << name;
  }

  // A named pipe named as a BTG file: refused by its kind, never opened (the window would wait
  // for a writer).
  ASSERT_EQ(::mkfifo((folder / "pipe.BTG").c_str(), 0600), 0);
  const auto message = CloseNextMessageBox();
  window->OpenFile(folder / "pipe.BTG");
  ASSERT_TRUE(message->seen);
  EXPECT_EQ(message->text,
            " " + Path("pipe.BTG") + ": cannot be read: a named pipe, not a regular file ");
  EXPECT_EQ(message->title, "Open BTG Error ");
}

TEST_F(OpenFilesTest, WhatIsNotAFileIsRefusedAsLoadImageRefusesIt) {
  // Refused before a byte is read: a named pipe without a writer would hold the window for ever.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  const struct {
    std::filesystem::path file;
    std::string reason;
  } cases[] = {
      {folder / "pipe", "not a picture file but a named pipe (FIFO)"},
      {"/dev/zero", "not a picture file but a character device"},
      {folder / "folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    const auto message = CloseNextMessageBox();
    window->OpenFile(c.file);
    ASSERT_TRUE(message->seen) << c.file;
    EXPECT_EQ(message->title, "Image Load Error ");
    EXPECT_EQ(message->text, " Not a valid image file ");
    EXPECT_EQ(message->details, QString::fromStdString(c.file.string() + ": " + c.reason));
    EXPECT_EQ(Text2(), "Image: Default");
  }
}

TEST_F(OpenFilesTest, NamesThatAreNotUtf8OpenTheFilesTheyName) {
  // Beside each file, a decoy named as U+FFFD for its odd bytes would name it.
  const std::string picture = "\xff\xfe.png", mesh = "m\xe9sh";
  std::filesystem::copy_file(folder / "halves.png", folder / picture);
  std::filesystem::copy_file(folder / "mesh.BTG", folder / mesh);
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(Qt::green);
  const QString decoy = QFile::decodeName((folder / picture).c_str());
  ASSERT_TRUE(green.save(decoy, "png"));
  const auto message = CloseNextMessageBox();

  window->OpenFile(QFile::encodeName(decoy).toStdString());
  EXPECT_EQ(window->previewRaster().raster().pixel(639, 0), qRgb(0, 255, 0));
  window->OpenFile(folder / picture);
  EXPECT_EQ(window->previewRaster().raster().pixel(639, 0), qRgb(0, 0, 255));
  EXPECT_EQ(Text2(), "Image: " + decoy);
  window->OpenFile(folder / mesh);
  EXPECT_EQ(Mesh().faceCount, 1);

  // A dropped file's URL escapes the name's bytes.
  window->OpenFile(QFile::encodeName(decoy).toStdString());
  const QString escaped = QString::fromStdString("file://" + folder.path().string());
  EXPECT_TRUE(Drop({QUrl(escaped + "/%FF%FE.png")}));
  EXPECT_EQ(window->previewRaster().raster().pixel(639, 0), qRgb(0, 0, 255));
  ClearMesh();
  EXPECT_TRUE(Drop({QUrl(escaped + "/m%E9sh")}));
  EXPECT_EQ(Mesh().faceCount, 1);
  EXPECT_FALSE(message->seen) << message->details.toStdString();
}

TEST_F(OpenFilesTest, OneDroppedFileOpensAndOtherDragsAreRefused) {
  EXPECT_TRUE(Drop({QUrl::fromLocalFile(Path("halves.png"))}));
  EXPECT_EQ(Text2(), "Image: " + Path("halves.png"));
  EXPECT_TRUE(Drop({QUrl::fromLocalFile(Path("mesh.BTG"))}));
  EXPECT_EQ(Mesh().faceCount, 1);

  ClearMesh();
  const struct {
    const char* what;
    QList<QUrl> urls;
  } refused[] = {
      {"two files",
       {QUrl::fromLocalFile(Path("mesh.BTG")), QUrl::fromLocalFile(Path("halves.png"))}},
      {"a web address", {QUrl("https://example.org/nebula.png")}},
      {"no file", {}},
  };
  for (const auto& [what, urls] : refused) {
    EXPECT_FALSE(Drop(urls)) << what;
    EXPECT_EQ(Mesh().faceCount, 0) << what;
  }
  // The text boxes leave dropped files to the window.
  for (const char* box : {"Text1", "Text2", "Text3"}) {
    EXPECT_FALSE(Find<QLineEdit>(box)->acceptDrops()) << box;
  }
}

TEST_F(OpenFilesTest, LoadImageAndOpenBtgEachOpenWhereTheyLastOpenedAFile) {
  std::filesystem::create_directories(folder / "pictures");
  std::filesystem::create_directories(folder / "meshes");
  std::filesystem::copy_file(folder / "halves.png", folder / "pictures" / "p.png");
  std::filesystem::copy_file(folder / "mesh.BTG", folder / "meshes" / "m.BTG");
  const QString pictures = Path("pictures"), meshes = Path("meshes");

  auto dialog = AnswerNextFileDialog(pictures + "/p.png");
  window->findChild<QAction*>("mnuFileOpen")->trigger();
  ASSERT_TRUE(dialog->seen);
  EXPECT_EQ(ReadRememberedFolder(RememberedFolder::kImage), pictures);
  EXPECT_EQ(ReadRememberedFolder(RememberedFolder::kBtg), "");

  dialog = AnswerNextFileDialog(meshes + "/m.BTG");
  window->findChild<QAction*>("mnuViewOpenBtg")->trigger();
  ASSERT_TRUE(dialog->seen);
  EXPECT_EQ(ReadRememberedFolder(RememberedFolder::kBtg), meshes);
  EXPECT_EQ(ReadRememberedFolder(RememberedFolder::kImage), pictures);

  // A new window (a new run) opens each dialog in its own folder, and cancelling keeps it.
  window = std::make_unique<frmMain>();
  window->Load();
  dialog = AnswerNextFileDialog(QString());
  window->findChild<QAction*>("mnuFileOpen")->trigger();
  EXPECT_EQ(dialog->folder, pictures);
  dialog = AnswerNextFileDialog(QString());
  window->findChild<QAction*>("mnuViewOpenBtg")->trigger();
  EXPECT_EQ(dialog->folder, meshes);
  EXPECT_EQ(ReadRememberedFolder(RememberedFolder::kBtg), meshes);

  // A kept folder that is gone: the dialog opens where it last was.
  WriteRememberedFolder(RememberedFolder::kImage, Path("gone"));
  dialog = AnswerNextFileDialog(QString());
  window->findChild<QAction*>("mnuFileOpen")->trigger();
  EXPECT_EQ(dialog->folder, meshes);
}

TEST_F(OpenFilesTest, StatusLineTellsWhereTheWorkFilesGoOnlyWhenNotTheProgramFolder) {
  // The program folder: nothing is said.
  window->UseWorkFolder(WorkFolder{folder.path(), ""});
  EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);

  // This user's own folder: said, and used (Redraw Mesh reads its temp.obj).
  // A triangle in the bright middle of the built-in picture, which colouring keeps.
  folder.Write("temp.obj", "v 300 220 0\nv 340 220 0\nv 320 260 0\nf 1 2 3\n");
  window->UseWorkFolder(WorkFolder{folder.path(), "work files in /home/x/.cache/skyloom"});
  QStatusBar* status = window->findChild<QStatusBar*>("sbrStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->currentMessage(), "Work files in /home/x/.cache/skyloom");
  ClearMesh();
  for (int k = 0; k < 4; ++k) AddVertex(k * 100, k * 100);
  AddTriangle(1, 2, 3);
  AddTriangle(2, 3, 4);
  const auto message = CloseNextMessageBox();
  window->findChild<QPushButton*>("Command2")->click();
  EXPECT_FALSE(message->seen) << message->text.toStdString();
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Mesh().faceCount, 1);
  // Once the notice has gone, so has the line.
  status->clearMessage();
  EXPECT_FALSE(status->isVisible());
}

TEST_F(OpenFilesTest, StatusLineKeepsTheReasonWhenNoWorkFolderCouldBeHad) {
  window->UseWorkFolder(Status::Error("cannot use the work folder \"/x\": it is not a folder"));
  QStatusBar* status = window->findChild<QStatusBar*>("sbrStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->currentMessage(), "Cannot use the work folder \"/x\": it is not a folder");
}

}  // namespace
}  // namespace skyloom
