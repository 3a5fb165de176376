#pragma once

#include <string>
#include <string_view>

namespace bm {

// A path as the app shows it: "~" for `home` itself, "~/rest" below it,
// anything else unchanged.
std::string abbreviatedHomePath(std::string_view path, std::string_view home);

// A line that names places (each at its start or after a space, as the
// Trash's problems do: "Removing <path>: <reason>") with those in `home`
// written as abbreviatedHomePath writes them.
std::string homeAbbreviatedLine(std::string_view line, std::string_view home);

// The other way: "~" is `home`, "~/rest" is `home` + "/rest"; anything else
// (also "~user") unchanged.
std::string expandedHomePath(std::string_view path, std::string_view home);

// A path below `root` (a fixture's stand-in for "/") as the path it stands
// for: `root` itself is "/", "root/rest" is "/rest"; anything else, or any
// path when `root` is "", unchanged.
std::string pathWithoutRoot(std::string_view path, std::string_view root);

}  // namespace bm
