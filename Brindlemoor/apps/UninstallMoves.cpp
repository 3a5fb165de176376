/*
 * Checks apps, data items and planned leftovers against the disk and hands those that still match
 * to TrashMover, turning what stays behind into notes. uninstallApp and recycleLeftBehind both
 * build MoveItems with an expected device and inode plus a last-moment check, pass them to move(),
 * and read the returned record for the notes. One RecycleOutcome travels through a whole call:
 * move() appends the record, keeps the journal entry's id and adds up paths and bytes there. When
 * a bundle is to move, it goes first, and its data is looked at only after that move succeeded.
 */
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

using Note = UninstallService::Note;
using NoteKind = UninstallService::Note::Kind;

// Folds the planner's detailed reasons into the coarser kinds the user reads. The default takes
// the remaining reasons, so a newly added one is shown as cannotMoveSafely until it gets a case of
// its own.
NoteKind refusalNote(OrphanRefusal reason) {
  switch (reason) {
    case OrphanRefusal::installedApp:
    case OrphanRefusal::sameVendorInstalled:
    case OrphanRefusal::registeredApp:
      return NoteKind::installedAgain;
    case OrphanRefusal::appIndexIncomplete:
      return NoteKind::appIndexIncomplete;
    case OrphanRefusal::recentlyModified:
      return NoteKind::recentlyModified;
    case OrphanRefusal::stalePlan:
      return NoteKind::olderLook;
    case OrphanRefusal::notFound:
    case OrphanRefusal::identityChanged:
    case OrphanRefusal::contentsChanged:
      return NoteKind::changed;
    default:
      return NoteKind::cannotMoveSafely;
  }
}

// The note of one item's move, if it has one.
void noteStep(const MovedItemRecord& item, std::vector<Note>& notes) {
  // A verified move adds nothing. Skipped items are reported like failed ones and carry the
  // mover's failure, while changed and refused items share one kind without it.
  switch (item.kind) {
    case MoveItemKind::moved:
      if (!item.verified) notes.push_back({NoteKind::notVerified, item.path, {}, {}, {}});
      return;
    case MoveItemKind::changed:
    case MoveItemKind::refused:
      notes.push_back({NoteKind::changed, item.path, {}, {}, {}});
      return;
    case MoveItemKind::failed:
    case MoveItemKind::skipped:
      notes.push_back({NoteKind::notMoved, item.path, {}, {}, item.failure});
      return;
  }
}

// Path and token stay empty, which is what uninstallApp tests before it moves anything.
UninstallService::Recheck refusedBecause(Note note) {
  return {std::nullopt, std::nullopt, std::move(note)};
}

// Splits at the first colon and takes both halves as decimal numbers: "2049:1234" gives {2049,
// 1234}. std::stoull stops quietly at the first character that is no digit, so the count of used
// characters is compared with the length: "2049:12x" uses 2 of 3 and gives nothing.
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
    // std::stoull throws on an empty half, as in ":5", and on a number too large for its type;
    // both count as no token.
    return std::nullopt;
  }
}

// An item whose "device:inode" the re-check just read: only that object
// moves, and only while the path still holds it.
MoveItem checkedItem(const std::string& path, const std::string& token, uint64_t bytes,
                     std::optional<std::string> group) {
  MoveItem item;
  item.path = path;
  // With a token that does not parse, the identity stays unset and the check below, which compares
  // the whole token text, still applies.
  if (auto parsed = parsedToken(token)) {
    ExpectedIdentity& identity = item.identity.emplace();
    identity.device = parsed->first;
    identity.inode = parsed->second;
  }
  item.physicalBytes = item.freeableBytes = bytes;
  item.group = std::move(group);
  // Path and token are captured by copy because the check runs later, inside the mover, after this
  // function's arguments are gone. A path that no longer yields a token compares unequal and so
  // counts as changed.
  item.check = [path, token]() -> std::optional<MoveRefusal> {
    if (lstatIdentityToken(path) != token) return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, {}};
    return std::nullopt;
  };
  return item;
}

}  // namespace

// A symbolic link fails outright. The directory test adds to device and inode because a file
// system can give a deleted object's inode number to a new one of another kind.
bool leftoverIsPlannedObject(const OrphanLeftoverEntry& entry, const std::string& path) {
  std::optional<FileStatus> status = statPath(path);
  return status && !status->isSymlink() && status->device == entry.identity.dev &&
         status->inode == entry.identity.ino && status->isDirectory() == entry.isDirectory;
}

// Adds to the totals already in the outcome, so the bundle's move and the data's move end in one
// sum: an app of 300 bytes and items of 20 and 5 give 325. A moved path without a known size
// counts as 0.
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

// The returned reference points into outcome.records, so it is good only until the next move() on
// the same outcome, which may reallocate the vector. Callers must finish with one record before
// they start another move.
const MoveRecord& UninstallService::move(std::vector<MoveItem> items, const std::optional<JournalRequest>& request,
                                         RecycleOutcome& outcome) const {
  TrashMover::Request move;
  move.items = std::move(items);
  move.trash = env_.trash;
  move.journal = env_.journal;
  if (request) {
    // The first move asks the mover to open an entry; once an id is known, later moves join that
    // entry. This is how an app and its data end up under one journal entry.
    if (outcome.journalEntryID)
      move.context = JournalContext{*outcome.journalEntryID, request->group};
    else
      move.opening = TrashMover::Opening{request->title, request->kind};
    move.group = request->group;
  }
  outcome.records.push_back(TrashMover::move(move));
  const MoveRecord& record = outcome.records.back();
  // Stays empty when the mover opened no entry, so that the next move asks for an opening again.
  if (!outcome.journalEntryID) outcome.journalEntryID = record.journalEntryID;
  std::map<std::string, uint64_t> sizes;
  for (const MovedItemRecord& item : record.items) sizes[item.path] = item.bytes;
  summarizeMoves(record.movedPaths(), sizes, outcome);
  // Only problems of the move as a whole become notes here; the callers make the notes for single
  // items from record.items.
  for (const MoveProblem& problem : record.problems)
    if (problem.path.empty()) outcome.notes.push_back({NoteKind::journal, {}, {}, {}, problem.failure});
  return record;
}

UninstallService::RecycleOutcome UninstallService::recycleLeftBehind(
    const std::vector<OrphanLeftoverEntry>& entries, const std::string& planNonce,
    const std::optional<JournalRequest>& request) const {
  RecycleOutcome outcome;
  // Nothing to move means no planner is built and no record is added.
  if (entries.empty()) return outcome;
  OrphanValidation validation;
  try {
    // Planner and registry are built anew for this call rather than kept from planning, so an app
    // installed in the meantime can still stop the move.
    const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(env_.folders, env_.paths, env_.now());
    RegisteredApps registry(env_.folders);
    validation = planner.validate(entries, planNonce, {}, [&registry](const std::string& identifier) {
      return registry.isRegistered(identifier);
    });
  } catch (const std::exception& error) {
    // No move has started yet, so a failed re-check leaves each leftover in place and is told in a
    // single note.
    outcome.notes.push_back({NoteKind::recheckFailed, {}, {}, error.what(), {}});
    return outcome;
  }
  for (const OrphanRefusedEntry& refused : validation.refused)
    outcome.notes.push_back({refusalNote(refused.reason), refused.path, {}, {}, {}});

  std::vector<MoveItem> items;
  for (const OrphanLeftoverEntry& entry : validation.approved) {
    MoveItem item;
    item.path = entry.path;
    // The identity comes from the planned entry, not from a new look, so a different object now at
    // the path is not taken for the planned one.
    ExpectedIdentity& identity = item.identity.emplace();
    identity.device = entry.identity.dev;
    identity.inode = entry.identity.ino;
    item.physicalBytes = item.freeableBytes = entry.physicalBytes;
    // Repeats the planned-object test at the moment of the move, since moving earlier items takes
    // time in which this path may change. The entry is captured by copy.
    item.check = [entry]() -> std::optional<MoveRefusal> {
      if (!leftoverIsPlannedObject(entry, entry.path))
        return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, {}};
      return std::nullopt;
    };
    items.push_back(std::move(item));
  }
  const MoveRecord& record = move(std::move(items), request, outcome);
  for (const MovedItemRecord& item : record.items) noteStep(item, outcome.notes);
  return outcome;
}

// Splits at the last slash: "/apps/Foo.AppImage" gives the folder "/apps" and the name
// "Foo.AppImage". The folder must equal one of the roots exactly, so a file in a subfolder of a
// root is refused.
std::optional<Note> UninstallService::checkPlainAppImage(const std::string& path) const {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const auto& roots = env_.folders.appImageRoots;
  if (std::find(roots.begin(), roots.end(), folder) == roots.end() || !isAppImageName(name))
    return Note{NoteKind::notAppImageFolder, path, name, {}, {}};
  std::optional<FileStatus> status = statPath(path);
  // errno is the one statPath left behind, so no call that may set it belongs between the two.
  if (!status) return Note{NoteKind::appUnreadable, path, name, systemErrorText(errno), {}};
  if (!status->isRegular()) return Note{NoteKind::notPlainAppImage, path, name, {}, {}};
  return std::nullopt;
}

// The tests run from the most telling reason to the least, and the first that fails decides the
// note. The path handed on is the normalized one, not app.appPath.
UninstallService::Recheck UninstallService::recheckBundle(const InstalledApp& app,
                                                          const std::optional<std::string>& expectedToken) const {
  if (app.kind != AppKind::appImage)
    return refusedBecause({NoteKind::viaSoftwareCentre, app.appPath, app.name, {}, {}});
  std::string path;
  try {
    path = env_.policy().normalizeUserPath(app.appPath);
  } catch (const std::exception&) {
    return refusedBecause({NoteKind::appGone, app.appPath, app.name, {}, {}});
  }
  // Comes before checkPlainAppImage, which would report a missing file as unreadable instead of
  // gone.
  if (!statPath(path)) return refusedBecause({NoteKind::appGone, path, app.name, {}, {}});
  if (std::optional<Note> refused = checkPlainAppImage(path)) return refusedBecause(std::move(*refused));
  const std::optional<std::string> current = lstatIdentityToken(path);
  // Without a token from the earlier look there is nothing to compare with, so the app stays.
  if (!expectedToken || !current) return refusedBecause({NoteKind::appNotRechecked, path, app.name, {}, {}});
  if (*current != *expectedToken) return refusedBecause({NoteKind::appChanged, path, app.name, {}, {}});
  return {path, current, {}};
}

// Existence is tested first, so an item that has vanished is reported as gone whatever its place
// or token. The path is used as the scan gave it.
UninstallService::Recheck UninstallService::recheckDataItem(const Leftover& item,
                                                            const std::optional<std::string>& expectedToken) const {
  const std::string path = item.path;
  if (!statPath(path)) return refusedBecause({NoteKind::alreadyGone, path, {}, {}, {}});
  try {
    validateAppDataPath(env_.policy(), path);
  } catch (const std::exception&) {
    return refusedBecause({NoteKind::notAppData, path, {}, {}, {}});
  }
  const std::optional<std::string> current = lstatIdentityToken(path);
  if (!expectedToken || !current) return refusedBecause({NoteKind::notRechecked, path, {}, {}, {}});
  if (*current != *expectedToken) return refusedBecause({NoteKind::changed, path, {}, {}, {}});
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
      // The data items have not been touched at this point, so returning here keeps the app and
      // its data together.
      outcome.notes = {bundle.note.value_or(Note{NoteKind::appNotRechecked, app.appPath, app.name, {}, {}})};
      return outcome;
    }
    // Every bundle takes the plain Trash route; one the user may not move
    // fails there with the system's reason.
    const MoveRecord& record =
        move({checkedItem(*bundle.path, *bundle.token, app.appSize, app.name)}, request, outcome);
    // One item was handed in, and its step in the record decides whether the data may follow.
    const MovedItemRecord& step = record.items.front();
    if (step.kind == MoveItemKind::changed || step.kind == MoveItemKind::refused) {
      outcome.notes = {{NoteKind::appChanged, step.path, app.name, {}, {}}};
      return outcome;
    }
    if (step.kind != MoveItemKind::moved) {
      outcome.notes = {{NoteKind::appNotMoved, step.path, app.name, {}, step.failure}};
      return outcome;
    }
    // An unverified move still counts as moved: it adds a note, and the data goes on to its own
    // checks.
    outcome.appMoved = true;
    if (!step.verified) outcome.notes.push_back({NoteKind::appNotVerified, step.path, app.name, {}, {}});
  }

  std::vector<MoveItem> data;
  for (const Leftover& item : items) {
    // These items are passed over without a note.
    if (item.locationId == "extra" || item.readOnly) continue;
    auto expected = itemTokens.find(item.path);
    const Recheck recheck = recheckDataItem(
        item, expected == itemTokens.end() ? std::nullopt : std::optional<std::string>(expected->second));
    // One item that fails its re-check does not hold back the others.
    if (!recheck.path || !recheck.token) {
      outcome.notes.push_back(recheck.note.value_or(Note{NoteKind::notRechecked, item.path, {}, {}, {}}));
      continue;
    }
    // An AppImage's menu entry and its icon are the app's, not its data:
    // journalled under the app's name, so "Its data" counts only data.
    const bool appsOwn = item.locationId == "menu_entry" || item.locationId == "menu_icon";
    data.push_back(
        checkedItem(*recheck.path, *recheck.token, item.bytes, appsOwn ? std::optional(app.name) : std::nullopt));
  }
  // Avoids an empty second record when no item passed its re-check.
  if (data.empty()) return outcome;
  // If the bundle's move opened a journal entry, the data joins it through outcome.journalEntryID;
  // without a bundle move, this call asks for the opening.
  const MoveRecord& record = move(std::move(data), request, outcome);
  for (const MovedItemRecord& item : record.items) noteStep(item, outcome.notes);
  return outcome;
}

}  // namespace bm
