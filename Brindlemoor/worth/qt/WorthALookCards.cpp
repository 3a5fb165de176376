/*
 * Turns the model's phases, reports and progress into card states, without changing the model.
 * worthALookCards() asks one builder per review; each starts from cardOf(), which sets whether the
 * card opens or waits, then adds the detail and, once the review is done, a value. walkRunning()
 * and snapshotRunning() word the line shown while work goes on, and give nothing when there is
 * none.
 */
#include "worth/qt/WorthALookCards.h"

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "platform/NumberText.h"
#include "vault/FormatCompactCount.h"
#include "worth/qt/WorthALookModel.h"
#include "worth/qt/WorthWords.h"

namespace bm {
namespace {

using State = WorthALookCardState;
using Kind = ReviewPhase::Kind;

QString bytes(uint64_t count) {
  return QString::fromStdString(formatByteCount(count));
}

QString grouped(int64_t count) {
  return QString::fromStdString(numberText::grouped(count));
}

State cardOf(WorthALookReview review, QString title, const ReviewPhase& phase) {
  State card;
  card.review = review;
  card.title = std::move(title);
  // Only a finished review opens; one that never ran waits.
  card.enabled = phase.kind == Kind::done;
  card.waiting = phase.kind == Kind::notRun;
  return card;
}

State::Value quietNone() {
  return {State::Value::Kind::quiet, WorthWords::tr("None")};
}

State::Value figure(QString text) {
  return {State::Value::Kind::figure, std::move(text)};
}

State largeOldCard(const WorthALookModel& model) {
  const ReviewPhase& phase = model.largeOldPhase();
  State card = cardOf(WorthALookReview::largeOld, WorthWords::tr("Large & old files"), phase);
  // An unavailable review gives its reason in place of the usual line.
  card.detail = phase.kind == Kind::unavailable ? phase.message : WorthWords::tr("not opened in a year");
  if (phase.kind == Kind::done) {
    uint64_t sum = 0;
    if (model.largeOld())
      for (const LargeOldItem& item : model.largeOld()->items) sum = saturatingAdd(sum, item.physicalBytes);
    // A finished review without a report, or whose items add up to nothing, shows "None" rather
    // than a figure of zero.
    card.value = sum == 0 ? quietNone() : figure(bytes(sum));
  }
  // Can be set in every phase, since walkRunning() gives nothing unless the review is running.
  card.running = walkRunning(phase, model.walkProgress(), false);
  return card;
}

State duplicatesCard(const WorthALookModel& model) {
  const ReviewPhase& phase = model.duplicatesPhase();
  State card = cardOf(WorthALookReview::duplicates, WorthWords::tr("Exact duplicates"), phase);
  const std::optional<DuplicateReport>& report = model.duplicates();
  switch (phase.kind) {
    case Kind::unavailable:
      card.detail = phase.message;
      break;
    case Kind::notRun:
    case Kind::running:
      card.detail = WorthWords::tr("byte-identical");
      break;
    case Kind::done: {
      const int64_t copies = report ? report->extraCopyCount() : 0;
      // Groups may be listed though no extra copy can go. `held` tells that case from an empty
      // report, so the card does not say that nothing is byte-identical when something is.
      const bool held = report && !report->groups.empty();
      // The count is grouped by hand; %n only picks the form.
      card.detail =
          copies <= 0
              ? (held ? WorthWords::tr("byte-identical, none can go") : WorthWords::tr("none byte-identical"))
              : WorthWords::tr("%1 file(s), byte-identical", nullptr, static_cast<int>(copies)).arg(grouped(copies));
      const uint64_t extra = report ? report->extraBytes() : 0;
      card.value = extra == 0 ? quietNone() : figure(bytes(extra));
      break;
    }
  }
  // Once the model has progress of a comparison, it takes the place of the walk's, and the flag
  // changes the words with it: "compared" instead of "files read".
  const bool comparing = model.compareProgress().has_value();
  card.running = walkRunning(phase, comparing ? model.compareProgress() : model.walkProgress(), comparing);
  return card;
}

// None where the system keeps no snapshots: no card at all.
std::optional<State> snapshotsCard(const WorthALookModel& model) {
  const LocalSnapshotsModel& snapshots = model.snapshotsModel();
  const ReviewPhase& phase = model.snapshotsPhase();
  if (snapshots.tool() == LocalSnapshotsModel::Tool::none) return std::nullopt;
  State card = cardOf(WorthALookReview::snapshots, WorthWords::tr("Local snapshots"), phase);
  card.tone = State::Tone::neutral;
  if (snapshots.tool() == LocalSnapshotsModel::Tool::timeshift) {
    // Readable only by root: shown, never offered, as packages are.
    card.detail = WorthWords::tr("managed in Timeshift \u00b7 read-only");
    if (phase.kind == Kind::done) card.value = {State::Value::Kind::quiet, QStringLiteral("Timeshift")};
    // Returns before the running line is set, so the Timeshift card shows no progress.
    return card;
  }
  // Nothing here frees snapshots by itself: the card says what they are.
  const QString itself = WorthWords::tr("snapper's copies of the system");
  card.detail = phase.kind == Kind::unavailable ? itself + QStringLiteral(" \u00b7 ") + phase.message : itself;
  if (phase.kind == Kind::done) {
    const std::vector<LocalSnapshot>& listed = model.snapshots();
    uint64_t sum = 0;
    // One snapshot of unknown size would make the sum too low, so the card falls back to the
    // count: sizes of 2 GB, 1 GB and unknown give "3", not 3 GB.
    bool sized = true;
    for (const LocalSnapshot& snapshot : listed) {
      if (!snapshot.bytes) sized = false;
      sum = saturatingAdd(sum, snapshot.bytes.value_or(0));
    }
    if (listed.empty())
      card.value = quietNone();
    else
      card.value = figure(sized ? bytes(sum) : QString::number(listed.size()));
  }
  card.running = snapshotRunning(snapshots.session(), phase);
  return card;
}

}  // namespace

std::optional<WorthALookCardState::Running> walkRunning(const ReviewPhase& phase,
                                                        const std::optional<ReviewProgress>& progress, bool comparing) {
  if (phase.kind != Kind::running) return std::nullopt;
  if (!progress) return State::Running{std::nullopt, WorthWords::tr("Starting")};
  // Before the first item the share of the budget is passed on but the words stay "Starting", so
  // the card does not say that 0 files were read.
  if (progress->itemsSeen == 0) return State::Running{progress->budgetFraction, WorthWords::tr("Starting")};
  // Grouped up to 9,999, then compact ("12K").
  const QString count = QString::fromStdString(formatCompactCount(static_cast<int64_t>(progress->itemsSeen)));
  const QString line =
      comparing ? WorthWords::tr("%1 compared").arg(count) : WorthWords::tr("%1 files read").arg(count);
  return State::Running{progress->budgetFraction, line};
}

std::optional<WorthALookCardState::Running> snapshotRunning(const SnapshotReviewSession& session,
                                                            const ReviewPhase& phase) {
  // Asked before the phase, because a deletion is told by the session's stage and shows its
  // progress whatever the phase is.
  if (session.stage() == SnapshotReviewSession::Stage::deleting && session.progress()) {
    const auto finished = static_cast<int64_t>(session.progress()->finished.size());
    const int64_t total = session.progress()->total;
    // With 2 of 5 finished this gives 0.4 and "Deleting 3 of 5", counting the one in hand; with
    // all 5 finished min() holds the text at "5 of 5" instead of 6. max() keeps a total of 0 from
    // being a divisor.
    return State::Running{static_cast<double>(finished) / static_cast<double>(std::max<int64_t>(total, 1)),
                          WorthWords::tr("Deleting %1 of %2").arg(std::min(finished + 1, total)).arg(total)};
  }
  if (phase.kind == Kind::running) return State::Running{std::nullopt, WorthWords::tr("Listing")};
  return std::nullopt;
}

std::vector<WorthALookCardState> worthALookCards(const WorthALookModel& model) {
  std::vector<WorthALookCardState> cards = {largeOldCard(model), duplicatesCard(model)};
  // Added last, so the first two cards keep their places whether or not this one exists.
  if (std::optional<State> snapshots = snapshotsCard(model)) cards.push_back(std::move(*snapshots));
  return cards;
}

}  // namespace bm
