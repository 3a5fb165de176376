#include "apps/qt/AppsLists.h"

#include <QCoreApplication>
#include <algorithm>

#include "apps/AppFactsTexts.h"
#include "apps/LeftoverScanner.h"
#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "base/SaturatingAdd.h"
#include "platform/Unicode.h"
#include "reviews/ReviewPaths.h"
#include "vault/qt/MoveWords.h"

namespace bm::appsLists {
namespace {

QStringList lines(const std::vector<UninstallService::Note>& notes, const ShownPaths& paths) {
  QStringList list;
  for (const UninstallService::Note& note : notes) list << QString::fromStdString(noteText(note, paths));
  return list;
}

// The model's sentences, with their plural forms from the catalogue.
QString words(const char* text, int64_t count) {
  return QCoreApplication::translate("AppsLists", text, nullptr, static_cast<int>(count));
}

std::string words(const char* text, int64_t count, const QString& arg) {
  return words(text, count).arg(arg).toStdString();
}

bool isUserDataLocation(const std::string& locationId) {
  return userDataLocationIds().count(locationId) > 0;
}

}  // namespace

uint64_t appTotalBytes(const InstalledApp& app) {
  return saturatingAdd(app.appSize, app.data ? app.data->bytes : 0);
}

uint64_t leftBehindBytes(const LeftBehindApp& app) {
  uint64_t total = 0;
  for (const OrphanLeftoverEntry& entry : app.entries) total = saturatingAdd(total, entry.physicalBytes);
  return total;
}

void sortInstalledApps(std::vector<InstalledApp>& apps) {
  std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
    const uint64_t left = appTotalBytes(a), right = appTotalBytes(b);
    if (left != right) return left > right;
    return a.name < b.name;
  });
}

std::map<std::string, std::vector<size_t>> appIndicesByBundleIdentifier(const std::vector<InstalledApp>& apps) {
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < apps.size(); ++i) groups[foldedForComparison(apps[i].appId)].push_back(i);
  return groups;
}

std::vector<InstalledApp> markCopies(std::vector<InstalledApp> apps) {
  for (auto& [identifier, positions] : appIndicesByBundleIdentifier(apps)) {
    if (positions.size() < 2) continue;
    std::stable_sort(positions.begin(), positions.end(), [&apps](size_t a, size_t b) {
      if (apps[a].appSize != apps[b].appSize) return apps[a].appSize > apps[b].appSize;
      return apps[a].id < apps[b].id;
    });
    const auto others = static_cast<int64_t>(positions.size()) - 1;
    for (size_t rank = 0; rank < positions.size(); ++rank) {
      InstalledApp& app = apps[positions[rank]];
      app.otherCopies = others;
      app.isSecondaryCopy = rank > 0;
      if (rank > 0) app.data = AppData{};
    }
  }
  return apps;
}

std::vector<InstalledApp> keepMeasurements(std::vector<InstalledApp> fresh, const std::vector<InstalledApp>& previous) {
  std::map<std::string, const InstalledApp*> byID;
  for (const InstalledApp& app : previous) byID.emplace(app.id, &app);
  for (InstalledApp& app : fresh) {
    auto known = byID.find(app.id);
    if (known != byID.end() && known->second->fileIdentity == app.fileIdentity) app.data = known->second->data;
  }
  return fresh;
}

bool isUnused(const InstalledApp& app, Date now) {
  const Date cutoff = now.addingSeconds(-kUnusedSeconds);
  if (app.lastUsedDate) return *app.lastUsedDate < cutoff;
  return app.spotlightIndexed && app.addedDate && *app.addedDate < cutoff;
}

bool hasBigData(const InstalledApp& app) {
  return app.data && app.data->bytes >= kBigDataBytes;
}

LeftBehindLists splitLeftBehind(const std::vector<LeftBehindApp>& apps, const std::set<std::string>& kept) {
  LeftBehindLists lists;
  for (const LeftBehindApp& app : apps) {
    if (kept.count(app.id)) {
      lists.kept.push_back(app);
      continue;
    }
    const uint64_t bytes = leftBehindBytes(app);
    if (bytes >= kSmallLeftBehindBytes) {
      lists.forList.push_back(app);
    } else {
      lists.small.push_back(app);
      lists.smallBytes = saturatingAdd(lists.smallBytes, bytes);
    }
  }
  return lists;
}

std::vector<AppsRow> rows(AppsFilter filter, const std::vector<InstalledApp>& sortedApps, const LeftBehindLists& lists,
                          bool showSmall, Date now) {
  std::vector<AppsRow> made;
  switch (filter) {
    case AppsFilter::all:
      for (const LeftBehindApp& app : lists.forList) made.push_back(AppsRow::of(app, false));
      for (const InstalledApp& app : sortedApps) made.push_back(AppsRow::of(app));
      break;
    case AppsFilter::unused:
      for (const InstalledApp& app : sortedApps)
        if (isUnused(app, now)) made.push_back(AppsRow::of(app));
      break;
    case AppsFilter::leftBehind:
      for (const LeftBehindApp& app : lists.forList) made.push_back(AppsRow::of(app, false));
      if (showSmall)
        for (const LeftBehindApp& app : lists.small) made.push_back(AppsRow::of(app, false));
      for (const LeftBehindApp& app : lists.kept) made.push_back(AppsRow::of(app, true));
      break;
    case AppsFilter::bigData:
      for (const InstalledApp& app : sortedApps)
        if (hasBigData(app)) made.push_back(AppsRow::of(app));
      break;
  }
  return made;
}

std::vector<Leftover> leftoverDetailOrder(std::vector<Leftover> leftovers) {
  std::vector<std::pair<std::string, Leftover>> keyed;
  keyed.reserve(leftovers.size());
  for (Leftover& leftover : leftovers) keyed.emplace_back(precomposed(leftover.path), std::move(leftover));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.bytes != b.second.bytes) return a.second.bytes > b.second.bytes;
    return a.first < b.first;
  });
  std::vector<Leftover> ordered;
  ordered.reserve(keyed.size());
  for (auto& [key, leftover] : keyed) ordered.push_back(std::move(leftover));
  return ordered;
}

std::optional<std::string> whoRemovesIt(const InstalledApp& app) {
  switch (app.kind) {
    case AppKind::flatpakUser:
      return std::string(
          "Installed with Flatpak. Remove the app with your software centre; its data can go to the Trash here.");
    case AppKind::flatpakSystem:
      return std::string("Installed for all users with Flatpak. Remove it with your software centre.");
    case AppKind::package:
      return "Installed by your system\u2019s package manager" +
             (app.packageName ? " (package " + *app.packageName + ")" : std::string()) +
             ". Remove it with your software centre or package manager.";
    case AppKind::snap:
      return "Installed as a snap. Remove it with your software centre or with \u201csnap remove " +
             app.packageName.value_or(app.name) + "\u201d.";
    case AppKind::appImage:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string ShownPaths::shown(const std::string& path) const {
  std::string system = pathWithoutRoot(path, systemRoot);
  return system != path ? system : abbreviatedHomePath(path, home);
}

std::vector<AppsDetailItem> installedDetailItems(const InstalledApp& app,
                                                 const std::optional<LeftoverScanResult>& leftovers, bool bundleMovable,
                                                 const ShownPaths& paths) {
  std::vector<AppsDetailItem> items;
  AppsDetailItem bundle;
  bundle.id = app.appPath;
  bundle.kind = AppsDetailItem::Kind::bundle;
  bundle.displayPath = paths.shown(app.appPath);
  const std::optional<std::string> removedElsewhere = whoRemovesIt(app);
  const bool movable = bundleMovable && !removedElsewhere;
  if (removedElsewhere)
    bundle.meaning = *removedElsewhere;
  else
    bundle.meaning = bundleMovable ? "The app itself"
                                   : "The app itself \u00b7 installed by an administrator \u2014 it belongs to another "
                                     "user, so moving it needs their rights";
  bundle.bytes = app.appSize;
  bundle.bytesKnown = app.appSizeKnown;
  bundle.selectable = movable;
  bundle.defaultOn = movable;
  items.push_back(std::move(bundle));
  if (!leftovers) return items;

  for (const Leftover& leftover : leftoverDetailOrder(leftovers->leftovers)) {
    AppsDetailItem item;
    item.id = leftover.path;
    item.kind = AppsDetailItem::Kind::leftover;
    item.displayPath = paths.shown(leftover.path);
    item.meaning = leftoverLocationDescription(leftover.locationId);
    item.bytes = leftover.bytes;
    if (leftover.locationId == "extra") {
      item.match = "catalog entry \u00b7 read-only";
      item.selectable = false;
      item.defaultOn = false;
    } else if (leftover.readOnly) {
      item.match = leftoverMatchReason(leftover, app).text + " \u00b7 read-only";
      if (leftover.sharedWith) item.caution = "also used by " + *leftover.sharedWith;
      item.selectable = false;
      item.defaultOn = false;
    } else {
      const LeftoverMatchReason reason = leftoverMatchReason(leftover, app);
      item.match = reason.text;
      if (app.otherCopies >= 1) item.caution = "the other copy of " + app.name + " uses it too";
      item.defaultOn = reason.strong && app.otherCopies == 0;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<AppsDetailItem> leftBehindDetailItems(const LeftBehindApp& app, const ShownPaths& paths) {
  std::vector<AppsDetailItem> items;
  items.reserve(app.entries.size());
  for (const OrphanLeftoverEntry& entry : app.entries) {
    const bool holdsUserData = entry.mayHoldUserData && isUserDataLocation(entry.locationId);
    AppsDetailItem item;
    item.id = entry.path;
    item.kind = AppsDetailItem::Kind::orphan;
    item.displayPath = paths.shown(entry.path);
    item.meaning = leftoverLocationDescription(entry.locationId);
    // A Linux app's folders (~/.var/app, XDG folders, menu entries) carry
    // its app ID; a gone AppImage's folders carry a name it was recorded under.
    item.match = entry.match == OrphanMatch::recordedName ? "name match" : "app ID match";
    if (holdsUserData) item.caution = "may hold things you made \u2014 look first";
    item.bytes = entry.physicalBytes;
    item.defaultOn = !holdsUserData;
    items.push_back(std::move(item));
  }
  return items;
}

bool isTicked(const AppsDetailItem& item, const std::set<std::string>& toggled) {
  return item.selectable && item.defaultOn != (toggled.count(item.id) > 0);
}

std::vector<AppsMovedLine> movedLines(const std::map<std::string, std::string>& moved,
                                      const std::map<std::string, uint64_t>& bytesByPath, const ShownPaths& paths) {
  std::vector<AppsMovedLine> lines;
  for (const auto& [before, after] : moved) {
    auto bytes = bytesByPath.find(before);
    lines.push_back({before, paths.shown(before), fileNameOf(after), bytes == bytesByPath.end() ? 0 : bytes->second});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const AppsMovedLine& a, const AppsMovedLine& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.id < b.id;
  });
  return lines;
}

std::string noteText(const UninstallService::Note& note, const ShownPaths& paths) {
  using Kind = UninstallService::Note::Kind;
  const std::string& app = note.name;
  const std::string where = note.path.empty() ? std::string() : paths.shown(note.path);
  const std::string leftInPlace = " \u2014 left in place.";
  const std::string failure = note.failure ? failureLine(note.path, *note.failure).toStdString() : std::string();
  switch (note.kind) {
    case Kind::viaSoftwareCentre:
      return app + " is removed with your software centre, so Brindlemoor left it in place.";
    case Kind::appGone:
      return app + " is no longer at " + note.path + ".";
    case Kind::notAppImageFolder:
      return "Brindlemoor only moves AppImages from your AppImage folders; " + note.path + " stayed.";
    case Kind::notPlainAppImage:
      return app + " is not a plain AppImage file, so it stayed.";
    case Kind::appUnreadable:
      return "Reading " + note.path + ": " + note.line;
    case Kind::appNotRechecked:
      return app + " could not be re-checked before moving, so nothing moved.";
    case Kind::appChanged:
      return app + " changed since Brindlemoor read it (an update?), so nothing moved. Look again.";
    case Kind::appNotMoved:
      return failure.empty() ? app + " could not be moved to the Trash. Its data stayed too."
                             : app + " could not be moved to the Trash (" + failure + "). Its data stayed too.";
    case Kind::appNotVerified:
      return "What reached the Trash is not the copy of " + app + " that was checked. It can go back from Activity.";
    case Kind::appOpen:
      return app + " is open. Quit it first \u2014 a running app keeps rewriting its data while it moves.";
    case Kind::installedAgain:
      return where + " belongs to an app that is installed again" + leftInPlace;
    case Kind::appIndexIncomplete:
      return where + " could not be matched safely: an installed app could not be read.";
    case Kind::recentlyModified:
      return where + " changed in the last day" + leftInPlace;
    case Kind::olderLook:
      return where + " comes from an older look \u2014 look again first.";
    case Kind::changed:
      return where + " changed since it was measured" + leftInPlace;
    case Kind::cannotMoveSafely:
      return where + " cannot be moved safely" + leftInPlace;
    case Kind::alreadyGone:
      return where + " was already gone.";
    case Kind::notAppData:
      return where + " is not in a place Brindlemoor moves app data from" + leftInPlace;
    case Kind::notRechecked:
      return where + " could not be re-checked" + leftInPlace;
    case Kind::notMoved:
      return failure.empty() ? where + " could not be moved." : where + " could not be moved (" + failure + ").";
    case Kind::notVerified:
      return "What reached the Trash from " + where +
             " is not the item that was checked. It can go back from Activity.";
    case Kind::recheckFailed:
      return "Brindlemoor could not re-check these items, so nothing moved (" + note.line + ").";
    case Kind::journal:
      return failure;
  }
  return note.line;
}

std::vector<std::string> noteTexts(const std::vector<UninstallService::Note>& notes, const ShownPaths& paths) {
  std::vector<std::string> texts;
  for (const UninstallService::Note& note : notes) texts.push_back(noteText(note, paths));
  return texts;
}

UninstallService::RecycleOutcome withoutUnmoved(UninstallService::RecycleOutcome outcome) {
  for (auto moved = outcome.movedPaths.begin(); moved != outcome.movedPaths.end();) {
    if (moved->first != moved->second) {
      ++moved;
      continue;
    }
    const std::string path = moved->first;
    auto bytes = outcome.bytesByPath.find(path);
    if (bytes != outcome.bytesByPath.end()) {
      outcome.movedBytes = outcome.movedBytes >= bytes->second ? outcome.movedBytes - bytes->second : 0;
      outcome.bytesByPath.erase(bytes);
    }
    outcome.notes.push_back({UninstallService::Note::Kind::notMoved, path, {}, {}, {}});
    moved = outcome.movedPaths.erase(moved);
  }
  if (outcome.movedPaths.empty()) outcome.appMoved = false;
  return outcome;
}

AppsMoveResult moveResult(const UninstallService::RecycleOutcome& outcome, const std::string& appName, bool leftovers,
                          const ShownPaths& paths) {
  AppsMoveResult result;
  result.id = Uuid::random();
  result.appName = appName;
  result.movedCount = static_cast<int64_t>(outcome.movedPaths.size());
  result.movedBytes = outcome.movedBytes;
  result.journalEntryID = outcome.journalEntryID;
  result.canPutBack = (result.movedCount >= 1 && outcome.canPutBack) || result.movedCount >= 2;
  result.lines = movedLines(outcome.movedPaths, outcome.bytesByPath, paths);
  result.notes = noteTexts(outcome.notes, paths);
  if (outcome.appMoved) {
    result.headline = appName + " is in the Trash";
    result.backHeadline = appName + " is back where it was";
  } else if (leftovers) {
    result.headline = "What " + appName + " left is in the Trash";
    result.backHeadline = "What " + appName + " left is back where it was";
  } else {
    const QString name = QString::fromStdString(appName);
    result.headline =
        words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) of %1 are in the Trash"), result.movedCount, name);
    result.backHeadline =
        words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) of %1 are back where they were"), result.movedCount, name);
  }
  return result;
}

JobClosing jobClosing(const UninstallService::RecycleOutcome& outcome, const ShownPaths& paths) {
  const auto moved = static_cast<int64_t>(outcome.movedPaths.size());
  if (moved == 0) return {nothingMovedNotice(lines(outcome.notes, paths)).toStdString(), true};
  return {words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) \u00b7 %1 went to the Trash. Put it back from Activity."),
                moved, QString::fromStdString(formatByteCount(outcome.movedBytes))),
          false};
}

std::string nothingMovedMessage(const UninstallService::RecycleOutcome& outcome, const ShownPaths& paths) {
  if (outcome.notes.empty()) return nothingMovedNotice(QStringList()).toStdString();
  std::string joined;
  for (const std::string& note : noteTexts(outcome.notes, paths)) joined += (joined.empty() ? "" : "\n") + note;
  return joined;
}

std::string putBackNote(int64_t restored, uint64_t bytes, int64_t stayed, int64_t alreadyBack) {
  std::string note = words(QT_TRANSLATE_N_NOOP("AppsLists", "Put back %n item(s) (%1)."), restored,
                           QString::fromStdString(formatByteCount(bytes)));
  if (alreadyBack >= 1 && restored == 0)
    note = words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) were already back where they were."), alreadyBack)
               .toStdString();
  else if (alreadyBack >= 1)
    note += " " + words(QT_TRANSLATE_N_NOOP("AppsLists", "%n were already back."), alreadyBack).toStdString();
  if (stayed >= 1)
    note += " " + std::to_string(stayed) +
            " stayed in the Trash: something now sits where it was, or the Trash was emptied.";
  return note;
}

}  // namespace bm::appsLists
