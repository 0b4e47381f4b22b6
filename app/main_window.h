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

namespace skyloom {

class frmRenderedMesh;
class frmVertexBudget;

// Controls keep their designed names as object names (Text1, Image1, mnuFileOpen ...), and
// every position and size is designed in twips of the client area below the menu bar. Nothing
// moves when the window is resized.
class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);

  // Loads the window without showing it: restores the kept placement and quality choice and sets
  // vertexTarget to 1000.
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
  // folder, unless a test gives a scratch folder of its own.
  void SetProgramFolder(const std::filesystem::path& folder) { programFolder_ = folder; }
  // True once the window has begun to close; a command waiting for the mesher then gives up.
  bool closing() const { return closing_; }
  // What the BTG reader noted about the file the mesh was opened from; empty for a mesh that
  // Generate BTG or Redraw Mesh made.
  const std::vector<std::string>& meshNotes() const { return meshNotes_; }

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

 signals:
  // After every Generate BTG, Redraw Mesh and Open BTG, whatever their outcome.
  void meshChanged();
  // After Load Image has shown a new picture.
  void pictureChanged();

 protected:
  // Closing (Exit or the close box): the other open windows close, the last opened first; the
  // placement is stored unless the window is minimized; nothing is asked.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void CloseOtherWindows();

  PreviewRaster raster_;
  CommonDialog dlgCommonDialog_;
  WindowOrder windowOrder_;
  double vertexTarget_ = 1000;
  std::filesystem::path programFolder_ = ProgramFolder();
  // Generate BTG is waiting for the mesher: Generate BTG, Redraw Mesh and Load Image do nothing.
  bool meshRunning_ = false;
  bool closing_ = false;
  KeptPlacement placement_;
  std::vector<std::string> meshNotes_;
  // Made at its first showing, then kept (hidden when closed) until the main window goes.
  frmRenderedMesh* renderedMesh_ = nullptr;
  frmVertexBudget* vertexBudget_ = nullptr;

  QLineEdit* Text2_ = nullptr;
  PreviewWidget* Image1_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
  QProgressBar* ProgressBar2_ = nullptr;
  QPushButton* Command2_ = nullptr;
  QLineEdit* Text3_ = nullptr;
  QLineEdit* Text1_ = nullptr;
  QAction* bestQualityItem_ = nullptr;
};

}  // namespace skyloom
