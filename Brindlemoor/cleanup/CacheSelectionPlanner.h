#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cleanup/Target.h"
#include "fs/CleanError.h"
#include "fs/CoreFileSystem.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// A cache root chosen for cleaning, with what must stay below it.
struct CacheCleaningCandidate {
  std::string path;
  std::vector<std::string> excludes;
  bool preserveRoot = false;  // the root folder itself stays (a Caches folder)
  std::optional<std::string> targetID;

  // The target id takes no part: the same root from two targets is one candidate.
  bool operator==(const CacheCleaningCandidate& other) const {
    return path == other.path && excludes == other.excludes && preserveRoot == other.preserveRoot;
  }
};

struct CacheSelection {
  std::vector<CacheCleaningCandidate> candidates;
  std::vector<CleanError> errors;
};

// The existing roots of the enabled paths of the enabled targets. Every
// disabled path (or path of a disabled target) on, in or above a root of its
// own target or of a later one becomes one of its exclusions (what two
// targets reach is the earlier one's); roots touched by a disabled path that cannot be
// resolved, and overlapping roots that disagree on exclusions, are left out
// with a reason. Changes nothing on disk. Throws CleanerError
// OperationCancelled; other failures are errors of the result. Templates
// expand, and roots are judged, by `paths`.
CacheSelection planCacheSelections(const PathPolicy& paths, const std::vector<Target>& targets,
                                   ProgressCallback& progress);

// The absolute path a disabled spec stands for: its template (expanded by
// `paths`) joined with its relative pattern. Throws InvalidPath "Invalid
// disabled relative pattern" for an absolute pattern, a NUL or a "."/".."
// component.
std::string resolveDisabledPattern(const PathPolicy& paths, const PathSpec& spec);

// The template's folders before its first component holding a glob
// character; nothing when it cannot be normalised.
std::optional<std::string> globLiteralPrefix(const PathPolicy& paths, const std::string& templatePath);

bool hasGlobMetacharacters(std::string_view text);

// Whether either path lies within the other, after plain lower-casing.
bool pathsOverlap(const std::string& a, const std::string& b);

}  // namespace bm
