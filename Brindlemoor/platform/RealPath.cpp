/*
 * Resolves a path with realpath, which allocates the answer that is copied and freed here.
 */
#include "platform/RealPath.h"

#include <cstdlib>

namespace bm {

std::optional<std::string> realPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace bm
