/*
 * Tells whether translucent windows will be blended with what is behind them. Wayland is answered
 * from the platform name alone; on X11 the server is asked who owns the compositor's selection for
 * the screen in DISPLAY. Any step that fails counts as no compositor.
 */
#include "platform/qt/WindowCompositing.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <string>

namespace bm {

namespace {

// The screen number of DISPLAY (":0.1" is screen 1); 0 when it has none.
int displayScreen() {
  const char* display = std::getenv("DISPLAY");
  if (!display) return 0;
  const std::string text(display);
  const size_t colon = text.rfind(':');
  // Searched from the last colon on, so dots in a host name do not count: "my.host:0" gives 0 and
  // "my.host:0.1" gives 1.
  const size_t dot = text.find('.', colon == std::string::npos ? 0 : colon);
  if (dot == std::string::npos) return 0;
  return std::atoi(text.c_str() + dot + 1);
}

bool x11CompositorRuns(xcb_connection_t* connection) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(displayScreen());
  // The 1 asks only for an existing atom. When no client has ever used the name the answer is
  // XCB_ATOM_NONE, and nothing is created.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  // xcb hands over its replies as malloc'ed memory, so the value is read out first and the reply
  // freed here.
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (!owner) return false;
  const bool owned = owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
}

}  // namespace

bool desktopComposesWindows() {
  auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance());
  if (!app) return false;
  if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return true;
  if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
    if (xcb_connection_t* connection = x11->connection()) return x11CompositorRuns(connection);
  return false;
}

}  // namespace bm
