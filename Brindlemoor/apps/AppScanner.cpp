#include "apps/AppScanner.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <unordered_set>

#include "apps/BundleFacts.h"
#include "apps/VerifiedFolder.h"
#include "base/FileExtension.h"
#include "base/LstatIdentityToken.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"
#include "reviews/LastOpenedReading.h"

namespace bm {
namespace {

constexpr size_t kBuildsAtOnce = 6;

std::optional<std::string> nonEmptyString(const PropertyListValue& info, const char* key) {
  const std::string* value = info.stringAt(key);
  if (!value || value->empty()) return std::nullopt;
  return *value;
}

struct FreeCode {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

// Strips a leading "© 2020" (with "Copyright" and a year range).
std::string withoutCopyrightSign(const std::string& text) {
  static const std::unique_ptr<pcre2_code, FreeCode> code = [] {
    static const char* const kPattern = "^(?:Copyright\\s+)?\u00a9\\s*\\d{4}(?:[\u2013\\-]\\d{4})?\\s*";
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, FreeCode>(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern),
                                                               PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP, &error,
                                                               &offset, nullptr));
  }();
  if (!code) return text;
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code.get(), nullptr);
  std::string out = text;
  if (pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match, nullptr) > 0)
    out = text.substr(pcre2_get_ovector_pointer(match)[1]);
  pcre2_match_data_free(match);
  return out;
}

std::string trimmedOfPunctuation(std::string text) {
  for (;;) {
    std::string trimmed = trimmedWhitespace(text);
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ',')) trimmed.pop_back();
    while (!trimmed.empty() && (trimmed.front() == '.' || trimmed.front() == ',')) trimmed.erase(0, 1);
    if (trimmed == text) return text;
    text = std::move(trimmed);
  }
}

std::optional<std::string> iconFileOf(const std::string& bundlePath, const PropertyListValue& info) {
  std::optional<std::string> icon = nonEmptyString(info, "CFBundleIconFile");
  if (!icon || icon->find('/') != std::string::npos) return std::nullopt;
  if (fileExtension(*icon).empty()) *icon += ".icns";
  const std::string path = bundlePath + "/Contents/Resources/" + *icon;
  std::optional<FileStatus> status = statPath(path);
  if (!status || !status->isRegular()) return std::nullopt;
  return path;
}

// The bundle's Info.plist, reached through its Contents folder without
// following a link.
std::optional<PropertyListValue> bundleInfo(const std::string& bundlePath) {
  ChildOpen contents = openDirectoryByComponents(bundlePath + "/Contents");
  return contents.opened() ? readInfoDictionary(contents.fd.get()) : std::nullopt;
}

}  // namespace

struct AppScanner::Sources {
  std::unordered_map<std::string, Date> recentlyUsed;
  std::vector<MountEntry> mounts;
  bool recentlyUsedReadable = false;
};

AppScanner::Environment AppScanner::Environment::live(const AppFolders& folders) {
  return {folders.home, [] { return loadRecentlyUsed(); }, [] { return currentMounts(); }, std::nullopt};
}

AppScanner::AppScanner(Environment environment) : env_(std::move(environment)) {}

std::vector<std::string> AppScanner::defaultRoots(const AppFolders& folders) {
  return {folders.applications, folders.applications + "/Utilities", folders.homeApplications()};
}

std::optional<std::string> AppScanner::developerName(const std::optional<std::string>& copyright) {
  if (!copyright) return std::nullopt;
  std::string text = trimmedWhitespace(*copyright);
  if (text.empty()) return std::nullopt;
  text = withoutCopyrightSign(text);
  const size_t reserved = lowercased(text).rfind("all rights reserved");
  if (reserved != std::string::npos) text.resize(reserved);
  text = trimmedOfPunctuation(std::move(text));
  if (text.empty()) return std::nullopt;
  return text;
}

uint64_t AppScanner::bundleAllocatedSize(const std::string& path, std::stop_token stop) {
  std::optional<OpenedParent> parent;
  try {
    parent = CoreFileSystem::openParent(path);
  } catch (const std::exception&) {
    return 0;
  }
  if (!parent) return 0;
  std::optional<FileStatus> folder = statFd(parent->fd.get());
  if (!folder) return 0;
  HardlinkLedger ledger;
  std::vector<std::string> warnings;
  uint64_t total = 0;
  try {
    CoreFileSystem::walkFootprint(parent->fd.get(), parent->name, path, folder->device, 0, stop, warnings, path, {},
                                  ledger, {}, total);
  } catch (const std::exception&) {
    // A bundle that cannot be walked, or a stop: what was counted so far.
  }
  return total;
}

SpotlightRecord AppScanner::spotlightRecord(const std::string& bundlePath, const std::optional<std::string>& program,
                                            const Sources& sources) const {
  SpotlightRecord record;
  std::optional<FileStatus> bundle = statPath(bundlePath);
  if (bundle)
    record.added = bundle->born
                       ? std::optional<Date>(Date::fromTimespec(bundle->born->seconds, bundle->born->nanoseconds))
                       : std::nullopt;
  for (const auto& [path, date] : sources.recentlyUsed)
    if (pathIsWithin(path, bundlePath) && (!record.lastUsed || date > *record.lastUsed)) record.lastUsed = date;

  std::optional<MountEntry> mount = mountEntryFor(sources.mounts, bundlePath, bundle ? bundle->device : 0);
  const bool accessTimesKept = mount && !mount->noAccessTimes;
  record.indexed = sources.recentlyUsedReadable || accessTimesKept;
  if (!accessTimesKept || !program) return record;
  // The program's access time, never the folder's (walks touch folders);
  // only a read after it was written counts as a use.
  std::optional<FileStatus> executable = statPath(bundlePath + "/Contents/MacOS/" + *program);
  if (!executable || !executable->isRegular()) return record;
  FileTime written = executable->modified;
  if (executable->born) written = std::max(written, *executable->born);
  if (executable->accessed > written) {
    const Date used = Date::fromTimespec(executable->accessed.seconds, executable->accessed.nanoseconds);
    if (!record.lastUsed || used > *record.lastUsed) record.lastUsed = used;
  }
  return record;
}

std::optional<std::string> AppScanner::bundleIconFile(const std::string& bundlePath) {
  const std::optional<PropertyListValue> info = bundleInfo(bundlePath);
  return info ? iconFileOf(bundlePath, *info) : std::nullopt;
}

std::optional<InstalledApp> AppScanner::makeInstalledApp(const std::string& bundlePath, const Sources& sources) const {
  const std::optional<PropertyListValue> info = bundleInfo(bundlePath);
  if (!info) return std::nullopt;
  const std::string* rawIdentifier = info->stringAt("CFBundleIdentifier");
  if (!rawIdentifier) return std::nullopt;
  const std::string identifier = trimmedWhitespace(*rawIdentifier);
  if (identifier.empty() || identifier.find('/') != std::string::npos) return std::nullopt;

  InstalledApp app;
  app.id = bundlePath;
  app.bundleIdentifier = identifier;
  const std::string fileName = bundlePath.substr(bundlePath.rfind('/') + 1);
  app.name = nonEmptyString(*info, "CFBundleDisplayName")
                 .value_or(nonEmptyString(*info, "CFBundleName").value_or(std::string(nameWithoutExtension(fileName))));
  app.developer = developerName(nonEmptyString(*info, "NSHumanReadableCopyright"));
  app.bundlePath = bundlePath;
  app.fileIdentity = lstatIdentityToken(bundlePath);
  app.iconFile = iconFileOf(bundlePath, *info);
  const SpotlightRecord record = spotlightRecord(bundlePath, nonEmptyString(*info, "CFBundleExecutable"), sources);
  app.lastUsedDate = record.lastUsed;
  app.spotlightIndexed = record.indexed;
  app.addedDate = record.added;
  app.appSize = bundleAllocatedSize(bundlePath);
  std::optional<FileStatus> container = statPath(env_.home + "/Library/Containers/" + identifier);
  app.isSandboxed = container && container->isDirectory();
  std::optional<FileStatus> bundle = statPath(bundlePath);
  app.isUserOwned = bundle && bundle->uid == ::getuid();
  return app;
}

std::vector<InstalledApp> AppScanner::scan(const std::vector<std::string>& roots, std::stop_token stop) {
  std::lock_guard<std::mutex> oneAtATime(oneCaller_);
  std::vector<std::string> candidates;
  std::unordered_set<std::string> seen;
  for (const std::string& root : roots) {
    std::string folder;
    try {
      folder = normalizeUserPath(root);
    } catch (const std::exception&) {
      continue;
    }
    ChildOpen opened = openDirectoryByComponents(folder);
    if (!opened.opened()) continue;
    std::vector<std::string> names;
    try {
      names = listSortedNames(opened.fd.get(), folder, {});
    } catch (const std::exception&) {
      continue;  // an unreadable root lists nothing
    }
    for (const std::string& name : names) {
      if (name[0] == '.' || lowercased(fileExtension(name)) != "app") continue;
      std::optional<FileStatus> status = statNoFollow(opened.fd.get(), name);
      if (!status || !status->isDirectory()) continue;
      std::string path = joinPath(folder, name);
      if (seen.insert(path).second) candidates.push_back(std::move(path));
    }
  }

  Sources sources;
  sources.recentlyUsed = env_.recentlyUsed ? env_.recentlyUsed() : std::unordered_map<std::string, Date>{};
  sources.recentlyUsedReadable = !sources.recentlyUsed.empty();
  sources.mounts = env_.mounts ? env_.mounts() : std::vector<MountEntry>{};
  const std::optional<std::string> own =
      env_.ownBundleIdentifier ? std::optional<std::string>(lowercased(*env_.ownBundleIdentifier)) : std::nullopt;

  std::vector<InstalledApp> apps;
  std::mutex collected;
  std::atomic<size_t> next{0};
  auto build = [&] {
    for (size_t i = next++; i < candidates.size(); i = next++) {
      if (stop.stop_requested()) continue;
      std::optional<InstalledApp> app = makeInstalledApp(candidates[i], sources);
      if (!app || (own && lowercased(app->bundleIdentifier) == *own)) continue;
      std::lock_guard<std::mutex> lock(collected);
      apps.push_back(std::move(*app));
    }
  };
  {
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < std::min(kBuildsAtOnce, candidates.size()); ++i) workers.emplace_back(build);
  }
  std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
    if (a.appSize != b.appSize) return a.appSize > b.appSize;
    return precomposed(a.name) < precomposed(b.name);
  });
  return apps;
}

}  // namespace bm
