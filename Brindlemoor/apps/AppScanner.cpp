/*
 * Turns the Linux apps found on the system into InstalledApp records, largest first. A scan lists
 * the apps, gathers what they share (recently used files, mounts, package owners) once into
 * Sources, and only then starts threads that build the records one app at a time. Each record gets
 * its common fields first, then a reader for its kind (Flatpak, AppImage, package or snap) adds
 * size, version, dates and icon. The threads read Sources without a lock because nothing writes to
 * it by then; the result list they fill is guarded by a mutex.
 */
#include "apps/AppScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "apps/Characters.h"
#include "apps/InstalledBundleCatalog.h"
#include "apps/VerifiedFolder.h"
#include "base/FileExtension.h"
#include "base/LstatIdentityToken.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/BoundedFile.h"
#include "platform/DesktopEntry.h"
#include "platform/IconTheme.h"
#include "platform/Logging.h"
#include "platform/ProcessRunner.h"
#include "platform/Unicode.h"
#include "reviews/LastOpenedReading.h"
#include "reviews/ReviewPaths.h"

namespace bm {
namespace {

// The upper bound on building threads: 3 apps start 3 threads, 40 apps start 6, no apps start
// none.
constexpr size_t kBuildsAtOnce = 6;

// Declared here because scan calls it ahead of its definition, which has to stay in this same
// unnamed namespace to be the same function.
std::optional<std::string> installedProgram(const std::string& systemRoot, const std::string& program);

}  // namespace

// What one scan learns up front for all its apps. It must be complete before the threads start and
// is passed on as const from there.
struct AppScanner::Sources {
  std::unordered_map<std::string, Date> recentlyUsed;
  // The programs of the recently used list's applications, with the newest
  // date each opened a file.
  std::vector<std::pair<std::vector<std::string>, Date>> recentApplications;
  // Looked up per AppImage, to learn whether its file system keeps access times.
  std::vector<MountEntry> mounts;
  // Lets a missing last-used date be read as "never opened" instead of "not known".
  bool recentlyUsedReadable = false;
  std::map<std::string, PackageFacts> packages;  // by desktop entry, and by installed program
  std::map<std::string, std::string> programs;   // desktop entry → the program it runs, installed
};

AppScanner::Environment AppScanner::Environment::live(const AppFolders& folders,
                                                      std::shared_ptr<const PathPolicy> paths) {
  // Taken before `paths` is moved into the environment on the next line, which leaves the pointer
  // empty.
  const HomePaths home = paths->paths();
  Environment environment{std::move(paths), {}, [] { return currentMounts(); }, std::nullopt};
  environment.folders = folders;
  environment.recentlyUsedList = [home] { return loadRecentlyUsedList(home); };
  return environment;
}

AppScanner::AppScanner(Environment environment) : env_(std::move(environment)) {
  // Measuring a Flatpak dereferences the policy without a check, so a null one is refused at
  // construction.
  if (!env_.paths) throw std::logic_error("The app scanner was given no path policy.");
}

// Adds up the allocated bytes below `path` by walking it from its opened parent folder. The result
// is 0 when the parent cannot be opened, and a partial sum when the walk fails or is stopped, so
// the number alone does not tell a complete measurement from a broken one.
uint64_t AppScanner::bundleAllocatedSize(const PathPolicy& paths, const std::string& path, std::stop_token stop) {
  std::optional<OpenedParent> parent;
  try {
    parent = CoreFileSystem::openParent(path);
  } catch (const std::exception&) {
    return 0;
  }
  if (!parent) return 0;
  std::optional<FileStatus> folder = statFd(parent->fd.get());
  if (!folder) return 0;
  // New for each call, so nothing counted for one app affects the size of the next.
  HardlinkLedger ledger;
  std::vector<std::string> warnings;
  uint64_t total = 0;
  try {
    CoreFileSystem::walkFootprint(paths, parent->fd.get(), parent->name, path, folder->device, 0, stop, warnings, path,
                                  {}, ledger, {}, total);
  } catch (const std::exception&) {
    // A bundle that cannot be walked, or a stop: what was counted so far.
  }
  return total;
}

std::vector<InstalledApp> AppScanner::scan(std::stop_token stop) {
  // A second caller waits here until the running scan is done, so one scanner never has two sets
  // of threads at work.
  std::lock_guard<std::mutex> oneAtATime(oneCaller_);
  LinuxAppListing linux;
  try {
    linux = listLinuxApps(env_.folders, stop);
  } catch (const std::exception&) {
    return {};  // stopped
  }
  for (const std::string& note : linux.notes) logLine("Apps", note);
  for (const std::string& warning : linux.warnings) logLine("Apps", warning);

  Sources sources;
  if (env_.recentlyUsedList) {
    RecentlyUsedList list = env_.recentlyUsedList();
    // A list that is present but empty still counts as readable: it then says that nothing was
    // opened.
    sources.recentlyUsedReadable = list.present;
    sources.recentlyUsed = std::move(list.files);
    for (const auto& [exec, date] : list.applications)
      sources.recentApplications.emplace_back(recordedCommandWords(exec), date);
  } else {
    // Without the list, a plain map of dates serves. It cannot say whether it was readable, so an
    // empty map is taken as unreadable.
    sources.recentlyUsed = env_.recentlyUsed ? env_.recentlyUsed() : std::unordered_map<std::string, Date>{};
    sources.recentlyUsedReadable = !sources.recentlyUsed.empty();
  }
  sources.mounts = env_.mounts ? env_.mounts() : std::vector<MountEntry>{};
  std::vector<std::string> entries;
  for (const LinuxApp& app : linux.apps) {
    if (app.kind != AppKind::package) continue;
    // Both the entry and, further down, its program are looked up, so that readPackageFacts can
    // fall back to the entry's owner when no package owns the program.
    entries.push_back(app.path);
    // The package is the one that installed the program, not the one that
    // shipped the menu entry (vim's entry comes with vim-common).
    if (!app.program) continue;
    if (std::optional<std::string> program = installedProgram(env_.folders.systemRoot, *app.program)) {
      sources.programs[app.path] = *program;
      entries.push_back(*program);
    }
  }
  if (!entries.empty() && !stop.stop_requested()) {
    SystemProcessRunner ownRunner;
    // One query for all paths together, made before the threads start. The local runner serves
    // when the environment brings none, and has to live until the call returns.
    sources.packages = PackageDatabase(env_.folders, env_.runner ? *env_.runner : ownRunner).ownersOf(entries, stop);
  }
  const std::optional<std::string> own =
      env_.ownBundleIdentifier ? std::optional<std::string>(lowercased(*env_.ownBundleIdentifier)) : std::nullopt;

  std::vector<InstalledApp> apps;
  std::mutex collected;
  std::atomic<size_t> next{0};
  const size_t total = linux.apps.size();
  auto build = [&] {
    // The shared counter hands each index to exactly one thread. After a stop the remaining
    // indexes are used up without building, so scan returns the apps finished until then.
    for (size_t i = next++; i < total; i = next++) {
      if (stop.stop_requested()) continue;
      InstalledApp app = makeLinuxApp(linux.apps[i], sources);
      if (own && lowercased(app.appId) == *own) continue;
      // Taken only for the append, after the slow file reading, so the threads do not wait for
      // each other while they build.
      std::lock_guard<std::mutex> lock(collected);
      apps.push_back(std::move(app));
    }
  };
  {
    // The closing brace of this block joins the threads. The sort below relies on it: until then
    // `apps` may still grow.
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < std::min(kBuildsAtOnce, total); ++i) workers.emplace_back(build);
  }
  // The threads append in whatever order they finish, so the order is made here: larger first,
  // then by name. Names are composed before comparing, so an accented letter sorts the same
  // whether stored as one character or as two. Apps of unknown size carry 0 and come last.
  std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
    if (a.appSize != b.appSize) return a.appSize > b.appSize;
    return precomposed(a.name) < precomposed(b.name);
  });
  return apps;
}

// --- Linux apps ------------------------------------------------------------

namespace {

std::string xmlText(std::string_view text) {
  return trimmedWhitespace(xmlUnescaped(text));
}

// The text of the first element `<tag>` (attributes allowed) after `from`.
std::optional<std::string> elementText(std::string_view xml, std::string_view tag, size_t from = 0) {
  const std::string open = std::string("<").append(tag);
  for (size_t at = xml.find(open, from); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const size_t after = at + open.size();
    // The name has to end here, so that a search for "name" does not stop at "<name_variant>".
    if (after >= xml.size() || (xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\n'))
      continue;
    const size_t start = xml.find('>', after);
    // An element closed in its own tag, such as `<name lang="en" />`, ends the search without a
    // value. One that is merely blank does not: the loop goes on to the next.
    if (start == std::string_view::npos || xml[start - 1] == '/') return std::nullopt;
    const size_t end = xml.find("</" + std::string(tag) + ">", start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string value = xmlText(xml.substr(start + 1, end - start - 1));
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// The later of two dates, where an absent one loses to a present one; absent only when both are.
// This lets the readers fold in sources one by one.
std::optional<Date> newest(std::optional<Date> a, std::optional<Date> b) {
  if (!a) return b;
  if (!b) return a;
  return *a > *b ? a : b;
}

Date dateOf(const FileTime& time) {
  return Date::fromTimespec(time.seconds, time.nanoseconds);
}

// The newest date of the recently used list's applications whose command
// satisfies `runs`.
template <class Runs>
std::optional<Date> usedByApplication(const std::vector<std::pair<std::vector<std::string>, Date>>& applications,
                                      const Runs& runs) {
  std::optional<Date> used;
  for (const auto& [arguments, date] : applications)
    if (!arguments.empty() && runs(arguments)) used = newest(used, date);
  return used;
}

// The target of a link, or nothing when `path` is no link or cannot be read. readlink adds no
// terminator and cuts long targets silently, so a completely filled buffer is treated as cut off.
std::optional<std::string> readLink(const std::string& path) {
  char buffer[1024];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// True for a single name that can be joined to a folder without leading out of it or into a
// subfolder.
bool isPlainComponent(const std::string& text) {
  return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
         text.find('\0') == std::string::npos;
}

// The file a desktop entry's program is, below `systemRoot`: an absolute
// program as it is, a bare name in the system's program folders, links
// followed (alternatives lead to the real binary); nothing when none exists.
std::optional<std::string> installedProgram(const std::string& systemRoot, const std::string& program) {
  std::string path;
  if (!program.empty() && program.front() == '/') {
    path = systemRoot + program;
  } else if (isPlainComponent(program)) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/games", "/usr/sbin", "/usr/local/bin"}) {
      std::string candidate = systemRoot + folder + "/" + program;
      struct stat status {};
      // lstat accepts a link as well as a file, so the first folder that has the name wins, in the
      // order listed.
      if (::lstat(candidate.c_str(), &status) == 0) {
        path = std::move(candidate);
        break;
      }
    }
  }
  if (path.empty()) return std::nullopt;
  // Follows links by hand because an absolute target has to be placed below `systemRoot` again;
  // the kernel would resolve it against the real root. With the root "/fix", a link to
  // "/etc/alternatives/vi" leads to "/fix/etc/alternatives/vi". A relative target is joined to the
  // link's own folder. The limit of 8 ends a loop of links.
  for (int hop = 0; hop < 8; ++hop) {
    std::optional<std::string> target = readLink(path);
    if (!target) break;
    path = target->front() == '/' ? systemRoot + *target : path.substr(0, path.rfind('/') + 1) + *target;
  }
  struct stat status {};
  // A path that is still a link after the last hop is no regular file, so it is refused here along
  // with folders and dangling links.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return path;
}

}  // namespace

// Picks out the version and developer by text search, without a full XML parse. The version is
// that of the first release in document order that has a non-empty one; dates are not compared.
// Either field stays absent when not found.
AppScanner::MetaInfo AppScanner::parseMetaInfo(std::string_view xml) {
  MetaInfo info;
  for (size_t at = xml.find("<release"); at != std::string_view::npos; at = xml.find("<release", at + 1)) {
    const size_t end = xml.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = xml.substr(at, end - at);
    if (tag.size() > 8 && tag[8] != ' ' && tag[8] != '\t' && tag[8] != '\n') continue;  // <releases>
    // The offsets count from `key`: "version=" takes 8 characters, the quote sits at key + 8 and
    // the value starts at key + 9. In `<release version="1.2"` key is 9 and the closing quote is
    // at 21, so the value is 21 - 9 - 9 = 3 characters long.
    const size_t key = tag.find("version=");
    if (key == std::string_view::npos || key + 9 >= tag.size()) continue;
    const char quote = tag[key + 8];
    const size_t close = tag.find(quote, key + 9);
    if ((quote != '"' && quote != '\'') || close == std::string_view::npos) continue;
    std::string version = xmlText(tag.substr(key + 9, close - key - 9));
    if (!version.empty()) {
      info.version = std::move(version);
      break;
    }
  }
  if (const size_t developer = xml.find("<developer"); developer != std::string_view::npos) {
    // Two forms exist: `<developer_name>` holds the name itself, while `<developer>` wraps a
    // `<name>`. The second search starts at the developer element, as an earlier `<name>` is the
    // app's own.
    if (xml.compare(developer, 15, "<developer_name") == 0)
      info.developer = elementText(xml, "developer_name");
    else
      info.developer = elementText(xml, "name", developer);
  }
  return info;
}

// Looks for the icon in the user's icons, then in the folders beside each system entries folder:
// "/usr/share/applications" gives "/usr/share/icons/hicolor" and "/usr/share/pixmaps".
std::optional<std::string> AppScanner::systemIcon(const std::optional<std::string>& icon) const {
  if (!icon) return std::nullopt;
  IconFolders folders;
  folders.themes.push_back(env_.folders.home + "/.local/share/icons/hicolor");
  for (const std::string& entries : env_.folders.systemEntries) {
    const std::string share = entries.substr(0, entries.rfind('/'));
    folders.themes.push_back(share + "/icons/hicolor");
    folders.pixmaps.push_back(share + "/pixmaps");
  }
  return findIconFile(*icon, folders);
}

// Works from two places: the app's data folder below ~/.var/app for the last use, and its deploy
// folder for size, version, developer and icon. Without a deploy folder the size stays unknown and
// `filesPath` keeps the value makeLinuxApp gave it.
void AppScanner::readFlatpakFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const {
  const std::string data = env_.folders.home + "/.var/app/" + linux.identifier;
  std::optional<FileStatus> container = statPath(data);
  app.isSandboxed = container && container->isDirectory();
  app.spotlightIndexed = sources.recentlyUsedReadable || app.isSandboxed;
  // The last use: the newest change the app made to its own folders. The
  // cache folder's own time is left out: a Sweep moving its entries to the
  // Trash, or putting them back, changes it too.
  for (const char* part : {"/config", "/data", "/cache"}) {
    const std::string folder = data + part;
    std::optional<FileStatus> status = statPath(folder);
    if (!status || !status->isDirectory()) continue;
    if (std::string_view(part) != "/cache") app.lastUsedDate = newest(app.lastUsedDate, dateOf(status->modified));
    ChildOpen opened = openDirectoryByComponents(folder);
    if (!opened.opened()) continue;
    try {
      // Only the direct children are dated, and a link by its own time, not its target's.
      for (const std::string& name : listSortedNames(opened.fd.get(), folder, {}))
        if (std::optional<FileStatus> child = statNoFollow(opened.fd.get(), name))
          app.lastUsedDate = newest(app.lastUsedDate, dateOf(child->modified));
    } catch (const std::exception&) {
      // An unreadable folder tells nothing more.
    }
  }
  app.lastUsedDate =
      newest(app.lastUsedDate, usedByApplication(sources.recentApplications, [&](const std::vector<std::string>& args) {
               // The identifier may stand anywhere in the command, as in "flatpak run
               // org.example.App".
               return std::find(args.begin(), args.end(), linux.identifier) != args.end();
             }));
  std::optional<FileStatus> folder = statPath(linux.path);
  app.isUserOwned = linux.kind == AppKind::flatpakUser && folder && folder->uid == ::getuid();
  app.appSizeKnown = linux.deploy.has_value();
  if (!linux.deploy) return;
  const std::string& deploy = *linux.deploy;
  // The first of the two files that can be read decides, even if it names no version or developer.
  for (const char* suffix : {".metainfo.xml", ".appdata.xml"}) {
    const BoundedFile read =
        readBoundedFile(deploy + "/files/share/metainfo/" + linux.identifier + suffix, kSmallFileLimit);
    if (!read.contents) continue;
    const MetaInfo info = parseMetaInfo(*read.contents);
    app.version = info.version;
    app.developer = info.developer;
    break;
  }
  if (linux.icon) app.iconFile = findIconFile(*linux.icon, {{deploy + "/export/share/icons/hicolor"}, {}});
  app.appSize = bundleAllocatedSize(*env_.paths, deploy);
  app.filesPath = deploy;
  // "active" lies beside the deploy folder: ".../stable/<commit>" gives ".../stable/active". Where
  // the file system records no birth time, the added date stays absent.
  const std::string active = deploy.substr(0, deploy.rfind('/')) + "/active";
  if (std::optional<FileStatus> link = statPath(active); link && link->born) app.addedDate = dateOf(*link->born);
}

// Everything is read from the single file and its menu entry. A missing file leaves the size
// unknown, but version, icon and recorded uses are still filled in.
void AppScanner::readAppImageFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const {
  std::optional<FileStatus> file = statPath(linux.path);
  app.appSizeKnown = file.has_value();
  if (file) {
    app.appSize = file->allocatedBytes();
    if (file->born) app.addedDate = dateOf(*file->born);
    app.isUserOwned = file->uid == ::getuid();
  }
  app.version = linux.entryVersion ? linux.entryVersion : appImageFileVersion(fileNameOf(linux.path));
  app.integrationEntry = linux.entry;
  if (linux.icon) {
    app.iconFile = systemIcon(linux.icon);
    // The entry's own icon, in the user's icons, goes with the entry.
    const std::string userIcons = env_.folders.home + "/.local/share/icons/";
    if (app.iconFile && linux.entry && app.iconFile->rfind(userIcons, 0) == 0) {
      // Drops the 8 characters of ".desktop" from the entry's file name.
      const std::string entryStem = fileNameOf(*linux.entry).substr(0, fileNameOf(*linux.entry).size() - 8);
      const std::string prefix = entryStem.substr(0, std::min(entryStem.find('-'), entryStem.size()));
      // The icon goes to the Trash with the app, so it must be recognisably this entry's own.
      // Either it has the entry's full name, or both share the part before the first dash:
      // "appimagekit_ab12-Foo" has the prefix "appimagekit_ab12", which fits the icon
      // "appimagekit_ab12_foo". A bare "appimagekit_" (12 characters) would fit every such icon
      // and is not enough.
      const bool named = *linux.icon == entryStem || (prefix.rfind("appimagekit_", 0) == 0 && prefix.size() > 12 &&
                                                      linux.icon->rfind(prefix, 0) == 0);
      if (named) app.integrationIcon = app.iconFile;
    }
  }
  std::optional<Date> used =
      sources.recentlyUsed.count(linux.path) ? std::optional<Date>(sources.recentlyUsed.at(linux.path)) : std::nullopt;
  used = newest(used, usedByApplication(sources.recentApplications, [&](const std::vector<std::string>& args) {
                  return args.front() == linux.path;
                }));
  std::optional<MountEntry> mount = mountEntryFor(sources.mounts, linux.path, file ? file->device : 0);
  const bool accessTimesKept = mount && !mount->noAccessTimes;
  if (accessTimesKept && file) {
    // Creating or writing the file can set its access time too, so only an access later than both
    // counts as use. Written and accessed at 10:00 tells nothing; accessed at 12:00 gives 12:00.
    FileTime written = file->modified;
    if (file->born) written = std::max(written, *file->born);
    if (file->accessed > written) used = newest(used, dateOf(file->accessed));
  }
  app.lastUsedDate = used;
  app.spotlightIndexed = sources.recentlyUsedReadable || accessTimesKept;
}

// Takes the facts from the package that owns the program, else from the one that owns the menu
// entry. With neither, the app has no package name or version and its size stays unknown.
void AppScanner::readPackageFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const {
  app.appSizeKnown = false;
  auto facts = sources.packages.end();
  if (auto program = sources.programs.find(linux.path); program != sources.programs.end()) {
    facts = sources.packages.find(program->second);
    // The package's files lie where its program does (/opt for some).
    if (facts != sources.packages.end()) app.filesPath = program->second;
  }
  if (facts == sources.packages.end()) facts = sources.packages.find(linux.path);
  if (facts != sources.packages.end()) {
    app.packageName = facts->second.name;
    app.version = facts->second.version;
    // An unstated size becomes 0, and the flag on the next line keeps it from passing for a real
    // one.
    app.appSize = facts->second.bytes.value_or(0);
    app.appSizeKnown = facts->second.bytes.has_value();
    if (facts->second.installedAt) app.addedDate = dateOf(*facts->second.installedAt);
  }
  app.iconFile = systemIcon(linux.icon);
  if (linux.program) {
    const std::string program = fileNameOf(*linux.program);
    app.lastUsedDate = usedByApplication(sources.recentApplications, [&](const std::vector<std::string>& args) {
      // Compared by file name alone, so a recorded "/usr/bin/gimp" matches an entry that just says
      // "gimp".
      return fileNameOf(args.front()) == program;
    });
  }
  app.spotlightIndexed = sources.recentlyUsedReadable;
}

// The "current" link names the installed revision, and version, size and added date all hang on
// it. If it cannot be read, those stay unset, while package name, icon and last use are still
// filled in.
void AppScanner::readSnapFacts(const LinuxApp& linux, InstalledApp& app, const Sources& sources) const {
  app.packageName = linux.snapName;
  app.appSizeKnown = false;
  const std::string folder = env_.folders.snapRoot + "/" + linux.snapName;
  std::optional<std::string> revision = readLink(folder + "/current");
  // The revision becomes part of two paths below, so it has to be a single plain name.
  if (revision && isPlainComponent(*revision)) {
    const BoundedFile yaml = readBoundedFile(folder + "/" + *revision + "/meta/snap.yaml", kSmallFileLimit);
    if (yaml.contents) {
      size_t at = 0;
      while (at < yaml.contents->size()) {
        // The last line may lack its newline; find then gives npos and the end of the text is
        // used.
        const size_t end = std::min(yaml.contents->find('\n', at), yaml.contents->size());
        const std::string_view line = std::string_view(*yaml.contents).substr(at, end - at);
        at = end + 1;
        // Only a line that starts with the key counts, so an indented "version:" of a nested
        // section is passed over.
        if (line.rfind("version:", 0) != 0) continue;
        std::string version = trimmedWhitespace(line.substr(8));
        // Removes one matching pair of quotes: '1.10' becomes 1.10.
        if (version.size() >= 2 && (version.front() == '\'' || version.front() == '"') &&
            version.back() == version.front())
          version = version.substr(1, version.size() - 2);
        if (!version.empty()) app.version = version;
        break;
      }
    }
    // The size is that of the package file, such as "name_42.snap", because the folder below
    // `snapRoot` is a mounted view of it and takes no disk space of its own.
    const std::string package = env_.folders.snapPackages + "/" + linux.snapName + "_" + *revision + ".snap";
    if (std::optional<FileStatus> file = statPath(package); file && file->isRegular()) {
      app.appSize = file->allocatedBytes();
      app.appSizeKnown = true;
      app.filesPath = package;
      if (file->born) app.addedDate = dateOf(*file->born);
    }
  }
  // Only an icon given as a path inside the snap folder is resolved here; for one given by name,
  // `iconName` is all the views get.
  if (linux.icon && !env_.folders.snapRoot.empty() && pathIsWithin(*linux.icon, env_.folders.snapRoot))
    app.iconFile = findIconFile(*linux.icon, {});
  // Not prefixed with the system root, since recorded commands carry the path as it was run.
  // Further commands of the snap, such as "/snap/bin/name.tool", do not match.
  const std::string launcher = "/snap/bin/" + linux.snapName;
  app.lastUsedDate = usedByApplication(sources.recentApplications,
                                       [&](const std::vector<std::string>& args) { return args.front() == launcher; });
  app.spotlightIndexed = sources.recentlyUsedReadable;
}

// Sets what all kinds have in common, then lets the reader for the kind add the rest. The order
// matters: the readers replace `filesPath` only when they find a better place, and otherwise rely
// on the default set here.
InstalledApp AppScanner::makeLinuxApp(const LinuxApp& linux, const Sources& sources) const {
  InstalledApp app;
  app.id = linux.path;
  app.kind = linux.kind;
  app.appId = linux.identifier;
  // Shown in the user's language; matched by the name as written.
  app.name = linux.shownName.empty() ? linux.name : linux.shownName;
  app.appPath = linux.path;
  app.filesPath = linux.path;
  app.fileIdentity = lstatIdentityToken(linux.path);
  app.nameValues = linuxNameValues(linux);
  if (linux.icon) app.iconName = iconThemeName(*linux.icon);
  switch (linux.kind) {
    case AppKind::flatpakUser:
    case AppKind::flatpakSystem:
      readFlatpakFacts(linux, app, sources);
      break;
    case AppKind::appImage:
      readAppImageFacts(linux, app, sources);
      break;
    case AppKind::package:
      readPackageFacts(linux, app, sources);
      break;
    case AppKind::snap:
      readSnapFacts(linux, app, sources);
      break;
  }
  return app;
}

}  // namespace bm
