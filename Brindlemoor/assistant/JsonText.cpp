/*
 * Dumps without indentation; the replace handler keeps invalid UTF-8 from throwing.
 */
#include "assistant/JsonText.h"

#include <nlohmann/json.hpp>

namespace bm {

std::string compactJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bm
