#pragma once

#include <optional>
#include <string>

namespace bm {

// `path` absolute with every link, "." and ".." resolved (realpath); nothing
// when some part of it does not exist or cannot be searched.
std::optional<std::string> realPath(const std::string& path);

}  // namespace bm
