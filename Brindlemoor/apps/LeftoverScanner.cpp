#include "apps/LeftoverScanner.h"

#include <algorithm>
#include <set>

#include "apps/BundleFacts.h"
#include "apps/LeftoverTables.h"
#include "apps/OrphanLocationRule.h"
#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/Unicode.h"
#include "reviews/ReviewPaths.h"

namespace bm {
namespace {

constexpr std::string_view kPlaceholder = "{match}";

uint64_t monotonicMilliseconds() {
  return uptimeNanoseconds() / 1000000;
}

void checkCancelled(ProgressCallback& progress) {
  if (isLeftoverWorkCancelled(progress)) throw CleanerError::operationCancelled();
}

std::string filled(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  for (size_t at = out.find(kPlaceholder); at != std::string::npos; at = out.find(kPlaceholder, at + value.size()))
    out.replace(at, kPlaceholder.size(), value);
  return out;
}

// Per-host settings name the host after the app: only a host identifier
// may stand there.
bool acceptsLeaf(const LeftoverLocation& location, const std::string& path, const std::string& value) {
  if (location.id != "preferences_byhost") return true;
  const std::string leaf = path.substr(path.rfind('/') + 1);
  constexpr size_t kSuffix = 6;  // ".plist"
  if (leaf.size() < value.size() + 1 + kSuffix) return false;
  return isHostIdentifierPart(leaf.substr(value.size() + 1, leaf.size() - value.size() - 1 - kSuffix));
}

std::vector<std::string> sortedUnique(std::vector<std::string> values) {
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return precomposed(a) < precomposed(b); });
  values.erase(std::unique(values.begin(), values.end(),
                           [](const std::string& a, const std::string& b) { return precomposed(a) == precomposed(b); }),
               values.end());
  return values;
}

std::vector<std::string> resolveLeftoverTemplate(const PathPolicy& policy, const std::string& pattern,
                                                 std::vector<std::string>& warnings, ProgressCallback& progress) {
  PathSpec spec;
  spec.templatePath = pattern;
  spec.enabled = true;
  std::vector<std::string> paths = CoreFileSystem::resolveRoots(policy, spec, progress.stopToken(), warnings);
  std::sort(paths.begin(), paths.end());
  return paths;
}

class Scan {
 public:
  Scan(const std::string& bundleId, const std::string& appName, const PathPolicy& paths, ProgressCallback& progress)
      : paths_(paths), progress_(progress), started_(monotonicMilliseconds()) {
    result_.bundleId = bundleId;
    result_.appName = appName;
  }

  LeftoverScanResult run() {
    const std::vector<LeftoverLocation> locations = leftoverLocations();
    const std::vector<AppOverride> overrides = appOverrides();
    const AppOverride* rule = nullptr;
    for (const AppOverride& candidate : overrides)
      if (candidate.bundleId == result_.bundleId) {
        rule = &candidate;
        break;
      }
    const std::set<std::string> excluded =
        rule ? std::set<std::string>(rule->excludeLocations.begin(), rule->excludeLocations.end())
             : std::set<std::string>{};
    std::vector<std::string> names{result_.appName};
    if (rule) names.insert(names.end(), rule->nameAliases.begin(), rule->nameAliases.end());
    names = sortedUnique(std::move(names));

    checkCancelled(progress_);
    const double count = static_cast<double>(std::max<size_t>(locations.size(), 1));
    for (size_t i = 0; i < locations.size(); ++i) {
      const LeftoverLocation& location = locations[i];
      checkCancelled(progress_);
      progress_.report({Phase::scanningLeftovers, static_cast<double>(i) / count, std::nullopt, 0, 0,
                        ProgressKind::progress, ProgressStep::walking, location.id});
      checkCancelled(progress_);
      if (excluded.count(location.id)) continue;
      for (MatchStrategy strategy : location.matchBy) {
        const std::vector<std::string> values =
            strategy == MatchStrategy::appName ? names : std::vector<std::string>{result_.bundleId};
        for (const std::string& value : values) scanValue(location, value);
      }
    }
    if (rule)
      for (const ExtraPath& extra : rule->extraPaths) scanExtra(extra);
    checkCancelled(progress_);
    for (const Leftover& leftover : result_.leftovers)
      result_.totalBytes = saturatingAdd(result_.totalBytes, leftover.bytes);
    progress_.report({Phase::scanningLeftovers, 1.0, std::nullopt, result_.totalBytes, 0, ProgressKind::finished});
    result_.durationMs = monotonicMilliseconds() - started_;
    return std::move(result_);
  }

 private:
  void scanValue(const LeftoverLocation& location, const std::string& value) {
    checkCancelled(progress_);
    std::string prepared;
    try {
      prepared = escapeLeftoverMatchValue(value);
    } catch (const CleanerError& error) {
      result_.warnings.push_back(std::string("Skipped match value: ") + error.what());
      return;
    }
    for (const std::string& pattern : leftoverSearchTemplates(location)) {
      std::vector<std::string> paths;
      try {
        paths = resolveLeftoverTemplate(paths_, filled(pattern, prepared), result_.warnings, progress_);
      } catch (const std::exception& error) {
        throwIfLeftoverWorkCancelled(error, progress_);
        result_.warnings.push_back("Could not resolve " + location.label + ": " + error.what());
        continue;
      }
      for (const std::string& path : paths) {
        checkCancelled(progress_);
        if (!acceptsLeaf(location, path, value)) continue;
        if (!taken_.insert(path).second) continue;
        std::optional<std::string> token;
        std::optional<uint64_t> bytes = measure(path, token, [&] { validateAppLibraryPath(paths_, path); });
        if (bytes)
          result_.leftovers.push_back({location.id, location.label, path, *bytes, location.category, true, token});
      }
    }
  }

  void scanExtra(const ExtraPath& extra) {
    checkCancelled(progress_);
    std::vector<std::string> paths;
    try {
      paths = resolveLeftoverTemplate(paths_, extra.templatePath, result_.warnings, progress_);
    } catch (const std::exception& error) {
      throwIfLeftoverWorkCancelled(error, progress_);
      result_.warnings.push_back("Could not resolve " + extra.label + ": " + error.what());
      return;
    }
    for (const std::string& path : paths) {
      checkCancelled(progress_);
      if (!taken_.insert(path).second) continue;
      if (paths_.isProtectedPath(path, true)) {
        result_.warnings.push_back("Skipped protected path: " + path);
        continue;
      }
      std::optional<std::string> token;
      std::optional<uint64_t> bytes = measure(path, token, [] {});
      if (!bytes) continue;
      result_.leftovers.push_back(
          {"extra", extra.label + " (read-only)", path, *bytes, LeftoverCategory::appData, false, token});
      result_.warnings.push_back(path + ": Read-only catalog extra; leftover cleanup is not permitted for this item.");
    }
  }

  // The path's bytes once `check` passed, and the identity of what was
  // measured; nothing (and a warning) otherwise.
  template <class Check>
  std::optional<uint64_t> measure(const std::string& path, std::optional<std::string>& token, const Check& check) {
    try {
      check();
      std::optional<FileStatus> measured;
      const uint64_t bytes = CoreFileSystem::measureLeftoverPath(path, {}, result_.warnings, progress_, &measured);
      checkCancelled(progress_);
      if (measured) token = deviceInodeText(measured->device, measured->inode);
      return bytes;
    } catch (const std::exception& error) {
      throwIfLeftoverWorkCancelled(error, progress_);
      result_.warnings.push_back("Skipped " + path + ": " + error.what());
      return std::nullopt;
    }
  }

  const PathPolicy& paths_;
  ProgressCallback& progress_;
  const uint64_t started_;
  LeftoverScanResult result_;
  std::set<std::string> taken_;
};

}  // namespace

LeftoverScanResult scanLeftoverLocations(const std::string& bundleId, const std::string& appName,
                                         const PathPolicy& paths, ProgressCallback& progress) {
  return Scan(bundleId, appName, paths, progress).run();
}

std::string escapeLeftoverMatchValue(const std::string& value) {
  if (trimmedWhitespace(value).empty() || value == "." || value == ".." || value.find('/') != std::string::npos ||
      value.find('\0') != std::string::npos)
    throw CleanerError::safetyViolation("Invalid leftover match value");
  std::string escaped;
  for (char c : value) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<std::string> leftoverSearchTemplates(const LeftoverLocation& location) {
  const std::string& pattern = location.templatePath;
  const std::string folder = pattern.substr(0, pattern.rfind('/') + 1);
  if (location.id == "launch_agents") return {folder + "{match}.plist", folder + "{match}.*.plist"};
  if (location.id == "diagnostic_reports") return {folder + "{match}-*.ips", folder + "{match}_*.ips"};
  if (location.id == "crash_reporter") return {folder + "{match}_*.plist"};
  return {pattern};
}

namespace {

// Whether the identifier stands in the name as whole dot-separated parts:
// "com.foo.bar", "com.foo.bar.plist" and "TEAM.com.foo.bar" do,
// "com.foo.barista" and "xcom.foo.bar" do not.
bool holdsIdentifierComponents(const std::string& name, const std::string& identifier) {
  if (identifier.empty()) return false;
  for (size_t at = name.find(identifier); at != std::string::npos; at = name.find(identifier, at + 1)) {
    const size_t end = at + identifier.size();
    const bool opens = at == 0 || name[at - 1] == '.';
    const bool closes = end == name.size() || name[end] == '.';
    if (opens && closes) return true;
  }
  return false;
}

}  // namespace

LeftoverMatchReason leftoverMatchReason(const Leftover& leftover, const InstalledApp& app) {
  const std::string leaf = fileNameOf(leftover.path);
  if (app.kind == AppKind::appImage && leftover.locationId == "menu_entry")
    return {"its menu entry starts this AppImage", true};
  if (app.kind == AppKind::appImage && leftover.locationId == "menu_icon") return {"named after its menu entry", true};
  if (app.kind == AppKind::snap && leftover.locationId == "snap_data") return {"snap name match", true};
  if (holdsIdentifierComponents(lowercased(leaf), lowercased(app.bundleIdentifier)))
    return {app.kind == AppKind::bundle ? "bundle ID match" : "app ID match", true};
  if (leftover.locationId == "diagnostic_reports" || leftover.locationId == "crash_reporter")
    return {"name starts with \u201c" + app.name + "\u201d", false};
  return {"folder named \u201c" + leaf + "\u201d", false};
}

bool isLeftoverWorkCancelled(ProgressCallback& progress) {
  return progress.isCancelled();
}

void throwIfLeftoverWorkCancelled(const std::exception& caught, ProgressCallback& progress) {
  CoreFileSystem::throwIfCancelled(caught, progress.stopToken());
}

}  // namespace bm
