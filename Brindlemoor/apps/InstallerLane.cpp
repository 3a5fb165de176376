#include "apps/InstallerLane.h"

#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "platform/CloneAttributes.h"
#include "vault/Nonce.h"

namespace bm {
namespace {

[[noreturn]] void deny(InstallerRefusal reason) {
  throw CleanerError::safetyViolation(std::string("installer denied: ") + toString(reason));
}

InstallerRefusedEntry refusal(const std::string& path, const std::string& name, InstallerRefusal reason,
                              std::optional<std::string> appName = std::nullopt) {
  return {path, name, reason, std::move(appName)};
}

// The later of the modification time and, where the file system keeps one,
// the birth time.
FileTimestamp newestTime(const FileStatus& status) {
  return status.born ? std::max(status.modified, *status.born) : status.modified;
}

}  // namespace

InstallerPlan InstallerLane::plan(std::stop_token stop) const {
  InstallerPlan plan;
  plan.planNonce = makeNonce();
  const InstalledBundleCatalog catalog = scanInstalledBundles(applicationRoots, stop);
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
      plan.warnings.push_back("Downloads is not a plain folder; installers there are not considered");
      return plan;
  }
  std::vector<std::string> names;
  try {
    names = listSortedNames(folder.fd.get(), downloads, stop);
  } catch (const std::exception& error) {
    CoreFileSystem::throwIfCancelled(error, stop);
    plan.warnings.push_back("Could not list " + downloads + ": " + error.what());
    return plan;
  }

  const InstallerAppMatcher matcher(catalog);
  for (const std::string& name : names) {
    if (stop.stop_requested()) throw CleanerError::operationCancelled();
    if (!installerExtension(name)) continue;
    Classified classified = classify(folder.fd.get(), name, matcher, plan.planNonce);
    if (auto* item = std::get_if<InstallerPlanItem>(&classified)) {
      plan.totalBytes = saturatingAdd(plan.totalBytes, item->physicalBytes);
      plan.items.push_back(std::move(*item));
    } else {
      plan.refused.push_back(std::move(std::get<InstallerRefusedEntry>(classified)));
    }
  }
  return plan;
}

InstallerLane::Classified InstallerLane::classify(int downloadsFd, const std::string& name,
                                                  const InstallerAppMatcher& matcher,
                                                  const std::string& planNonce) const {
  const std::string path = downloads + "/" + name;
  std::optional<FileStatus> status = statNoFollow(downloadsFd, name);
  if (!status) return refusal(path, name, InstallerRefusal::unreadable);
  if (status->isSymlink()) return refusal(path, name, InstallerRefusal::symbolicLink);
  if (!status->isRegular()) return refusal(path, name, InstallerRefusal::notARegularFile);
  if (status->linkCount != 1) return refusal(path, name, InstallerRefusal::multiplyLinked);
  if (DatalessPredicate::isDataless(*status, path)) return refusal(path, name, InstallerRefusal::dataless);
  if (status->immutable || status->appendOnly) return refusal(path, name, InstallerRefusal::locked);
  if (status->size == 0) return refusal(path, name, InstallerRefusal::empty);
  std::optional<std::string> stem = installerStem(name);
  if (!stem) return refusal(path, name, InstallerRefusal::weakName);

  const InstallerAppMatcher::Outcome outcome = matcher.match(*stem);
  switch (outcome.kind) {
    case InstallerAppMatcher::Outcome::Kind::none:
      return refusal(path, name, InstallerRefusal::noMatchingApp);
    case InstallerAppMatcher::Outcome::Kind::ambiguous:
      return refusal(path, name, InstallerRefusal::ambiguousMatch);
    case InstallerAppMatcher::Outcome::Kind::weak:
      return refusal(path, name, InstallerRefusal::weakMatch);
    case InstallerAppMatcher::Outcome::Kind::matched:
      break;
  }
  const InstalledBundle& app = *outcome.app;
  if (app.kind == InstalledBundle::Kind::link || !app.bundleIdentifier || !app.installedAt || !app.installedAtSource)
    return refusal(path, name, InstallerRefusal::appIdentifierUnreadable, app.stem);
  if (*app.installedAt < newestTime(*status))
    return refusal(path, name, InstallerRefusal::appNotNewerThanInstaller, app.stem);

  InstallerPlanItem item;
  item.path = path;
  item.fileName = name;
  item.physicalBytes = status->allocatedBytes();
  item.identity = LaneFileIdentity::of(*status);
  item.modifiedAt = status->modified;
  item.matchedApp = {app.stem, app.displayName,  *app.bundleIdentifier,
                     app.path, *app.installedAt, *app.installedAtSource};
  item.planNonce = planNonce;
  return item;
}

void InstallerLane::revalidate(const InstallerPlanItem& item, const std::string& planNonce) const {
  if (item.planNonce != planNonce) deny(InstallerRefusal::stalePlan);
  const std::string& name = item.fileName;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || downloads + "/" + name != item.path || !installerExtension(name))
    deny(InstallerRefusal::notInDownloads);
  const InstalledBundleCatalog catalog = scanInstalledBundles(applicationRoots);
  ChildOpen folder = openDirectoryByComponents(downloads);
  if (!folder.opened()) deny(InstallerRefusal::notInDownloads);
  const Classified fresh = classify(folder.fd.get(), name, InstallerAppMatcher(catalog), planNonce);
  if (auto* refused = std::get_if<InstallerRefusedEntry>(&fresh)) deny(refused->reason);
  const InstallerPlanItem& now = std::get<InstallerPlanItem>(fresh);
  if (now.physicalBytes != item.physicalBytes || now.identity != item.identity || now.modifiedAt != item.modifiedAt)
    deny(InstallerRefusal::identityChanged);
  if (now.matchedApp.path != item.matchedApp.path ||
      now.matchedApp.bundleIdentifier != item.matchedApp.bundleIdentifier)
    deny(InstallerRefusal::matchChanged);
}

}  // namespace bm
