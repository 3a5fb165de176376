/*
 * Checks the status line built from a progress event, with a table that pairs events with the
 * exact words expected. The cases fix which detail wins when an event carries several, the wording
 * of the cleaning steps, and the closing line of the four phases. Target titles come from a lookup
 * passed in by the caller.
 */
#include <gtest/gtest.h>

#include "cleanup/qt/ProgressWords.h"

namespace bm {
namespace {

// The status line is worded here, from what the event reports.
TEST(ProgressWordsTest, EachReportIsWordedByTheScreen) {
  // Builds an event with both counters at zero. The fraction 0.5 is the same throughout and shows
  // up in none of the expected texts.
  auto event = [](Phase phase, std::optional<std::string> path, ProgressKind kind, ProgressStep step) {
    return ProgressEvent{phase, 0.5, std::move(path), 0, 0, kind, step};
  };
  ProgressEvent target = event(Phase::scanning, std::nullopt, ProgressKind::progress, ProgressStep::walking);
  target.targetID = "ide_caches";
  ProgressEvent unknown = target;
  // The title lookup answers this id with an empty string, and the words then fall back to the id
  // itself.
  unknown.targetID = "gone";
  ProgressEvent counted = event(Phase::scanning, "/h/a", ProgressKind::progress, ProgressStep::walking);
  // This event has a path as well as a count; the count wins, so the line reads "8192 items
  // scanned" and not "Scanning /h/a".
  counted.itemsProcessed = 8192;
  struct Case {
    ProgressEvent event;
    const char* words;
  };
  // While cleaning, the step picks the words and the path is left out. The last case has no
  // target, path or count, which gives an empty line.
  const Case cases[] = {
      {target, "Scanning Code editor caches"},
      {unknown, "Scanning gone"},
      {counted, "8192 items scanned"},
      {event(Phase::scanning, "/h/a", ProgressKind::progress, ProgressStep::walking), "Scanning /h/a"},
      {event(Phase::cleaning, "/h/a", ProgressKind::progress, ProgressStep::checking), "Checking caches"},
      {event(Phase::cleaning, "/h/a", ProgressKind::progress, ProgressStep::removing), "Cleaning caches"},
      {event(Phase::cleaning, "/h/a", ProgressKind::progress, ProgressStep::measuringFreeable),
       "Measuring what emptying the Trash frees"},
      {event(Phase::scanning, std::nullopt, ProgressKind::finished, ProgressStep::walking), "Scan complete"},
      {event(Phase::cleaning, std::nullopt, ProgressKind::finished, ProgressStep::checking), "Clean complete"},
      {event(Phase::scanningLeftovers, std::nullopt, ProgressKind::finished, ProgressStep::walking),
       "Leftover scan complete"},
      {event(Phase::cleaningLeftovers, std::nullopt, ProgressKind::finished, ProgressStep::walking),
       "Leftover clean complete"},
      {event(Phase::scanning, std::nullopt, ProgressKind::progress, ProgressStep::walking), ""},
  };
  auto titleOf = [](const std::string& id) { return id == "ide_caches" ? std::string("Code editor caches") : ""; };
  for (const Case& c : cases) EXPECT_EQ(progressWords(c.event, titleOf), QString::fromUtf8(c.words)) << c.words;
}

}  // namespace
}  // namespace bm
