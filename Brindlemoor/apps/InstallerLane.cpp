/*
 * Decides which installer files directly in the download folder belong to an app that is already
 * installed, and tests that verdict again before a move. plan() and usedInstallers() gather names
 * and pass each to classify(), which looks at the file's own status first and then asks
 * matchLinux() for the app behind it. revalidate() runs the same classify() on a planned item and
 * throws when the new answer differs from the planned one. Entries are looked up through the
 * descriptor of the opened folder, and the catalogue of installed apps arrives as a callback, so a
 * caller can put off reading it.
 */
#include "apps/InstallerLane.h"

#include <algorithm>

#include "apps/LinuxApps.h"
#include "apps/LinuxPackages.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "platform/BoundedFile.h"
#include "platform/CloneAttributes.h"
#include "platform/DesktopEntry.h"
#include "platform/FileStatus.h"
#include "platform/ProcessRunner.h"
#include "vault/Nonce.h"
#include "vault/Refusal.h"

namespace bm {
namespace {

// What a re-check's refusal means for the move. An installer that is no
// longer offered for its own reasons no longer matches what was shown.
Refusal moveRefusal(InstallerRefusal reason) {
  switch (reason) {
    case InstallerRefusal::symbolicLink:
      return RefusalKind::symlinkInPath;
    case InstallerRefusal::multiplyLinked:
      return RefusalKind::multiplyLinked;
    case InstallerRefusal::dataless:
      return RefusalKind::datalessFile;
    case InstallerRefusal::locked:
    case InstallerRefusal::unreadable:
      return RefusalKind::unreadable;
    case InstallerRefusal::notInDownloads:
      return RefusalKind::outsideGrantedScope;
    case InstallerRefusal::stalePlan:
      return RefusalKind::stalePlan;
    case InstallerRefusal::notARegularFile:
    case InstallerRefusal::identityChanged:
      return RefusalKind::identityChanged;
    // Takes the reasons about the app match and also the one for an empty file. A case added to
    // the enum lands here as well unless it gets its own label above.
    default:
      return RefusalKind::matchChanged;
  }
}

// The message keeps the exact reason while the attached kind is coarser: locked and unreadable
// share one kind and differ only in the text.
[[noreturn]] void deny(InstallerRefusal reason) {
  throw RefusedError(std::string("installer denied: ") + toString(reason), moveRefusal(reason));
}

InstallerRefusedEntry refusal(const std::string& path, const std::string& name, InstallerRefusal reason,
                              std::optional<std::string> appName = std::nullopt) {
  return {path, name, reason, std::move(appName)};
}

// The later of the modification time and, where the file system keeps one,
// the birth time.
FileTimestamp newestTime(const FileStatus& status) {
  // Taking the later time matters for a download that keeps its old modification time: modified in
  // March and born in May counts as May, so an app installed in April is not newer than it.
  return status.born ? std::max(status.modified, *status.born) : status.modified;
}

// When a Flatpak app was installed: the change of its deploy's "active" link.
std::optional<FileTimestamp> flatpakInstallTime(const std::string& appFolder) {
  // Swaps the last component of the deploy folder for "active": /a/b/c gives /a/b/active. Either
  // step failing yields no time, which matchLinux() turns into a refusal.
  std::optional<std::string> deploy = flatpakDeployFolder(appFolder);
  if (!deploy) return std::nullopt;
  std::optional<FileStatus> active = statPath(deploy->substr(0, deploy->rfind('/')) + "/active");
  return active ? std::optional<FileTimestamp>(active->modified) : std::nullopt;
}

}  // namespace

// What a Linux installer's app is, or why there is none.
struct InstallerLane::LinuxMatch {
  // When this is set, `app` may already be partly filled and must not be used; classify() tests it
  // first.
  std::optional<InstallerRefusal> refusal;
  std::optional<std::string> appName;  // with appIdentifierUnreadable or appNotNewerThanInstaller
  InstallerMatchedApp app;
};

// Each branch identifies the app, fills match.app without a time, and leaves the time test to
// installedBy(). The last branch, for snaps, has no test of the extension, so a new extension
// needs a branch of its own above it.
InstallerLane::LinuxMatch InstallerLane::matchLinux(const std::string& extension, int downloadsFd,
                                                    const std::string& name, const std::string& path,
                                                    const FileStatus& status, const InstalledApps& installed) const {
  LinuxMatch match;
  auto refuse = [&](InstallerRefusal reason, std::optional<std::string> appName = std::nullopt) {
    match.refusal = reason;
    match.appName = std::move(appName);
    return match;
  };
  // Final step for a match in each branch. A missing time refuses instead of assuming the app is
  // newer. Equal times pass: with the installer's newest time at 100, an app installed at 100 is
  // accepted and one at 99 is refused.
  auto installedBy = [&](std::optional<FileTimestamp> installedAt, const std::string& appName) {
    if (!installedAt) return refuse(InstallerRefusal::appIdentifierUnreadable, appName);
    if (*installedAt < newestTime(status)) return refuse(InstallerRefusal::appNotNewerThanInstaller, appName);
    match.app.installedAt = *installedAt;
    match.app.installedAtSource = InstallDateSource::creation;
    return match;
  };
  // Declared before `packages`, which may be using it, so that it is destroyed after it.
  SystemProcessRunner ownRunner;
  const PackageDatabase packages(folders, runner ? *runner : ownRunner);

  if (extension == "deb") {
    std::optional<PackageDatabase::PackageFile> file = packages.debFile(path);
    if (!file) return refuse(InstallerRefusal::appIdentifierUnreadable);
    const PackageDatabase::Installed installed = packages.dpkgInstalled(file->name);
    // A query without a usable answer is kept apart from a package that is not installed: the
    // first refuses as unreadable, the second as having no matching app.
    if (!installed.known) return refuse(InstallerRefusal::appIdentifierUnreadable, file->name);
    if (!installed.version) return refuse(InstallerRefusal::noMatchingApp);
    // A .deb has to pass on version as well as on time. With 1.9 installed and 2.0 in the file it
    // is refused here, however recent the installation is. The rpm branch below has no such
    // comparison and rests on the time alone.
    std::optional<bool> newer = packages.dpkgVersionAtLeast(*installed.version, file->version);
    if (!newer) return refuse(InstallerRefusal::appIdentifierUnreadable, file->name);
    if (!*newer) return refuse(InstallerRefusal::appNotNewerThanInstaller, file->name);
    match.app = {file->name, std::nullopt, file->name, folders.dpkgRoot + "/info/" + file->name + ".list", {}, {}};
    return installedBy(installed.installedAt, file->name);
  }
  if (extension == "rpm") {
    std::optional<PackageDatabase::PackageFile> file = packages.rpmFile(path);
    if (!file) return refuse(InstallerRefusal::appIdentifierUnreadable);
    const PackageDatabase::Installed installed = packages.rpmInstalled(file->name);
    if (!installed.known) return refuse(InstallerRefusal::appIdentifierUnreadable, file->name);
    if (!installed.version) return refuse(InstallerRefusal::noMatchingApp);
    // This path is a label, not a place on disk. revalidate() compares it with the planned one, so
    // its form must stay the same between planning and the re-check.
    match.app = {file->name, std::nullopt, file->name, "rpm:" + file->name, {}, {}};
    return installedBy(installed.installedAt, file->name);
  }
  if (extension == "flatpakref" || extension == "flatpak") {
    std::optional<std::string> id;
    std::optional<std::string> appName;
    if (extension == "flatpakref") {
      // Read through the folder's descriptor and with a size limit, so an oversized file is not
      // loaded whole. A failed read or parse leaves `id` empty and ends in the refusal below.
      const BoundedFile read = readBoundedFileAt(downloadsFd, name, kConfigFileSizeLimit);
      std::optional<KeyFile> ref = read.contents ? parseKeyFile(*read.contents) : std::nullopt;
      id = ref ? ref->value("Flatpak Ref", "Name") : std::nullopt;
      // The id becomes one component of a path further down. A slash, "." or ".." would make that
      // path lead somewhere other than the app's own folder.
      if (!id || id->empty() || id->find('/') != std::string::npos || *id == "." || *id == "..")
        return refuse(InstallerRefusal::appIdentifierUnreadable);
    } else {
      // A bundle is matched by its file name against the catalogue, the one place in this method
      // that calls installed(). Just a clear single match goes on; none, ambiguous and weak each
      // keep their own reason.
      std::optional<std::string> stem = installerStem(name);
      if (!stem) return refuse(InstallerRefusal::weakName);
      const InstallerAppMatcher::Outcome outcome = InstallerAppMatcher::flatpaks(installed()).match(*stem);
      if (outcome.kind == InstallerAppMatcher::Outcome::Kind::none) return refuse(InstallerRefusal::noMatchingApp);
      if (outcome.kind == InstallerAppMatcher::Outcome::Kind::ambiguous)
        return refuse(InstallerRefusal::ambiguousMatch);
      if (outcome.kind == InstallerAppMatcher::Outcome::Kind::weak) return refuse(InstallerRefusal::weakMatch);
      id = outcome.app->appId;
      appName = outcome.app->displayName;
    }
    // The user's installation is tried before the system's, and the first one with a "current"
    // entry decides. If its install time is missing or too old, the refusal is final and the other
    // installation is not consulted.
    for (const std::string& installation : {folders.flatpakUser, folders.flatpakSystem}) {
      if (installation.empty() || !id) continue;
      const std::string appFolder = installation + "/app/" + *id;
      if (!statPath(appFolder + "/current")) continue;
      match.app = {appName.value_or(*id), appName, *id, appFolder, {}, {}};
      return installedBy(flatpakInstallTime(appFolder), appName.value_or(*id));
    }
    return refuse(InstallerRefusal::noMatchingApp);
  }
  if (extension == "appimage") {
    // Another copy of the same name and size: the one that was installed.
    for (const std::string& root : folders.appImageRoots) {
      const std::string copy = root + "/" + name;
      // The download folder may itself be one of the roots, and without this the installer would
      // count as its own installed copy.
      if (copy == path) continue;
      std::optional<FileStatus> installed = statPath(copy);
      if (!installed || !installed->isRegular() || installed->size != status.size) continue;
      const std::string shown = appImageName(name);
      match.app = {shown, std::nullopt, appImageIdentifier(name).value_or(name), copy, {}, {}};
      // The birth time tells when this copy appeared, since copying can preserve the modification
      // time. Where the file system keeps no birth time the installer is refused, and later roots
      // are not searched.
      return installedBy(installed->born, shown);
    }
    return refuse(InstallerRefusal::noMatchingApp);
  }
  // A snap: <name>_<revision>.snap.
  const std::string stem = name.substr(0, name.size() - 5);
  const size_t underscore = stem.rfind('_');
  const std::string snap = underscore == std::string::npos ? std::string() : stem.substr(0, underscore);
  // A name without an underscore, such as "tool.snap", or with nothing before it leaves `snap`
  // empty and ends here. The other name tests keep the joined path directly below the snap root.
  if (snap.empty() || snap.find('/') != std::string::npos || snap == "." || snap == ".." || folders.snapRoot.empty() ||
      !statPath(folders.snapRoot + "/" + snap))
    return refuse(InstallerRefusal::noMatchingApp);
  match.app = {snap, std::nullopt, "snap." + snap, folders.snapRoot + "/" + snap, {}, {}};
  // The time comes from a stored package with the very same file name, revision included. If the
  // snap is installed but that package is absent, the time is missing and the installer is
  // refused.
  std::optional<FileStatus> package = statPath(folders.snapPackages + "/" + name);
  return installedBy(package && package->isRegular() ? std::optional<FileTimestamp>(package->modified) : std::nullopt,
                     snap);
}

InstallerPlan InstallerLane::plan(std::stop_token stop) const {
  InstallerPlan plan;
  plan.planNonce = makeNonce();
  // Read before the folder is opened, so the catalogue's notes and warnings reach the plan even
  // when the folder cannot be used.
  const InstalledBundleCatalog catalog = scanInstalledApps(folders, stop);
  plan.warnings = catalog.notes;
  plan.warnings.insert(plan.warnings.end(), catalog.warnings.begin(), catalog.warnings.end());

  ChildOpen folder = openDirectoryByComponents(downloads);
  switch (folder.kind) {
    case ChildOpen::Kind::opened:
      break;
    case ChildOpen::Kind::failed:
      plan.warnings.push_back("Could not read " + downloads + ": " + systemErrorText(folder.error));
      return plan;
    case ChildOpen::Kind::notFound:
      plan.warnings.push_back("No Downloads folder at " + downloads);
      return plan;
    case ChildOpen::Kind::isLink:
    case ChildOpen::Kind::notDirectory:
      plan.warnings.emplace_back("Downloads is not a plain folder; installers there are not considered");
      return plan;
  }
  std::vector<std::string> names;
  try {
    names = listSortedNames(folder.fd.get(), downloads, stop);
  } catch (const std::exception& error) {
    // Has to come before the warning, or a stop during listing would be reported as an unreadable
    // folder.
    CoreFileSystem::throwIfCancelled(error, stop);
    plan.warnings.push_back("Could not list " + downloads + ": " + error.what());
    return plan;
  }

  // Files without an installer extension vanish here; they do not appear among the refusals.
  std::erase_if(names, [](const std::string& name) { return !installerExtension(name); });
  for (const std::string& name : names) {
    if (stop.stop_requested()) throw CleanerError::operationCancelled();
    Classified classified = classify(
        folder.fd.get(), name, [&catalog]() -> const InstalledBundleCatalog& { return catalog; }, plan.planNonce);
    if (auto* item = std::get_if<InstallerPlanItem>(&classified)) {
      plan.totalBytes = saturatingAdd(plan.totalBytes, item->physicalBytes);
      plan.items.push_back(std::move(*item));
    } else {
      plan.refused.push_back(std::move(std::get<InstallerRefusedEntry>(classified)));
    }
  }
  return plan;
}

std::map<std::string, InstallerPlanItem> InstallerLane::usedInstallers(const std::vector<std::string>& paths,
                                                                       std::stop_token stop) const {
  std::map<std::string, InstallerPlanItem> used;
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    // The length test comes first so that the index is in range. The slash test rejects a sibling:
    // with /d/Downloads as the folder, /d/Downloads2/a.deb starts with it but has "2" where the
    // slash must be.
    if (path.size() <= downloads.size() + 1 || !path.starts_with(downloads) || path[downloads.size()] != '/') continue;
    std::string name = path.substr(downloads.size() + 1);
    // A remaining slash means the file lies in a subfolder, which this lane does not cover.
    if (name.find('/') == std::string::npos && installerExtension(name)) names.push_back(std::move(name));
  }
  if (names.empty()) return used;
  ChildOpen folder = openDirectoryByComponents(downloads);
  if (!folder.opened()) return used;
  // Read once, when the first installer needs it, as plan() reads it.
  std::optional<InstalledBundleCatalog> catalog;
  const InstalledApps installed = [&]() -> const InstalledBundleCatalog& {
    if (!catalog) catalog = scanInstalledApps(folders, stop);
    return *catalog;
  };
  // One new token for the whole call. Items returned here carry it, so a re-check under the token
  // of another plan refuses them as stale.
  const std::string nonce = makeNonce();
  for (const std::string& name : names) {
    // Unlike plan(), which throws at this point, a stop here ends the loop and returns what was
    // found so far.
    if (stop.stop_requested()) break;
    Classified classified = classify(folder.fd.get(), name, installed, nonce);
    // Refusals are dropped, and a path given twice keeps its first item.
    if (auto* item = std::get_if<InstallerPlanItem>(&classified)) used.emplace(item->path, std::move(*item));
  }
  return used;
}

InstallerLane::Classified InstallerLane::classify(int downloadsFd, const std::string& name,
                                                  const InstalledApps& installed, const std::string& planNonce) const {
  const std::string path = downloads + "/" + name;
  // The link itself is examined, not its target, which is what lets the next test see a link.
  // These tests run from the file's status before matchLinux() may read the file or start package
  // tools.
  std::optional<FileStatus> status = statNoFollow(downloadsFd, name);
  if (!status) return refusal(path, name, InstallerRefusal::unreadable);
  if (status->isSymlink()) return refusal(path, name, InstallerRefusal::symbolicLink);
  if (!status->isRegular()) return refusal(path, name, InstallerRefusal::notARegularFile);
  // With a second hard link, moving this name away would not free the bytes, since the other name
  // still holds them.
  if (status->linkCount != 1) return refusal(path, name, InstallerRefusal::multiplyLinked);
  if (dataless.isDataless(*status, path)) return refusal(path, name, InstallerRefusal::dataless);
  if (status->immutable || status->appendOnly) return refusal(path, name, InstallerRefusal::locked);
  if (status->size == 0) return refusal(path, name, InstallerRefusal::empty);

  InstallerPlanItem item;
  item.path = path;
  item.fileName = name;
  // The space taken on disk, not the length: a sparse file can be far longer than what it
  // occupies.
  item.physicalBytes = status->allocatedBytes();
  item.identity = LaneFileIdentity::of(*status);
  item.modifiedAt = status->modified;
  item.planNonce = planNonce;
  const std::string extension = installerExtension(name).value_or("");
  LinuxMatch match = matchLinux(extension, downloadsFd, name, path, *status, installed);
  if (match.refusal) return refusal(path, name, *match.refusal, std::move(match.appName));
  item.matchedApp = std::move(match.app);
  return item;
}

InstalledBundleCatalog InstallerLane::installedApps() const {
  return scanInstalledApps(folders);
}

// For a single item: the catalogue is read at most once, and just if the match asks for it. For a
// run of moves, the overload below lets the caller share one catalogue.
void InstallerLane::revalidate(const InstallerPlanItem& item, const std::string& planNonce) const {
  std::optional<InstalledBundleCatalog> catalog;
  revalidate(item, planNonce, [&]() -> const InstalledBundleCatalog& {
    if (!catalog) catalog = installedApps();
    return *catalog;
  });
}

void InstallerLane::revalidate(const InstallerPlanItem& item, const std::string& planNonce,
                               const InstalledApps& installed) const {
  if (item.planNonce != planNonce) deny(InstallerRefusal::stalePlan);
  const std::string& name = item.fileName;
  // `path` and `fileName` must name the same file, or the check could look at one file while the
  // move takes another. An embedded NUL would cut the name short in a system call.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || downloads + "/" + name != item.path || !installerExtension(name))
    deny(InstallerRefusal::notInDownloads);
  ChildOpen folder = openDirectoryByComponents(downloads);
  if (!folder.opened()) deny(InstallerRefusal::notInDownloads);
  const Classified fresh = classify(folder.fd.get(), name, installed, planNonce);
  if (auto* refused = std::get_if<InstallerRefusedEntry>(&fresh)) deny(refused->reason);
  const InstallerPlanItem& now = std::get<InstallerPlanItem>(fresh);
  // Catches a file that was replaced or rewritten since planning but would still pass as an
  // installer.
  if (now.physicalBytes != item.physicalBytes || now.identity != item.identity || now.modifiedAt != item.modifiedAt)
    deny(InstallerRefusal::identityChanged);
  // The install time is left out on purpose of the comparison's scope: an app updated since
  // planning still matches, because classify() has just tested its time again.
  if (now.matchedApp.path != item.matchedApp.path || now.matchedApp.appId != item.matchedApp.appId)
    deny(InstallerRefusal::matchChanged);
}

}  // namespace bm
