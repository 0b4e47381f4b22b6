// The main window frmMain: preview, Vertex Target box, progress bars, Redraw Mesh, menus.
#pragma once

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common_dialog.h"
#include "app/preview_widget.h"
#include "app/window_order.h"
#include "app/window_placement.h"
#include "pipeline/mesh_commands.h"
#include "platform/preview_raster.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/work_folder.h"

namespace skyloom {

class frmPrepare;
class frmGameView;
class frmRenderedMesh;
class frmVertexBudget;

// Controls keep their designed names as object names (Text1, Image1, mnuFileOpen ...), and
// every position and size is designed in twips of the client area below the menu bar. Nothing
// moves when the window is resized.
class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);

  // Loads the window without showing it: restores the kept placement and quality choice, sets
  // vertexTarget to 1000 and chooses the work folder (UseWorkFolder).
  void Load();

  // What the mesh commands use. The raster is the picture as stretched into the preview, the
  // only place colours are read from.
  const ColorSource& previewColors() const { return raster_; }
  const PreviewRaster& previewRaster() const { return raster_; }
  PreviewWidget& preview() { return *Image1_; }
  QProgressBar& progressBar1() { return *ProgressBar1_; }
  QProgressBar& progressBar2() { return *ProgressBar2_; }
  // The vertex count asked of the mesher: 1000 at load, then the number read from every new
  // text of the Vertex Target box.
  double vertexTarget() const { return vertexTarget_; }
  // Best when View > Best Quality is checked; the mesh commands run in this quality.
  MeshQuality meshQuality() const;
  // Where the work files are written and the mesher and waitmark.exe are found: the program
  // folder, or this user's own folder when that cannot be written (see Load), unless a test gives
  // a scratch folder of its own.
  void SetWorkFolder(const std::filesystem::path& folder) { workFolder_ = folder; }
  // Takes the work folder chosen at load. When it is not the program folder its notice shows in a
  // status line at the bottom for a while; when none could be had, the reason shows there until
  // the window closes and the program folder stays the work folder.
  void UseWorkFolder(const Result<WorkFolder>& chosen);
  // True once the window has begun to close; a command waiting for the mesher then gives up.
  bool closing() const { return closing_; }
  // What the BTG reader noted about the file the mesh was opened from; empty for a mesh that
  // Generate BTG or Redraw Mesh made.
  const std::vector<std::string>& meshNotes() const { return meshNotes_; }

  // Opens `file` (its name as the system's bytes, whatever their encoding) as Load Image or Open
  // BTG does with the name its dialog returns: a BTG file (LooksLikeBtgFile) into the mesh, any
  // other file as the picture. Files given on the command line and dropped on the window come
  // here. Does nothing while Generate BTG waits for the mesher.
  void OpenFile(const std::filesystem::path& file);

  // The shell's commands.
  void mnuFileOpen_Click();         // Load Image
  void mnuFileExit_Click();         // Exit
  void mnuhelptips_Click();         // Tips on BTG creation
  void mnuHelpAbout_Click();        // About Skyloom
  void Text1_Change();              // every change of the Vertex Target box
  void mnuViewBestQuality_Click();  // Best Quality turned on or off: kept in the settings store

  // The mesh commands (app/mesh_commands.cpp).
  void mnuFileClose_Click();       // Generate BTG
  void Command2_Click();           // Redraw Mesh
  void mnumeshproperties_Click();  // BTG Mesh Properties
  void mnuFileSaveAs_Click();      // Save BTG As
  void mnuViewOpenBtg_Click();     // Open BTG

  // The View menu's windows.
  void mnuViewRenderedMesh_Click();  // Rendered Mesh
  void mnuViewVertexBudget_Click();  // Vertex Budget Chart
  void mnuViewPrepare_Click();       // Prepare Picture

  // The picture Load Image read (the built-in one until then), before any preparation.
  const QImage& loadedPicture() const { return loadedPicture_; }
  // Prepare Picture's Apply: `prepared` becomes the preview's picture, which Generate BTG
  // samples; the caption line says it is prepared. Like Load Image, both do nothing while
  // Generate BTG waits for the mesher.
  void ShowPreparedPicture(const QImage& prepared);
  // Revert to Loaded Picture: the loaded picture is the preview's again.
  void ShowLoadedPicture();
  void mnuViewGameView_Click();  // Game View

 signals:
  // After every Generate BTG, Redraw Mesh and Open BTG, whatever their outcome.
  void meshChanged();
  // After the preview's picture changed: Load Image, Apply, Revert to Loaded Picture.
  void pictureChanged();
  // After Load Image has read a new picture.
  void loadedPictureChanged();

 protected:
  // Closing (Exit or the close box): the other open windows close, the last opened first; the
  // placement is stored unless the window is minimized; nothing is asked.
  void closeEvent(QCloseEvent* event) override;
  // One local file dragged over the window may be dropped; it opens as OpenFile does.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  // Shows the file dialog for opening in the folder kept for `which` (when it still exists) and
  // keeps the chosen file's folder there; the chosen name, empty when cancelled.
  QString ShowOpenRemembering(RememberedFolder which);
  // `picture` becomes the preview's and the raster's, with `caption` on the caption line; a picture
  // the raster cannot hold for want of memory is refused with a message naming `source`, leaving
  // both as they were. False when refused.
  bool ShowPicture(const QImage& picture, const QString& caption,
                   const std::filesystem::path& source);
  // The steps of Load Image and Open BTG after their dialog, on the file's name as the system's
  // bytes.
  void LoadImageFile(const std::filesystem::path& file);
  void OpenBtg(const std::filesystem::path& file);
  void CloseOtherWindows();

  PreviewRaster raster_;
  CommonDialog dlgCommonDialog_;
  WindowOrder windowOrder_;
  double vertexTarget_ = 1000;
  std::filesystem::path workFolder_ = ProgramFolder();
  // Generate BTG is waiting for the mesher: Generate BTG, Redraw Mesh and Load Image do nothing.
  bool meshRunning_ = false;
  bool closing_ = false;
  KeptPlacement placement_;
  std::vector<std::string> meshNotes_;
  // Made at its first showing, then kept (hidden when closed) until the main window goes.
  frmRenderedMesh* renderedMesh_ = nullptr;
  frmVertexBudget* vertexBudget_ = nullptr;
  frmPrepare* prepare_ = nullptr;
  QImage loadedPicture_;
  QString loadedCaption_ = "Image: Default";
  frmGameView* gameView_ = nullptr;

  QLineEdit* Text2_ = nullptr;
  PreviewWidget* Image1_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
  QProgressBar* ProgressBar2_ = nullptr;
  QPushButton* Command2_ = nullptr;
  QLineEdit* Text3_ = nullptr;
  QLineEdit* Text1_ = nullptr;
  QAction* bestQualityItem_ = nullptr;
};

// Creates the main window and loads it without showing it; it deletes itself when closed.
frmMain* LoadMainWindow();

}  // namespace skyloom
