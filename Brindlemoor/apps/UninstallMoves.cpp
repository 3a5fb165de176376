#include <algorithm>
#include <cerrno>

#include "apps/OrphanLeftoverPlanner.h"
#include "apps/UninstallService.h"
#include "base/FileExtension.h"
#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/FileStatus.h"
#include "platform/Unicode.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

using Step = UninstallService::RecycleStep;

UninstallService::PlannedObjectTest tokenMatches(const std::string& token) {
  return [token](const std::string& path) { return lstatIdentityToken(path) == token; };
}

std::string refusalSentence(OrphanRefusal reason) {
  switch (reason) {
    case OrphanRefusal::installedApp:
    case OrphanRefusal::sameVendorInstalled:
    case OrphanRefusal::registeredApp:
      return "belongs to an app that is installed again \u2014 left in place.";
    case OrphanRefusal::appIndexIncomplete:
      return "could not be matched safely: an installed app could not be read.";
    case OrphanRefusal::recentlyModified:
      return "changed in the last day \u2014 left in place.";
    case OrphanRefusal::stalePlan:
      return "comes from an older look \u2014 look again first.";
    case OrphanRefusal::notFound:
    case OrphanRefusal::identityChanged:
    case OrphanRefusal::contentsChanged:
      return "changed since it was measured \u2014 left in place.";
    default:
      return "cannot be moved safely \u2014 left in place.";
  }
}

// The note of one item's step, and whether it counts as moved.
bool noteStep(const Step& step, const std::string& shown, std::vector<std::string>& notes) {
  switch (step.kind) {
    case Step::Kind::failed:
      notes.push_back(step.text ? shown + " could not be moved (" + *step.text + ")." : shown + " could not be moved.");
      return false;
    case Step::Kind::changed:
      notes.push_back(shown + " changed since it was checked \u2014 left in place.");
      return false;
    case Step::Kind::moved:
      if (!step.verified)
        notes.push_back("What reached the Trash from " + shown +
                        " is not the item that was checked. It can go back from Activity.");
      return true;
  }
  return false;
}

UninstallService::Recheck refusedBecause(std::string sentence) {
  return {std::nullopt, std::nullopt, std::move(sentence)};
}

}  // namespace

bool leftoverIsPlannedObject(const OrphanLeftoverEntry& entry, const std::string& path) {
  std::optional<FileStatus> status = statPath(path);
  return status && !status->isSymlink() && status->device == entry.identity.dev &&
         status->inode == entry.identity.ino && status->isDirectory() == entry.isDirectory;
}

UninstallService::RecycleStep UninstallService::recycleVerified(const std::string& path,
                                                                const PlannedObjectTest& isPlannedObject) const {
  Step step;
  try {
    env_.runOnMain([&] {
      if (!isPlannedObject(path)) {
        step.kind = Step::Kind::changed;
        return;
      }
      const bm::RecycleOutcome moved = env_.recycle({path});
      auto landed = moved.moved.find(path);
      if (landed == moved.moved.end()) {
        step.kind = Step::Kind::failed;
        step.text = moved.error;
        return;
      }
      step.kind = Step::Kind::moved;
      step.trashPath = landed->second;
      step.verified = isPlannedObject(landed->second);
    });
  } catch (const std::exception& error) {
    step = Step{Step::Kind::failed, std::string(error.what()), {}, false};
  }
  return step;
}

void UninstallService::summarizeMoves(const std::map<std::string, std::string>& moved,
                                      const std::map<std::string, uint64_t>& sizes, RecycleOutcome& outcome) {
  for (const auto& [before, after] : moved) {
    auto size = sizes.find(before);
    const uint64_t bytes = size == sizes.end() ? 0 : size->second;
    outcome.movedPaths[before] = after;
    outcome.bytesByPath[before] = bytes;
    outcome.movedBytes = saturatingAdd(outcome.movedBytes, bytes);
  }
}

void UninstallService::journal(const std::vector<TrashedItem>& items, const std::optional<JournalRequest>& request,
                               RecycleOutcome& outcome) const {
  if (!request || items.empty()) return;
  try {
    env_.runOnMain([&] {
      ReclaimJournal& journal = env_.journalOrShared();
      if (!outcome.journalEntryID) outcome.journalEntryID = journal.beginEntry(request->title, request->kind);
      journal.appendItems(items, *outcome.journalEntryID);
    });
  } catch (const std::exception& error) {
    outcome.notes.push_back(error.what());
  }
}

UninstallService::RecycleOutcome UninstallService::recycleLeftBehind(
    const std::vector<OrphanLeftoverEntry>& entries, const std::string& planNonce,
    const std::optional<JournalRequest>& request) const {
  RecycleOutcome outcome;
  if (entries.empty()) return outcome;
  OrphanValidation validation;
  try {
    const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(env_.folders, env_.now());
    RegisteredApps registry(env_.folders, env_.trashFilesFolders());
    validation = planner.validate(entries, planNonce, {}, [&registry](const std::string& identifier) {
      return registry.isRegisteredOutsideTrash(identifier);
    });
  } catch (const std::exception& error) {
    outcome.notes.push_back(std::string("Brindlemoor could not re-check these items, so nothing moved (") +
                            error.what() + ").");
    return outcome;
  }
  for (const OrphanRefusedEntry& refused : validation.refused)
    outcome.notes.push_back(shown(refused.path) + " " + refusalSentence(refused.reason));

  std::map<std::string, std::string> moved;
  std::map<std::string, uint64_t> sizes;
  for (const OrphanLeftoverEntry& entry : validation.approved) {
    const Step step =
        recycleVerified(entry.path, [&entry](const std::string& path) { return leftoverIsPlannedObject(entry, path); });
    if (!noteStep(step, shown(entry.path), outcome.notes)) continue;
    moved[entry.path] = step.trashPath;
    sizes[entry.path] = entry.physicalBytes;
  }
  summarizeMoves(moved, sizes, outcome);
  if (request) journal(trashedItemsFromMoves(moved, sizes, request->group, {}), request, outcome);
  return outcome;
}

void UninstallService::checkPlainAppBundle(const std::string& path) const {
  const bool inFolder =
      pathIsWithin(path, env_.folders.applications) || pathIsWithin(path, env_.folders.homeApplications());
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!inFolder || path == env_.folders.applications || path == env_.folders.homeApplications() ||
      lowercased(fileExtension(name)) != "app")
    throw UninstallError::trashFailed("Brindlemoor only moves apps from /Applications; " + path + " stayed.");
  std::optional<FileStatus> status = statPath(path);
  if (!status) throw UninstallError::trashFailed("Reading " + path + ": " + systemErrorText(errno));
  if (status->isSymlink() || !status->isDirectory())
    throw UninstallError::trashFailed(name + " is not a plain app bundle, so it stayed.");
}

void UninstallService::checkPlainAppImage(const std::string& path) const {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const auto& roots = env_.folders.appImageRoots;
  if (std::find(roots.begin(), roots.end(), folder) == roots.end() || !isAppImageName(name))
    throw UninstallError::trashFailed("Brindlemoor only moves AppImages from your AppImage folders; " + path +
                                      " stayed.");
  std::optional<FileStatus> status = statPath(path);
  if (!status) throw UninstallError::trashFailed("Reading " + path + ": " + systemErrorText(errno));
  if (!status->isRegular()) throw UninstallError::trashFailed(name + " is not a plain AppImage file, so it stayed.");
}

UninstallService::Recheck UninstallService::recheckBundle(const InstalledApp& app,
                                                          const std::optional<std::string>& expectedToken) const {
  if (app.kind != AppKind::bundle && app.kind != AppKind::appImage)
    return refusedBecause(app.name + " is removed with your software centre, so Brindlemoor left it in place.");
  std::string path;
  try {
    path = normalizeUserPath(app.bundlePath);
  } catch (const std::exception&) {
    return refusedBecause(app.name + " is no longer at " + app.bundlePath + ".");
  }
  if (!statPath(path)) return refusedBecause(app.name + " is no longer at " + path + ".");
  try {
    if (app.kind == AppKind::appImage)
      checkPlainAppImage(path);
    else
      checkPlainAppBundle(path);
  } catch (const UninstallError& error) {
    return refusedBecause(error.what());
  }
  const std::optional<std::string> current = lstatIdentityToken(path);
  if (!expectedToken || !current)
    return refusedBecause(app.name + " could not be re-checked before moving, so nothing moved.");
  if (*current != *expectedToken)
    return refusedBecause(app.name + " changed since Brindlemoor read it (an update?), so nothing moved. Look again.");
  return {path, current, {}};
}

UninstallService::Recheck UninstallService::recheckDataItem(const Leftover& item,
                                                            const std::optional<std::string>& expectedToken) const {
  const std::string path = item.path;
  const std::string where = shown(path);
  if (!statPath(path)) return refusedBecause(where + " was already gone.");
  try {
    validateAppLibraryPath(path);
  } catch (const std::exception&) {
    return refusedBecause(where + " is not in a place Brindlemoor moves app data from \u2014 left in place.");
  }
  const std::optional<std::string> current = lstatIdentityToken(path);
  if (!expectedToken || !current) return refusedBecause(where + " could not be re-checked \u2014 left in place.");
  if (*current != *expectedToken) return refusedBecause(where + " changed since it was measured \u2014 left in place.");
  return {path, current, {}};
}

UninstallService::RecycleOutcome UninstallService::uninstallApp(const InstalledApp& app, bool moveBundle,
                                                                const std::vector<Leftover>& items,
                                                                const std::optional<std::string>& bundleToken,
                                                                const std::map<std::string, std::string>& itemTokens,
                                                                const std::optional<JournalRequest>& request) const {
  RecycleOutcome outcome;
  std::map<std::string, std::string> appMoved, dataMoved;
  std::map<std::string, uint64_t> sizes;
  if (moveBundle) {
    const Recheck bundle = recheckBundle(app, bundleToken);
    if (!bundle.path || !bundle.token) {
      outcome.notes = {bundle.sentence.empty() ? app.name + " could not be checked, so nothing moved."
                                               : bundle.sentence};
      return outcome;
    }
    // Every bundle takes the plain Trash route; one the user may not move
    // fails there with the system's reason.
    const Step step = recycleVerified(*bundle.path, tokenMatches(*bundle.token));
    if (step.kind == Step::Kind::failed) {
      outcome.notes = {step.text
                           ? app.name + " could not be moved to the Trash (" + *step.text + "). Its data stayed too."
                           : app.name + " could not be moved to the Trash. Its data stayed too."};
      return outcome;
    }
    if (step.kind == Step::Kind::changed) {
      outcome.notes = {app.name + " changed since Brindlemoor read it (an update?), so nothing moved. Look again."};
      return outcome;
    }
    outcome.appMoved = true;
    appMoved[*bundle.path] = step.trashPath;
    if (!step.verified)
      outcome.notes.push_back("What reached the Trash is not the copy of " + app.name +
                              " that was checked. It can go back from Activity.");
    sizes[*bundle.path] = app.appSize;
  }

  for (const Leftover& item : items) {
    if (item.locationId == "extra" || item.readOnly) continue;
    auto expected = itemTokens.find(item.path);
    const Recheck recheck = recheckDataItem(
        item, expected == itemTokens.end() ? std::nullopt : std::optional<std::string>(expected->second));
    if (!recheck.path || !recheck.token) {
      outcome.notes.push_back(recheck.sentence);
      continue;
    }
    const Step step = recycleVerified(*recheck.path, tokenMatches(*recheck.token));
    if (!noteStep(step, shown(item.path), outcome.notes)) continue;
    dataMoved[*recheck.path] = step.trashPath;
    sizes[*recheck.path] = item.bytes;
  }

  summarizeMoves(appMoved, sizes, outcome);
  summarizeMoves(dataMoved, sizes, outcome);
  if (request) {
    std::vector<TrashedItem> journalled = trashedItemsFromMoves(appMoved, sizes, app.name, {});
    for (TrashedItem& item : trashedItemsFromMoves(dataMoved, sizes, request->group, {}))
      journalled.push_back(std::move(item));
    journal(journalled, request, outcome);
  }
  return outcome;
}

}  // namespace bm
