// Outer window frames: the arithmetic between frame and client area, pixels and twips, placing a
// window by its frame under any window manager, and the main window's kept placement.
#include "app/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/frame_extents.h"
#include "platform/twips.h"

namespace skyloom {
namespace {

// A manager that fights a placement (one that keeps windows off its panels, say) is asked again
// this many times at most; beyond that, its word stands.
constexpr int kMostCorrections = 3;

// The frame the manager draws around `window` now; nothing while the manager has not told it
// yet. Off X11, Qt's own margins (none without a manager).
std::optional<QMargins> MarginsNow(QWidget* window) {
  QWindow* handle = window->windowHandle();
  if (handle == nullptr) return QMargins();
  if (QGuiApplication::platformName() != "xcb") return handle->frameMargins();
  return FrameMarginsNow(handle);
}

// The client area of `window` now, which Qt may not have heard of yet.
QRect ClientNow(QWidget* window) {
  QWindow* handle = window->windowHandle();
  if (handle == nullptr) return window->geometry();
  return ClientAreaNow(handle).value_or(window->geometry());
}

// Frames of a window at a fractional scale fall between the program's whole pixels, so a frame
// put at one may be read back a pixel off.
bool SameFrame(const QRect& a, const QRect& b, double devicePixelRatio) {
  const int slack = devicePixelRatio == std::floor(devicePixelRatio) ? 0 : 1;
  return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
         std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

// Watches a shown window until the window manager has framed it, then puts the client area where
// its rule says inside the frame learnt: at each exposure, move or resize that the window system
// reports while the window is normal, until the frame is where the rule wants it (or the manager
// has overruled it kMostCorrections times). A window placed here that someone else has moved
// meanwhile (its client area not where it was asked to be, its frame's corner further from where
// the rule puts it than the frame is wide) is left where it is. Then it goes.
class FrameFitter : public QObject {
 public:
  // Who chose where the window opens: this code (its rule gives the frame) or the window system
  // (its rule only keeps the frame the system chose on the work area).
  enum class Chooser { kRule, kSystem };

  FrameFitter(QWidget* window, Chooser chooser, FrameRule rule,
              std::function<void(const QRect&)> placed)
      : QObject(window),
        window_(window),
        chooser_(chooser),
        rule_(std::move(rule)),
        placed_(std::move(placed)),
        asked_(window->geometry()) {
    window->windowHandle()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool told = (type == QEvent::Expose && window_->windowHandle()->isExposed()) ||
                      ((type == QEvent::Move || type == QEvent::Resize) && event->spontaneous());
    if (told && window_->isVisible() && window_->windowState() == Qt::WindowNoState && Fit()) {
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  // Puts the window where the rule says; true once it is there, or when it is not this fitter's
  // to place any more.
  bool Fit() {
    const std::optional<QMargins> told = MarginsNow(window_);
    if (!told) return false;
    const QMargins margins = *told;
    const QRect now = ClientNow(window_);
    const QRect frame = rule_(margins);
    const QRect client = ClientInFrame(frame, margins);
    if (now == client) {
      if (placed_) placed_(frame);
      return true;
    }
    // A manager settles its frame in steps, each of which may shift the client by a few pixels
    // of that frame; a move by more is not the manager's framing.
    const int drift =
        (FrameAroundClient(now, margins).topLeft() - frame.topLeft()).manhattanLength();
    const bool ours = chooser_ == Chooser::kSystem || now == asked_ ||
                      drift <= margins.left() + margins.top() + margins.right() + margins.bottom();
    if (!ours || corrections_ == kMostCorrections) return true;
    ++corrections_;
    if (placed_) placed_(frame);
    asked_ = client;
    window_->setGeometry(client);
    return false;
  }

  QWidget* window_;
  Chooser chooser_;
  FrameRule rule_;
  std::function<void(const QRect&)> placed_;
  QRect asked_;  // the client area the window was last asked to have
  int corrections_ = 0;
};

}  // namespace

QRect ClientInFrame(const QRect& outerFrame, const QMargins& margins) {
  const QRect client = outerFrame.marginsRemoved(margins);
  return QRect(client.topLeft(), QSize(std::max(0, client.width()), std::max(0, client.height())));
}

QRect FrameAroundClient(const QRect& client, const QMargins& margins) {
  return client.marginsAdded(margins);
}

WindowPlacement PlacementOfFrame(const QRect& outerFrame) {
  WindowPlacement placement;
  placement.left = static_cast<float>(PixelsToTwips(outerFrame.x()));
  placement.top = static_cast<float>(PixelsToTwips(outerFrame.y()));
  placement.width = static_cast<float>(PixelsToTwips(outerFrame.width()));
  placement.height = static_cast<float>(PixelsToTwips(outerFrame.height()));
  return placement;
}

QRect FrameOfPlacement(const WindowPlacement& placement) {
  return QRect(TwipsToPixels(placement.left), TwipsToPixels(placement.top),
               TwipsToPixels(placement.width), TwipsToPixels(placement.height));
}

QRect CaptionOnWorkArea(QRect frame, const QRect& workArea, int caption) {
  const int left =
      frame.width() >= workArea.width()
          ? workArea.left()
          : std::clamp(frame.left(), workArea.left(), workArea.right() + 1 - frame.width());
  // Without a caption bar (no manager) at least the top row of the window stays on.
  const int top =
      std::clamp(frame.top(), workArea.top(),
                 std::max(workArea.top(), workArea.bottom() + 1 - std::max(caption, 1)));
  frame.moveTopLeft(QPoint(left, top));
  return frame;
}

QRect WholeOnWorkArea(QRect frame, const QRect& workArea) {
  frame.setSize(frame.size().boundedTo(workArea.size()));
  frame.moveLeft(std::clamp(frame.left(), workArea.left(), workArea.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), workArea.top(), workArea.bottom() + 1 - frame.height()));
  return frame;
}

QRect WorkAreaAt(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect OuterFrame(QWidget* window) {
  return FrameAroundClient(ClientNow(window), MarginsNow(window).value_or(QMargins()));
}

void PlaceOuterFrame(QWidget* window, FrameRule rule, std::function<void(const QRect&)> placed) {
  // 1. Before the window exists, a position given with move() is the frame's: Qt asks the
  //    manager to put the frame's top-left corner there (north-west gravity). The size is the
  //    frame's too until the frame is known.
  const QRect guess = rule(QMargins());
  window->resize(guess.size());
  window->move(guess.topLeft());
  if (placed) placed(guess);
  window->winId();
  // 2. A manager that tells its frame in time (or a platform that knows it already) gets the
  //    client area inside it at once; the client's own place is then kept (static gravity).
  QWindow* handle = window->windowHandle();
  const QMargins margins = RequestFrameExtents(handle).value_or(handle->frameMargins());
  if (!margins.isNull()) {
    const QRect frame = rule(margins);
    window->setGeometry(ClientInFrame(frame, margins));
    if (placed) placed(frame);
  }
  // 3. Whatever the manager told, the frame it draws is checked once the window shows.
  new FrameFitter(window, FrameFitter::Chooser::kRule, std::move(rule), std::move(placed));
}

void CentreOverOwner(QWidget* window, QWidget* owner) {
  const QRect ownerFrame = OuterFrame(owner);
  const QRect workArea = WorkAreaAt(ownerFrame.center());
  const QSize size = window->size();
  PlaceOuterFrame(window, [ownerFrame, workArea, size](const QMargins& margins) {
    QRect frame = FrameAroundClient(QRect(QPoint(), size), margins);
    frame.moveCenter(ownerFrame.center());
    return WholeOnWorkArea(frame, workArea);
  });
}

void KeepOnWorkArea(QWidget* window) {
  window->winId();
  new FrameFitter(
      window, FrameFitter::Chooser::kSystem,
      [window](const QMargins& margins) {
        const QRect frame = FrameAroundClient(ClientNow(window), margins);
        return WholeOnWorkArea(frame, WorkAreaAt(frame.center()));
      },
      nullptr);
}

void KeptPlacement::Restore(QWidget* window, const WindowPlacement& placement) {
  restored_ = placement;
  const QRect stored = FrameOfPlacement(placement);
  const QRect workArea = WorkAreaAt(stored.topLeft());
  PlaceOuterFrame(
      window,
      [stored, workArea](const QMargins& margins) {
        return CaptionOnWorkArea(stored, workArea, margins.top());
      },
      [this](const QRect& frame) { placedFrame_ = frame; });
}

std::optional<WindowPlacement> KeptPlacement::PlacementToStore(QWidget* window) const {
  if (window->isMinimized()) return std::nullopt;
  // The frame as the window shows it now, maximized or not: a window that is normal now has its
  // last normal rectangle right now, whatever order the manager reported a maximize and a
  // restore in.
  const QRect frame = OuterFrame(window);
  if (SameFrame(frame, placedFrame_, window->devicePixelRatio())) return restored_;
  return PlacementOfFrame(frame);
}

}  // namespace skyloom
