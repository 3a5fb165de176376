/*
 * Turns a System Data breakdown into the texts, part lists and bar widths that the card, the sheet
 * and the bar show. The functions keep no state and work from the breakdown or parts they are
 * given. A size without a value means unknown, and several functions keep that apart from a
 * measured zero. Some feed others: barSegments filters the parts for segmentWidths and
 * barAccessibilityLabel, and splitParts yields the further parts that moreRowText and moreRowBytes
 * describe.
 */
#include "screens/systemdata/SystemDataWords.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "disk/SystemDataTexts.h"
#include "screens/systemdata/SystemDataWording.h"

namespace bm::SystemDataWords {
namespace {

using Kind = SystemDataPart::Kind;
using Completeness = SystemDataBreakdown::Completeness;

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// A swap file Linux uses in the home folder is counted here too.
QString whatTheSystemFiles(const std::optional<SystemDataBreakdown>& breakdown) {
  if (breakdown && breakdown->systemInHomeBytes > 0)
    return SystemDataWording::tr(
        "What fills the disk outside your home folder and apps, and Linux\u2019s swap file in your home folder.");
  return SystemDataWording::tr("What fills the disk outside your home folder and apps.");
}

// Plain ASCII only: a translation that starts with an accented or non-Latin letter is left as the
// translator wrote it.
bool isLowerAscii(QChar c) {
  return c >= u'a' && c <= u'z';
}

QString capitalised(QString text) {
  if (!text.isEmpty() && isLowerAscii(text[0])) text[0] = text[0].toUpper();
  return text;
}

// A source text of disk/SystemDataTexts in the user's language.
QString translated(const char* source, int n = -1) {
  // The context must match the class name SystemDataWording, under which its tr() looks texts up;
  // otherwise the source text comes back untranslated. With n at -1 Qt applies no plural form and
  // leaves %n alone.
  return QCoreApplication::translate("SystemDataWording", source, nullptr, n);
}

// The total must not be zero; both callers check that first. Rounds down, so 1,999 of 2,000 gives
// 99 and not 100, and a named sum larger than the total is held at 100.
int wholeShare(uint64_t named, uint64_t total) {
  const double share = std::min(static_cast<double>(named) / static_cast<double>(total), 1.0);
  return static_cast<int>(std::floor(share * 100));
}

}  // namespace

// Short names meant to stand inside a list in running text, hence mostly lower case; cardSummary
// capitalises the line when such a name opens it. The switch has no default, so a compiler can
// warn when a new kind lacks a phrase.
QString phrase(Kind kind) {
  switch (kind) {
    case Kind::snapshots:
      return SystemDataWording::tr("snapshots");
    case Kind::operatingSystem:
      return QStringLiteral("Linux");
    case Kind::virtualMemory:
      return SystemDataWording::tr("swap");
    case Kind::startup:
      return SystemDataWording::tr("startup files");
    case Kind::developerTools:
      return SystemDataWording::tr("added software");
    case Kind::updates:
      return SystemDataWording::tr("package downloads");
    case Kind::systemCaches:
      return SystemDataWording::tr("system caches");
    case Kind::sharedLibrary:
      return SystemDataWording::tr("shared app files");
    case Kind::otherAccounts:
      return SystemDataWording::tr("other accounts");
    case Kind::unexplained:
      break;
  }
  return SystemDataWording::tr("unexplained");
}

// The operating system part carries its own name, which replaces the plain "Linux" of the kind.
QString phrase(const SystemDataPart& part) {
  if (part.kind == Kind::operatingSystem) return qs(SystemData::systemNameOf(part));
  return phrase(part.kind);
}

// --- Card ---------------------------------------------------------------

QString cardHeadline(const std::optional<SystemDataBreakdown>& breakdown) {
  if (!breakdown) return SystemDataWording::tr("Measuring\u2026");
  const bool limited = breakdown->completeness == Completeness::limitedBuild;
  // A limited build never shows its total as the headline, even when it has one. A total that is
  // missing or zero in other builds leads to the named amount below.
  if (breakdown->totalBytes && *breakdown->totalBytes > 0 && !limited)
    return qs(formatByteCount(*breakdown->totalBytes));
  if (limited) return SystemDataWording::tr("Not measurable here");
  return SystemDataWording::tr("%1 named").arg(qs(formatByteCount(breakdown->namedBytes)));
}

int cardNamedShare(const SystemDataBreakdown& breakdown) {
  if (!breakdown.totalBytes || *breakdown.totalBytes == 0) return 0;
  const int share = wholeShare(breakdown.namedBytes, *breakdown.totalBytes);
  // Named bytes can reach the total while some are still unexplained; 99 then keeps the card from
  // claiming that everything is named beside an unexplained amount.
  return share == 100 && breakdown.unexplainedBytes.value_or(0) > 0 ? 99 : share;
}

QString cardSummary(const std::optional<SystemDataBreakdown>& breakdown, size_t maxNames) {
  if (!breakdown)
    return SystemDataWording::tr("Naming what fills the disk outside your home folder and apps. Reads only.");
  if (breakdown->completeness == Completeness::limitedBuild)
    return SystemDataWording::tr("The Flatpak build can\u2019t look outside your home folder. \u2192");

  QStringList names;
  // Takes the names in the breakdown's own order, and at most three however large maxNames is: 5
  // still gives three, 2 gives two. Parts of unknown or zero size are named too.
  for (const SystemDataPart& part : breakdown->parts)
    if (part.kind != Kind::unexplained && static_cast<size_t>(names.size()) < std::min<size_t>(maxNames, 3))
      names << phrase(part);

  QString line;
  // With 62 of 100 bytes named and two parts, the line begins "62% named: snapshots, swap. " and
  // the ending below adds the unexplained amount. Without a usable total the percentage is dropped
  // and the names open the line.
  if (breakdown->totalBytes && *breakdown->totalBytes > 0) {
    line = SystemDataWording::tr("%1% named: ").arg(cardNamedShare(*breakdown));
    if (!names.empty()) line += names.join(", ") + ". ";
  } else if (!names.empty()) {
    line = capitalised(names.join(", ")) + ". ";
  }
  if (breakdown->completeness == Completeness::homeNotMeasured)
    return line + SystemDataWording::tr("Scan your home folder to size the rest. \u2192");
  return line + SystemDataWording::tr("%1 unexplained. \u2192")
                    .arg(qs(formatByteCount(breakdown->unexplainedBytes.value_or(0))));
}

// --- Sheet --------------------------------------------------------------

QString sheetTitle(const std::optional<SystemDataBreakdown>& breakdown) {
  // Only a missing total gives the bare title; a total of zero is still written out, unlike in
  // cardHeadline.
  if (!breakdown || !breakdown->totalBytes) return SystemDataWording::tr("System Data");
  return SystemDataWording::tr("System Data \u00b7 %1").arg(qs(formatByteCount(*breakdown->totalBytes)));
}

// Applies no cap at 99, so this share can read 100 where cardNamedShare gives 99 for the same
// breakdown.
int sheetNamedShare(const SystemDataBreakdown& breakdown) {
  if (!breakdown.totalBytes || *breakdown.totalBytes == 0) return 0;
  return wholeShare(breakdown.namedBytes, *breakdown.totalBytes);
}

QString sheetSummary(const std::optional<SystemDataBreakdown>& breakdown) {
  if (!breakdown) return whatTheSystemFiles(breakdown);
  switch (breakdown->completeness) {
    case Completeness::homeNotMeasured:
      return whatTheSystemFiles(breakdown) + ' ' +
             SystemDataWording::tr("The total needs your home folder measured \u2014 the next Sweep does that.");
    case Completeness::limitedBuild:
      return whatTheSystemFiles(breakdown) + ' ' +
             SystemDataWording::tr(
                 "The Flatpak build can\u2019t look outside your home folder, so most of it stays unnamed here.");
    case Completeness::complete:
    case Completeness::homeIncomplete:
      break;
  }
  return whatTheSystemFiles(breakdown) + ' ' +
         SystemDataWording::tr("Brindlemoor names %1% of it.").arg(sheetNamedShare(*breakdown));
}

std::vector<SystemDataPart> listableParts(const SystemDataBreakdown& breakdown) {
  std::vector<SystemDataPart> parts;
  // An optional without a value compares unequal to zero, so a part of unknown size stays in the
  // list and only a measured zero is dropped.
  for (const SystemDataPart& part : breakdown.parts)
    if (part.kind != Kind::unexplained && part.bytes != uint64_t{0}) parts.push_back(part);
  return parts;
}

// Tells which kinds have a button at all; whether it is offered is for the sheet's isAvailable. A
// kind added here also becomes prominent in splitParts.
std::optional<Action> action(const SystemDataPart& part) {
  switch (part.kind) {
    case Kind::snapshots:
      return Action::snapshots;
    case Kind::updates:
      return Action::softwareUpdate;
    case Kind::otherAccounts:
      return Action::users;
    default:
      return std::nullopt;
  }
}

QString actionTitle(Action action) {
  switch (action) {
    case Action::softwareUpdate:
      return SystemDataWording::tr("Software Update");
    case Action::users:
      // The desktop's panel is "Users": it keeps no groups.
      return SystemDataWording::tr("Users");
    case Action::snapshots:
      break;
  }
  return SystemDataWording::tr("Show snapshots");
}

// Picks up to five parts to show and leaves the rest for the "more" row. Parts of at least 5% of
// the total, or with an action, rank first, then larger before smaller. With a total of 1,000 the
// threshold is 50: given sizes 300, 200, 100, 60, 40 and snapshots of unknown size, the snapshots
// take the fifth place and the 40 goes to further.
Split splitParts(const std::vector<SystemDataPart>& listable, uint64_t total) {
  const auto threshold = static_cast<uint64_t>(static_cast<double>(total) * 0.05);
  auto prominent = [threshold](const SystemDataPart& part) {
    return part.bytes.value_or(0) >= threshold || action(part).has_value();
  };
  std::vector<size_t> ranking(listable.size());
  std::iota(ranking.begin(), ranking.end(), 0);
  // Sorts indices rather than parts, so the listing order survives for the final split; the stable
  // sort lets the earlier part win a tie.
  std::stable_sort(ranking.begin(), ranking.end(), [&](size_t a, size_t b) {
    const bool pa = prominent(listable[a]), pb = prominent(listable[b]);
    if (pa != pb) return pa;
    return listable[a].bytes.value_or(0) > listable[b].bytes.value_or(0);
  });
  std::vector<bool> isShown(listable.size(), false);
  // Prominence only ranks and never excludes: with five parts or fewer, even tiny ones are shown.
  for (size_t i = 0; i < std::min<size_t>(5, ranking.size()); ++i) isShown[ranking[i]] = true;
  Split split;
  // Walks the list in its original order, so neither half is sorted by size.
  for (size_t i = 0; i < listable.size(); ++i) (isShown[i] ? split.shown : split.further).push_back(listable[i]);
  return split;
}

// Qt's plural forms take an int. Clamping keeps a huge count from wrapping, and a negative one
// from reaching translated() as its "no plural" value.
int countOf(const SystemDataPart& part) {
  return static_cast<int>(std::clamp<int64_t>(part.count, 0, INT_MAX));
}

QString partLabel(const SystemDataPart& part) {
  const SystemData::PartTexts texts = SystemData::partTexts(part);
  // A label that holds the system's name is filled with it and returns here, so a count is not
  // applied to it.
  if (texts.systemNamed) return translated(texts.label).arg(qs(SystemData::systemNameOf(part)));
  return texts.countedLabel ? translated(texts.label, countOf(part)) : translated(texts.label);
}

QString partExplanation(const SystemDataPart& part) {
  const SystemData::PartTexts texts = SystemData::partTexts(part);
  return texts.countedExplanation ? translated(texts.explanation, countOf(part)) : translated(texts.explanation);
}

std::optional<QString> partNote(const SystemDataPart& part) {
  const char* note = SystemData::partTexts(part).note;
  if (!note) return std::nullopt;
  return translated(note);
}

QString detailLine(const SystemDataPart& part) {
  QString line = partExplanation(part);
  // Needs two lower-case letters in a row before it capitalises, so an opening like "iP" keeps its
  // spelling. The length check must come first, as line[1] is read.
  if (line.size() >= 2 && isLowerAscii(line[0]) && isLowerAscii(line[1])) line = capitalised(line);
  if (const std::optional<QString> note = partNote(part)) line += ' ' + *note;
  return line;
}

// Names the first four parts and adds an ellipsis from the fifth on: six parts give "6 more", four
// names and the ellipsis. The list may be empty, which leaves the names blank.
QString moreRowText(const std::vector<SystemDataPart>& further) {
  const size_t n = further.size();
  QStringList phrases;
  for (size_t i = 0; i < std::min<size_t>(4, n); ++i) phrases << phrase(further[i]);
  const int count = static_cast<int>(n);
  return SystemDataWording::tr("%n more part(s) \u2014 %1%2", nullptr, count)
      .arg(phrases.join(", "), n >= 5 ? QStringLiteral("\u2026") : QString());
}

uint64_t moreRowBytes(const std::vector<SystemDataPart>& further) {
  uint64_t total = 0;
  for (const SystemDataPart& part : further)
    if (part.countsTowardNamed) total = saturatingAdd(total, part.bytes.value_or(0));
  return total;
}

namespace {

// What the blocks the home's file system keeps back are, by its kind.
QString reserveNote(ReserveKind kind) {
  // The returned text still holds %1, which footnotes() replaces with the reserved size, so a new
  // case must keep that placeholder.
  switch (kind) {
    case ReserveKind::forRoot:
      return SystemDataWording::tr(
          "%1 more is reserved by the file system for the administrator. It holds no files "
          "and isn\u2019t counted here or as free space.");
    case ReserveKind::forMetadata:
      return SystemDataWording::tr(
          "%1 more is set aside by btrfs for its own metadata. It holds no files and "
          "isn\u2019t counted here or as free space.");
    case ReserveKind::unnamed:
      break;
  }
  return SystemDataWording::tr(
      "%1 more is kept back by the file system. It holds no files and isn\u2019t counted "
      "here or as free space.");
}

}  // namespace

// The order is fixed: the unexplained rest, then the file system's reserve, then the overcount. A
// note is added only when its amount is above zero, so the result can be empty.
std::vector<Footnote> footnotes(const SystemDataBreakdown& breakdown) {
  std::vector<Footnote> notes;
  for (const SystemDataPart& part : breakdown.parts) {
    if (part.kind != Kind::unexplained || !part.bytes || *part.bytes == 0) continue;
    QString text = SystemDataWording::tr(
                       "%1 unexplained \u2014 mostly what Linux keeps to itself: package databases, services\u2019 "
                       "data and system state in /var/lib.")
                       .arg(qs(formatByteCount(*part.bytes)));
    if (const std::optional<QString> note = partNote(part)) text += ' ' + *note;
    notes.push_back({text, false, 3});
    // Stops after the first unexplained part with a size, so there is at most one such note.
    break;
  }
  if (breakdown.reservedBytes > 0)
    notes.push_back({reserveNote(breakdown.reserveKind).arg(qs(formatByteCount(breakdown.reservedBytes))), true, 2});
  if (breakdown.homeOvercountBytes > 0)
    notes.push_back(
        {SystemDataWording::tr(
             "Your home folder and the parts named here add up to more than the disk uses \u2014 figures read "
             "at other moments, or files the file system compresses, count more than they take \u2014 so System "
             "Data here is what was measured outside it."),
         true, 3});
  return notes;
}

// --- Bar and rows -------------------------------------------------------

QString sizeText(const SystemDataPart& part) {
  // A known size wins even when it is zero; the dash stands only for an unknown size without a
  // snapshot count to give instead.
  if (part.bytes) return qs(formatByteCount(*part.bytes));
  // Snapshots whose space snapper doesn't tell: how many there are.
  if (part.kind == Kind::snapshots && part.count > 0) return SystemDataWording::tr("%n kept", nullptr, countOf(part));
  return QStringLiteral("\u2014");
}

std::vector<SystemDataPart> barSegments(const SystemDataBreakdown& breakdown) {
  std::vector<SystemDataPart> segments;
  for (const SystemDataPart& part : breakdown.parts)
    if (part.bytes && *part.bytes > 0 && (part.countsTowardNamed || part.kind == Kind::unexplained))
      segments.push_back(part);
  return segments;
}

// Shares out what the 2-point gaps leave: sizes 75 and 25 in a width of 202 give 150 and 50. The
// 2-point minimum is not taken back from the others, so sizes 999 and 1 in 102 give 99.9 and 2,
// which with the gap runs past the width.
std::vector<double> segmentWidths(const std::vector<SystemDataPart>& segments, double width) {
  double total = 0;
  for (const SystemDataPart& part : segments) total += static_cast<double>(part.bytes.value_or(0));
  // Keeps the division below valid when the sizes sum to zero.
  total = std::max(total, 1.0);
  // The count becomes a double before 1 is subtracted, so an empty list gives no gap instead of a
  // wrapped unsigned number.
  const double gaps = std::max(0.0, 2.0 * (static_cast<double>(segments.size()) - 1));
  const double available = std::max(0.0, width - gaps);
  std::vector<double> widths;
  for (const SystemDataPart& part : segments)
    widths.push_back(std::max(available * static_cast<double>(part.bytes.value_or(0)) / total, 2.0));
  return widths;
}

QString barAccessibilityLabel(const std::vector<SystemDataPart>& segments) {
  QStringList pieces;
  // Reads the size without a check, so pass only segments that have one, as barSegments returns.
  for (const SystemDataPart& part : segments) pieces << partLabel(part) + ' ' + qs(formatByteCount(*part.bytes));
  return pieces.join(", ");
}

// Parts of unknown size and the unexplained rest are pinned: they show even when they alone exceed
// maxRows. The others fill the remaining room in breakdown order. With eight parts, two of them
// pinned, and maxRows 5, the first three others join the two. A negative maxRows leaves only the
// pinned ones.
std::vector<SystemDataPart> visibleRows(const SystemDataBreakdown& breakdown, int maxRows) {
  const std::vector<SystemDataPart>& parts = breakdown.parts;
  if (maxRows >= 0 && static_cast<size_t>(maxRows) >= parts.size()) return parts;
  auto pinned = [](const SystemDataPart& part) { return !part.bytes || part.kind == Kind::unexplained; };
  const auto pinnedCount = static_cast<int>(std::count_if(parts.begin(), parts.end(), pinned));
  int room = std::max(0, maxRows - pinnedCount);
  std::vector<SystemDataPart> rows;
  for (const SystemDataPart& part : parts) {
    if (pinned(part)) {
      rows.push_back(part);
    } else if (room > 0) {
      rows.push_back(part);
      --room;
    }
  }
  return rows;
}

QString restLine(const SystemDataBreakdown& breakdown, const std::vector<SystemDataPart>& shown) {
  size_t hidden = 0;
  uint64_t bytes = 0;
  for (const SystemDataPart& part : breakdown.parts) {
    // Matches by id, so the shown rows may be copies and in another order.
    const bool isShown =
        std::any_of(shown.begin(), shown.end(), [&](const SystemDataPart& row) { return row.id() == part.id(); });
    if (isShown) continue;
    ++hidden;
    bytes = saturatingAdd(bytes, part.bytes.value_or(0));
  }
  // An empty text tells the caller that no part was left out.
  if (hidden == 0) return "";
  const int count = static_cast<int>(hidden);
  return SystemDataWording::tr("%n more named part(s) \u00b7 %1 \u2014 all listed under System Data on Today.", nullptr,
                               count)
      .arg(qs(formatByteCount(bytes)));
}

}  // namespace bm::SystemDataWords
