/*
 * Turns the Sweep's model values into finished strings and grid cells. The functions keep no state
 * between calls, and the ones that word a time or day take `now` from the caller. Templates are
 * filled as QString and leave as std::string through sweepText(). Some results are fragments for
 * others: neverTickedText() returns a sentence with a leading space that sweepSummary() appends to
 * its detail, stoppedText() becomes that detail after a stop, and tileDetailLine() falls back to
 * tileDetailText().
 */
#include "screens/sweep/SweepPageTexts.h"

#include <algorithm>
#include <set>

#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "model/RelativeTimeText.h"
#include "platform/DateText.h"
#include "platform/Unicode.h"
#include "screens/sweep/SweepWords.h"
#include "sweep/qt/SweepTileWords.h"

namespace bm::sweepPage {

namespace {

QString bytesArg(uint64_t bytes) {
  return sweepArg(formatByteCount(bytes));
}

// The cast drops the fraction towards zero: 12.9 seconds become 12.
int64_t wholeSeconds(Date date) {
  return static_cast<int64_t>(date.secondsSince1970);
}

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// A record without tiles counts as no sweep at all, so the header never claims a last Sweep that
// found nothing to list.
TitleAndDetail idleHeader(const std::optional<SweepRecord>& last, Date now) {
  if (!last || last->tiles.empty())
    return {
        sweepText(SweepWords::tr("Nothing swept yet")),
        sweepText(SweepWords::tr("Sweep finds caches, build products and downloads that come back on their own, and "
                                 "shows everything else for you to decide."))};
  return {
      sweepText(SweepWords::tr("Last Sweep: %1 could come back").arg(bytesArg(last->comingBackBytes()))),
      sweepText(SweepWords::tr("That was %1. Sweep again to see what\u2019s there now \u2014 nothing moves until you "
                               "choose.")
                    .arg(sweepArg(relativeTimeText(wholeSeconds(last->date), now))))};
}

// Both halves matter: 0 reclaimed with 0 ready means there was nothing to do, not that it was
// done, and a single byte still ready makes the answer false.
bool everythingReclaimed(uint64_t reclaimedBytes, uint64_t readyBytes) {
  return reclaimedBytes != 0 && readyBytes == 0;
}

// A set, so a path that is both in the installers tile and in the last reclaim is held once. Paths
// are matched as exact strings; a missing installers plan or a missing reclaim simply adds
// nothing.
std::set<std::string> sweepOwnPaths(const std::vector<SweepTile>& tiles,
                                    const std::optional<JournalEntry>& lastReclaim) {
  std::set<std::string> own;
  for (const SweepTile& tile : tiles)
    if (tile.kind == SweepTile::Kind::installers && tile.installers)
      for (const SweepInstallerPlan::Item& item : tile.installers->items) own.insert(item.path);
  // Put back or not: the page's headline still counts what that reclaim
  // moved, as moved or as come back.
  if (lastReclaim)
    for (const TrashedItem& item : lastReclaim->items) own.insert(item.originalPath);
  return own;
}

// Adds the redownloads and leftovers tiles to `worthBytes` and ignores the other kinds. With 3 GB
// worth a look, 2 GB of redownloads, 1 GB of leftovers and 5 GB of developer caches the result is
// 6 GB.
uint64_t yoursToLookAtBytes(const std::vector<SweepTile>& tiles, uint64_t worthBytes) {
  uint64_t total = worthBytes;
  for (const SweepTile& tile : tiles)
    if (tile.kind == SweepTile::Kind::redownloads || tile.kind == SweepTile::Kind::leftovers) total += tile.bytes;
  return total;
}

// Gives a name only if all roots are the same string. No roots, or two different ones, give
// nullopt, and neverTickedText() then leaves the folder out of its sentence.
std::optional<std::string> suggestedFolderName(const std::vector<std::string>& roots) {
  const std::set<std::string> distinct(roots.begin(), roots.end());
  if (distinct.size() != 1) return std::nullopt;
  // Trailing slashes go first, or the part after the last slash would be empty: "/data/Work/"
  // becomes "/data/Work" and then "Work". A root without a slash is returned whole.
  std::string root = *distinct.begin();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const size_t slash = root.rfind('/');
  return slash == std::string::npos ? root : root.substr(slash + 1);
}

// Chooses between four outcomes by which of the two amounts is above zero; with both at zero the
// result is empty, without even the leading space. `provider` and `folder` matter only when
// something was suggested.
std::string neverTickedText(uint64_t suggestedBytes, uint64_t yoursBytes, std::optional<IntelligenceProvider> provider,
                            const std::optional<std::string>& folder) {
  // Stays empty unless bytes were suggested; the branches that insert it below test the same
  // condition.
  QString suggestion;
  if (suggestedBytes > 0) {
    const QString name = provider ? sweepArg(std::string(displayName(*provider))) : SweepWords::tr("Your assistant");
    suggestion =
        folder ? SweepWords::tr("%1 suggests %2 more in %3").arg(name, bytesArg(suggestedBytes), sweepArg(*folder))
               : SweepWords::tr("%1 suggests %2 more").arg(name, bytesArg(suggestedBytes));
  }
  // Said after another sentence.
  const auto following = [](const QString& sentence) { return std::string(" ").append(sweepText(sentence)); };
  // Both values go into one arg() call, which replaces all markers in a single pass. With two
  // chained calls, a folder name inside `suggestion` that contained "%2" would be taken for a
  // marker.
  if (suggestedBytes > 0 && yoursBytes > 0)
    return following(SweepWords::tr("%1, and %2 is yours to look at \u2014 never ticked for you.")
                         .arg(suggestion, bytesArg(yoursBytes)));
  if (suggestedBytes > 0) return following(SweepWords::tr("%1 \u2014 never ticked for you.").arg(suggestion));
  if (yoursBytes > 0)
    return following(
        SweepWords::tr("%1 more is yours to look at \u2014 never ticked for you.").arg(bytesArg(yoursBytes)));
  return {};
}

// Names the kinds by the same group text that sweepTileTitle() uses, so the sentence matches the
// titles over the tiles. An empty list gives an empty string.
std::string stoppedText(const std::vector<SweepTile::Kind>& unread) {
  if (unread.empty()) return {};
  std::vector<std::string> names;
  for (SweepTile::Kind kind : unread) {
    // reclaimGroup() is asked of a tile, so a blank one carrying only the kind stands in for the
    // tile that was not read.
    SweepTile tile;
    tile.kind = kind;
    names.push_back(SweepTileWords::reclaimGroupText(tile.reclaimGroup()).toStdString());
  }
  return sweepText(SweepWords::tr("Stopped part-way: %1 went unread. Sweep again to read everything.")
                       .arg(SweepTileWords::nameList(names)));
}

// Names at most kNamed roots, in the order given, and counts the rest: five unread roots give
// three names "and 2 more".
std::string unreadCachesText(const std::vector<UnreadRoot>& unread, const std::vector<Target>& targets,
                             const std::string& home) {
  if (unread.empty()) return {};
  constexpr size_t kNamed = 3;
  std::vector<std::string> names;
  for (size_t i = 0; i < unread.size() && i < kNamed; ++i) {
    const UnreadRoot& root = unread[i];
    // The catalogue entry may be absent for a root's id. The folder then stands alone; otherwise
    // it follows the title in brackets, as in "Title (~/folder)".
    const auto target =
        std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.id == root.targetId; });
    const std::string folder = abbreviatedHomePath(root.path, home);
    names.push_back(target == targets.end() ? folder : target->title + " (" + folder + ")");
  }
  QString list = SweepTileWords::commaList(names);
  if (unread.size() > kNamed)
    list = SweepWords::tr("%1 and %2 more").arg(list, QString::number(unread.size() - kNamed));
  // Singular or plural follows the number of unread roots, not the length of the shortened list.
  return sweepText(
      unread.size() == 1
          ? SweepWords::tr("Left out of this Sweep because Brindlemoor couldn\u2019t read it: %1.").arg(list)
          : SweepWords::tr("Left out of this Sweep because Brindlemoor couldn\u2019t read them: %1.").arg(list));
}

// The cases are tried in order: everything reclaimed (all back, partly back, none back), then a
// stopped Sweep, then the plain result. So `putBack` is read only once everything was reclaimed,
// and `unread` only when that is not so. `neverTicked` is appended without a separator because it
// brings its own leading space.
TitleAndDetail sweepSummary(uint64_t reclaimedBytes, uint64_t readyBytes, const std::string& neverTicked,
                            const std::optional<SweepTotals::LastReclaimPutBack>& putBack,
                            const std::vector<SweepTile::Kind>& unread) {
  if (everythingReclaimed(reclaimedBytes, readyBytes)) {
    if (putBack && putBack->allCameBack())
      return {sweepText(SweepWords::tr("%1 moved \u00b7 all came back").arg(bytesArg(putBack->movedBytes))),
              sweepText(SweepWords::tr("All put back: nothing of it is in the Trash now.")) + neverTicked};
    // With 10 GB moved and 4 GB still in the Trash, the title says 4 GB and the detail says 10 GB
    // went and 6 GB came back. The subtraction relies on stillInTrashBytes never exceeding
    // movedBytes.
    if (putBack)
      return {sweepText(SweepWords::tr("%1 is still in the Trash").arg(bytesArg(putBack->stillInTrashBytes))),
              sweepText(
                  SweepWords::tr("%1 went to the Trash; %2 came back. Put the rest back from Activity at any time.")
                      .arg(bytesArg(putBack->movedBytes), bytesArg(putBack->movedBytes - putBack->stillInTrashBytes))) +
                  neverTicked};
    return {sweepText(SweepWords::tr("%1 went to the Trash").arg(bytesArg(reclaimedBytes))),
            sweepText(SweepWords::tr("Put it back from Activity at any time.")) + neverTicked};
  }
  if (!unread.empty())
    return {sweepText(SweepWords::tr("%1 can come back").arg(bytesArg(readyBytes))), stoppedText(unread) + neverTicked};
  return {sweepText(SweepWords::tr("%1 can come back").arg(bytesArg(readyBytes))),
          sweepText(SweepWords::tr("Ticked groups rebuild or download again on their own.")) + neverTicked};
}

// Only the scanned step has sums worth showing; any other step gets the bare title and the general
// detail.
TitleAndDetail catalogSummary(AppStep step, const std::vector<Target>& worthClearing, std::optional<Date> measuredAt,
                              Date now, int leftOut) {
  const std::string fallback = sweepText(
      SweepWords::tr("Every cache the catalog knows. Each Sweep measures them; nothing moves until you tick it."));
  if (step != AppStep::scanned) return {sweepText(SweepWords::tr("All caches")), fallback};
  uint64_t total = 0;
  for (const Target& target : worthClearing) total += target.estimatedBytes;
  // Narrowed to int because the count that tr() puts in for %n, and uses to pick the plural form,
  // is an int.
  const int count = static_cast<int>(worthClearing.size());
  TitleAndDetail summary{
      sweepText(SweepWords::tr("All caches \u00b7 %1 in %n group(s)", nullptr, count).arg(bytesArg(total))), fallback};
  // Without a time the title still carries the sum, but the detail stays general and `leftOut` is
  // not mentioned.
  if (!measuredAt) return summary;
  summary.detail = sweepText(SweepWords::tr("Measured %1. Tick what to clean now; switch off \u201cIn Sweep\u201d to "
                                            "leave a group out of every Sweep.")
                                 .arg(sweepArg(relativeTimeText(wholeSeconds(*measuredAt), now))));
  // "All caches" lists only groups of 10 MB or more; the Sweep's tiles may
  // hold smaller ones.
  if (leftOut > 0) {
    // Appended in place: GCC 12 takes `" " + std::string` for an overflow.
    summary.detail += ' ';
    summary.detail += sweepText(
        SweepWords::tr("Not\u00a0listed:\u00a0%n smaller group(s), each under 10\u00a0MB.", nullptr, leftOut));
  }
  return summary;
}

// Measured tiles come first, then the kinds still being read, each group in its given order. A
// cell without a tile marks one still being read. Nothing is merged here: a kind present in both
// lists gets two cells.
std::vector<Cell> gridCells(const std::vector<SweepTile>& tiles, const std::vector<SweepTile::Kind>& measuring) {
  std::vector<Cell> cells;
  for (const SweepTile& tile : tiles) cells.push_back({tile.kind, tile});
  for (SweepTile::Kind kind : measuring) cells.push_back({kind, std::nullopt});
  return cells;
}

// Each kind words its own line; the counts and names come from the tile's own methods, so the text
// follows whatever the tile currently holds.
std::string tileDetailText(const SweepTile& tile) {
  using Kind = SweepTile::Kind;
  // A suffix with its own leading separator, empty when nothing was skipped, so the branches can
  // append it without a check. The developer, app caches and redownloads lines use it.
  const std::string leftOut =
      tile.skippedTitles.empty()
          ? std::string()
          : sweepText(SweepWords::tr(" \u00B7 %1 left out").arg(SweepTileWords::nameList(tile.skippedTitles)));
  switch (tile.kind) {
    case Kind::developer: {
      // The apps the caches belong to when they are all an app's (an
      // editor's caches are no build products); else what the catalogue
      // calls them.
      const std::vector<std::string> apps = tile.topAppNames(3);
      const std::vector<std::string> titles = tile.topTargetTitles();
      // A single source that is no app is enough to switch from app names to catalogue titles;
      // with no titles either, the general wording stands in.
      const std::string text = !apps.empty() && tile.otherSources().empty()
                                   ? sweepText(SweepWords::tr("Caches of %1").arg(SweepTileWords::nameList(apps)))
                               : !titles.empty() ? sweepText(SweepTileWords::commaList(titles))
                                                 : sweepText(SweepWords::tr("Build products and tool caches"));
      return text + leftOut;
    }
    case Kind::appCaches: {
      // Apps are counted; what is no app (thumbnails, font caches) is named.
      const int count = static_cast<int>(tile.appCount());
      const std::vector<std::string> others = tile.otherSources();
      std::vector<std::string> parts;
      // A count of zero apps is told only when there is nothing else to name, so the sentence
      // always has a subject.
      if (count > 0 || others.empty()) parts.push_back(sweepText(SweepWords::tr("%n app(s)", nullptr, count)));
      constexpr size_t kNamed = 3;
      // Up to three others are all named. From four on, two are named and the rest counted: 4 give
      // two names and "2 other", 5 give two names and "3 other". The counted rest is therefore
      // never a single cache that could have been named in its place.
      const size_t named = others.size() <= kNamed ? others.size() : kNamed - 1;
      parts.insert(parts.end(), others.begin(), others.begin() + static_cast<std::ptrdiff_t>(named));
      if (named < others.size())
        parts.push_back(
            sweepText(SweepWords::tr("%n other cache(s)", nullptr, static_cast<int>(others.size() - named))));
      return sweepText(SweepWords::tr("%1 \u00B7 each rebuilds what it needs").arg(SweepTileWords::nameList(parts))) +
             leftOut;
    }
    case Kind::installers:
      // Without a plan, or with an empty one, there is nothing to count, so the line describes the
      // kind in general.
      if (tile.installers && !tile.installers->items.empty()) {
        const auto count = tile.installers->items.size();
        return sweepText(SweepWords::tr("%n installer(s) whose app is already installed", nullptr, int(count)));
      }
      return sweepText(SweepWords::tr("Packages, Flatpak refs, AppImages and snaps of apps already installed"));
    case Kind::redownloads: {
      const std::vector<std::string> apps = tile.topAppNames(3);
      // The models wording needs app names to put in front; a models-only tile without any falls
      // through to the general line below.
      if (tile.isModelsOnly() && !apps.empty())
        return sweepText(
                   SweepWords::tr("%1 models \u00B7 downloaded again on use").arg(SweepTileWords::nameList(apps))) +
               leftOut;
      const std::vector<std::string> titles = tile.topTargetTitles();
      const QString which = titles.empty() ? SweepWords::tr("review first") : SweepTileWords::commaList(titles);
      return sweepText(SweepWords::tr("Big, but slow to get back \u2014 %1").arg(which)) + leftOut;
    }
    case Kind::leftovers: {
      const int64_t count = tile.distinctAppCount();
      return sweepText(SweepWords::tr("%n removed app(s) \u00B7 %1", nullptr, int(count))
                           .arg(SweepTileWords::leftoversMatchText(tile.leftoversMatch())));
    }
    case Kind::trash:
      return sweepText(SweepWords::tr(
          "Only emptying it frees space, and that can\u2019t be undone \u2014 so it\u2019s its own button."));
  }
  // Each case above returns, so this serves only a kind value that no case covers.
  return {};
}

// Takes the departed app's name into the line only for a leftovers tile that has a group with the
// app's id, compared in lower case on both sides. Every other combination gives the plain
// tileDetailText().
std::string tileDetailLine(const SweepTile& tile, const std::optional<DepartedApp>& departed, Date now) {
  if (tile.kind != SweepTile::Kind::leftovers || !departed) return tileDetailText(tile);
  const std::string wanted = lowered(departed->appId);
  const bool matched = std::any_of(tile.orphans.begin(), tile.orphans.end(),
                                   [&](const SweepLeftoverGroup& group) { return lowered(group.appId) == wanted; });
  if (!matched) return tileDetailText(tile);
  const QString day = dateText::isSameDay(departed->departedAt, now)
                          ? SweepWords::tr("today")
                          : sweepArg(dateText::weekdayName(departed->departedAt));
  QString line = SweepWords::tr("%1, removed %2").arg(sweepArg(departed->name), day);
  // The departed app is already named, so it leaves the set before the rest is counted. Three ids
  // with its own among them give "and 2 more"; its own alone drops that part of the line.
  std::set<std::string> others = tile.removedAppIds();
  others.erase(foldedForComparison(departed->appId));
  if (const auto more = static_cast<int64_t>(others.size()); more > 0)
    line += " \u00b7 " + SweepWords::tr("and %1 more").arg(more);
  return sweepText(line + " \u00b7 " + SweepTileWords::leftoversMatchText(tile.leftoversMatch()));
}

}  // namespace bm::sweepPage
