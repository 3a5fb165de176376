/*
 * Converts refusals to fixed identifiers and back, and builds the refusal for a working-tree
 * marker.
 */
#include "vault/Refusal.h"

namespace bm {
namespace {

// Indexed by the enum's value, so the order must match RefusalKind: identityChanged is 11 and
// finds names[11]. A new kind needs its name here and a higher refusalKindCount; a slot left
// without a name would be null, which parseRefusalKind must not compare.
constexpr const char* names[refusalKindCount] = {
    "protectedPlace", "systemPath",      "outsideGrantedScope", "symlinkInPath",       "unreadable",
    "datalessFile",   "gitWorkingTree",  "multiplyLinked",      "protectedDescendant", "sizeChangedSinceScan",
    "stalePlan",      "identityChanged", "matchChanged",        "othersItem",
};

}  // namespace

Refusal insideWorkingTree(std::string_view marker) {
  // The conversion from VersionControl sets the kind to gitWorkingTree as well; the fallback below
  // leaves versionControl empty.
  if (const std::optional<VersionControl> tool = versionControlOfMarker(marker)) return *tool;
  return RefusalKind::gitWorkingTree;
}

const char* toString(RefusalKind kind) {
  return names[static_cast<int>(kind)];
}

const char* toString(ProtectionReason reason) {
  switch (reason) {
    case ProtectionReason::personalPlace:
      return "personalPlace";
    case ProtectionReason::cloudStorage:
      return "cloudStorage";
    case ProtectionReason::secretName:
      return "secretName";
    case ProtectionReason::photoLibrary:
      return "photoLibrary";
    case ProtectionReason::staysWhole:
      return "staysWhole";
    case ProtectionReason::trash:
      return "trash";
    case ProtectionReason::systemFile:
      return "systemFile";
    case ProtectionReason::outsideHome:
      break;
  }
  return "outsideHome";
}

std::string toString(const Refusal& refusal) {
  if (refusal.place) return std::string(toString(refusal.kind)) + ":" + toString(*refusal.place);
  return toString(refusal.kind);
}

// Matches a bare kind name exactly, so "protectedPlace" parses but "protectedPlace:trash", as
// toString(Refusal) writes it, gives nothing.
std::optional<RefusalKind> parseRefusalKind(std::string_view text) {
  for (int i = 0; i < refusalKindCount; ++i)
    if (text == names[i]) return static_cast<RefusalKind>(i);
  return std::nullopt;
}

}  // namespace bm
