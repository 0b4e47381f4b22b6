// Frame extents from the X window manager: the _NET_FRAME_EXTENTS property of a window, the
// _NET_REQUEST_FRAME_EXTENTS message that asks for it before the window is mapped, and the frame
// window a reparenting manager puts the window into.
#include "platform/frame_extents.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

// A manager that answers frame requests does so within a few milliseconds; some say they answer
// and never do (fluxbox). Beyond this wait the window is shown all the same and its frame is
// learnt once it is framed, so a slow answer costs a correction just after showing, never a wait
// that a user would see.
constexpr int kAnswerWaitMs = 50;
// Between two looks at the property while waiting for the answer.
constexpr int kPollMs = 2;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* X11Connection() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit items of `property` on `window` when it has the type `type`; empty otherwise.
std::vector<std::uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type,
                                      std::uint32_t maxItems) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, maxItems), nullptr));
  if (reply == nullptr || reply->type != type || reply->format != 32) return {};
  const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return std::vector<std::uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  const Reply<xcb_query_tree_reply_t> reply(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
  return reply != nullptr ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// True when a running window manager lists the hint `name` among what it supports. A manager
// that runs names a check window on the root, and that window names itself; a manager that has
// ended may leave the root's properties behind but not its window.
bool ManagerSupports(xcb_connection_t* connection, xcb_window_t root, const char* name) {
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  const std::vector<std::uint32_t> checkWindow =
      Property32(connection, root, check, XCB_ATOM_WINDOW, 1);
  if (checkWindow.size() != 1 ||
      Property32(connection, checkWindow[0], check, XCB_ATOM_WINDOW, 1) != checkWindow) {
    return false;
  }
  // The list of what the manager supports; a few hundred atoms at most.
  const std::vector<std::uint32_t> supported =
      Property32(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
  return std::ranges::find(supported, Atom(connection, name)) != supported.end();
}

// Device-independent pixels of `window` from the X server's pixels.
int FromNative(QWindow* window, int native) {
  const double ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1;
  return qRound(native / ratio);
}

// The connection and X window of the created `window`; a null connection otherwise.
std::pair<xcb_connection_t*, xcb_window_t> X11Window(QWindow* window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || window == nullptr || window->handle() == nullptr) return {};
  return {connection, static_cast<xcb_window_t>(window->winId())};
}

// _NET_FRAME_EXTENTS of the window, as left, right, top, bottom in the screen's pixels.
std::optional<QMargins> FrameExtentsProperty(QWindow* window) {
  const auto [connection, id] = X11Window(window);
  if (connection == nullptr) return std::nullopt;
  const std::vector<std::uint32_t> extents =
      Property32(connection, id, Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
  if (extents.size() != 4) return std::nullopt;
  const auto pixels = [window](std::uint32_t native) {
    return FromNative(window, static_cast<int>(native));
  };
  return QMargins(pixels(extents[0]), pixels(extents[2]), pixels(extents[1]), pixels(extents[3]));
}

// The geometry of X window `id` relative to its parent, border included, in the screen's pixels.
std::optional<QRect> OuterGeometry(xcb_connection_t* connection, xcb_window_t id) {
  const Reply<xcb_get_geometry_reply_t> reply(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
  if (reply == nullptr) return std::nullopt;
  return QRect(reply->x, reply->y, reply->width + 2 * reply->border_width,
               reply->height + 2 * reply->border_width);
}

// Where the inside of X window `id` lies on the screen, in the screen's pixels.
std::optional<QPoint> OnRoot(xcb_connection_t* connection, xcb_window_t id, xcb_window_t root) {
  const Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
  if (reply == nullptr) return std::nullopt;
  return QPoint(reply->dst_x, reply->dst_y);
}

}  // namespace

std::optional<QMargins> FrameMarginsNow(QWindow* window) {
  if (std::optional<QMargins> extents = FrameExtentsProperty(window)) return extents;
  const auto [connection, id] = X11Window(window);
  if (connection == nullptr) return std::nullopt;
  // A manager that sets the extents frames in steps (fluxbox reparents, maps, and only then
  // settles its frame and sets them): until it has set them, its frame is not yet told.
  if (ManagerSupports(connection, RootOf(connection, id), "_NET_FRAME_EXTENTS")) {
    return std::nullopt;
  }

  // The window right under the root that holds this one: the manager's frame, if any.
  xcb_window_t frame = id;
  xcb_window_t root = XCB_WINDOW_NONE;
  for (;;) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
    if (tree == nullptr) return std::nullopt;
    root = tree->root;
    if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
    frame = tree->parent;
  }
  if (frame == id) return QMargins();
  const std::optional<QRect> outer = OuterGeometry(connection, frame);
  const std::optional<QRect> client = OuterGeometry(connection, id);
  const std::optional<QPoint> clientOnRoot = OnRoot(connection, id, root);
  if (!outer || !client || !clientOnRoot) return std::nullopt;
  const int left = clientOnRoot->x() - outer->x();
  const int top = clientOnRoot->y() - outer->y();
  return QMargins(FromNative(window, left), FromNative(window, top),
                  FromNative(window, outer->width() - client->width() - left),
                  FromNative(window, outer->height() - client->height() - top));
}

std::optional<QRect> ClientAreaNow(QWindow* window) {
  const auto [connection, id] = X11Window(window);
  if (connection == nullptr) return std::nullopt;
  const std::optional<QRect> client = OuterGeometry(connection, id);
  const std::optional<QPoint> onRoot = OnRoot(connection, id, RootOf(connection, id));
  if (!client || !onRoot) return std::nullopt;
  return QRect(FromNative(window, onRoot->x()), FromNative(window, onRoot->y()),
               FromNative(window, client->width()), FromNative(window, client->height()));
}

std::optional<QMargins> RequestFrameExtents(QWindow* window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || window == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_window_t root = RootOf(connection, id);
  if (root == XCB_WINDOW_NONE || !ManagerSupports(connection, root, "_NET_REQUEST_FRAME_EXTENTS")) {
    return std::nullopt;
  }

  // The request goes to the root, where the manager listens, naming the window.
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = id;
  request.type = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection);

  // The answer is the property set on the window; the window system's events stay with Qt.
  QElapsedTimer clock;
  clock.start();
  while (!clock.hasExpired(kAnswerWaitMs)) {
    if (std::optional<QMargins> extents = FrameExtentsProperty(window)) return extents;
    QThread::msleep(kPollMs);
  }
  return std::nullopt;
}

}  // namespace skyloom
