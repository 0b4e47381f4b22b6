// The Tips window: its texts, controls and modal showing.
#include "app/tips_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/art.h"
#include "app/picture_view.h"
#include "app/twips_layout.h"
#include "app/white_label.h"
#include "app/window_placement.h"
#include "platform/fonts.h"

namespace skyloom {
namespace {

// The tips, each one paragraph of plain sentences.
constexpr const char* kMappingTips =
    "A background mesh in the game is a polygon mesh wrapped onto a sphere, so there is always "
    "some "
    "distortion at the poles. The source picture therefore should not fill the frame, only its "
    "middle. Because the mesh wraps around, the left and right sides of the picture are hard to "
    "match; it is better, and easier, to leave both sides black. Avoid straight lines along the "
    "edges of the picture; any paint program can remove them.";

constexpr const char* kSourcePictureTips =
    "The source picture matters most. It may have any size when you load it, but it is mapped "
    "onto 640 \u00d7 480, so a picture of 640 \u00d7 480 pixels avoids distortion. Keep it "
    "clean, but without crisp edges anywhere. It should show no stars, unless you want them in "
    "the mesh, and its background should be true black (0,0,0). Smoothing the picture before "
    "you generate helps a great deal: the method tries to include every little speck, so a "
    "picture without noise gives much better results overall. A public collection of "
    "astronomical photographs is a good source of pictures that need only a little retouching.";

// A frame with a black background and a white caption.
QGroupBox* MakeFrame(QWidget* parent, const QString& caption) {
  // The black Window colour is painted only because autoFillBackground is on below. The caption
  // and text use the white WindowText colour.
  auto* frame = new QGroupBox(caption, parent);
  frame->setFont(DesignedFont("MS Sans Serif", 8.25));
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  frame->setPalette(palette);
  frame->setAutoFillBackground(true);
  return frame;
}

// A tip text: wrapped at word boundaries inside its frame.
QLabel* MakeTipText(QGroupBox* frame, const char* name, const char* text) {
  QLabel* label =
      MakeWhiteLabel(frame, name, QString::fromUtf8(text), DesignedFont("MS Sans Serif", 8.25));
  label->setWordWrap(true);
  return label;
}

// Both examples share the object name Image1, and the index property tells them apart: 0 is Poor,
// 1 is Good.
PictureView* MakeExample(QWidget* parent, int index, const QImage& picture) {
  auto* view = new PictureView(parent);
  view->setObjectName("Image1");
  view->setProperty("index", index);
  view->SetPicture(picture);
  view->SetSingleLineBorder(true);
  return view;
}

}  // namespace

// The background is loaded once here and drawn as it is on every paint.
frmtips::frmtips(QWidget* owner)
    : QWidget(owner, kOwnedWindowFlags), background_(TipsBackground()) {
  setObjectName("frmtips");
  setWindowTitle("Skyloom V3 Tips");
  setWindowIcon(WindowIcon());
  // While the window shows, input to every other window of the application is blocked. ShowModal
  // adds the wait.
  setWindowModality(Qt::ApplicationModal);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  SizeInTwips(this, 7305, 6300);

  PlaceInTwips(
      MakeWhiteLabel(this, "Label1", "BTG Mapping", DesignedFont("Trebuchet MS", 14.25, true)), 120,
      120, 1815, 495);

  QGroupBox* mapping = MakeFrame(this, "Mapping Tips");
  PlaceInTwips(mapping, 120, 720, 5175, 2295);
  QLabel* mappingTips = MakeTipText(mapping, "Label2", kMappingTips);
  mappingTips->setProperty("index", 1);
  PlaceInTwips(mappingTips, 240, 360, 4815, 1815);

  QGroupBox* source = MakeFrame(this, "Source Image");
  PlaceInTwips(source, 120, 3240, 5175, 2895);
  PlaceInTwips(MakeTipText(source, "Label4", kSourcePictureTips), 240, 360, 4815, 2415);

  const QFont captionFont = DesignedFont("Trebuchet MS", 8.25, true);
  // Both captions are named Label3, and their index properties, 0 and 1, tell them apart, as with
  // the examples.
  QLabel* poor = MakeWhiteLabel(this, "Label3", "Poor", captionFont);
  poor->setProperty("index", 0);
  PlaceInTwips(poor, 5400, 840, 375, 255);
  PlaceInTwips(MakeExample(this, 0, PoorExample()), 5400, 1200, 1800, 1320);
  QLabel* good = MakeWhiteLabel(this, "Label3", "Good", captionFont);
  good->setProperty("index", 1);
  PlaceInTwips(good, 5400, 3360, 495, 255);
  PlaceInTwips(MakeExample(this, 1, GoodExample()), 5400, 3720, 1800, 1320);

  auto* close = new QPushButton("Close", this);
  close->setObjectName("Command1");
  close->setFont(DesignedFont("Trebuchet MS", 12, true));
  // Enter presses the button while it has the focus, as in a dialog.
  close->setAutoDefault(true);
  PlaceInTwips(close, 5400, 5760, 1815, 375);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  close->setFocus();

  // This comes after the window has its final size, so the whole of it fits on the work area.
  KeepOnWorkArea(this);
}

// The call returns only after the window closes: a local event loop runs until closeEvent emits
// closed.
void frmtips::ShowModal() {
  QEventLoop loop;
  // The connection is made before show(), so closed cannot be emitted before the loop is listening
  // for it.
  connect(this, &frmtips::closed, &loop, &QEventLoop::quit);
  show();
  loop.exec(QEventLoop::DialogExec);
}

void frmtips::paintEvent(QPaintEvent*) {
  // The background at its own size from the top-left corner; beyond it, the black of the window.
  QPainter(this).drawPixmap(0, 0, background_);
}

// Every close is accepted, so the Close button, the caption bar and the keyboard all end
// ShowModal's loop through closed.
void frmtips::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}

}  // namespace skyloom
