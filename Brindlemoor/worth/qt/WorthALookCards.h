#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "reviews/qt/ReviewPhase.h"
#include "scan/ReviewProgress.h"

namespace bm {

class SnapshotReviewSession;
class WorthALookModel;

// Which review sheet a card opens.
enum class WorthALookReview { largeOld, duplicates, snapshots };

// What one Worth a look card shows, read from the model.
struct WorthALookCardState {
  struct Value {
    enum class Kind { working, quiet, figure, none };
    Kind kind = Kind::none;
    QString text;
    bool operator==(const Value&) const = default;
  };
  struct Running {
    std::optional<double> fraction;  // none: indeterminate
    QString caption;
    bool operator==(const Running&) const = default;
  };
  enum class Tone { review, neutral };

  WorthALookReview review = WorthALookReview::largeOld;
  QString title;
  QString detail;
  Value value;
  Tone tone = Tone::review;
  bool enabled = false;
  bool waiting = false;
  std::optional<Running> running;
  bool operator==(const WorthALookCardState&) const = default;
};

// The cards: large and old, duplicates, and snapshots where the system
// keeps them (snapper, or Timeshift read-only).
std::vector<WorthALookCardState> worthALookCards(const WorthALookModel& model);

// The live state of a card whose review walks ("1,234 files read") or
// compares files ("250 compared"): none unless it runs.
std::optional<WorthALookCardState::Running> walkRunning(const ReviewPhase& phase,
                                                        const std::optional<ReviewProgress>& progress, bool comparing);
std::optional<WorthALookCardState::Running> snapshotRunning(const SnapshotReviewSession& session,
                                                            const ReviewPhase& phase);

}  // namespace bm
