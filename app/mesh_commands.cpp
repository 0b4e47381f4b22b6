// The mesh commands of the main window: Generate BTG, Redraw Mesh, BTG Mesh Properties, Save BTG
// As and Open BTG. The steps themselves are shared with skyloom-batch (pipeline/); this
// file adds what only the window has: progress bars, events, repaints, the overlay and messages.
#include "pipeline/mesh_commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLine>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <vector>

#include "app/main_window.h"
#include "app/message_box.h"
#include "app/twips_layout.h"
#include "mesh/grid.h"
#include "mesh/mesh_tables.h"
#include "pipeline/btg_files.h"
#include "platform/command_file.h"
#include "platform/fonts.h"

namespace skyloom {
namespace {

// The window point of vertex v, in twips of the client area.
QPoint WindowPoint(int v) {
  const std::int32_t* row = Mesh().VertexTable[v];
  return QPoint(kPreviewLeft + kTwipsPerGridUnit * row[kChannelX],
                kPreviewTop + kTwipsPerGridUnit * row[kChannelY]);
}

// Shows a failure in the style of the window's other messages.
void ShowFailure(QWidget* parent, const Status& status, const QString& title) {
  ShowMessage(parent, " " + QString::fromStdString(status.message()) + " ", title);
}

// Marks the window as waiting for the mesher, with the wait cursor, for one Generate BTG; once
// the mesher runs, a Cancel button (Escape presses it) lies over the progress bars, whose work
// is done by then.
class MeshRunScope {
 public:
  MeshRunScope(frmMain& window, bool& running) : window_(window), running_(running) {
    running_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~MeshRunScope() {
    delete cancel_;
    QApplication::restoreOverrideCursor();
    running_ = false;
  }
  MeshRunScope(const MeshRunScope&) = delete;
  MeshRunScope& operator=(const MeshRunScope&) = delete;

  // Shows the Cancel button, the first time only.
  void OfferCancel() {
    if (cancel_ != nullptr || cancelled_) return;
    cancel_ = new QPushButton("Cancel", window_.centralWidget());
    cancel_->setObjectName("cmdCancel");
    cancel_->setFont(DesignedFont("Trebuchet MS", 9.75, true));
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    // Over both progress bars, as tall as the Redraw Mesh button beside them.
    PlaceInTwips(cancel_, 2160, 5400, 2295, 495);
    QObject::connect(cancel_, &QPushButton::clicked, [this] { cancelled_ = true; });
    cancel_->show();
  }
  bool cancelled() const { return cancelled_; }

 private:
  frmMain& window_;
  bool& running_;
  QPointer<QPushButton> cancel_;
  bool cancelled_ = false;
};

// The main window's side of the shared mesh commands: progress bars, events, repaints, the
// overlay. `run` is the Generate BTG being run, if any: its wait can be cancelled.
class WindowHost {
 public:
  explicit WindowHost(frmMain& window, MeshRunScope* run = nullptr) : window_(window), run_(run) {}
  ~WindowHost() { ShowHeldValues(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  MeshCommandHost Lent() {
    MeshCommandHost host;
    shown_.start();
    host.progress.setProgressBar1 = [this](int value) {
      SetProgress(window_.progressBar1(), held_[0], value);
    };
    host.progress.setProgressBar2 = [this](int value) {
      SetProgress(window_.progressBar2(), held_[1], value);
    };
    host.progress.repaintPreview = [this] { window_.preview().Refresh(); };
    host.progress.runEvents = [this] {
      ShowHeldValues();
      QCoreApplication::processEvents();
    };
    host.wait.runEvents = [this] {
      ShowHeldValues();
      if (run_ != nullptr) run_->OfferCancel();
      QCoreApplication::processEvents();
    };
    host.wait.abandonRequested = [this] { return window_.closing(); };
    host.wait.cancelRequested = [this] { return run_ != nullptr && run_->cancelled(); };
    host.show = [this](MeshShowing stage) { Show(stage); };
    return host;
  }

  void Show(MeshShowing stage) {
    switch (stage) {
      case MeshShowing::kMeshRead:
        window_.repaint();
        window_.preview().Refresh();
        return;
      case MeshShowing::kMeshColoured:
        window_.preview().Refresh();
        return;
      case MeshShowing::kOverlay:
        DrawMeshOverlay();
        return;
    }
  }

 private:
  // A value held for a progress bar, if any.
  struct HeldValue {
    QProgressBar* bar = nullptr;
    int value = 0;
  };

  // Corner 0 to 1, 1 to 2 and 0 to 2 of every face, in face order.
  void DrawMeshOverlay() {
    const MeshTables& mesh = Mesh();
    window_.preview().AppendOverlayLines([&](std::vector<QLine>& lines) {
      lines.reserve(lines.size() + 3 * static_cast<std::size_t>(mesh.faceCount));
      for (int f = 1; f <= mesh.faceCount; ++f) {
        const std::int32_t* corners = mesh.FaceTable[f];
        const QPoint a = WindowPoint(corners[0]);
        const QPoint b = WindowPoint(corners[1]);
        const QPoint c = WindowPoint(corners[2]);
        lines.insert(lines.end(), {QLine(a, b), QLine(b, c), QLine(a, c)});
      }
    });
  }

  // Sets a progress bar's value, painting it at once at most once a frame. A progress bar paints
  // itself at once whenever its value moves it by a pixel, which for the export's 1121 steps
  // took longer than the export; so did setting each value with the bar's updates held. A value
  // set between frames is only held here, and the last one held reaches the bar, to be painted
  // with the next events, before events run and when the command ends.
  void SetProgress(QProgressBar& bar, HeldValue& held, int value) {
    constexpr qint64 kFrameMs = 16;
    if (shown_.elapsed() >= kFrameMs) {
      held.bar = nullptr;
      bar.setValue(value);
      shown_.restart();
      return;
    }
    held = {&bar, value};
  }

  void ShowHeldValues() {
    for (HeldValue& held : held_) {
      if (held.bar == nullptr) continue;
      held.bar->setUpdatesEnabled(false);
      held.bar->setValue(held.value);
      held.bar->setUpdatesEnabled(true);
      held.bar = nullptr;
    }
  }

  frmMain& window_;
  MeshRunScope* run_;
  QElapsedTimer shown_;  // since a progress bar was last painted at once
  HeldValue held_[2];    // for progress bars 1 and 2
};

}  // namespace

void frmMain::mnuFileClose_Click() {
  if (meshRunning_) return;  // no nested run while the mesher works
  const bool overlayShown = !Image1_->overlayLines().empty();
  RunOutcome result;
  {
    MeshRunScope run(*this, meshRunning_);
    WindowHost host(*this, &run);
    result = GenerateBtg(raster_, host.Lent(), workFolder_, vertexTarget_, SystemProcesses(),
                         IfFolderBusy::kFail, meshQuality());
  }
  if (result.finished()) {
    meshNotes_.clear();  // a new mesh was read
  } else if (overlayShown && HasMesh() && Image1_->overlayLines().empty()) {
    // Cancelled, or failed before a mesh was read: the mesh in memory is the one shown before,
    // and its overlay, wiped by the export's repaint, is drawn again.
    WindowHost(*this).Show(MeshShowing::kOverlay);
  }
  emit meshChanged();
  if (!result.status.ok() && !closing_) ShowFailure(this, result.status, "Generate Error ");
}

void frmMain::Command2_Click() {
  if (meshRunning_) return;
  if (!HasMesh()) {
    ShowMessage(this, " No Mesh to draw ", "Redraw Error ");
    return;
  }
  WindowHost host(*this);
  const RunOutcome result = RedrawMesh(raster_, host.Lent(), workFolder_, meshQuality());
  if (result.finished()) meshNotes_.clear();  // a new mesh was read
  emit meshChanged();
  if (!result.status.ok()) ShowFailure(this, result.status, "Redraw Error ");
}

void frmMain::mnumeshproperties_Click() {
  if (!HasMesh()) {
    ShowMessage(this, " No Mesh in memory ", "Mesh Properties Error ");
    return;
  }
  ShowMessage(this,
              QString("Vertices: %1\nPolygons: %2").arg(Mesh().vertexCount).arg(Mesh().faceCount),
              "Mesh Properties ");
}

void frmMain::mnuFileSaveAs_Click() {
  if (!HasMesh()) {
    ShowMessage(this, " No Mesh to save ", "Save Error ");
    return;
  }
  dlgCommonDialog_.SetTitle("Save");
  dlgCommonDialog_.SetFilter("Vantor Background Files (*.BTG)|*.BTG");
  const QString file = dlgCommonDialog_.ShowSave();
  if (file.isEmpty()) return;
  const Status saved = SaveBtgFile(file.toStdString());
  if (!saved.ok()) {
    ShowMessage(this, " Could not save the BTG file: " + QString::fromStdString(saved.message()),
                "Save Error ");
  }
}

void frmMain::mnuViewOpenBtg_Click() {
  if (meshRunning_) return;  // the waiting Generate BTG is about to replace the mesh
  dlgCommonDialog_.SetTitle("Open BTG");
  dlgCommonDialog_.SetFilter("Vantor Background Files (*.BTG)|*.BTG;*.btg|All Files (*.*)|*.*");
  const QString file = ShowOpenRemembering(RememberedFolder::kBtg);
  if (file.isEmpty()) return;
  OpenBtg(QFile::encodeName(file).toStdString());
}

void frmMain::OpenBtg(const std::filesystem::path& file) {
  // The reader replaces the tables only when the whole file was accepted.
  BtgContents contents;
  const Status loaded = OpenBtgFile(file, &contents);
  if (!loaded.ok()) {
    ShowFailure(this, loaded, "Open BTG Error ");
    return;
  }
  meshNotes_ = std::move(contents.notes);
  WindowHost host(*this);
  host.Show(MeshShowing::kMeshColoured);
  host.Show(MeshShowing::kOverlay);
  emit meshChanged();
}

}  // namespace skyloom
