/*
 * Turns a path spec, which may hold globs, into a sorted list of existing paths without
 * duplicates. resolve joins and normalises the path, chooses the scope root (an owned mock root or
 * the home folder) and splits the path into components; expand then walks down from "/" one
 * component at a time through open descriptors. Refused input and failures within one branch
 * become warnings beside a shorter or empty result. A cancellation, or a failure to open "/", is
 * thrown instead.
 */
#include <fcntl.h>

#include <algorithm>

#include "base/Cancellation.h"
#include "fs/CoreFileSystem.h"
#include "fs/OwnedMockRoots.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

constexpr size_t kComponentLimit = 256;

// `fd` must be the open folder that `path` names, and `components[index]` is matched against its
// entries. Results are appended in walking order and may repeat.
void expand(const PathPolicy& policy, const std::stop_token& stop, int fd, const std::string& path, size_t index,
            const std::vector<std::string>& components, const std::string& scopeRoot, std::vector<std::string>& results,
            std::vector<std::string>& warnings) {
  throwIfStopped(stop);
  if (index >= components.size()) return;
  const std::string& component = components[index];
  std::vector<std::string> candidates;
  // A literal name is looked up directly, so its folder is not listed and need not be readable.
  // Dropping "." and ".." keeps the walk moving downwards.
  if (std::optional<std::string> literal = literalGlobComponent(component)) {
    if (!literal->empty() && *literal != "." && *literal != "..") candidates.push_back(std::move(*literal));
  } else {
    for (std::string& name : CoreFileSystem::readDirectoryNames(fd, path, stop)) {
      throwIfStopped(stop);
      if (globMatches(name, component)) candidates.push_back(std::move(name));
    }
  }
  const bool last = index + 1 == components.size();
  for (const std::string& name : candidates) {
    throwIfStopped(stop);
    std::string child = path == "/" ? "/" + name : path + "/" + name;
    // Both directions are needed: with the scope root /home/me, "/home" is kept as a step towards
    // it, while "/home/other" matches neither way and is dropped.
    if (!pathIsWithin(child, scopeRoot) && !pathIsWithin(scopeRoot, child)) continue;
    if (policy.isProtectedPath(child, true)) continue;
    try {
      std::optional<FileStatus> status = CoreFileSystem::statEntry(fd, name, child);
      if (!status || status->isSymlink()) continue;
      if (last) {
        // A step above the scope root passes the earlier filter but is not a result, so the last
        // component is tested again in one direction.
        if (pathIsWithin(child, scopeRoot)) results.push_back(child);
        continue;
      }
      if (!status->isDirectory()) continue;
      bool nextIsLiteral = literalGlobComponent(components[index + 1]).has_value();
      UniqueFd next = openDirectoryAt(fd, name, nextIsLiteral);
      if (!next) throw CoreFileSystem::posixErrorMessage("Opening directory", child, errno);
      // The name may have been given to another folder between the status and the opening;
      // comparing device and inode shows that the descriptor is the folder that was judged.
      std::optional<FileStatus> opened = statFd(next.get());
      if (!opened || opened->device != status->device || opened->inode != status->inode)
        throw CleanerError::safetyViolation("Directory changed during traversal: " + child);
      expand(policy, stop, next.get(), child, index + 1, components, scopeRoot, results, warnings);
    } catch (const CleanerError& error) {
      // One candidate's failure becomes a warning and its siblings are still tried; only a
      // cancellation leaves the loop.
      CoreFileSystem::throwIfCancelled(error, stop);
      warnings.push_back(error.message());
    }
  }
}

std::vector<std::string> resolve(const PathPolicy& policy, const std::stop_token& stop, const PathSpec& spec,
                                 std::vector<std::string>& warnings) {
  throwIfStopped(stop);
  std::string base = policy.expandCatalogTemplate(spec.templatePath);
  if (spec.pattern) {
    const std::string& pattern = *spec.pattern;
    bool refused = (!pattern.empty() && pattern[0] == '/') || pattern.find('\0') != std::string::npos;
    for (std::string_view piece : pathComponents(pattern)) refused = refused || piece == "." || piece == "..";
    if (refused) {
      warnings.push_back("Rejected invalid relative glob: " + pattern);
      return {};
    }
    base += "/" + pattern;
  }
  std::string normalised;
  try {
    normalised = policy.normalizeUserPath(base);
  } catch (const CleanerError& error) {
    warnings.push_back(error.message());
    return {};
  }
  std::string scopeRoot;
  // Asked before the home folder, so a mock root lying inside the home gets the narrower scope.
  if (std::optional<std::string> mockRoot = ownedMockRootContaining(normalised)) {
    try {
      scopeRoot = verifyOwnedMockRoot(*mockRoot);
    } catch (const CleanerError& error) {
      warnings.push_back(error.message());
      return {};
    }
  } else if (pathIsWithin(normalised, policy.home())) {
    scopeRoot = policy.home();
  } else {
    warnings.push_back("Skipped path outside the user home and owned mock roots: " + normalised);
    return {};
  }
  std::vector<std::string> components;
  for (std::string_view piece : pathComponents(normalised)) components.emplace_back(piece);
  if (components.size() > kComponentLimit) {
    warnings.push_back("Root resolution depth limit (256 components): " + normalised);
    return {};
  }
  bool firstIsLiteral = components.empty() || literalGlobComponent(components[0]).has_value();
  UniqueFd root = openDirectoryAt(AT_FDCWD, "/", firstIsLiteral);
  if (!root) throw CoreFileSystem::posixErrorMessage("Opening", "/", errno);
  std::vector<std::string> results;
  try {
    expand(policy, stop, root.get(), "/", 0, components, scopeRoot, results, warnings);
  } catch (const CleanerError& error) {
    CoreFileSystem::throwIfCancelled(error, stop);
    warnings.push_back(error.message());
  }
  throwIfStopped(stop);
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  sortNamesByCodePoint(results);
  results.erase(std::unique(results.begin(), results.end()), results.end());
  return results;
}

}  // namespace

// Returns the plain name when no wildcard is active, with escapes removed: `a\*b` gives "a*b",
// while "a*b" gives nullopt. A lone backslash at the end also gives nullopt, which sends the
// component to globMatches.
std::optional<std::string> literalGlobComponent(const std::string& component) {
  std::string literal;
  bool escaped = false;
  for (size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    if (escaped) {
      literal += c;
      escaped = false;
    } else if (c == '*' || c == '?' || c == '[') {
      return std::nullopt;
    } else if (c == '\\') {
      if (i + 1 == component.size()) return std::nullopt;
      escaped = true;
    } else {
      literal += c;
    }
  }
  return literal;
}

std::vector<std::string> CoreFileSystem::resolveRoots(const PathPolicy& policy, const PathSpec& spec,
                                                      const std::stop_token& stop, std::vector<std::string>& warnings) {
  return resolve(policy, stop, spec, warnings);
}

// Starts the walk in a folder the caller has open. Unlike resolveRoots it neither sorts nor
// removes duplicates, and a failure to list `fd` itself is thrown, since only the work on each
// candidate is caught.
void CoreFileSystem::expandRootGlob(const PathPolicy& policy, int fd, const std::string& path, size_t index,
                                    const std::stop_token& stop, const std::vector<std::string>& components,
                                    const std::string& scopeRoot, std::vector<std::string>& results,
                                    std::vector<std::string>& warnings) {
  expand(policy, stop, fd, path, index, components, scopeRoot, results, warnings);
}

}  // namespace bm
