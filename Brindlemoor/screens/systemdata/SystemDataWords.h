#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/SystemDataBreakdown.h"

namespace bm::SystemDataWords {

// The short wording of a kind inside the card's and the sheet's sentences
// ("package downloads", "system caches").
QString phrase(SystemDataPart::Kind kind);
// The same for a part: the system itself by its distribution's name.
QString phrase(const SystemDataPart& part);

// --- Card ---------------------------------------------------------------

QString cardHeadline(const std::optional<SystemDataBreakdown>& breakdown);
// `maxNames`: at most this many names (of three); a narrow card names fewer
// so that its line keeps to three lines.
QString cardSummary(const std::optional<SystemDataBreakdown>& breakdown, size_t maxNames = 3);
// The named share in whole percent; 99 rather than 100 while anything is
// unexplained.
int cardNamedShare(const SystemDataBreakdown& breakdown);

// --- Sheet --------------------------------------------------------------

QString sheetTitle(const std::optional<SystemDataBreakdown>& breakdown);
QString sheetSummary(const std::optional<SystemDataBreakdown>& breakdown);
// The named share in whole percent (0 without a total); the sheet keeps 100.
int sheetNamedShare(const SystemDataBreakdown& breakdown);

// The parts the sheet lists: everything but the unexplained part and parts
// of exactly 0 bytes (parts without a size stay).
std::vector<SystemDataPart> listableParts(const SystemDataBreakdown& breakdown);

// What a part's button leads to: local snapshots open their review; the
// downloaded packages the software centre's updates, other accounts the
// desktop's users settings. The other system's shared folder and developer
// app have no counterpart here.
enum class Action { snapshots, softwareUpdate, users };
// The action of a part, by its kind alone.
std::optional<Action> action(const SystemDataPart& part);
QString actionTitle(Action action);

struct Split {
  std::vector<SystemDataPart> shown;    // at most five, in the breakdown's order
  std::vector<SystemDataPart> further;  // the rest, in the breakdown's order
};
// The five most telling parts first: those of 5 % of `total` or more or
// with an action, then by size.
Split splitParts(const std::vector<SystemDataPart>& listable, uint64_t total);

// How many a counted part holds (other accounts, snapshots), for plurals.
int countOf(const SystemDataPart& part);
// A part's name, explanation and note, translated.
QString partLabel(const SystemDataPart& part);
QString partExplanation(const SystemDataPart& part);
std::optional<QString> partNote(const SystemDataPart& part);

// The explanation (capitalised when it starts with two lower-case letters)
// and the note.
QString detailLine(const SystemDataPart& part);
// "3 more parts — swap, added software, system caches"
QString moreRowText(const std::vector<SystemDataPart>& further);
uint64_t moreRowBytes(const std::vector<SystemDataPart>& further);

struct Footnote {
  QString text;
  bool dim = false;  // tertiary ink
  int maxLines = 2;
};
std::vector<Footnote> footnotes(const SystemDataBreakdown& breakdown);

// --- Bar and rows -------------------------------------------------------

// The size of a part, else its value text ("3 kept" snapshots), else "—".
QString sizeText(const SystemDataPart& part);
// Sized parts that count toward the named bytes, and the unexplained part.
std::vector<SystemDataPart> barSegments(const SystemDataBreakdown& breakdown);
// Each segment's width in a bar `width` wide: 2-point gaps, at least 2
// points each.
std::vector<double> segmentWidths(const std::vector<SystemDataPart>& segments, double width);
QString barAccessibilityLabel(const std::vector<SystemDataPart>& segments);

// The legend's rows: every part when they fit, else the unsized and the
// unexplained parts always and the first others up to `maxRows`.
std::vector<SystemDataPart> visibleRows(const SystemDataBreakdown& breakdown, int maxRows);
// "4 more named parts · 1.2 GB — all listed in Storage."; empty when every
// part is shown.
QString restLine(const SystemDataBreakdown& breakdown, const std::vector<SystemDataPart>& shown);

}  // namespace bm::SystemDataWords
