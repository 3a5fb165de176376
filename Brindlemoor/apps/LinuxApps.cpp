/*
 * Lists the installed Linux apps from folders, links and desktop entries, and answers questions
 * about their names and paths. Lister makes one pass per source in a fixed order, and the passes
 * append to one shared listing; names() opens and lists folders for them and turns trouble into
 * warnings. The free functions stand beside it: they take AppImage file names apart, resolve a
 * Flatpak's deploy folder, collect AppImage integration entries, and use a path's parent folder to
 * choose how to test whether its app runs.
 */
#include "apps/LinuxApps.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "apps/InstallerAppMatcher.h"
#include "apps/RemovedAppEvidence.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "base/FileExtension.h"
#include "fs/CoreFileSystem.h"
#include "platform/DesktopEntry.h"
#include "platform/Unicode.h"
#include "reviews/ReviewPaths.h"

namespace bm {
namespace {

constexpr std::string_view kEntrySuffix = ".desktop";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Reads a link's text relative to an open folder. readlinkat writes no terminating zero and cuts
// long text silently, so a result that fills the buffer counts as a failure: 1023 bytes pass, 1024
// do not.
std::optional<std::string> linkText(int dirFd, const std::string& name) {
  char buffer[1024];
  const ssize_t n = ::readlinkat(dirFd, name.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// A link's text made of exactly `count` plain components.
bool hasPlainShape(const std::string& text, size_t count) {
  if (text.empty() || text.front() == '/' || text.back() == '/' || text.find('\0') != std::string::npos) return false;
  size_t pieces = 0;
  size_t at = 0;
  // The last piece moves `at` to size + 1, which ends the loop. "x86_64/stable" counts two pieces
  // and passes for count 2; "a//b" fails on its empty piece and "../b" on its parent step.
  while (at <= text.size()) {
    const size_t slash = std::min(text.find('/', at), text.size());
    const std::string_view piece = std::string_view(text).substr(at, slash - at);
    if (piece.empty() || piece == "." || piece == "..") return false;
    ++pieces;
    at = slash + 1;
  }
  return pieces == count;
}

// Good for one run(), which moves the listing out. The folders are held by reference, so the
// caller's AppFolders must outlive the object.
class Lister {
 public:
  Lister(const AppFolders& folders, std::stop_token stop) : folders_(folders), stop_(std::move(stop)) {}

  LinuxAppListing run() {
    listFlatpaks(folders_.flatpakUser, AppKind::flatpakUser);
    listFlatpaks(folders_.flatpakSystem, AppKind::flatpakSystem);
    listAppImages();
    listPackages();
    listSnaps();
    return std::move(listing_);
  }

 private:
  void checkStop() const {
    if (stop_.stop_requested()) throw CleanerError::operationCancelled();
  }

  // The sorted names of a folder; nothing (and a warning unless it is
  // missing) when it cannot be read.
  std::optional<std::vector<std::string>> names(const std::string& folder, UniqueFd* keep = nullptr) {
    // An empty path yields nothing and leaves no warning, just like a missing folder.
    if (folder.empty()) return std::nullopt;
    ChildOpen opened = openDirectoryByComponents(folder);
    switch (opened.kind) {
      case ChildOpen::Kind::opened:
        break;
      case ChildOpen::Kind::notFound:
        return std::nullopt;
      case ChildOpen::Kind::isLink:
        listing_.warnings.push_back(folder + " is a link; the apps it points to were not read");
        return std::nullopt;
      case ChildOpen::Kind::notDirectory:
        listing_.warnings.push_back(folder + " is not a folder");
        return std::nullopt;
      case ChildOpen::Kind::failed:
        listing_.warnings.push_back("Could not read " + folder + ": " + systemErrorText(opened.error));
        return std::nullopt;
    }
    try {
      std::vector<std::string> listed = listSortedNames(opened.fd.get(), folder, stop_);
      // Handing the descriptor over lets the caller look at the names in the very folder that was
      // listed, even if the path has come to mean another folder since. It is set only on success.
      if (keep) *keep = std::move(opened.fd);
      return listed;
    } catch (const std::exception& error) {
      // A stop must leave as an exception; without this it would be recorded as a warning and the
      // listing would go on.
      CoreFileSystem::throwIfCancelled(error, stop_);
      listing_.warnings.push_back("Could not list " + folder + ": " + error.what());
      return std::nullopt;
    }
  }

  // Lists one installation: each real, unhidden folder under app/ that holds a "current" counts as
  // an app. The deploy folder only adds facts, so an app without a usable one is still listed,
  // with a note.
  void listFlatpaks(const std::string& installation, AppKind kind) {
    if (installation.empty()) return;
    const std::string appFolder = installation + "/app";
    UniqueFd fd;
    std::optional<std::vector<std::string>> ids = names(appFolder, &fd);
    if (!ids) return;
    for (const std::string& id : *ids) {
      checkStop();
      if (id[0] == '.') continue;
      std::optional<FileStatus> status = statNoFollow(fd.get(), id);
      if (!status || !status->isDirectory()) continue;
      const std::string path = appFolder + "/" + id;
      // An app folder without "current" is no installed app (a removal or
      // an install under way).
      ChildOpen folder = openVerifiedChildDirectory(fd.get(), id, false);
      if (!folder.opened() || !statNoFollow(folder.fd.get(), "current")) continue;
      LinuxApp app;
      app.kind = kind;
      app.identifier = id;
      app.path = path;
      app.deploy = flatpakDeployFolder(path);
      if (app.deploy) {
        // The exported entry is looked up under the app's own id. If it cannot be read, the app
        // stays in the list with no entry, and its name is derived from the id further down.
        const std::string entry = *app.deploy + "/export/share/applications/" + id + ".desktop";
        if (std::optional<DesktopEntry> read = readDesktopEntry(entry)) {
          app.entry = entry;
          app.name = read->name;
          app.shownName = read->localisedName;
          app.icon = read->icon;
          app.program = read->program();
          app.wmClass = read->startupWMClass;
        }
      } else {
        listing_.notes.push_back(path +
                                 ": its \u201ccurrent\u201d and \u201cactive\u201d links have another shape; listed "
                                 "without facts");
      }
      if (app.name.empty()) app.name = RemovedAppEvidence::appName(id);
      listing_.apps.push_back(std::move(app));
    }
  }

  void listAppImages() {
    std::unordered_map<std::string, IntegrationEntry> integration;
    // try_emplace keeps the first entry for a program. The entries come in sorted file order, so
    // of two entries that start the same AppImage the one sorted first supplies the name and icon.
    for (IntegrationEntry& entry : userIntegrationEntries(folders_.userEntries()))
      integration.try_emplace(entry.program, std::move(entry));
    std::unordered_set<std::string> walked;
    for (const std::string& root : folders_.appImageRoots) {
      // A root given twice is walked once, which keeps its files from being listed twice; roots
      // are compared as text.
      if (!walked.insert(root).second) continue;
      UniqueFd fd;
      std::optional<std::vector<std::string>> files = names(root, &fd);
      if (!files) continue;
      for (const std::string& file : *files) {
        checkStop();
        if (!isAppImageName(file)) continue;
        std::optional<FileStatus> status = statNoFollow(fd.get(), file);
        // The status is that of the name itself, so a link to an AppImage is passed over and only
        // regular files are listed.
        if (!status || !status->isRegular()) continue;
        std::optional<std::string> identifier = appImageIdentifier(file);
        if (!identifier) continue;
        LinuxApp app;
        app.kind = AppKind::appImage;
        // Duplicates are not dropped: two files that yield the same identifier are both listed and
        // differ by path.
        app.identifier = *identifier;
        app.path = root + "/" + file;
        app.program = app.path;
        // The join is by exact path text, so an entry whose program spells the same file in
        // another way gives this AppImage no facts.
        if (auto entry = integration.find(app.path); entry != integration.end()) {
          app.entry = entry->second.path;
          app.name = entry->second.name;
          app.shownName = entry->second.shownName;
          app.icon = entry->second.icon;
          app.wmClass = entry->second.wmClass;
          app.entryVersion = entry->second.version;
        }
        if (app.name.empty()) app.name = appImageName(file);
        listing_.apps.push_back(std::move(app));
      }
    }
  }

  // The shown application entries of a folder, with their file names.
  std::vector<std::pair<std::string, DesktopEntry>> shownEntries(const std::string& folder) {
    std::vector<std::pair<std::string, DesktopEntry>> entries;
    UniqueFd fd;
    std::optional<std::vector<std::string>> files = names(folder, &fd);
    if (!files) return entries;
    for (const std::string& file : *files) {
      checkStop();
      // The length test guarantees a non-empty stem, which both callers get by cutting the suffix
      // off.
      if (file[0] == '.' || file.size() <= kEntrySuffix.size() || !endsWith(file, kEntrySuffix)) continue;
      std::optional<FileStatus> status = statNoFollow(fd.get(), file);
      if (!status || !status->isRegular()) continue;
      std::optional<DesktopEntry> entry = readDesktopEntryAt(fd.get(), file);
      // Only entries meant for display count as apps; an unreadable entry is left out without a
      // warning.
      if (!entry || entry->type != "Application" || entry->noDisplay || entry->hidden) continue;
      entries.emplace_back(file, std::move(*entry));
    }
    return entries;
  }

  void listPackages() {
    std::unordered_set<std::string> seen;
    for (const std::string& folder : folders_.systemEntries) {
      for (auto& [file, entry] : shownEntries(folder)) {
        std::string identifier = file.substr(0, file.size() - kEntrySuffix.size());
        // Folders are walked in their given order and the first shown entry with an identifier
        // wins, so "foo.desktop" in two folders gives one app, with the path from the earlier
        // folder.
        if (!seen.insert(identifier).second) continue;
        LinuxApp app;
        app.kind = AppKind::package;
        app.identifier = std::move(identifier);
        // `identifier` has been moved from by now, so the fallback must read app.identifier.
        app.name = entry.name.empty() ? app.identifier : entry.name;
        app.shownName = entry.localisedName;
        app.path = folder + "/" + file;
        app.entry = app.path;
        app.icon = entry.icon;
        app.program = entry.program();
        app.wmClass = entry.startupWMClass;
        listing_.apps.push_back(std::move(app));
      }
    }
  }

  void listSnaps() {
    std::unordered_map<std::string, size_t> bySnap;
    for (auto& [file, entry] : shownEntries(folders_.snapEntries)) {
      const std::string stem = file.substr(0, file.size() - kEntrySuffix.size());
      const size_t underscore = stem.find('_');
      // The snap's name is what stands before the first underscore: "foo_bar.desktop" belongs to
      // snap "foo". Without an underscore, or with one at the start, there is no snap name and the
      // entry is skipped.
      if (underscore == 0 || underscore == std::string::npos) continue;
      const std::string snap = stem.substr(0, underscore);
      LinuxApp app;
      app.kind = AppKind::snap;
      app.identifier = "snap." + snap;
      app.snapName = snap;
      app.name = entry.name.empty() ? snap : entry.name;
      app.shownName = entry.localisedName;
      app.path = folders_.snapEntries + "/" + file;
      app.entry = app.path;
      app.icon = entry.icon;
      app.program = entry.program();
      app.wmClass = entry.startupWMClass;
      // One app per snap: its main entry (<snap>_<snap>) when it has one.
      auto known = bySnap.find(snap);
      if (known == bySnap.end()) {
        // The map stores an index, taken before the push, because a pointer into the vector would
        // dangle once it grows.
        bySnap.emplace(snap, listing_.apps.size());
        listing_.apps.push_back(std::move(app));
      } else if (stem.substr(underscore + 1) == snap) {
        // The main entry takes over the slot of the earlier one: "foo_bar" is listed first, then
        // "foo_foo" replaces it at the same position. Other entries of a known snap are dropped.
        listing_.apps[known->second] = std::move(app);
      }
    }
  }

  const AppFolders& folders_;
  std::stop_token stop_;
  LinuxAppListing listing_;
};

}  // namespace

const char* toString(AppKind kind) {
  switch (kind) {
    case AppKind::flatpakUser:
      return "flatpakUser";
    case AppKind::flatpakSystem:
      return "flatpakSystem";
    case AppKind::appImage:
      return "appImage";
    case AppKind::package:
      return "package";
    case AppKind::snap:
      return "snap";
  }
  // Reached only by a value that has no case above. As the switch has no default label, a compiler
  // can warn when a new AppKind is not handled.
  return "bundle";
}

bool isFlatpak(AppKind kind) {
  return kind == AppKind::flatpakUser || kind == AppKind::flatpakSystem;
}

std::optional<std::string> flatpakDeployFolder(const std::string& appFolder) {
  ChildOpen app = openDirectoryByComponents(appFolder);
  if (!app.opened()) return std::nullopt;
  std::optional<std::string> current = linkText(app.fd.get(), "current");
  // Each link's text is checked before it is joined to the path, so it can only name something
  // below the app folder. With "current" as "x86_64/stable" and "active" as "abc", the result is
  // <appFolder>/x86_64/stable/abc.
  if (!current || !hasPlainShape(*current, 2)) return std::nullopt;
  const std::string branch = appFolder + "/" + *current;
  ChildOpen branchFolder = openDirectoryByComponents(branch);
  if (!branchFolder.opened()) return std::nullopt;
  std::optional<std::string> active = linkText(branchFolder.fd.get(), "active");
  if (!active || !hasPlainShape(*active, 1)) return std::nullopt;
  const std::string deploy = branch + "/" + *active;
  // Opening the result once proves that it exists and is a folder; the descriptor is closed again
  // and only the path is returned.
  if (!openDirectoryByComponents(deploy).opened()) return std::nullopt;
  return deploy;
}

bool isAppImageName(std::string_view name) {
  // ".AppImage" has nine characters, so a longer name has at least one character before the
  // extension.
  return !name.empty() && name[0] != '.' && name.size() > 9 && lowercased(fileExtension(name)) == "appimage";
}

namespace {

std::string withoutExtension(std::string_view fileName) {
  // Cuts at the last dot only, so "Obsidian-1.6.7.AppImage" becomes "Obsidian-1.6.7". A name whose
  // only dot comes first is kept whole.
  const size_t dot = fileName.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
}

}  // namespace

std::optional<std::string> appImageIdentifier(std::string_view fileName) {
  const std::string loose = InstallerAppMatcher::looseForm(withoutExtension(fileName));
  if (loose.empty()) return std::nullopt;
  return "appimage." + foldedForComparison(loose);
}

bool isAppImageIdentifier(std::string_view identifier) {
  constexpr std::string_view prefix = "appimage.";
  // The prefix alone is refused, as appImageIdentifier gives no identifier for an empty loose
  // form. Only the prefix is tested, in any letter case; the rest may be anything.
  if (identifier.size() <= prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(identifier[i])) != prefix[i]) return false;
  return true;
}

std::string appImageName(std::string_view fileName) {
  std::string name;
  for (const std::string& word : looseWords(withoutExtension(fileName))) name += (name.empty() ? "" : " ") + word;
  // A file name without any loose words falls back to its stem, so the app does not end up without
  // a name.
  return name.empty() ? withoutExtension(fileName) : name;
}

std::optional<std::string> appImageFileVersion(std::string_view fileName) {
  // The first version-like token and the number groups that follow it.
  const std::string stem = withoutExtension(fileName);
  std::string version;
  for (size_t at = 0; at < stem.size(); ++at) {
    // A token starts at the beginning or after "-", "_" or a space, with a digit or with "v" and a
    // digit. The 2 in "App2" is therefore no version, while "App-v1.4" gives "1.4" with the "v"
    // left off.
    const bool starts =
        (at == 0 || stem[at - 1] == '-' || stem[at - 1] == '_' || stem[at - 1] == ' ') &&
        ((stem[at] >= '0' && stem[at] <= '9') ||
         ((stem[at] == 'v' || stem[at] == 'V') && at + 1 < stem.size() && stem[at + 1] >= '0' && stem[at + 1] <= '9'));
    if (!starts) continue;
    size_t end = at + (stem[at] == 'v' || stem[at] == 'V' ? 1 : 0);
    const size_t digits = end;
    while (end < stem.size() && ((stem[end] >= '0' && stem[end] <= '9') || stem[end] == '.')) ++end;
    // The run takes digits and dots, so "LM-Studio-0.2.31-x86_64" stops at the next "-" with
    // "0.2.31". Trailing dots are then removed, turning "2." into "2".
    version = stem.substr(digits, end - digits);
    while (!version.empty() && version.back() == '.') version.pop_back();
    if (!version.empty()) return version;
  }
  return std::nullopt;
}

std::vector<IntegrationEntry> userIntegrationEntries(const std::string& entriesFolder) {
  std::vector<IntegrationEntry> entries;
  ChildOpen folder = openDirectoryByComponents(entriesFolder);
  if (!folder.opened()) return entries;
  std::vector<std::string> files;
  try {
    // The empty stop token can never request a stop, so this listing runs to its end. A failure
    // gives an empty result without a warning, and AppImages are then listed without entry facts.
    files = listSortedNames(folder.fd.get(), entriesFolder, {});
  } catch (const std::exception&) {
    return entries;
  }
  for (const std::string& file : files) {
    if (file[0] == '.' || !endsWith(file, kEntrySuffix)) continue;
    std::optional<FileStatus> status = statNoFollow(folder.fd.get(), file);
    if (!status || !status->isRegular()) continue;
    std::optional<DesktopEntry> entry = readDesktopEntryAt(folder.fd.get(), file);
    if (!entry) continue;
    // Exec's program is tried first and TryExec's second, which helps when Exec starts a wrapper.
    // The break below keeps it to one record per entry file.
    for (const std::optional<std::string>& program :
         {entry->program(), entry->tryExec ? std::optional<std::string>(*entry->tryExec) : std::nullopt}) {
      // The program must be an absolute path because listAppImages looks it up by the AppImage's
      // full path.
      if (!program || program->empty() || program->front() != '/' || !isAppImageName(fileNameOf(*program))) continue;
      entries.push_back({entriesFolder + "/" + file, *program, entry->name, entry->localisedName, entry->icon,
                         entry->startupWMClass, entry->appImageVersion});
      break;
    }
  }
  return entries;
}

bool installedAppRuns(const AppFolders& folders, const std::string& path,
                      const std::vector<RunningProcess>& processes) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  // An empty installation is skipped because it would turn the comparison into "/app" and claim
  // paths that belong to no Flatpak.
  for (const std::string& installation : {folders.flatpakUser, folders.flatpakSystem})
    if (!installation.empty() && folder == installation + "/app") return runsFlatpakApp(processes, name);
  if (!folders.snapEntries.empty() && folder == folders.snapEntries) {
    // Takes the snap's name from the file name the same way as listSnaps, so both agree on which
    // snap an entry belongs to.
    const size_t underscore = name.find('_');
    return underscore != std::string::npos && underscore > 0 && runsSnap(processes, name.substr(0, underscore));
  }
  for (const std::string& entries : folders.systemEntries)
    if (folder == entries) return false;
  // Comes last, once Flatpak folders and desktop entries are dealt with: their paths are not
  // programs, while what remains is taken as the program file itself.
  return runsProgramAt(processes, path);
}

LinuxAppListing listLinuxApps(const AppFolders& folders, std::stop_token stop) {
  return Lister(folders, std::move(stop)).run();
}

}  // namespace bm
