/*
 * Builds owner keys whose prefix keeps identifiers and names from colliding.
 */
#include "scan/SpaceOwner.h"

#include "platform/Unicode.h"

namespace bm {

std::string SpaceOwner::key() const {
  if (appId) return "app:" + lowercased(*appId);
  return "name:" + lowercased(name);
}

}  // namespace bm
