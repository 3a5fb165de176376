/*
 * Looks an id up by exact match in a small table, in one pass: a replacement is returned directly
 * and not looked up again.
 */
#include "vault/FormerTargetIds.h"

#include <array>
#include <string_view>
#include <utility>

namespace bm {

std::string currentTargetId(std::string id) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> renamed{{
      {"apple_services", "system_service_caches"},
      {"webkit_caches", "system_shader_caches"},
  }};
  for (const auto& [former, current] : renamed)
    if (id == former) return std::string(current);
  return id;
}

}  // namespace bm
