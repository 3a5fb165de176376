#pragma once

#include <string>
#include <string_view>

namespace bm {

// The parent folder of a path: up to the last "/", "/" for a top-level
// path, the path itself when it has no "/".
std::string parentFolderOf(std::string_view path);

// The last component of a path, trailing "/" ignored ("" for "/").
std::string fileNameOf(std::string_view path);

// The path with repeated or trailing "/" dropped; as given when it is not a
// usable absolute path.
std::string normalisedFolderPath(const std::string& path);

}  // namespace bm
