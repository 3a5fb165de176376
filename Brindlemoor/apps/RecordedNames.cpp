/*
 * Answers two questions about recorded apps: which given names installed software still answers
 * to, and which recorded AppImages still lie in the home. For the first, an Answers object takes
 * in names from desktop entries, Flatpaks, snaps, system folders and dpkg's database, and gathers
 * the asked names they match; once all are answered, the sources still to come return early. For
 * the second, a breadth-first walk looks files up by recorded file name and by identifier. In
 * both, a folder that cannot be read adds nothing, while a cancelled operation is thrown on to the
 * caller.
 */
#include "apps/RecordedNames.h"

#include <deque>
#include <unordered_map>

#include "apps/LinuxApps.h"
#include "apps/LinuxPackages.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "platform/BoundedFile.h"
#include "platform/DesktopEntry.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr std::string_view kEntrySuffix = ".desktop";
constexpr std::string_view kListSuffix = ".list";

// Where the system keeps programs, libraries, their data and their
// settings, below the system root.
constexpr std::string_view kSystemFolders[] = {
    "/usr/bin",       "/usr/sbin",        "/usr/libexec",          "/usr/lib",           "/usr/lib64", "/usr/share",
    "/usr/local/bin", "/usr/local/share", "/usr/lib/systemd/user", "/etc/xdg/autostart", "/etc",
};

// Bytes outside A to Z, those of multi-byte characters included, come back unchanged.
char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// answersToName for a name written in any case of ASCII letters.
bool answersIgnoringAsciiCase(std::string_view written, std::string_view name) {
  // `name` has to be lower-cased already, since only `written` is lowered here. For "Baloo_File"
  // and "baloo" the first five bytes agree and the next is "_", so it answers; "balooctl" goes on
  // with "c" and does not.
  if (written.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (asciiLower(written[i]) != name[i]) return false;
  if (written.size() == name.size()) return true;
  const char next = written[name.size()];
  return next == '-' || next == '_' || next == '.';
}

// A path without a slash comes back whole, and one ending in a slash gives an empty text, which
// offer() and the file name index below both pass over.
std::string_view lastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Collects the asked names that the offered ones match. It refers to the caller's set and stop
// token without copying them, so both must outlive it and the set must not change meanwhile.
class Answers {
 public:
  Answers(const std::unordered_set<std::string>& names, const std::stop_token& stop) : names_(names), stop_(stop) {
    // Marks the first byte of each asked name, so that offer() can turn most ASCII names away with
    // one table look-up. An empty name has no first byte to mark.
    for (const std::string& name : names_)
      if (!name.empty()) firstBytes_[static_cast<unsigned char>(name.front())] = true;
  }

  // answered_ receives nothing but members of names_, so equal sizes mean that every name is
  // answered. With no names asked this is true from the start.
  bool done() const { return answered_.size() == names_.size(); }
  // Moves the result out, so it has to be the last call on the object.
  std::unordered_set<std::string> take() { return std::move(answered_); }

  void offer(std::string_view written) {
    if (written.empty()) return;
    if (!containsNonASCII(written)) {
      // Most of a package database's names begin like none of the few asked.
      if (!firstBytes_[static_cast<unsigned char>(asciiLower(written.front()))]) return;
      // The loop goes on after a match, because one written name can answer several asked ones:
      // "foo-bar" answers both "foo" and "foo-bar".
      for (const std::string& name : names_)
        if (answersIgnoringAsciiCase(written, name)) answered_.insert(name);
      return;
    }
    // ASCII rules cannot fold this text, so it is folded in full once and then compared byte by
    // byte with the names, which are folded already.
    const std::string folded = foldedForComparison(written);
    for (const std::string& name : names_)
      if (answersToName(folded, name)) answered_.insert(name);
  }

  // Every component of a path.
  void offerPath(std::string_view path) {
    // "/usr/bin/baloo_file" offers "", "usr", "bin" and "baloo_file"; offer() drops the empty one.
    // After the last component `at` is one past the size, which ends the loop.
    size_t at = 0;
    while (at < path.size()) {
      size_t slash = path.find('/', at);
      if (slash == std::string_view::npos) slash = path.size();
      offer(path.substr(at, slash - at));
      at = slash + 1;
    }
  }

  // The names in a folder; nothing when it cannot be read.
  std::vector<std::string> namesIn(const std::string& folder, UniqueFd* keep = nullptr) const {
    // `keep` receives the open folder, so that the caller can read the listed files through the
    // same descriptor instead of resolving the path again. It is set only when the listing
    // succeeded; otherwise the list is empty and the caller has nothing to look up through it.
    if (folder.empty()) return {};
    ChildOpen opened = openDirectoryByComponents(folder);
    if (!opened.opened()) return {};
    try {
      std::vector<std::string> names = listSortedNames(opened.fd.get(), folder, stop_);
      if (keep) *keep = std::move(opened.fd);
      return names;
    } catch (const std::exception& error) {
      // A cancellation must not pass for an unreadable folder, or the caller would take a
      // shortened search for a full one.
      CoreFileSystem::throwIfCancelled(error, stop_);
      return {};
    }
  }

  void offerPackages(const std::string& dpkgRoot) {
    if (dpkgRoot.empty() || done()) return;
    const BoundedFile status = readBoundedFile(dpkgRoot + "/status", kStateFileSizeLimit);
    if (status.contents)
      for (const auto& [package, fields] : parseDpkgStatus(*status.contents)) {
        auto state = fields.find("Status");
        // The leading space matters: "install ok installed" passes, while "deinstall ok
        // config-files" and "install ok not-installed" do not.
        if (state != fields.end() && state->second.ends_with(" installed")) offer(package);
      }
    UniqueFd info;
    for (const std::string& list : namesIn(dpkgRoot + "/info", &info)) {
      if (done()) return;
      if (stop_.stop_requested()) throw CleanerError::operationCancelled();
      if (list.size() <= kListSuffix.size() || !list.ends_with(kListSuffix)) continue;
      const std::string package = list.substr(0, list.size() - kListSuffix.size());
      // The list of a package bound to an architecture carries it after a colon:
      // "libc6:amd64.list" is offered as "libc6". Without a colon, find gives npos and substr
      // keeps the whole name.
      offer(package.substr(0, package.find(':')));
      const BoundedFile files = readBoundedFileAt(info.get(), list, kStateFileSizeLimit);
      if (!files.contents) continue;
      std::string_view text = *files.contents;
      while (!text.empty()) {
        // A last line without a newline ends at the end of the text. There end + 1 would lie past
        // it, and remove_prefix must not go beyond the size, hence the second min.
        const size_t end = std::min(text.find('\n'), text.size());
        offerPath(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
      }
    }
  }

  void offerSystemFolders(const std::string& systemRoot) {
    std::vector<std::string> folders;
    // An empty system root leaves the absolute paths as they stand; any other root is put in front
    // of them.
    for (std::string_view folder : kSystemFolders) folders.push_back(systemRoot + std::string(folder));
    // The libraries of each architecture: /usr/lib/x86_64-linux-gnu.
    for (const std::string& name : namesIn(systemRoot + "/usr/lib"))
      if (name.ends_with("-linux-gnu")) folders.push_back(systemRoot + "/usr/lib/" + name);
    for (const std::string& folder : folders) {
      if (done()) return;
      for (const std::string& name : namesIn(folder)) offer(name);
    }
  }

  void offerFlatpaks(const std::string& installation) {
    if (installation.empty() || done()) return;
    for (const std::string& id : namesIn(installation + "/app")) {
      offer(id);
      const size_t dot = id.rfind('.');
      // An application id is a dotted name, and a folder is often called after its last part
      // alone: "org.example.Viewer" is offered whole and as "Viewer".
      if (dot != std::string::npos) offer(std::string_view(id).substr(dot + 1));
    }
  }

  void offerSnaps(const std::string& snapRoot) {
    if (snapRoot.empty() || done()) return;
    for (const std::string& snap : namesIn(snapRoot)) offer(snap);
  }

  // `user`: the user's own entries, where one whose program is gone (an
  // AppImage's integration entry left behind) answers to nothing.
  void offerEntries(const std::string& folder, bool user) {
    if (folder.empty() || done()) return;
    UniqueFd fd;
    for (const std::string& file : namesIn(folder, &fd)) {
      if (done()) return;
      // Requiring more than the suffix's length keeps the stem below from being empty.
      if (file[0] == '.' || file.size() <= kEntrySuffix.size() || !file.ends_with(kEntrySuffix)) continue;
      std::optional<FileStatus> status = statNoFollow(fd.get(), file);
      if (!status || !status->isRegular()) continue;
      const std::optional<DesktopEntry> entry = readDesktopEntryAt(fd.get(), file);
      const std::optional<std::string> program = entry ? entry->program() : std::nullopt;
      // Only an absolute path can be checked this way; a bare command name says nothing about
      // where the program lies, so such an entry still counts. For entries that are not the user's
      // own, a missing program makes no difference.
      if (user && program && program->starts_with('/') && !statPath(*program)) continue;
      const std::string_view stem = std::string_view(file).substr(0, file.size() - kEntrySuffix.size());
      offer(stem);
      if (const size_t dot = stem.rfind('.'); dot != std::string_view::npos) offer(stem.substr(dot + 1));
      // The file name has been offered by now, so an entry that cannot be read still answers by
      // it.
      if (!entry) continue;
      offer(entry->name);
      if (program) offer(lastComponent(*program));
      if (entry->tryExec) offer(lastComponent(*entry->tryExec));
      if (entry->startupWMClass) offer(*entry->startupWMClass);
    }
  }

 private:
  const std::unordered_set<std::string>& names_;
  const std::stop_token& stop_;
  std::unordered_set<std::string> answered_;
  bool firstBytes_[256] = {};
};

}  // namespace

bool answersToName(std::string_view written, std::string_view name) {
  // Unlike answersIgnoringAsciiCase, this compares bytes as they are, so both sides must be
  // folded. An empty name is refused first, since every text starts with it.
  if (name.empty() || !written.starts_with(name)) return false;
  if (written.size() == name.size()) return true;
  const char next = written[name.size()];
  return next == '-' || next == '_' || next == '.';
}

std::unordered_set<std::string> namesInstalledSoftwareAnswersTo(const AppFolders& folders,
                                                                const std::unordered_set<std::string>& names,
                                                                const std::stop_token& stop) {
  // The sources may come in any order without changing the result, as each only adds to it. The
  // package lists, which are opened one by one, come last and are skipped when the earlier sources
  // have answered everything.
  Answers answers(names, stop);
  if (names.empty()) return answers.take();
  for (const std::string& folder : folders.systemEntries) answers.offerEntries(folder, false);
  answers.offerEntries(folders.snapEntries, false);
  for (const std::string& installation : {folders.flatpakUser, folders.flatpakSystem}) {
    answers.offerFlatpaks(installation);
    if (!installation.empty()) answers.offerEntries(installation + "/exports/share/applications", false);
  }
  if (!folders.home.empty()) answers.offerEntries(folders.userEntries(), true);
  answers.offerSnaps(folders.snapRoot);
  // An empty root is the real system's; a fixture names its own.
  if (!folders.dpkgRoot.empty()) {
    // The system folders depend on the dpkg root too: when that is empty, neither they nor the
    // package database are looked at.
    answers.offerSystemFolders(folders.systemRoot);
    answers.offerPackages(folders.dpkgRoot);
  }
  return answers.take();
}

std::unordered_set<size_t> appImagesStillInHome(const std::string& home, const std::vector<const SeenApp*>& apps,
                                                const std::stop_token& stop, size_t mostEntries) {
  std::unordered_set<size_t> found;
  if (apps.empty()) return found;
  // Each key holds a list of indexes, since several records can share a file name or an
  // identifier, and one file then accounts for all of them.
  std::unordered_map<std::string, std::vector<size_t>> byFileName;
  std::unordered_map<std::string, std::vector<size_t>> byIdentifier;
  for (size_t i = 0; i < apps.size(); ++i) {
    const std::string_view fileName = lastComponent(apps[i]->path);
    if (!fileName.empty()) byFileName[std::string(fileName)].push_back(i);
    byIdentifier[lowercased(apps[i]->identifier)].push_back(i);
  }
  struct Folder {
    std::string path;
    int depth;
  };
  std::deque<Folder> folders{{home, 0}};
  size_t read = 0;
  bool complete = true;
  while (!folders.empty() && found.size() < apps.size()) {
    if (stop.stop_requested()) throw CleanerError::operationCancelled();
    // The bound is checked between folders, so a folder once begun is taken in whole and the count
    // may pass the limit. With a limit of 10 and 500 entries in the home, all 500 are looked at
    // and the next folder is not opened. If no folder is left by then, the search still counts as
    // complete.
    if (read >= mostEntries) {
      complete = false;
      break;
    }
    const Folder folder = std::move(folders.front());
    folders.pop_front();
    ChildOpen opened = openDirectoryByComponents(folder.path);
    if (!opened.opened()) continue;
    std::vector<DirectoryEntry> entries;
    try {
      entries = readDirectoryListing(opened.fd.get(), folder.path, stop);
    } catch (const std::exception& error) {
      CoreFileSystem::throwIfCancelled(error, stop);
      continue;
    }
    read += entries.size();
    for (const DirectoryEntry& entry : entries) {
      if (entry.name.empty() || entry.name[0] == '.' || entry.kind == DirectoryEntryKind::link) continue;
      std::optional<FileStatus> status;
      // The listing did not tell this entry's type, so it is asked for here; a folder would
      // otherwise not be descended into.
      if (entry.kind == DirectoryEntryKind::other) status = statNoFollow(opened.fd.get(), entry.name);
      if (entry.kind == DirectoryEntryKind::directory || (status && status->isDirectory())) {
        // The home has depth 0, so folders down to depth 5 are queued and read, and those inside a
        // folder of depth 5 are not.
        if (folder.depth < kAppImageSearchDepth) folders.push_back({folder.path + "/" + entry.name, folder.depth + 1});
        continue;
      }
      // A file can match by name and by identifier at once and list an index twice; the set takes
      // it once.
      std::vector<size_t> matches;
      if (auto named = byFileName.find(entry.name); named != byFileName.end()) matches = named->second;
      if (isAppImageName(entry.name))
        if (std::optional<std::string> identifier = appImageIdentifier(entry.name))
          if (auto same = byIdentifier.find(lowercased(*identifier)); same != byIdentifier.end())
            matches.insert(matches.end(), same->second.begin(), same->second.end());
      if (matches.empty()) continue;
      // The status is read only for files that match a record, which spares a call for each of the
      // others.
      if (!status) status = statNoFollow(opened.fd.get(), entry.name);
      if (status && status->isRegular()) found.insert(matches.begin(), matches.end());
    }
  }
  // Stopping at the limit proves nothing about the rest: with three apps, one of them found, all
  // of 0, 1 and 2 are returned. Ending early because every app was found leaves `complete` true.
  if (!complete)
    for (size_t i = 0; i < apps.size(); ++i) found.insert(i);
  return found;
}

}  // namespace bm
