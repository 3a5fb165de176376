#pragma once

#include <string_view>

namespace bm {

// Whether a text has the shape of a reverse-DNS app ID: 1 to 255
// ASCII bytes, at least three "."-separated parts of 1 to 63 bytes, the first
// 2 to 24 letters, every later one a letter or digit followed by letters,
// digits, "-" and "_" (Flatpak ids such as com.github.x.teams_for_linux).
bool isPlausibleBundleIdentifier(std::string_view text);

}  // namespace bm
