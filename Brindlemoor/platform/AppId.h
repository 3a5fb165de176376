#pragma once

namespace bm {

// The application id: the D-Bus name, the desktop entry's and the icon's
// name, the metainfo's id and the notifications' desktop entry. The build
// reads it from this line for the files it installs.
inline constexpr char kAppId[] = "org.brindlemoor.Brindlemoor";

}  // namespace bm
