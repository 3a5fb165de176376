#include "scan/SpaceOwner.h"

#include "platform/Unicode.h"

namespace bm {

std::string SpaceOwner::key() const {
  if (isSystem) return "system:linux";
  if (bundleID) return "bundle:" + lowercased(*bundleID);
  return "name:" + lowercased(name);
}

}  // namespace bm
