// The main window: its controls, menus, placement, and the commands of the shell.
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "app/about_window.h"
#include "app/art.h"
#include "app/game_view_window.h"
#include "app/message_box.h"
#include "app/prepare_window.h"
#include "app/rendered_mesh_window.h"
#include "app/tips_window.h"
#include "app/twips_layout.h"
#include "app/vertex_budget_window.h"
#include "app/vertex_target.h"
#include "btg/btg_reader.h"
#include "mesh/grid.h"
#include "platform/fonts.h"
#include "platform/picture_file.h"
#include "platform/settings_store.h"

namespace skyloom {
namespace {

// The progress bars count the columns sampled (641) and the rows written (481).
constexpr int kProgressBar1Maximum = 641;
constexpr int kProgressBar2Maximum = 481;

// The system's scroll-bar colour: the light grey that the style draws scroll-bar tracks in.
QColor ScrollBarColour() { return QApplication::palette("QScrollBar").color(QPalette::Midlight); }

// Puts the cursor at the start so a long text shows its beginning; the box takes `font` as given,
// with no scaling of its own.
QLineEdit* MakeTextBox(QWidget* parent, const char* name, const QString& text, const QFont& font) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  box->setFont(font);
  box->setCursorPosition(0);
  // A file dropped on a box opens in the window rather than typing its name into the box.
  box->setAcceptDrops(false);
  return box;
}

// The range runs from 0 to `maximum`, the bar starts empty and shows no percentage text; for
// example ProgressBar1 is full at 641, once every sampled column has been counted.
QProgressBar* MakeProgressBar(QWidget* parent, const char* name, int maximum) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, maximum);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

// A menu item; the handler runs on every click.
template <typename Handler>
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, frmMain* window,
                 Handler handler) {
  // The connection's context object is `window`, so the handler stops being called once the window
  // is destroyed, and it runs in the window's thread.
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  QObject::connect(item, &QAction::triggered, window, handler);
  return item;
}

// The separator is itself a QAction, so it can carry an object name like the items.
void AddSeparator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(name); }

// How long the status line tells where the work files are, when that is not the program folder.
constexpr int kNoticeMilliseconds = 30000;

}  // namespace

// Builds the controls before the menus; nothing is read from the settings store here, which Load()
// does afterwards.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent), dlgCommonDialog_(this) {
  setObjectName("frmMain");
  setWindowTitle("Skyloom V3");
  setWindowIcon(WindowIcon());
  setAcceptDrops(true);
  BuildControls();
  BuildMenus();
}

void frmMain::BuildControls() {
  // The client area: one surface in the scroll-bar colour, controls at fixed places on it.
  auto* surface = new QWidget(this);
  // Only this surface is filled with the scroll-bar colour; the menu bar and status line keep the
  // style's own colours.
  surface->setObjectName("surface");
  QPalette palette = surface->palette();
  palette.setColor(QPalette::Window, ScrollBarColour());
  surface->setPalette(palette);
  surface->setAutoFillBackground(true);
  setCentralWidget(surface);

  Text2_ = MakeTextBox(surface, "Text2", "Image: Default", DesignedFont("Trebuchet MS", 8.25));
  PlaceInTwips(Text2_, 120, 120, 6375, 285);

  Image1_ = new PreviewWidget(surface);
  Image1_->setObjectName("Image1");
  // The built-in picture goes into the preview first, because the raster below is made from the
  // preview's picture.
  Image1_->SetPicture(DefaultPicture());
  PlaceInTwips(Image1_, kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
  // The raster and the kept loaded picture both start as the built-in picture, so Revert and
  // Prepare Picture have a picture before any Load Image.
  raster_ = PreviewRaster(Image1_->picture());
  loadedPicture_ = Image1_->picture();

  ProgressBar1_ = MakeProgressBar(surface, "ProgressBar1", kProgressBar1Maximum);
  PlaceInTwips(ProgressBar1_, 2160, 5400, 2295, 255);
  ProgressBar2_ = MakeProgressBar(surface, "ProgressBar2", kProgressBar2Maximum);
  PlaceInTwips(ProgressBar2_, 2160, 5640, 2295, 255);

  Command2_ = new QPushButton("Redraw Mesh", surface);
  Command2_->setObjectName("Command2");
  Command2_->setFont(DesignedFont("Trebuchet MS", 9.75, true));
  PlaceInTwips(Command2_, 4560, 5400, 1935, 495);
  // Only Redraw Mesh is a button; Generate BTG is reached through the File menu.
  connect(Command2_, &QPushButton::clicked, this, &frmMain::Command2_Click);

  Text3_ = MakeTextBox(surface, "Text3", "Vertex Target", DesignedFont("Trebuchet MS", 8.25, true));
  Text3_->setReadOnly(true);
  Text3_->setAlignment(Qt::AlignCenter);
  PlaceInTwips(Text3_, 120, 5520, 1335, 285);

  Text1_ = MakeTextBox(surface, "Text1", "1000", DesignedFont("MS Sans Serif", 8.25));
  PlaceInTwips(Text1_, 1440, 5520, 615, 285);
  // Every edit, including each keystroke and a programmatic setText, rereads the vertex target.
  connect(Text1_, &QLineEdit::textChanged, this, &frmMain::Text1_Change);

  // Tab moves from the caption box to the Vertex Target box, then to Redraw Mesh, then to the
  // read-only label box.
  setTabOrder(Text2_, Text1_);
  setTabOrder(Text1_, Command2_);
  setTabOrder(Command2_, Text3_);
  Text2_->setFocus();
}

void frmMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnufile");
  AddItem(file, "mnuFileOpen", "&Load Image", this, &frmMain::mnuFileOpen_Click);
  AddSeparator(file, "mnufilebar1");
  AddItem(file, "mnuFileClose", "&Generate BTG", this, &frmMain::mnuFileClose_Click);
  AddSeparator(file, "mnufilebar8");
  AddItem(file, "mnumeshproperties", "BTG Mesh Properties", this,
          &frmMain::mnumeshproperties_Click);
  AddSeparator(file, "mnuFileBar0");
  AddItem(file, "mnuFileSaveAs", "Save BTG &As", this, &frmMain::mnuFileSaveAs_Click);
  AddSeparator(file, "mnuFileBar5");
  AddItem(file, "mnuFileExit", "E&xit", this, &frmMain::mnuFileExit_Click);

  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("mnuview");
  AddItem(view, "mnuViewRenderedMesh", "&Rendered Mesh", this, &frmMain::mnuViewRenderedMesh_Click);
  AddItem(view, "mnuViewVertexBudget", "&Vertex Budget Chart", this,
          &frmMain::mnuViewVertexBudget_Click);
  AddItem(view, "mnuViewGameView", "&Game View", this, &frmMain::mnuViewGameView_Click);
  AddItem(view, "mnuViewOpenBtg", "&Open BTG\u2026", this, &frmMain::mnuViewOpenBtg_Click);
  AddItem(view, "mnuViewPrepare", "&Prepare Picture\u2026", this, &frmMain::mnuViewPrepare_Click);
  AddSeparator(view, "mnuViewBar0");
  // The item is kept so that Load() can set its check mark and meshQuality() can read it.
  bestQualityItem_ = AddItem(view, "mnuViewBestQuality", "&Best Quality", this,
                             &frmMain::mnuViewBestQuality_Click);
  bestQualityItem_->setCheckable(true);

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuhelp");
  AddItem(help, "mnuhelptips", "Tips on BTG creation", this, &frmMain::mnuhelptips_Click);
  AddSeparator(help, "mnufilebar6");
  AddItem(help, "mnuHelpAbout", "&About Skyloom", this, &frmMain::mnuHelpAbout_Click);
}

// Must run after the constructor, since it reads bestQualityItem_, which BuildMenus made;
// vertexTarget_ is reset to 1000 without touching the Vertex Target box, whose text is already
// "1000".
void frmMain::Load() {
  placement_.Restore(this, ReadMainPlacement());
  vertexTarget_ = 1000;
  bestQualityItem_->setChecked(ReadBestQuality());
  UseWorkFolder(ChooseWorkFolder(ProgramFolder(), CacheHome()));
}

// On failure workFolder_ keeps the program folder it was initialised with; only the message
// differs between the two cases.
void frmMain::UseWorkFolder(const Result<WorkFolder>& chosen) {
  if (chosen.ok()) workFolder_ = chosen->path;
  const std::string said = chosen.ok() ? chosen->notice : chosen.status().message();
  // No notice and no failure: the status bar is never made, so the designed layout keeps the whole
  // client area.
  if (said.empty()) return;
  QStatusBar* status = statusBar();
  status->setObjectName("sbrStatus");
  // The line goes with its notice, giving the designed layout its room back; a failure stays.
  connect(status, &QStatusBar::messageChanged, status, [status](const QString& message) {
    if (message.isEmpty()) status->hide();
  });
  QString text = QString::fromStdString(said);
  // `said` is known not to be empty here, so the first character exists.
  text[0] = text[0].toUpper();
  status->showMessage(text, chosen.ok() ? kNoticeMilliseconds : 0);
  status->show();
}

// Load() runs before the caller shows the window, so the restored placement applies from the first
// frame.
frmMain* LoadMainWindow() {
  auto* window = new frmMain;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->Load();
  return window;
}

void frmMain::OpenFile(const std::filesystem::path& file) {
  // A file arriving while Generate BTG waits for the mesher is dropped silently, with no message.
  if (meshRunning_) return;
  if (LooksLikeBtgFile(file)) {
    OpenBtg(file);
  } else {
    LoadImageFile(file);
  }
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // A drag of several files, or of a URL that is not a local file, is never accepted, so the drop
  // cannot happen.
  if (!meshRunning_ && urls.size() == 1 && urls.front().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void frmMain::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Checked again, since a drop can arrive without the enter event's test; the running check is
  // left to OpenFile.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  // The name as the bytes its escapes stand for, which need not be UTF-8: toLocalFile() would
  // turn those that are not into U+FFFD and so name another file.
  const QUrl& url = urls.front();
  // Each percent escape becomes one byte: "%E9" turns into the single byte 0xE9 whatever the
  // encoding, and the Latin-1 conversion is lossless because a fully encoded path is plain ASCII.
  QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!url.host().isEmpty()) name.prepend("//" + url.host().toUtf8());
  OpenFile(name.toStdString());
}

void frmMain::mnuFileOpen_Click() {
  if (meshRunning_) return;
  dlgCommonDialog_.SetTitle("Open");
  dlgCommonDialog_.SetFilter("Image Files (*.*)|*.*");
  const QString file = ShowOpenRemembering(RememberedFolder::kImage);
  if (file.isEmpty()) return;
  // encodeName turns the dialog's name into the system's bytes, the form LoadImageFile and
  // OpenFile take.
  LoadImageFile(QFile::encodeName(file).toStdString());
}

QString frmMain::ShowOpenRemembering(RememberedFolder which) {
  const QString kept = ReadRememberedFolder(which);
  // A kept folder that has since been removed is ignored and the dialog opens where it would
  // anyway.
  if (!kept.isEmpty() && QDir(kept).exists()) dlgCommonDialog_.SetFolder(kept);
  const QString file = dlgCommonDialog_.ShowOpen();
  // Cancelling keeps the remembered folder as it was.
  if (!file.isEmpty()) WriteRememberedFolder(which, QFileInfo(file).absolutePath());
  return file;
}

void frmMain::LoadImageFile(const std::filesystem::path& file) {
  // A large picture takes a moment to decode and scale: the wait cursor shows meanwhile.
  QImage picture;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Status loaded = LoadPicture(file, &picture);
  // The cursor is restored before any message box, so the error does not show under a wait cursor.
  QApplication::restoreOverrideCursor();
  if (!loaded.ok()) {
    ShowMessage(this, " Not a valid image file ", "Image Load Error ",
                QString::fromStdString(loaded.message()));
    return;
  }
  // The caption shows the name as well as it reads; bytes that are not UTF-8 show as U+FFFD.
  const QString caption = "Image: " + QFile::decodeName(file.native().c_str());
  // A picture the raster refuses leaves the loaded picture, its caption and loadedPictureChanged
  // untouched; the refusal was already reported.
  if (!ShowPicture(picture, caption, file)) return;
  loadedPicture_ = picture;
  loadedCaption_ = caption;
  emit loadedPictureChanged();
}

void frmMain::ShowPreparedPicture(const QImage& prepared) {
  // As Load Image: the picture Generate BTG is meshing stays until it is done.
  if (meshRunning_) return;
  // The path argument only names the source in a refusal message, as no file lies behind a
  // prepared picture.
  ShowPicture(prepared, loadedCaption_ + " (prepared)", "the prepared picture");
}

void frmMain::ShowLoadedPicture() {
  if (meshRunning_) return;
  ShowPicture(loadedPicture_, loadedCaption_, "the loaded picture");
}

bool frmMain::ShowPicture(const QImage& picture, const QString& caption,
                          const std::filesystem::path& source) {
  // The raster is set first so that a refusal leaves preview and raster showing the same picture
  // as before.
  if (const Status set = raster_.SetPicture(picture, source); !set.ok()) {
    ShowMessage(this, " Not a valid image file ", "Image Load Error ",
                QString::fromStdString(set.message()));
    return false;
  }
  Image1_->SetPicture(picture);
  Text2_->setText(caption);
  // Shows the start of a long path, not its end.
  Text2_->setCursorPosition(0);
  emit pictureChanged();
  return true;
}

void frmMain::mnuViewPrepare_Click() {
  // Made on first use, and kept; the connection is made only once with it.
  if (prepare_ == nullptr) {
    prepare_ = new frmPrepare(this);
    connect(this, &frmMain::loadedPictureChanged, prepare_, [this] {
      // A hidden Prepare window is not refreshed here when a new picture is loaded.
      if (prepare_->isVisible()) prepare_->Refresh();
    });
  }
  prepare_->show();
  prepare_->raise();
  prepare_->activateWindow();
}

void frmMain::mnuFileExit_Click() { close(); }

void frmMain::mnuhelptips_Click() {
  // Runs modally on the stack and is destroyed when it returns.
  frmtips tips(this);
  tips.ShowModal();
}

void frmMain::mnuHelpAbout_Click() {
  frmAbout about(this);
  about.exec();
}

// By the time triggered fires the check mark has already toggled, so the new state is what is
// stored.
void frmMain::mnuViewBestQuality_Click() { WriteBestQuality(bestQualityItem_->isChecked()); }

MeshQuality frmMain::meshQuality() const {
  // Read from the menu's check mark each time, not from a cached setting.
  return bestQualityItem_->isChecked() ? MeshQuality::kBest : MeshQuality::kStandard;
}

void frmMain::mnuViewRenderedMesh_Click() {
  if (renderedMesh_ == nullptr) {
    // The window is handed the raster and the mesh notes at creation; it refreshes on both mesh
    // and picture changes.
    renderedMesh_ = new frmRenderedMesh(this, raster_, meshNotes_);
    connect(this, &frmMain::meshChanged, renderedMesh_, &frmRenderedMesh::Refresh);
    connect(this, &frmMain::pictureChanged, renderedMesh_, &frmRenderedMesh::Refresh);
  }
  renderedMesh_->show();
  renderedMesh_->raise();
  renderedMesh_->activateWindow();
}

void frmMain::mnuViewVertexBudget_Click() {
  if (vertexBudget_ == nullptr) {
    vertexBudget_ = new frmVertexBudget(this, raster_);
    connect(this, &frmMain::pictureChanged, vertexBudget_, &frmVertexBudget::Refresh);
  }
  // The current target is marked on every showing, as well as on each edit of the box in
  // Text1_Change.
  vertexBudget_->MarkTarget(vertexTarget_);
  vertexBudget_->show();
  vertexBudget_->raise();
  vertexBudget_->activateWindow();
}

void frmMain::mnuViewGameView_Click() {
  if (gameView_ == nullptr) {
    gameView_ = new frmGameView(this);
    // Only mesh changes refresh the Game View; a new picture alone does not.
    connect(this, &frmMain::meshChanged, gameView_, &frmGameView::Refresh);
  }
  gameView_->show();
  gameView_->raise();
  gameView_->activateWindow();
}

void frmMain::Text1_Change() {
  // Only the Vertex Budget window is told at once; the other commands read vertexTarget_ when they
  // run.
  vertexTarget_ = ReadVertexTarget(Text1_->text().toStdString());
  if (vertexBudget_ != nullptr) vertexBudget_->MarkTarget(vertexTarget_);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Set before anything else, so a command waiting for the mesher sees closing() and gives up
  // while the other windows close.
  closing_ = true;
  CloseOtherWindows();
  // PlacementToStore yields nothing for a minimized window, so the last kept placement stays.
  if (const std::optional<WindowPlacement> placement = placement_.PlacementToStore(this)) {
    WriteMainPlacement(*placement);
  }
  event->accept();
}

void frmMain::CloseOtherWindows() {
  const std::vector<QWidget*> open = windowOrder_.OpenWindows();
  // Walks the list backwards, closing the most recently opened window first, and skips the main
  // window, which is already closing.
  for (auto window = open.rbegin(); window != open.rend(); ++window) {
    if (*window != this) (*window)->close();
  }
}

}  // namespace skyloom
