/*
 * Turns the apps model's records and figures into the translated titles, sentences and labels of
 * the Apps screen, keeping no state between calls. Sizes pass through bytesText and UTF-8 strings
 * through name before they reach a sentence. The left-behind texts rest on matchesOf, which works
 * out how an app's items were tied to it, so that the explanation and the shield note agree; the
 * installed-app texts share relativeAgeText and sizeFacts. Where several conditions hold at once,
 * the order of the checks decides which sentence wins. In a sentence, tr fills %n from its count,
 * and arg then fills %1 and up.
 */
#include "screens/apps/AppsTexts.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "apps/AppFacts.h"
#include "apps/qt/AppsLists.h"
#include "apps/qt/UninstallViewModel.h"
#include "base/ByteFormat.h"
#include "platform/NumberText.h"
#include "platform/Unicode.h"
#include "screens/apps/AppsWords.h"

namespace bm::appsTexts {
namespace {

// Inclusive lower bound for rowFacts: the largest group of an app's data is named in its row from
// exactly this size, while one of 104857599 bytes goes unmentioned.
constexpr uint64_t kBigPart = 104857600;  // 100 MiB

QString bytesText(uint64_t bytes) {
  return QString::fromStdString(formatByteCount(bytes));
}

QString name(const std::string& text) {
  return QString::fromStdString(text);
}

// How a left-behind app's items were tied to it: by its app ID, by a name
// it was recorded under (the names as the items carry them, each once), or
// both.
struct LeftBehindMatches {
  // matchesOf leaves this set or `names` filled, or both. Readers depend on that: empty names are
  // taken to mean a match by ID.
  bool byIdentifier = false;
  QStringList names;
};

// Any entry not matched by identifier counts as matched by name. One pass collects both kinds, so
// an app with an ID folder and a named folder ends with the flag set and one name.
LeftBehindMatches matchesOf(const LeftBehindApp& app) {
  LeftBehindMatches matches;
  for (const OrphanLeftoverEntry& entry : app.entries) {
    if (entry.match == OrphanMatch::identifier) {
      matches.byIdentifier = true;
      continue;
    }
    // The last path component: ".config/Foo" gives "Foo". Without a slash rfind returns npos, and
    // npos + 1 wraps to 0, which keeps the whole path. Cutting at an ASCII slash cannot split a
    // UTF-8 character.
    const QString leaf = name(entry.path.substr(entry.path.rfind('/') + 1));
    // The comparison is case-sensitive, so "Foo" and "foo" are both listed, in the order the
    // entries first show them. The same name under settings and caches appears once.
    if (!matches.names.contains(leaf)) matches.names << leaf;
  }
  // No items at all: what the plan matches by default.
  if (matches.names.isEmpty()) matches.byIdentifier = true;
  return matches;
}

// "A", "A and B", "A, B and C".
QString joinedNames(const QStringList& names) {
  // An empty list gives an empty string and a single name comes back unchanged, so the "and" below
  // has something on both sides.
  if (names.size() <= 1) return names.join(QString());
  // For A, B and C, mid takes the first two, joined as "A, B", and back supplies "C". Both go into
  // one arg call, which substitutes in a single pass: a name that itself contains "%2" stays as it
  // is.
  return AppsWords::tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.back());
}

// "its app ID", "its name", "its app ID or its name", with their values
// when asked.
QString carriedText(const LeftBehindApp& app, bool withValues) {
  // Builds the phrase from up to two parts. With values, an app ID org.example.Foo and a recorded
  // name Foo give "its app ID, org.example.Foo, or its name, Foo"; without them the same app gives
  // "its app ID or its name".
  const LeftBehindMatches matches = matchesOf(app);
  QString identifier = AppsWords::tr("its app ID");
  if (withValues) identifier += QStringLiteral(", %1").arg(name(app.appId));
  if (matches.names.isEmpty()) return identifier;
  const int nameCount = static_cast<int>(matches.names.size());
  // The count picks the singular or plural form; the number itself is not shown, as the text holds
  // no %n.
  QString names = AppsWords::tr("its name(s)", nullptr, nameCount);
  if (withValues) names += QStringLiteral(", %1").arg(joinedNames(matches.names));
  if (!matches.byIdentifier) return names;
  // The values are set off by commas, so the one after the ID has to be closed before "or";
  // without values no comma is needed.
  return identifier + (withValues ? AppsWords::tr(", or ") : AppsWords::tr(" or ")) + names;
}

// The app's size and what its data comes to, in one sentence.
QString sizeFacts(const InstalledApp& app, bool dataUnread) {
  // Each case below has two wordings, because an unknown app size must be said to be unknown
  // rather than printed as a figure.
  const bool known = app.appSizeKnown;
  const QString size = bytesText(app.appSize);
  // The list beside the line holds none of what it keeps: a figure measured
  // before still stands (the title, the row and the page total count it),
  // named as not listed.
  if (dataUnread) {
    // No figure can be given for data that was not measured, nor for a secondary copy, whose data
    // is counted with the other copy. This test also guards the reads of app.data that follow.
    if (!app.data || app.data->unavailable || app.isSecondaryCopy)
      return known ? AppsWords::tr("The app is %1; what it keeps couldn\u2019t be listed.").arg(size)
                   : AppsWords::tr("The app\u2019s size is unknown; what it keeps couldn\u2019t be listed.");
    const int places = static_cast<int>(app.data->itemCount);
    const QString data = bytesText(app.data->bytes);
    // When the app's size is unknown it takes no placeholder, so %1 becomes the data's size and
    // arg gets one value instead of two. The place count goes in through %n in both wordings.
    return known
               ? AppsWords::tr("The app is %1; its data, %2 in %n place(s), couldn\u2019t be listed.", nullptr, places)
                     .arg(size, data)
               : AppsWords::tr("The app\u2019s size is unknown; its data, %1 in %n place(s), couldn\u2019t be listed.",
                               nullptr, places)
                     .arg(data);
  }
  // Absent data means the measuring has not delivered yet. This check has to stay ahead of the
  // ones below, which dereference app.data.
  if (!app.data)
    return known ? AppsWords::tr("The app is %1; measuring what it keeps\u2026").arg(size)
                 : AppsWords::tr("The app\u2019s size is unknown; measuring what it keeps\u2026");
  if (app.data->unavailable)
    return known ? AppsWords::tr("The app is %1; what it keeps needs your home folder.").arg(size)
                 : AppsWords::tr("The app\u2019s size is unknown; what it keeps needs your home folder.");
  // Tested before the figures are written, so that data shared between copies is not presented as
  // belonging to this one.
  if (app.isSecondaryCopy)
    return known ? AppsWords::tr("The app is %1. Its data is shared with the other copy, so nothing below is ticked.")
                       .arg(size)
                 : AppsWords::tr(
                       "The app\u2019s size is unknown. Its data is shared with the other copy, so nothing "
                       "below is ticked.");
  const int places = static_cast<int>(app.data->itemCount);
  const QString data = bytesText(app.data->bytes);
  return known
             ? AppsWords::tr("The app is %1, its data %2 in %n place(s).", nullptr, places).arg(size, data)
             : AppsWords::tr("The app\u2019s size is unknown, its data %1 in %n place(s).", nullptr, places).arg(data);
}

}  // namespace

// A page 800 wide gives 330.4, rounded to 330. At 700 the result 289 is raised to 300, and at 1000
// the result 413 is lowered to 400. A page not yet laid out, with width 0, gets 300.
int listColumnWidth(double pageWidth) {
  const double rounded = std::round(pageWidth * 0.413);
  return static_cast<int>(std::clamp(rounded, 300.0, 400.0));
}

std::optional<QString> headerSubtitle(const UninstallViewModel& model) {
  // The reading sentence is limited to a scan with no apps to show yet; during a later scan the
  // figures of the apps already listed can stay.
  if (model.isScanning() && model.apps().empty())
    return AppsWords::tr("Reading Flatpak apps, AppImages and the app menu\u2026");
  if (!model.hasScanned()) return std::nullopt;
  // The apps' own size is Today's Apps figure; their data lives in the home
  // folder's share, so it is said apart rather than added in.
  const uint64_t own = model.totalBundleBytes();
  // The smaller of the two is subtracted because the values are unsigned: with 3 GB of apps and a
  // total of 5 GB the data is 2 GB, and a total below the apps' own size gives 0 instead of
  // wrapping to a huge number.
  const uint64_t data = model.totalAppBytes() - std::min(own, model.totalAppBytes());
  const QString count = QString::number(model.sortedApps().size());
  // With no data beyond the apps themselves the "+ … of data" part is dropped, rather than showing
  // a zero.
  if (data > 0) return AppsWords::tr("%1 \u00b7 %2 + %3 of data").arg(count, bytesText(own), bytesText(data));
  return QStringLiteral("%1 \u00b7 %2").arg(count, bytesText(own));
}

// A chip carries a number once the model can vouch for it, and its bare title until then.
QString chipTitle(AppsFilter filter, const UninstallViewModel& model) {
  switch (filter) {
    case AppsFilter::all:
      return AppsWords::tr("All");
    case AppsFilter::unused:
      return model.hasScanned() ? AppsWords::tr("Unused 6 months \u00b7 %1").arg(model.unusedCount())
                                : AppsWords::tr("Unused 6 months");
    case AppsFilter::leftBehind:
      // Kept apps have rows of their own below; small traces are not counted.
      // A plan that could not tell gives no count: 0 would claim nothing.
      return model.leftBehindPlanned() && model.leftBehindCountKnown()
                 ? AppsWords::tr("Left behind \u00b7 %1").arg(model.leftBehindForList().size())
                 : AppsWords::tr("Left behind");
    case AppsFilter::bigData:
      // An empty optional means no count yet and is distinct from 0, which is shown as a number.
      if (std::optional<int64_t> count = model.bigDataCount())
        return AppsWords::tr("With big data \u00b7 %1").arg(*count);
      return AppsWords::tr("With big data");
  }
  // Reached if the value matches no enumerator. Leaving out a default case lets compilers warn
  // when a filter is added without a title.
  return {};
}

// Filters other than the left-behind one do not draw the eye. The plan must be there and hold at
// least one row; unlike chipTitle, this does not ask whether the count is known.
bool chipAttention(AppsFilter filter, const UninstallViewModel& model) {
  return filter == AppsFilter::leftBehind && model.leftBehindPlanned() && !model.leftBehindForList().empty();
}

QString measuringText(const MeasuringProgress& progress) {
  return AppsWords::tr("Measuring app data \u00b7 %1 of %2").arg(progress.done).arg(progress.total);
}

// Follows the model's current filter. The all-clear sentences come last in their cases, so work
// still running is not reported as a result.
QString emptySentence(const UninstallViewModel& model) {
  switch (model.filter()) {
    case AppsFilter::all:
      return AppsWords::tr("No apps found in the Flatpak installations, the AppImage folders or the app menu.");
    case AppsFilter::unused:
      return AppsWords::tr(
          "Nothing looks unused: the desktop\u2019s recently used list and file access times show every app opened "
          "in the last six months.");
    case AppsFilter::leftBehind:
      if (model.isPlanningLeftBehind()) return AppsWords::tr("Looking for what removed apps left behind\u2026");
      // The model's own note, where it has one, takes the place of the claim that nothing was left
      // behind.
      if (model.leftBehindNote()) return name(*model.leftBehindNote());
      return AppsWords::tr("Nothing left behind. Every removed app took its data with it.");
    case AppsFilter::bigData:
      if (model.measuring()) return measuringText(*model.measuring());
      return AppsWords::tr("No app keeps more than 1 GB of data.");
  }
  return {};
}

QString smallTracesText(int64_t count, uint64_t bytes, bool showing) {
  // Grouped like the rest of the app: the count is %1, and still picks the form.
  const QString grouped = QString::fromStdString(numberText::grouped(count));
  const int traces = static_cast<int>(count);
  // The hiding form names just the count; `bytes` is used in the other form.
  if (showing) return AppsWords::tr("Hide the %1 smaller trace(s)", nullptr, traces).arg(grouped);
  return AppsWords::tr("Plus %1 smaller trace(s), under 1 MB each \u00b7 %2 in all", nullptr, traces)
      .arg(grouped, bytesText(bytes));
}

// Works on the path instead of the app's name: "/apps/Foo-1.2.AppImage" becomes "Foo-1.2".
std::string copyName(const InstalledApp& app) {
  std::string file = app.appPath.substr(app.appPath.rfind('/') + 1);
  constexpr std::string_view suffix = ".appimage";
  // The suffix is compared in lower case but cut from the original, so the rest keeps its
  // spelling. The strict comparison of sizes leaves a file called just ".AppImage" whole, as
  // cutting it would give an empty name.
  if (file.size() > suffix.size() && lowercased(file.substr(file.size() - suffix.size())) == suffix)
    file.resize(file.size() - suffix.size());
  return file;
}

namespace {

// Settings leaves the switch by break and shares the final return, which therefore also serves a
// value outside the enumeration.
QString groupLabel(LeftoverGroup group) {
  switch (group) {
    case LeftoverGroup::appData:
      return AppsWords::tr("app data");
    case LeftoverGroup::caches:
      return AppsWords::tr("caches");
    case LeftoverGroup::loginItems:
      return AppsWords::tr("login items");
    case LeftoverGroup::savedState:
      return AppsWords::tr("saved state");
    case LeftoverGroup::settings:
      break;
  }
  return AppsWords::tr("settings");
}

}  // namespace

QString relativeAgeText(Date date, Date now) {
  using Unit = RelativeAge::Unit;
  const RelativeAge age = relativeAge(date, now);
  // The age is counted in 64 bits while tr takes an int for its plural form, so larger counts are
  // capped at INT_MAX instead of being narrowed to some other number.
  const int n = static_cast<int>(std::min<int64_t>(age.count, INT_MAX));
  switch (age.unit) {
    case Unit::today:
      break;
    case Unit::yesterday:
      return AppsWords::tr("yesterday");
    case Unit::days:
      return AppsWords::tr("%n day(s) ago", nullptr, n);
    case Unit::weeks:
      return AppsWords::tr("%n week(s) ago", nullptr, n);
    case Unit::months:
      return AppsWords::tr("%n month(s) ago", nullptr, n);
    case Unit::years:
      return AppsWords::tr("%n year(s) ago", nullptr, n);
  }
  return AppsWords::tr("today");
}

QString relativeDayText(Date date, Date now) {
  using Kind = RelativeDay::Kind;
  const RelativeDay day = relativeDay(date, now);
  switch (day.kind) {
    case Kind::today:
      break;
    case Kind::yesterday:
      return AppsWords::tr("yesterday");
    // A weekday and a full date read alike here: relativeDay has already put the right text in
    // `day`.
    case Kind::weekday:
    case Kind::date:
      return AppsWords::tr("on %1").arg(name(day.day));
  }
  return AppsWords::tr("today");
}

// The list is never empty, and where it holds two entries the second is the first without its
// trailing part. An app opened 5 days ago with a large cache gives the opening and the cache, then
// "Opened 5 days ago" alone.
QStringList rowFacts(const InstalledApp& app, Date now) {
  // Stays empty when there is neither a date nor an index record: nothing is then known, which is
  // not the same as "Never opened".
  std::optional<QString> opened;
  if (app.lastUsedDate)
    opened = AppsWords::tr("Opened %1").arg(relativeAgeText(*app.lastUsedDate, now));
  else if (app.spotlightIndexed)
    opened = AppsWords::tr("Never opened");
  std::optional<QString> big;
  if (app.data && app.data->largest && app.data->largest->bytes >= kBigPart)
    big = groupLabel(app.data->largest->group) + ' ' + name(formatByteCountCompact(app.data->largest->bytes));

  // Checked ahead of the other cases so that a row without an opening fact says why its data is
  // missing, rather than falling through to the developer's name.
  if (app.data && app.data->unavailable)
    return {opened ? *opened : AppsWords::tr("Data not measured \u2014 no home folder access")};
  // Comes before `big` is used, so a copy's row does not name data that is counted with the other
  // copy.
  if (app.isSecondaryCopy) {
    if (opened) return {AppsWords::tr("%1 \u00b7 data counted with the other copy").arg(*opened), *opened};
    return {AppsWords::tr("data counted with the other copy")};
  }
  if (opened) {
    if (big) return {AppsWords::tr("%1 \u00b7 %2").arg(*opened, *big), *opened};
    return {*opened};
  }
  if (big) return {*big};
  // Without an opening fact or a large group, the row says that measuring is still under way; once
  // data is there, it falls back to the developer or to the lack of a record.
  if (!app.data) return {AppsWords::tr("Measuring\u2026")};
  return {app.developer ? name(*app.developer) : AppsWords::tr("No opens on record")};
}

// Being kept outranks lying in the Trash. A kept app has no third, bare "Left … behind" form, so
// even its shortest line says that it was kept.
QStringList statusLines(const LeftBehindApp& app, bool kept) {
  const QString size = bytesText(appsLists::leftBehindBytes(app));
  if (kept)
    return {AppsWords::tr("Kept for a reinstall \u00b7 left %1 behind").arg(size),
            AppsWords::tr("Kept \u00b7 left %1").arg(size)};
  if (app.trashedAppPath)
    return {AppsWords::tr("In the Trash \u00b7 left %1 behind").arg(size),
            AppsWords::tr("In the Trash \u00b7 left %1").arg(size), AppsWords::tr("Left %1 behind").arg(size)};
  return {AppsWords::tr("Not installed \u00b7 left %1 behind").arg(size),
          AppsWords::tr("Not installed \u00b7 left %1").arg(size), AppsWords::tr("Left %1 behind").arg(size)};
}

QString installedTitle(const InstalledApp& app) {
  // With at least one other copy installed the file name is shown, because the app's name alone
  // would not tell which copy this is.
  const QString shown = name(app.otherCopies >= 1 ? copyName(app) : app.name);
  return AppsWords::tr("%1 takes %2").arg(shown, bytesText(appsLists::appTotalBytes(app)));
}

// Two sentences: when it was opened, then its size and its data's.
QString installedFacts(const InstalledApp& app, Date now, bool dataUnread) {
  // Unlike a list row, which leaves an unknown opening out, the detail states that there is no
  // record.
  QString opened;
  if (app.lastUsedDate)
    opened = AppsWords::tr("Opened %1.").arg(relativeAgeText(*app.lastUsedDate, now));
  else if (app.spotlightIndexed)
    opened = AppsWords::tr("Never opened.");
  else
    opened = AppsWords::tr("No record of opening it.");
  return opened + ' ' + sizeFacts(app, dataUnread);
}

// The app's name fills both places marked %1, since arg replaces every occurrence of the
// lowest-numbered placeholder.
QString installedShieldNote(const InstalledApp& app) {
  return AppsWords::tr(
             "Matched strictly: the app\u2019s ID, or a folder with exactly its name where apps keep settings, data "
             "and caches. Never by a loose name \u2014 a screenshot called \u201c%1 export.png\u201d is yours, not "
             "%1\u2019s.")
      .arg(name(app.name));
}

QString runningNotice(const InstalledApp& app) {
  return AppsWords::tr("%1 is open. Quit it first \u2014 a running app keeps rewriting its data while it moves.")
      .arg(name(app.name));
}

QString leftBehindTitle(const LeftBehindApp& app) {
  return AppsWords::tr("%1 left %2 behind").arg(name(app.name), bytesText(appsLists::leftBehindBytes(app)));
}

// The most specific knowledge wins: kept by choice, then a recorded time of trashing, then merely
// a path in the Trash, then not installed. How the items were matched is told in the first and
// last cases, with the actual ID and names in the last alone.
QString leftBehindExplanation(const LeftBehindApp& app, bool kept, Date now) {
  const int n = static_cast<int>(app.entries.size());
  const QString shown = name(app.name);
  if (kept)
    return AppsWords::tr("You kept these for a reinstall. %1 isn\u2019t installed; these %n item(s) carry %2.", nullptr,
                         n)
        .arg(shown, carriedText(app, false));
  if (app.trashedAt)
    return AppsWords::tr("You moved %1 to the Trash %2. These %n item(s) belonged to it.", nullptr, n)
        .arg(shown, relativeDayText(*app.trashedAt, now));
  if (app.trashedAppPath)
    return AppsWords::tr("%1 is in the Trash. These %n item(s) belonged to it.", nullptr, n).arg(shown);
  return AppsWords::tr("%1 isn\u2019t installed anymore. These %n item(s) carry %2.", nullptr, n)
      .arg(shown, carriedText(app, true));
}

QString leftBehindShieldNote(const LeftBehindApp& app) {
  const LeftBehindMatches matches = matchesOf(app);
  const QString shown = name(app.name);
  // Empty names imply a match by ID, as matchesOf guarantees, so the flag needs no test here. The
  // three wordings cover ID alone, ID and names, and names alone; claiming a rule that matched
  // nothing would mislead.
  if (matches.names.isEmpty())
    return AppsWords::tr(
               "Matched strictly: the app\u2019s ID in the folder\u2019s name, where apps keep their data. Never by a "
               "name alone \u2014 a screenshot called \u201c%1 export.png\u201d is yours, not %1\u2019s.")
        .arg(shown);
  if (matches.byIdentifier)
    return AppsWords::tr(
               "Matched strictly: the app\u2019s ID in the folder\u2019s name, or a folder with exactly a name "
               "Brindlemoor recorded for the app while it was installed. Never by a loose name \u2014 a screenshot "
               "called \u201c%1 export.png\u201d is yours, not %1\u2019s.")
        .arg(shown);
  return AppsWords::tr(
             "Matched strictly: a folder with exactly a name Brindlemoor recorded for the app while it was installed, "
             "where apps keep settings, data and caches. Never by a loose name \u2014 a screenshot called "
             "\u201c%1 export.png\u201d is yours, not %1\u2019s.")
      .arg(shown);
}

QString emptyDetailTitle(bool reading) {
  if (reading) return AppsWords::tr("Reading your apps\u2026");
  return AppsWords::tr("Pick an app to see what belongs to it");
}

QString resultSubtitle(const AppsMoveResult& result) {
  const int count = static_cast<int>(result.movedCount);
  return AppsWords::tr("%1 in %n item(s), listed in Activity. Put Back restores them until you empty the Trash.",
                       nullptr, count)
      .arg(bytesText(result.movedBytes));
}

// The states rank as moving, loading, nothing ticked, ready, so a count that is still being
// measured is not shown. The short form changes the moving and ready labels; 3 items give "Move 3
// items to the Trash" or "Move 3 items", each followed by the size.
QString primaryTitle(bool moving, bool loading, int64_t count, uint64_t bytes, bool shortForm) {
  if (moving) return shortForm ? AppsWords::tr("Moving\u2026") : AppsWords::tr("Moving to the Trash\u2026");
  if (loading) return AppsWords::tr("Measuring\u2026");
  if (count == 0) return AppsWords::tr("Nothing ticked");
  const int items = static_cast<int>(count);
  return (shortForm ? AppsWords::tr("Move %n item(s) \u00b7 %1", nullptr, items)
                    : AppsWords::tr("Move %n item(s) to the Trash \u00b7 %1", nullptr, items))
      .arg(bytesText(bytes));
}

QString confirmTitle(int64_t count, uint64_t bytes) {
  const int items = static_cast<int>(count);
  return AppsWords::tr("Move %n item(s) (%1) to the Trash?", nullptr, items).arg(bytesText(bytes));
}

// Expects at least one ticked item, since the first sentence is the list of names closed by a full
// stop.
QString confirmMessage(const std::vector<AppsDetailItem>& checked, bool somethingStays) {
  QStringList names;
  // Names at most four items to keep the question short; with six ticked, the text lists four "and
  // 2 more".
  for (size_t i = 0; i < checked.size() && i < 4; ++i) {
    // A copy, because trailing slashes are stripped first: "~/.config/Foo/" would otherwise yield
    // an empty last component instead of "Foo".
    std::string path = checked[i].displayPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    names << name(path.substr(path.rfind('/') + 1));
  }
  QString listed = names.join(", ");
  if (checked.size() > 4) listed = AppsWords::tr("%1 and %2 more").arg(listed, QString::number(checked.size() - 4));
  QStringList sentences{listed + '.'};
  // An unticked folder (its settings, say) does not go with them; a file (an
  // AppImage, a menu entry) holds nothing that could go with it.
  const auto folders =
      std::count_if(checked.begin(), checked.end(), [](const AppsDetailItem& item) { return item.isFolder; });
  // Takes precedence over the folder sentences, so the message does not promise that everything
  // goes while something was left unticked.
  if (somethingStays)
    sentences << AppsWords::tr("What you left unticked stays where it is.");
  else if (folders == 1)
    sentences << AppsWords::tr("Settings and data inside it go too.");
  else if (folders > 1)
    sentences << AppsWords::tr("Settings and data inside them go too.");
  sentences << AppsWords::tr("You can put everything back from Activity until the Trash is emptied.");
  return sentences.join(' ');
}

}  // namespace bm::appsTexts
