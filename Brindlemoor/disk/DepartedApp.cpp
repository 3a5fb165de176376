/*
 * Folds app IDs to lower case byte by byte, leaving non-ASCII bytes alone, to key records.
 */
#include "disk/DepartedApp.h"

namespace bm {

std::string lowercasedIdentifier(const std::string& identifier) {
  std::string out = identifier;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string DepartedApp::id() const {
  return lowercasedIdentifier(appId);
}

}  // namespace bm
