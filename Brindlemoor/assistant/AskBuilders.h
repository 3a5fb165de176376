#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/AnswerDecoding.h"
#include "assistant/IntelligenceFacts.h"
#include "base/BMSection.h"
#include "disk/StorageReport.h"
#include "disk/SystemDataBreakdown.h"
#include "scan/Finding.h"
#include "sweep/SweepTile.h"

namespace bm {

class PathPolicy;

// A question the Ask palette offers before the user types.
struct AskSuggestion {
  std::string question;
  std::optional<std::string> path;  // the item asked about, in its "~" form
  bool operator==(const AskSuggestion&) const = default;
};

// What a follow-up chip does: open a page of the main window, or open the
// snapshots review over the System Data sheet (the page of `overview`), as
// the sheet's own "Show snapshots" button does.
struct AskChipAction {
  enum class Kind { open, snapshots };
  Kind kind = Kind::open;
  BMSection section = BMSection::today;  // the page it opens

  static AskChipAction open(BMSection section) { return {Kind::open, section}; }
  static AskChipAction snapshots() { return {Kind::snapshots, BMSection::overview}; }
  bool operator==(const AskChipAction&) const = default;
};

struct AskChip {
  std::string title;
  AskChipAction action;
  bool isPrimary = false;
  bool operator==(const AskChip&) const = default;
};

// What the Ask builders read of the home scan.
struct AskScanFacts {
  bool hasScanned = false;
  std::optional<StorageReport> storage;
  uint64_t homeBytes = 0;
  std::optional<uint64_t> applicationsBytes;
  bool wasTruncated = false;
  std::vector<Finding> rankedFindings;  // largest first, none inside another
};

// The path tests of the findings, as the kit's verdicts decide them.
struct AskPathTests {
  std::function<bool(std::string_view path)> inTrash;
  std::function<bool(const Finding& finding)> personal;
};

// The topic guessed from a question's words when the assistant failed:
// "system" gives systemData; "remove", "free", "reclaim", "delete", "clean"
// or "back" give reclaim (plain substrings of the lower-cased question).
std::optional<AskTopic> guessAskTopic(std::string_view question);

// Three questions: System Data, getting 20 GB back, and the biggest item
// that may be named to the assistant (judged by `paths`), or where the
// space went.
std::vector<AskSuggestion> makeAskSuggestions(const AskScanFacts& scan,
                                              const std::optional<SystemDataBreakdown>& breakdown,
                                              const PathPolicy& paths, const AskPathTests& tests);

// The follow-up chips of a topic. `breakdown`: nothing before System Data
// was measured; `readyBytes`: what the Sweep gives back at once, nothing
// without a Sweep.
std::vector<AskChip> makeAskChips(std::optional<AskTopic> topic, const std::optional<SystemDataBreakdown>& breakdown,
                                  std::optional<uint64_t> readyBytes, bool hasScanned);

// The measured facts that go with every question. `sweepTiles`: nothing
// without a Sweep. Items are named as `paths` allows.
IntelligenceFacts::Ask makeAskFacts(const AskScanFacts& scan, const std::vector<SweepTile>* sweepTiles,
                                    const std::optional<SystemDataBreakdown>& breakdown, const PathPolicy& paths,
                                    const AskPathTests& tests);

// The name of a Sweep tile's kind in the Ask facts and the palette.
std::string askTileName(const SweepTile& tile);

// How a group comes back, in the words of the Ask facts.
std::string comesBackFact(ComesBack comesBack);

}  // namespace bm
