#pragma once

#include <string_view>

namespace bm {

// The one rule for a file name's extension: the text after the name's last
// ".", when that "." is neither the first nor the last character. So
// "logs.tar.gz" has "gz", ".zip" (a hidden name) and "notes." have none.
// Case is kept; callers lower-case as they need.
std::string_view fileExtension(std::string_view name);

// The name without "." and its extension; the name itself when it has no
// extension ("notes." and ".zip" stay as they are).
std::string_view nameWithoutExtension(std::string_view name);

}  // namespace bm
