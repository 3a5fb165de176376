#pragma once

namespace bm {

// Whether a window with an alpha channel shows what lies behind it: a
// compositing manager runs on X11 (it owns _NET_WM_CM_S<screen>), or the
// session is Wayland. Elsewhere (offscreen, no compositor) a translucent
// window would show black, so callers paint a solid ground instead.
bool desktopComposesWindows();

}  // namespace bm
