/*
 * Decides which cache roots may be cleaned and what must be spared inside them. Ticked paths are
 * resolved to roots first, then unticked paths that could touch those roots, and from both come
 * candidates with their exclusion lists. A last pass drops candidates that overlap with differing
 * rules or are excluded themselves. Where an unticked path cannot be fully resolved, the roots it
 * might protect are skipped with an error, so doubt leads to keeping files.
 */
#include "cleanup/CacheSelectionPlanner.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// `spec` points into the caller's target list, which must stay alive and unchanged while the
// planner runs.
struct EnabledRoot {
  size_t target = 0;  // its entry's place in the list
  std::string targetId;
  const PathSpec* spec;
  std::string root;
};

// Meant for a single run: the steps fill the members in order and finish() moves the errors out.
// Enabled roots must come before disabled ones, because resolveDisabled() consults `roots_` to see
// which unticked paths matter.
class Planner {
 public:
  Planner(const PathPolicy& paths, ProgressCallback& progress) : paths_(paths), progress_(progress) {}

  void check() const { throwIfStopped(progress_.stopToken()); }

  // A failure while resolving: cancellation is thrown on, anything else
  // becomes a warning.
  void recordFailure(const std::exception& error, std::vector<std::string>& warnings) const {
    // The bare throw rethrows the exception being handled, so this may only be called from inside
    // a catch block. The check after it lets a requested stop win over an ordinary failure.
    if (auto* cleaner = dynamic_cast<const CleanerError*>(&error); cleaner && cleaner->isCancellation()) throw;
    check();
    warnings.push_back(error.what());
  }

  CacheSelection run(const std::vector<Target>& targets) {
    check();
    resolveEnabled(targets);
    resolveDisabled(targets);
    formCandidates();
    return finish();
  }

 private:
  // A folder two entries reach belongs to the earlier one (a named app's
  // cache before the catch-all of any app's web view): an unticked path keeps
  // roots of its own entry and of later ones in place, never an earlier
  // entry's, which owns what lies in it.
  static bool protects(size_t disabledTarget, const EnabledRoot& root) { return disabledTarget <= root.target; }

  // A failure on one path does not discard roots already added from it, and the other paths are
  // still resolved.
  void resolveEnabled(const std::vector<Target>& targets) {
    for (size_t index = 0; index < targets.size(); ++index) {
      const Target& t = targets[index];
      if (!t.enabled) continue;
      for (const PathSpec& spec : t.paths) {
        if (!spec.enabled) continue;
        check();
        std::vector<std::string> warnings;
        try {
          for (const std::string& root : CoreFileSystem::resolveRoots(paths_, spec, progress_.stopToken(), warnings))
            roots_.push_back(EnabledRoot{index, t.id, &spec, paths_.normalizeUserPath(root)});
        } catch (const std::exception& error) {
          recordFailure(error, warnings);
        }
        for (const std::string& w : warnings) errors_.push_back(CleanError{spec.templatePath, w});
      }
    }
  }

  void resolveDisabled(const std::vector<Target>& targets) {
    for (size_t index = 0; index < targets.size(); ++index) {
      const Target& t = targets[index];
      for (const PathSpec& spec : t.paths) {
        if (t.enabled && spec.enabled) continue;
        check();
        // The prefix comes from the template alone, without the spec's pattern, so it covers at
        // least as much as the full pattern could match. Without a prefix the path is treated as
        // overlapping every root it is allowed to protect.
        const std::optional<std::string> prefix = globLiteralPrefix(paths_, spec.templatePath);
        if (std::none_of(roots_.begin(), roots_.end(), [&](const EnabledRoot& r) {
              return protects(index, r) && (!prefix || pathsOverlap(r.root, *prefix));
            }))
          continue;  // keeps no enabled root
        std::vector<std::string> warnings;
        try {
          const std::string path = resolveDisabledPattern(paths_, spec);
          if (!hasGlobMetacharacters(path)) {
            // A path without wildcards is recorded as it stands, with no lookup of roots. Since
            // emplace keeps an existing key and entries are visited in rising order, the lowest
            // index stays: a path unticked by entries 2 and 5 is stored with 2 and so protects
            // roots from entry 2 onwards.
            disabledPaths_.emplace(path, index);
          } else {
            for (const std::string& root : CoreFileSystem::resolveRoots(paths_, spec, progress_.stopToken(), warnings))
              disabledPaths_.emplace(paths_.normalizeUserPath(root), index);
          }
        } catch (const std::exception& error) {
          recordFailure(error, warnings);
        }
        if (warnings.empty()) continue;
        // One warning is enough, even if some roots were found, because the list of paths to keep
        // may then be incomplete.
        unresolvedPrefixes_.emplace_back(prefix, index);
        for (const std::string& w : warnings)
          errors_.push_back(CleanError{spec.templatePath, "Could not preserve disabled selection: " + w});
      }
    }
  }

  void formCandidates() {
    for (const EnabledRoot& r : roots_) {
      check();
      // If entry 1 left a path unresolved with prefix /home/u/.cache, the root /home/u/.cache/app
      // of entry 3 is skipped, while the same root from entry 0 goes ahead.
      const bool blocked =
          std::any_of(unresolvedPrefixes_.begin(), unresolvedPrefixes_.end(), [&](const auto& unresolved) {
            const auto& [prefix, target] = unresolved;
            return protects(target, r) && (!prefix || pathsOverlap(*prefix, r.root));
          });
      if (blocked) {
        errors_.push_back(CleanError{r.root, "Skipped because a related disabled selection could not be resolved"});
        continue;
      }
      // The set sorts the exclusions and removes duplicates, so lists with the same content
      // compare equal later, whatever order they were gathered in.
      std::set<std::string> excludes(r.spec->exclude.begin(), r.spec->exclude.end());
      for (const auto& [disabled, target] : disabledPaths_)
        if (protects(target, r) && pathsOverlap(disabled, r.root)) excludes.insert(disabled);
      CacheCleaningCandidate candidate{
          r.root, {excludes.begin(), excludes.end()}, paths_.isReservedCleanRoot(r.root), r.targetId};
      if (std::find(candidates_.begin(), candidates_.end(), candidate) == candidates_.end())
        candidates_.push_back(std::move(candidate));
    }
  }

  // Two different roots need equal lists made up of absolute paths. With "logs" in both lists,
  // /c/app and /c/app/data are incompatible; with "/c/app/data/logs" in both they are not. For the
  // same root, equal lists are enough.
  static bool compatible(const CacheCleaningCandidate& a, const CacheCleaningCandidate& b) {
    if (a.excludes != b.excludes) return false;
    if (a.path == b.path) return true;
    return std::all_of(a.excludes.begin(), a.excludes.end(),
                       [](const std::string& e) { return e.empty() || e.front() == '/'; });
  }

  CacheSelection finish() {
    std::vector<bool> marked(candidates_.size(), false);
    for (size_t i = 0; i < candidates_.size(); ++i) {
      check();
      for (size_t j = i + 1; j < candidates_.size(); ++j) {
        // Both sides are marked, because cleaning the outer root under its own list could delete
        // what only the inner one's list spares. Marks are completed before anything is dropped,
        // so one candidate can rule out several others.
        if (pathsOverlap(candidates_[i].path, candidates_[j].path) && !compatible(candidates_[i], candidates_[j]))
          marked[i] = marked[j] = true;
      }
    }
    CacheSelection result;
    for (size_t i = 0; i < candidates_.size(); ++i) {
      const CacheCleaningCandidate& c = candidates_[i];
      if (marked[i]) {
        errors_.push_back(CleanError{c.path, "Skipped overlapping cache selections with incompatible exclusions"});
        continue;
      }
      // Happens for instance when an unticked path is the root itself; there is nothing to clean,
      // so no error is recorded.
      if (CoreFileSystem::matchesExclusion(c.path, c.path, c.excludes)) continue;
      result.candidates.push_back(c);
    }
    result.errors = std::move(errors_);
    return result;
  }

  const PathPolicy& paths_;
  ProgressCallback& progress_;
  std::vector<EnabledRoot> roots_;
  std::map<std::string, size_t> disabledPaths_;  // by the first entry that leaves it
  std::vector<std::pair<std::optional<std::string>, size_t>> unresolvedPrefixes_;
  std::vector<CacheCleaningCandidate> candidates_;
  std::vector<CleanError> errors_;
};

}  // namespace

CacheSelection planCacheSelections(const PathPolicy& paths, const std::vector<Target>& targets,
                                   ProgressCallback& progress) {
  return Planner(paths, progress).run(targets);
}

std::string resolveDisabledPattern(const PathPolicy& paths, const PathSpec& spec) {
  const std::string base = paths.expandCatalogTemplate(spec.templatePath);
  if (!spec.pattern) return paths.normalizeUserPath(base);
  const std::string& pattern = *spec.pattern;
  const std::vector<std::string_view> parts = pathComponents(pattern);
  const bool invalid =
      pattern.starts_with("/") || pattern.find('\0') != std::string::npos ||
      std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p == "." || p == ".."; });
  if (invalid) throw CleanerError::invalidPath("Invalid disabled relative pattern");
  return paths.normalizeUserPath(base + "/" + pattern);
}

std::optional<std::string> globLiteralPrefix(const PathPolicy& paths, const std::string& templatePath) {
  std::string normalized;
  try {
    normalized = paths.normalizeUserPath(paths.expandCatalogTemplate(templatePath));
  } catch (const CleanerError&) {
    return std::nullopt;  // no prefix: the selection is always resolved
  }
  std::string prefix;
  for (std::string_view part : pathComponents(normalized)) {
    if (hasGlobMetacharacters(part)) break;
    if (!prefix.empty()) prefix += '/';
    prefix += part;
  }
  return "/" + prefix;
}

// The backslash counts as well, being the escape character of glob patterns, so a path containing
// one is handled as a pattern.
bool hasGlobMetacharacters(std::string_view text) {
  return text.find_first_of("*?[\\") != std::string_view::npos;
}

// Holds whichever path is the outer one. Both are lowercased first, so /c/App and /c/app/logs
// overlap even where the file system tells them apart; this can only make more paths count as
// related.
bool pathsOverlap(const std::string& a, const std::string& b) {
  const std::string la = lowercased(a), lb = lowercased(b);
  return pathIsWithin(la, lb) || pathIsWithin(lb, la);
}

}  // namespace bm
