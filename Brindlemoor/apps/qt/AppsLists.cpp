/*
 * Turns installed apps, the leftovers of apps and the outcome of a move into the ordered rows,
 * detail lines and translated sentences of the Apps screen. No state is kept between calls, but
 * the order of calls matters: keepMeasurements replaces an app's data, markCopies empties it for
 * secondary copies, and sortInstalledApps counts it, so another order can give other totals. rows
 * keeps the order it is handed and does not sort. After a move, withoutUnmoved corrects the
 * outcome; moveResult, jobClosing and nothingMovedMessage take its counts and notes as they stand,
 * so the correction has to come before them.
 */
#include "apps/qt/AppsLists.h"

#include <QCoreApplication>
#include <algorithm>
#include <string_view>

#include "apps/AppFacts.h"
#include "apps/LeftoverScanner.h"
#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "base/SaturatingAdd.h"
#include "platform/Unicode.h"
#include "reviews/ReviewPaths.h"
#include "vault/qt/MoveWords.h"

namespace bm::appsLists {
namespace {

// The QStringList that nothingMovedNotice takes; noteTexts builds the same sentences as
// std::string.
QStringList lines(const std::vector<UninstallService::Note>& notes, const ShownPaths& paths) {
  QStringList list;
  for (const UninstallService::Note& note : notes) list << QString::fromStdString(noteText(note, paths));
  return list;
}

// The model's sentences in the user's language.
class AppsLists {
  // Gives the class a static tr() whose context is "AppsLists". The translate calls and NOOP
  // macros below spell out that same context, so a rename here must be made there too, or their
  // sentences are no longer found together in the catalogue.
  Q_DECLARE_TR_FUNCTIONS(AppsLists)
};

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// Why a leftover belongs to its app, in the user's language.
QString matchWords(const LeftoverMatchReason& reason) {
  // The reason carries the source text, which is looked up only here. arg() is skipped for an
  // empty folder name, because Qt warns when a text has no place marker left to fill.
  const QString text = QCoreApplication::translate("LeftoverMatch", reason.text.c_str());
  return reason.folderName.empty() ? text : text.arg(q(reason.folderName));
}

// With their plural forms from the catalogue.
QString words(const char* text, int64_t count) {
  // The count does two things: it picks the plural form and it replaces %n. The nullptr is the
  // unused disambiguation text.
  return QCoreApplication::translate("AppsLists", text, nullptr, static_cast<int>(count));
}

// %n is filled first and %1 after it: "%n item(s) of %1 are in the Trash" with 3 and "Notes"
// becomes "3 item(s) of Notes are in the Trash" when the catalogue has no entry.
std::string words(const char* text, int64_t count, const QString& arg) {
  return words(text, count).arg(arg).toStdString();
}

bool isUserDataLocation(const std::string& locationId) {
  return userDataLocationIds().count(locationId) > 0;
}

// The caution of a folder that can hold what the user made.
std::string lookFirst() {
  return AppsLists::tr("may hold things you made \u2014 look first").toStdString();
}

// What a leftover location holds.
std::string locationMeaning(std::string_view locationId) {
  // The table holds untranslated source texts; the NOOP macro only marks them for the catalogue.
  // Translating on each call lets the static table outlive a change of language. std::less<>
  // allows a lookup by string_view without building a std::string.
  static const std::map<std::string, const char*, std::less<>> meanings = {
      {"extra", QT_TRANSLATE_NOOP("AppsLists", "Shown for its size \u2014 Brindlemoor won\u2019t move this one")},
      {"flatpak_data", QT_TRANSLATE_NOOP("AppsLists", "The app\u2019s own folder \u2014 everything it stored")},
      {"config", QT_TRANSLATE_NOOP("AppsLists", "Settings")},
      {"data", QT_TRANSLATE_NOOP("AppsLists", "Files the app kept for itself \u2014 libraries, databases, downloads")},
      {"cache", QT_TRANSLATE_NOOP("AppsLists", "Cache")},
      {"state", QT_TRANSLATE_NOOP("AppsLists", "History, window positions and logs")},
      {"autostart", QT_TRANSLATE_NOOP("AppsLists", "Starts the app when you log in")},
      {"menu_entry", QT_TRANSLATE_NOOP("AppsLists", "Its entry in the app menu")},
      {"menu_icon", QT_TRANSLATE_NOOP("AppsLists", "The icon of its menu entry")},
      {"snap_data", QT_TRANSLATE_NOOP("AppsLists", "Everything the snap stored in your home folder")},
  };
  auto found = meanings.find(locationId);
  // A location id without an entry still gets a line, with the general "App data".
  const char* meaning = found == meanings.end() ? QT_TRANSLATE_NOOP("AppsLists", "App data") : found->second;
  return QCoreApplication::translate("AppsLists", meaning).toStdString();
}

}  // namespace

uint64_t appTotalBytes(const InstalledApp& app) {
  // An app without measured data counts as its bundle alone: an appSize of 300 gives 300, and 500
  // once 200 bytes of data are known. Its place in the sorted list can change with that.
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
    // std::string compares its bytes as unsigned values, which for UTF-8 is the same as code-point
    // order.
    return a.name < b.name;
  });
}

// The groups hold positions, in ascending order, and not the apps themselves. They stop being
// right as soon as the vector is sorted or has elements added or removed.
std::map<std::string, std::vector<size_t>> appIndicesByBundleIdentifier(const std::vector<InstalledApp>& apps) {
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < apps.size(); ++i) groups[foldedForComparison(apps[i].appId)].push_back(i);
  return groups;
}

// Copies are apps with the same folded app ID. Each group is ranked by size, then id: for sizes
// 900, 500 and 500 each app gets otherCopies 2, the one with 900 keeps its data, and the other two
// become secondary. Copies share what the app keeps, so leaving the data on each of them would
// count it several times in the totals.
std::vector<InstalledApp> markCopies(std::vector<InstalledApp> apps) {
  for (auto& [identifier, positions] : appIndicesByBundleIdentifier(apps)) {
    // A lone app passes through as it came; its otherCopies and isSecondaryCopy are not reset
    // here.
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
      // An empty AppData and not a missing one: the copy counts as measured, with nothing of its
      // own.
      if (rank > 0) app.data = AppData{};
    }
  }
  return apps;
}

std::vector<InstalledApp> keepMeasurements(std::vector<InstalledApp> fresh, const std::vector<InstalledApp>& previous) {
  // Points into `previous`, which outlives the map. emplace leaves an existing key alone, and that
  // is what makes the first of repeated ids count.
  std::map<std::string, const InstalledApp*> byID;
  for (const InstalledApp& app : previous) byID.emplace(app.id, &app);
  for (InstalledApp& app : fresh) {
    auto known = byID.find(app.id);
    // The id alone is not enough: when another file now stands behind the same id, the old
    // measurement no longer describes it and the fresh app keeps its own data. On a match the old
    // data is taken over even if it was never measured.
    if (known != byID.end() && known->second->fileIdentity == app.fileIdentity) app.data = known->second->data;
  }
  return fresh;
}

// A known last use decides alone. Without one, the app counts as unused only if it is
// spotlightIndexed and was added before the cutoff; with neither date it is not called unused. The
// cutoff lies 15,768,000 seconds back, which is 182.5 days, and a date exactly on it does not
// count as unused yet.
bool isUnused(const InstalledApp& app, Date now) {
  const Date cutoff = now.addingSeconds(-kUnusedSeconds);
  if (app.lastUsedDate) return *app.lastUsedDate < cutoff;
  return app.spotlightIndexed && app.addedDate && *app.addedDate < cutoff;
}

bool hasBigData(const InstalledApp& app) {
  // Data not measured yet is not big. The limit itself counts: 1,073,741,824 bytes are big, one
  // byte less is not.
  return app.data && app.data->bytes >= kBigDataBytes;
}

LeftBehindLists splitLeftBehind(const std::vector<LeftBehindApp>& apps, const std::set<std::string>& kept) {
  LeftBehindLists lists;
  for (const LeftBehindApp& app : apps) {
    // Tested before the size, so a kept app goes to `kept` however small it is and adds nothing to
    // smallBytes. With apps of 5 MiB, 200 KiB and a kept one of 3 KiB, each list gets one app and
    // smallBytes is 204,800.
    if (kept.count(app.id)) {
      lists.kept.push_back(app);
      continue;
    }
    const uint64_t bytes = leftBehindBytes(app);
    if (!isSmallTrace(bytes)) {
      lists.forList.push_back(app);
    } else {
      lists.small.push_back(app);
      lists.smallBytes = saturatingAdd(lists.smallBytes, bytes);
    }
  }
  return lists;
}

// Rows follow the order of the lists passed in. `showSmall` matters only to the leftBehind filter
// and `now` only to unused. Under `all`, left-behind apps come before installed ones, and the
// small and kept ones are not shown; leftBehind is the filter that can show them. The second
// argument of AppsRow::of tells whether the user keeps the left-behind app.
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
  // The composed path is worked out once per leftover instead of in each comparison. Using the
  // path and std::move(leftover) in one call is fine: std::move is only a cast, and the leftover
  // is moved from inside emplace_back, after precomposed has read the path.
  for (Leftover& leftover : leftovers) keyed.emplace_back(precomposed(leftover.path), std::move(leftover));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.bytes != b.second.bytes) return a.second.bytes > b.second.bytes;
    return a.first < b.first;
  });
  std::vector<Leftover> ordered;
  ordered.reserve(keyed.size());
  // The composed key served only for sorting and is dropped; the leftover keeps its path as it
  // was, which later becomes the id of its line.
  for (auto& [key, leftover] : keyed) ordered.push_back(std::move(leftover));
  return ordered;
}

// The answer is also a test: installedDetailItems treats an app with a sentence here as one that
// Brindlemoor does not move, so returning text for a further kind also takes away its tick box.
std::optional<std::string> whoRemovesIt(const InstalledApp& app) {
  switch (app.kind) {
    case AppKind::flatpakUser:
      return AppsLists::tr(
                 "Installed with Flatpak. Remove the app with your software centre; its data can go to the Trash here.")
          .toStdString();
    case AppKind::flatpakSystem:
      return AppsLists::tr("Installed for all users with Flatpak. Remove it with your software centre.").toStdString();
    case AppKind::package:
      if (app.packageName)
        return AppsLists::tr(
                   "Installed by your system\u2019s package manager (package %1). Remove it with your software "
                   "centre or package manager.")
            .arg(q(*app.packageName))
            .toStdString();
      return AppsLists::
          tr("Installed by your system\u2019s package manager. Remove it with your software centre or package manager.")
              .toStdString();
    case AppKind::snap:
      // The command needs the snap's package name; the app's name stands in when none is recorded.
      return AppsLists::tr(
                 "Installed as a snap. Remove it with your software centre or with \u201csnap remove %1\u201d.")
          .arg(q(app.packageName.value_or(app.name)))
          .toStdString();
    case AppKind::appImage:
      return std::nullopt;
  }
  // Reached only by a kind without a case above. Such an app would be handled like an AppImage, as
  // movable, so a new kind needs its own case.
  return std::nullopt;
}

std::string ShownPaths::shown(const std::string& path) const {
  // The system root is tried first, and an unchanged result means that the path is not below it.
  // With the root "/tmp/tour", "/tmp/tour/usr/bin/x" is shown as "/usr/bin/x"; only a path that
  // the root leaves unchanged goes on to the "~" form.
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
  // Decides more than the bundle's own line: the leftovers below are ticked by default only when
  // the app itself can go. Both conditions are needed, the right to move the bundle and no other
  // tool in charge of removing it.
  const bool movable = bundleMovable && !removedElsewhere;
  if (removedElsewhere)
    bundle.meaning = *removedElsewhere;
  else
    bundle.meaning = bundleMovable ? AppsLists::tr("The app itself").toStdString()
                                   : AppsLists::tr(
                                         "The app itself \u00b7 installed by an administrator \u2014 it belongs to "
                                         "another user, so moving it needs their rights")
                                         .toStdString();
  bundle.bytes = app.appSize;
  bundle.bytesKnown = app.appSizeKnown;
  bundle.selectable = movable;
  bundle.defaultOn = movable;
  items.push_back(std::move(bundle));
  // Without a scan result the bundle's line stands alone, the same answer as for a scan that found
  // nothing.
  if (!leftovers) return items;

  for (const Leftover& leftover : leftoverDetailOrder(leftovers->leftovers)) {
    AppsDetailItem item;
    item.id = leftover.path;
    item.kind = AppsDetailItem::Kind::leftover;
    item.displayPath = paths.shown(leftover.path);
    item.meaning = locationMeaning(leftover.locationId);
    item.bytes = leftover.bytes;
    item.isFolder = leftover.isFolder;
    // Tested before readOnly, so an "extra" leftover gets the catalog wording whatever its
    // readOnly and sharedWith say.
    if (leftover.locationId == "extra") {
      item.match = AppsLists::tr("catalog entry \u00b7 read-only").toStdString();
      item.selectable = false;
      item.defaultOn = false;
    } else if (leftover.readOnly) {
      item.match =
          AppsLists::tr("%1 \u00b7 read-only").arg(matchWords(leftoverMatchReason(leftover, app))).toStdString();
      if (leftover.sharedWith)
        item.caution = AppsLists::tr("also used by %1").arg(q(*leftover.sharedWith)).toStdString();
      item.selectable = false;
      item.defaultOn = false;
    } else {
      // The leftover can be ticked here, and one caution at most is shown. For an app that stays,
      // user data gets the "look first" caution; otherwise, if there are other copies, the line
      // says that they use it too. The default tick needs all three: a movable app, a strong match
      // and no other copy. So a strong match of a movable app with otherCopies 1 is listed with a
      // caution and left unticked.
      const LeftoverMatchReason reason = leftoverMatchReason(leftover, app);
      item.match = matchWords(reason).toStdString();
      if (!movable && isUserDataLocation(leftover.locationId))
        item.caution = lookFirst();
      else if (app.otherCopies >= 1)
        item.caution = AppsLists::tr("the other copy of %1 uses it too").arg(q(app.name)).toStdString();
      // An app that stays installed goes on using what it keeps: nothing of
      // it is ticked for the user.
      item.defaultOn = movable && reason.strong && app.otherCopies == 0;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<AppsDetailItem> leftBehindDetailItems(const LeftBehindApp& app, const ShownPaths& paths) {
  std::vector<AppsDetailItem> items;
  items.reserve(app.entries.size());
  for (const OrphanLeftoverEntry& entry : app.entries) {
    // Both must hold: the entry's own flag and a location that counts as user data. The result
    // drives the caution and the default together, so a line with the caution starts unticked and
    // the others start ticked.
    const bool holdsUserData = entry.mayHoldUserData && isUserDataLocation(entry.locationId);
    AppsDetailItem item;
    item.id = entry.path;
    item.kind = AppsDetailItem::Kind::orphan;
    item.displayPath = paths.shown(entry.path);
    item.meaning = locationMeaning(entry.locationId);
    // A Linux app's folders (~/.var/app, XDG folders, menu entries) carry
    // its app ID; a gone AppImage's folders carry a name it was recorded under.
    item.match = entry.match == OrphanMatch::recordedName ? AppsLists::tr("name match").toStdString()
                                                          : AppsLists::tr("app ID match").toStdString();
    if (holdsUserData) item.caution = lookFirst();
    item.bytes = entry.physicalBytes;
    item.isFolder = entry.isDirectory;
    item.defaultOn = !holdsUserData;
    items.push_back(std::move(item));
  }
  return items;
}

// `toggled` holds the lines whose state differs from their default, not the ticked ones; != on two
// bools acts as exclusive or. Default on and toggled gives unticked, default off and toggled gives
// ticked. A line that is not selectable stays unticked even if its id is in the set.
bool isTicked(const AppsDetailItem& item, const std::set<std::string>& toggled) {
  return item.selectable && item.defaultOn != (toggled.count(item.id) > 0);
}

std::vector<AppsMovedLine> movedLines(const std::map<std::string, std::string>& moved,
                                      const std::map<std::string, uint64_t>& bytesByPath, const ShownPaths& paths) {
  std::vector<AppsMovedLine> lines;
  for (const auto& [before, after] : moved) {
    auto bytes = bytesByPath.find(before);
    // The line shows the old path, but the name the item has in the Trash, which can differ from
    // its old one. An item without a recorded size counts as 0 and so sorts last.
    lines.push_back({before, paths.shown(before), fileNameOf(after), bytes == bytesByPath.end() ? 0 : bytes->second});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const AppsMovedLine& a, const AppsMovedLine& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.id < b.id;
  });
  return lines;
}

// Prepares the values first, then picks the sentence by kind. Notes about the app itself use its
// name or the raw path; notes about single items use `where`, the path as the screen shows it.
// Fields that a note leaves empty are harmless as long as its sentence has no place for them, so a
// new kind must use only what its maker fills in.
std::string noteText(const UninstallService::Note& note, const ShownPaths& paths) {
  using Kind = UninstallService::Note::Kind;
  const QString app = q(note.name);
  const QString path = q(note.path);
  const QString where = note.path.empty() ? QString() : q(paths.shown(note.path));
  const QString failure = note.failure ? failureLine(note.path, *note.failure) : QString();
  auto about = [](const QString& text, const QString& value) { return text.arg(value).toStdString(); };
  switch (note.kind) {
    case Kind::viaSoftwareCentre:
      return about(AppsLists::tr("%1 is removed with your software centre, so Brindlemoor left it in place."), app);
    case Kind::appGone:
      // Both values go into one arg() call, which replaces the markers in a single pass. With two
      // chained calls, a "%2" inside the app's name would be replaced by the path.
      return AppsLists::tr("%1 is no longer at %2.").arg(app, path).toStdString();
    case Kind::notAppImageFolder:
      return about(AppsLists::tr("Brindlemoor only moves AppImages from your AppImage folders; %1 stayed."), path);
    case Kind::notPlainAppImage:
      return about(AppsLists::tr("%1 is not a plain AppImage file, so it stayed."), app);
    case Kind::appUnreadable:
      return AppsLists::tr("Reading %1: %2").arg(path, q(note.line)).toStdString();
    case Kind::appNotRechecked:
      return about(AppsLists::tr("%1 could not be re-checked before moving, so nothing moved."), app);
    case Kind::appChanged:
      return about(AppsLists::tr("%1 changed since Brindlemoor read it (an update?), so nothing moved. Look again."),
                   app);
    case Kind::appNotMoved:
      // Without a recorded failure the shorter sentence is used, since the longer one would end in
      // empty brackets.
      if (failure.isEmpty())
        return about(AppsLists::tr("%1 could not be moved to the Trash. Its data stayed too."), app);
      return AppsLists::tr("%1 could not be moved to the Trash (%2). Its data stayed too.")
          .arg(app, failure)
          .toStdString();
    case Kind::appNotVerified:
      return about(
          AppsLists::tr("What reached the Trash is not the copy of %1 that was checked. It can go back from Activity."),
          app);
    case Kind::appOpen:
      return about(AppsLists::tr("%1 was open when the move began, so nothing moved. Quit it and move it again."), app);
    case Kind::installedAgain:
      return about(AppsLists::tr("%1 belongs to an app that is installed again \u2014 left in place."), where);
    case Kind::appIndexIncomplete:
      return about(AppsLists::tr("%1 could not be matched safely: an installed app could not be read."), where);
    case Kind::recentlyModified:
      return about(AppsLists::tr("%1 changed in the last day \u2014 left in place."), where);
    case Kind::olderLook:
      return about(AppsLists::tr("%1 comes from an older look \u2014 look again first."), where);
    case Kind::changed:
      return about(AppsLists::tr("%1 changed since it was measured \u2014 left in place."), where);
    case Kind::cannotMoveSafely:
      return about(AppsLists::tr("%1 cannot be moved safely \u2014 left in place."), where);
    case Kind::alreadyGone:
      return about(AppsLists::tr("%1 was already gone."), where);
    case Kind::notAppData:
      return about(AppsLists::tr("%1 is not in a place Brindlemoor moves app data from \u2014 left in place."), where);
    case Kind::notRechecked:
      return about(AppsLists::tr("%1 could not be re-checked \u2014 left in place."), where);
    case Kind::notMoved:
      if (failure.isEmpty()) return about(AppsLists::tr("%1 could not be moved."), where);
      return AppsLists::tr("%1 could not be moved (%2).").arg(where, failure).toStdString();
    case Kind::notVerified:
      return about(
          AppsLists::tr(
              "What reached the Trash from %1 is not the item that was checked. It can go back from Activity."),
          where);
    case Kind::recheckFailed:
      return about(AppsLists::tr("Brindlemoor could not re-check these items, so nothing moved (%1)."), q(note.line));
    case Kind::journal:
      // The failure line is the whole sentence here, so a journal note without a failure gives an
      // empty text.
      return failure.toStdString();
  }
  return note.line;
}

std::vector<std::string> noteTexts(const std::vector<UninstallService::Note>& notes, const ShownPaths& paths) {
  std::vector<std::string> texts;
  for (const UninstallService::Note& note : notes) texts.push_back(noteText(note, paths));
  return texts;
}

// Removes each move whose two paths are equal and adjusts the sums to match. With A moved to A
// (100 bytes), B moved into the Trash (40 bytes) and movedBytes 140, only B stays among the moves,
// movedBytes becomes 40, and A gets a notMoved note.
UninstallService::RecycleOutcome withoutUnmoved(UninstallService::RecycleOutcome outcome) {
  for (auto moved = outcome.movedPaths.begin(); moved != outcome.movedPaths.end();) {
    if (moved->first != moved->second) {
      ++moved;
      continue;
    }
    const std::string path = moved->first;
    auto bytes = outcome.bytesByPath.find(path);
    if (bytes != outcome.bytesByPath.end()) {
      // The sum is unsigned, so a plain subtraction of more than it holds would wrap around to a
      // huge number; it stops at 0 instead.
      outcome.movedBytes = outcome.movedBytes >= bytes->second ? outcome.movedBytes - bytes->second : 0;
      outcome.bytesByPath.erase(bytes);
    }
    // Only the path is filled in, so noteText picks the sentence without a reason.
    outcome.notes.push_back({UninstallService::Note::Kind::notMoved, path, {}, {}, {}});
    // erase invalidates the iterator of the removed entry and returns the next one, which is why
    // the loop header does not advance.
    moved = outcome.movedPaths.erase(moved);
  }
  // With no move left the app cannot have moved, and moveResult would otherwise choose the "is in
  // the Trash" headline by this flag.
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
  // Two or more moved items can be put back whatever the outcome says; a single one follows
  // outcome.canPutBack, and with none there is nothing to put back.
  result.canPutBack = (result.movedCount >= 1 && outcome.canPutBack) || result.movedCount >= 2;
  result.lines = movedLines(outcome.movedPaths, outcome.bytesByPath, paths);
  result.notes = noteTexts(outcome.notes, paths);
  const QString name = q(appName);
  // appMoved is tested first, so it wins over `leftovers`. The last branch is for an installed app
  // that stayed while some of its items went, and it names their number instead of the app.
  if (outcome.appMoved) {
    result.headline = AppsLists::tr("%1 is in the Trash").arg(name).toStdString();
    result.backHeadline = AppsLists::tr("%1 is back where it was").arg(name).toStdString();
  } else if (leftovers) {
    result.headline = AppsLists::tr("What %1 left is in the Trash").arg(name).toStdString();
    result.backHeadline = AppsLists::tr("What %1 left is back where it was").arg(name).toStdString();
  } else {
    result.headline =
        words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) of %1 are in the Trash"), result.movedCount, name);
    result.backHeadline =
        words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) of %1 are back where they were"), result.movedCount, name);
  }
  return result;
}

JobClosing jobClosing(const UninstallService::RecycleOutcome& outcome, const ShownPaths& paths) {
  const auto moved = static_cast<int64_t>(outcome.movedPaths.size());
  // Tells an item that left its place without being listed in movedPaths from one that did not
  // move. It affects only the closing line of a job with no moves, where nothingMovedNotice needs
  // the difference.
  const bool left = std::any_of(outcome.records.begin(), outcome.records.end(),
                                [](const MoveRecord& record) { return leftItsPlace(record); });
  // Only a job that moved nothing counts as failed. After a partial move the line gives the number
  // and size, and the notes are left to moveResult.
  if (moved == 0) return {nothingMovedNotice(lines(outcome.notes, paths), left).toStdString(), true};
  return {words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) \u00b7 %1 went to the Trash. Put it back from Activity."),
                moved, QString::fromStdString(formatByteCount(outcome.movedBytes))),
          false};
}

std::string detailFailedMessage(const std::string& appName, const std::string& detail) {
  const QString name = QString::fromStdString(appName);
  if (detail.empty())
    return AppsLists::tr(
               "Brindlemoor couldn\u2019t look for what %1 keeps, so nothing of it is listed and nothing was changed. "
               "Pick the app again to try once more.")
        .arg(name)
        .toStdString();
  // Name and detail are filled in one pass, so a "%1" or "%2" inside the reader's own words stays
  // as it is.
  return AppsLists::tr(
             "Brindlemoor couldn\u2019t look for what %1 keeps (%2), so nothing of it is listed and nothing was "
             "changed. Check that you can open that folder in Files, then pick the app again.")
      .arg(name, QString::fromStdString(detail))
      .toStdString();
}

std::string nothingMovedMessage(const UninstallService::RecycleOutcome& outcome, const ShownPaths& paths) {
  if (outcome.notes.empty()) return nothingMovedNotice(QStringList()).toStdString();
  std::string joined;
  // The line break goes in front of each note after the first, so the text does not end with an
  // empty line.
  for (const std::string& note : noteTexts(outcome.notes, paths)) joined += (joined.empty() ? "" : "\n") + note;
  return joined;
}

// Builds up to three sentences. With 3 restored, 1 already back and 2 stayed, all three appear in
// that order. With none restored but 2 already back, the "Put back" sentence is replaced, so that
// the note does not begin with "Put back 0". The sentence about what stayed is added in either
// case.
std::string putBackNote(int64_t restored, uint64_t bytes, int64_t stayed, int64_t alreadyBack) {
  std::string note = words(QT_TRANSLATE_N_NOOP("AppsLists", "Put back %n item(s) (%1)."), restored,
                           QString::fromStdString(formatByteCount(bytes)));
  if (alreadyBack >= 1 && restored == 0)
    note = words(QT_TRANSLATE_N_NOOP("AppsLists", "%n item(s) were already back where they were."), alreadyBack)
               .toStdString();
  else if (alreadyBack >= 1)
    note.append(" ").append(
        words(QT_TRANSLATE_N_NOOP("AppsLists", "%n were already back."), alreadyBack).toStdString());
  if (stayed >= 1)
    note.append(" ").append(words(QT_TRANSLATE_N_NOOP("AppsLists",
                                                      "%n stayed in the Trash: something now sits where it was, "
                                                      "or the Trash was emptied."),
                                  stayed)
                                .toStdString());
  return note;
}

}  // namespace bm::appsLists
