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

namespace bm {
namespace {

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

// The note of one item's move, and whether it counts as moved.
bool noteStep(const MovedItemRecord& item, const std::string& shown, std::vector<std::string>& notes) {
  switch (item.kind) {
    case MoveItemKind::moved:
      if (!item.verified)
        notes.push_back("What reached the Trash from " + shown +
                        " is not the item that was checked. It can go back from Activity.");
      return true;
    case MoveItemKind::changed:
    case MoveItemKind::refused:
      notes.push_back(shown + " changed since it was checked \u2014 left in place.");
      return false;
    case MoveItemKind::failed:
    case MoveItemKind::skipped:
      notes.push_back(item.line.empty() ? shown + " could not be moved."
                                        : shown + " could not be moved (" + item.line + ").");
      return false;
  }
  return false;
}

UninstallService::Recheck refusedBecause(std::string sentence) {
  return {std::nullopt, std::nullopt, std::move(sentence)};
}

std::optional<std::pair<uint64_t, uint64_t>> parsedToken(const std::string& token) {
  const size_t colon = token.find(':');
  if (colon == std::string::npos) return std::nullopt;
  try {
    size_t used = 0;
    const uint64_t device = std::stoull(token.substr(0, colon), &used);
    if (used != colon) return std::nullopt;
    const uint64_t inode = std::stoull(token.substr(colon + 1), &used);
    if (used != token.size() - colon - 1) return std::nullopt;
    return std::pair{device, inode};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An item whose "device:inode" the re-check just read: only that object
// moves, and only while the path still holds it.
MoveItem checkedItem(const std::string& path, const std::string& token, uint64_t bytes,
                     std::optional<std::string> group) {
  MoveItem item;
  item.path = path;
  if (auto parsed = parsedToken(token)) {
    ExpectedIdentity& identity = item.identity.emplace();
    identity.device = parsed->first;
    identity.inode = parsed->second;
  }
  item.physicalBytes = item.freeableBytes = bytes;
  item.group = std::move(group);
  item.check = [path, token]() -> std::optional<MoveRefusal> {
    if (lstatIdentityToken(path) != token)
      return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, path + ": changed"};
    return std::nullopt;
  };
  return item;
}

}  // namespace

bool leftoverIsPlannedObject(const OrphanLeftoverEntry& entry, const std::string& path) {
  std::optional<FileStatus> status = statPath(path);
  return status && !status->isSymlink() && status->device == entry.identity.dev &&
         status->inode == entry.identity.ino && status->isDirectory() == entry.isDirectory;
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

const MoveRecord& UninstallService::move(std::vector<MoveItem> items, const std::optional<JournalRequest>& request,
                                         RecycleOutcome& outcome) const {
  TrashMover::Request move;
  move.items = std::move(items);
  move.trash = env_.trash;
  move.journal = env_.journal;
  if (request) {
    if (outcome.journalEntryID)
      move.context = JournalContext{*outcome.journalEntryID, request->group};
    else
      move.opening = TrashMover::Opening{request->title, request->kind};
    move.group = request->group;
  }
  outcome.records.push_back(TrashMover::move(move));
  const MoveRecord& record = outcome.records.back();
  if (!outcome.journalEntryID) outcome.journalEntryID = record.journalEntryID;
  std::map<std::string, uint64_t> sizes;
  for (const MovedItemRecord& item : record.items) sizes[item.path] = item.bytes;
  summarizeMoves(record.movedPaths(), sizes, outcome);
  for (const MoveProblem& problem : record.problems)
    if (problem.path.empty()) outcome.notes.push_back(problem.line);  // the journal's
  return record;
}

UninstallService::RecycleOutcome UninstallService::recycleLeftBehind(
    const std::vector<OrphanLeftoverEntry>& entries, const std::string& planNonce,
    const std::optional<JournalRequest>& request) const {
  RecycleOutcome outcome;
  if (entries.empty()) return outcome;
  OrphanValidation validation;
  try {
    const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(env_.folders, env_.paths, env_.now());
    RegisteredApps registry(env_.folders);
    validation = planner.validate(entries, planNonce, {}, [&registry](const std::string& identifier) {
      return registry.isRegistered(identifier);
    });
  } catch (const std::exception& error) {
    outcome.notes.push_back(std::string("Brindlemoor could not re-check these items, so nothing moved (") +
                            error.what() + ").");
    return outcome;
  }
  for (const OrphanRefusedEntry& refused : validation.refused)
    outcome.notes.push_back(shown(refused.path) + " " + refusalSentence(refused.reason));

  std::vector<MoveItem> items;
  for (const OrphanLeftoverEntry& entry : validation.approved) {
    MoveItem item;
    item.path = entry.path;
    ExpectedIdentity& identity = item.identity.emplace();
    identity.device = entry.identity.dev;
    identity.inode = entry.identity.ino;
    item.physicalBytes = item.freeableBytes = entry.physicalBytes;
    item.check = [entry]() -> std::optional<MoveRefusal> {
      if (!leftoverIsPlannedObject(entry, entry.path))
        return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, entry.path + ": changed"};
      return std::nullopt;
    };
    items.push_back(std::move(item));
  }
  const MoveRecord& record = move(std::move(items), request, outcome);
  for (const MovedItemRecord& item : record.items) noteStep(item, shown(item.path), outcome.notes);
  return outcome;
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
  if (app.kind != AppKind::appImage)
    return refusedBecause(app.name + " is removed with your software centre, so Brindlemoor left it in place.");
  std::string path;
  try {
    path = env_.policy().normalizeUserPath(app.appPath);
  } catch (const std::exception&) {
    return refusedBecause(app.name + " is no longer at " + app.appPath + ".");
  }
  if (!statPath(path)) return refusedBecause(app.name + " is no longer at " + path + ".");
  try {
    checkPlainAppImage(path);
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
    validateAppDataPath(env_.policy(), path);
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
  if (moveBundle) {
    const Recheck bundle = recheckBundle(app, bundleToken);
    if (!bundle.path || !bundle.token) {
      outcome.notes = {bundle.sentence.empty() ? app.name + " could not be checked, so nothing moved."
                                               : bundle.sentence};
      return outcome;
    }
    // Every bundle takes the plain Trash route; one the user may not move
    // fails there with the system's reason.
    const MoveRecord& record =
        move({checkedItem(*bundle.path, *bundle.token, app.appSize, app.name)}, request, outcome);
    const MovedItemRecord& step = record.items.front();
    if (step.kind == MoveItemKind::changed || step.kind == MoveItemKind::refused) {
      outcome.notes = {app.name + " changed since Brindlemoor read it (an update?), so nothing moved. Look again."};
      return outcome;
    }
    if (step.kind != MoveItemKind::moved) {
      outcome.notes = {!step.line.empty()
                           ? app.name + " could not be moved to the Trash (" + step.line + "). Its data stayed too."
                           : app.name + " could not be moved to the Trash. Its data stayed too."};
      return outcome;
    }
    outcome.appMoved = true;
    if (!step.verified)
      outcome.notes.push_back("What reached the Trash is not the copy of " + app.name +
                              " that was checked. It can go back from Activity.");
  }

  std::vector<MoveItem> data;
  for (const Leftover& item : items) {
    if (item.locationId == "extra" || item.readOnly) continue;
    auto expected = itemTokens.find(item.path);
    const Recheck recheck = recheckDataItem(
        item, expected == itemTokens.end() ? std::nullopt : std::optional<std::string>(expected->second));
    if (!recheck.path || !recheck.token) {
      outcome.notes.push_back(recheck.sentence);
      continue;
    }
    data.push_back(checkedItem(*recheck.path, *recheck.token, item.bytes, std::nullopt));
  }
  if (data.empty()) return outcome;
  const MoveRecord& record = move(std::move(data), request, outcome);
  for (const MovedItemRecord& item : record.items) noteStep(item, shown(item.path), outcome.notes);
  return outcome;
}

}  // namespace bm
