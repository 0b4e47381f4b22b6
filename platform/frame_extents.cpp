// Frame extents from the X window manager: the _NET_FRAME_EXTENTS property of a window, and the
// _NET_REQUEST_FRAME_EXTENTS message that asks for it before the window is mapped.
#include "platform/frame_extents.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace skyloom {
namespace {

// A manager that says it answers frame requests does so within milliseconds; this bound only
// matters for one that says so and then stays silent, and keeps such a start from hanging. It is
// generous because the answer may be slow on a loaded machine, where a missed answer costs an
// exact placement.
constexpr int kAnswerWaitMs = 2000;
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

// True when a running window manager lists frame requests among what it supports. A manager
// that runs names a check window on the root, and that window names itself; a manager that has
// ended may leave the root's properties behind but not its window.
bool ManagerAnswersFrameRequests(xcb_connection_t* connection, xcb_window_t root) {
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
  return std::ranges::find(supported, Atom(connection, "_NET_REQUEST_FRAME_EXTENTS")) !=
         supported.end();
}

}  // namespace

std::optional<QMargins> CurrentFrameExtents(QWindow* window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || window == nullptr || window->handle() == nullptr)
    return std::nullopt;
  // Left, right, top, bottom, in the screen's pixels.
  const std::vector<std::uint32_t> extents =
      Property32(connection, static_cast<xcb_window_t>(window->winId()),
                 Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
  if (extents.size() != 4) return std::nullopt;
  const double ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1;
  const auto pixels = [ratio](std::uint32_t native) {
    return qRound(static_cast<int>(native) / ratio);
  };
  return QMargins(pixels(extents[0]), pixels(extents[2]), pixels(extents[1]), pixels(extents[3]));
}

std::optional<QMargins> RequestFrameExtents(QWindow* window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || window == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_window_t root = RootOf(connection, id);
  if (root == XCB_WINDOW_NONE || !ManagerAnswersFrameRequests(connection, root))
    return std::nullopt;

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
    if (std::optional<QMargins> extents = CurrentFrameExtents(window)) return extents;
    QThread::msleep(kPollMs);
  }
  return std::nullopt;
}

}  // namespace skyloom
