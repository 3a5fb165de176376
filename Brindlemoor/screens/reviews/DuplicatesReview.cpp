/*
 * Fills the review sheet for duplicate files: headline, scope, notes, group cards, move bar and
 * confirmation overlay, read from the model's report and its session. Changes to the report,
 * phase, scope, protection or stage schedule a rebuild, while ticks, notices and move progress
 * schedule a refresh of what is there. Cards are added in batches across turns of the event loop,
 * and a build number stops batches that belong to an earlier build. `cards_` and `bar_` are plain
 * pointers to widgets of the current build, so each build resets them.
 */
#include "screens/reviews/DuplicatesReview.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "base/HomePath.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "screens/reviews/DuplicateGroupCard.h"
#include "screens/reviews/ReviewMoveBar.h"
#include "screens/reviews/ReviewWords.h"

namespace bm {
namespace {

using Stage = VaultReviewSession::Stage;

// A text on a panel of the kit's look, stretched to the column's width.
QWidget* emptyPanel(const QString& text, QWidget* parent) {
  auto* panel = new BMPanel(14, std::nullopt, parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(16, 16, 16, 16);
  auto* label = new BMText(text, BMType::body(), BMPalette::inkSecondary(), panel);
  label->setMaxLines(0);
  layout->addWidget(label);
  return panel;
}

}  // namespace

DuplicatesReview::DuplicatesReview(DuplicatesReviewModel& model, std::function<void()> onClose, QWidget* parent)
    : ReviewSheet(std::move(onClose), parent), model_(model) {
  header()->setExplanation(
      tr("Files of 1 MB or more that are the same byte for byte — compared by their contents, never by name or date. "
         "One copy in each group is suggested to keep and always stays; nothing is selected for you."));
  // A braced list in a range-for needs elements of one type, so a signal with other parameters has
  // to be connected on its own.
  for (auto signal : {&DuplicatesReviewModel::reportChanged, &DuplicatesReviewModel::phaseChanged,
                      &DuplicatesReviewModel::scopeChanged, &DuplicatesReviewModel::protectionChanged,
                      &DuplicatesReviewModel::walkProgressChanged, &DuplicatesReviewModel::compareProgressChanged})
    connect(&model_, signal, this, &DuplicatesReview::scheduleRebuild);
  VaultReviewSession& session = model_.session();
  // These three leave the set of cards as it is, so updating in place is enough and avoids
  // building the whole column again.
  connect(&session, &VaultReviewSession::selectionChanged, this, &DuplicatesReview::scheduleRefresh);
  connect(&session, &VaultReviewSession::noticeChanged, this, &DuplicatesReview::scheduleRefresh);
  connect(&session, &VaultReviewSession::moveProgressChanged, this, &DuplicatesReview::scheduleRefresh);
  // The stage decides the bar, the overlay and every card's select-all.
  connect(&session, &VaultReviewSession::stageChanged, this, &DuplicatesReview::scheduleRebuild);
  // Confirming adds or removes an overlay, which a refresh of ticks wouldn't do.
  connect(&session, &VaultReviewSession::confirmationChanged, this, &DuplicatesReview::scheduleRebuild);
  rebuildNow();
}

QString DuplicatesReview::headlineText() const {
  const std::optional<DuplicateReport>& report = model_.report();
  // Groups can exist with nothing to gain, for instance when their copies can't go, so this is
  // told apart from finding no copies at all. A missing report falls through to the next line.
  if (report && !report->groups.empty() && report->extraBytes() == 0)
    return tr("Exact copies found — none of them can go.");
  if (!report || report->extraBytes() == 0) return tr("No exact copies found.");
  const int64_t copies = report->extraCopyCount();
  // The cast count only picks the plural form; the figure shown comes from the full 64-bit count
  // through groupedCount().
  return ReviewWords::tr("%1 in %2 extra copy(s)", nullptr, static_cast<int>(copies))
      .arg(byteText(report->extraBytes()), groupedCount(copies));
}

QString DuplicatesReview::scopeText() const {
  const DuplicateScope& scope = model_.scope();
  if (scope.root == scope.home) return homeScopeText(HomeReview::duplicates);
  return tr("Looked in %1.").arg(QString::fromStdString(abbreviatedHomePath(scope.root, scope.home)));
}

std::vector<QString> DuplicatesReview::resultNotes() const {
  std::vector<QString> notes;
  const std::optional<DuplicateReport>& report = model_.report();
  // No notes until the phase is done, so a report still held while a new search runs doesn't show
  // its old remarks.
  if (!report || model_.phase().kind != ReviewPhase::Kind::done) return notes;
  // The order is a contract with buildContent(), which takes the reflink note from the front and
  // the time-limit note from the back. A third kind of note would break that pairing.
  if (report->cloneCopiesIgnored >= 1) {
    const int64_t n = report->cloneCopiesIgnored;
    notes.push_back(ReviewWords::tr("%1 more copy(s) are reflinked copies. Reflinked copies share their space with the "
                                    "original, so removing one would free nothing — they aren’t counted.",
                                    nullptr, static_cast<int>(n))
                        .arg(groupedCount(n)));
  }
  if (report->truncated) {
    QString text = tr("Stopped at the time limit — these groups are confirmed.");
    if (report->unconfirmedBytes != 0)
      text += tr(" Up to %1 of possible copies couldn’t be compared byte for byte in time, so they aren’t listed.")
                  .arg(byteText(report->unconfirmedBytes));
    notes.push_back(text);
  }
  return notes;
}

QString DuplicatesReview::progressText() const {
  // Comparing is tested first, so its count wins if both kinds of progress are set. With neither,
  // the text has no figure.
  if (model_.compareProgress()) {
    const auto seen = static_cast<int64_t>(model_.compareProgress()->itemsSeen);
    return tr("Comparing contents — %1 file(s) so far.", nullptr, pluralForm(seen)).arg(groupedCount(seen));
  }
  if (model_.walkProgress()) {
    const auto seen = static_cast<int64_t>(model_.walkProgress()->itemsSeen);
    return tr("Reading your folders — %1 item(s) so far.", nullptr, pluralForm(seen)).arg(groupedCount(seen));
  }
  return tr("Looking…");
}

void DuplicatesReview::buildContent(QWidget* column) {
  QLayout* layout = column->layout();
  header()->setHeadline({BMTextRun{headlineText(), std::nullopt, std::nullopt}});
  layout->addWidget(new ReviewNote(
      "folder", scopeText(), tr("Choose folder…"), [this] { model_.chooseFolder(); }, column));
  const std::vector<QString> notes = resultNotes();
  if (!notes.empty()) {
    // Notes are non-empty only if a report exists, so it can be dereferenced here. With just one
    // note, front and back are the same element, and the two conditions pick the icon that fits
    // it.
    const std::optional<DuplicateReport>& report = model_.report();
    if (report->cloneCopiesIgnored >= 1)
      layout->addWidget(new ReviewNote("square.on.square", notes.front(), {}, {}, column));
    if (report->truncated) layout->addWidget(new ReviewNote("clock", notes.back(), {}, {}, column));
  }
  // Drops the pointers of the previous build before new cards come in, so that refreshTicks()
  // doesn't reach cards that are no longer on show.
  cards_.clear();
  const std::optional<DuplicateReport>& report = model_.report();
  // Tested before the report, so a running search shows its progress even if older groups are
  // still held.
  if (model_.phase().kind == ReviewPhase::Kind::running) {
    layout->addWidget(new ReviewNote("clock", progressText(), {}, {}, column));
  } else if (!report || report->groups.empty()) {
    layout->addWidget(emptyPanel(tr("Nothing over 1 MB here has an exact twin taking its own space."), column));
  } else {
    // The new number makes any batch still queued from an earlier build give up when its turn
    // comes.
    addCards(column, 0, ++build_);
  }
}

// Adds the cards from `from` on and queues the rest, so a long report doesn't block the interface
// in one go. With 100 groups the calls cover 0 to 39, 40 to 79 and 80 to 99, and the last queues
// nothing.
void DuplicatesReview::addCards(QWidget* column, size_t from, uint64_t build) {
  constexpr size_t kBatch = 40;
  const std::vector<DuplicateGroup>& groups = model_.report()->groups;
  // Still renderings show everything at once.
  const size_t end = renderContext::of(this).snapshotMode ? groups.size() : std::min(groups.size(), from + kBatch);
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  for (size_t i = from; i < end; ++i) {
    auto* card = new DuplicateGroupCard(model_, groups[i], column);
    // The first batch is appended. Later ones go in just before the layout's last item, so
    // whatever was placed after the first batch stays at the bottom. This relies on such an item
    // being there by then.
    layout->insertWidget(layout->count() - (from == 0 ? 0 : 1), card);
    cards_.push_back(card);
  }
  if (end >= groups.size()) return;
  // Becomes null if the column is deleted before the timer fires. Passing `this` as context
  // likewise drops the call if the review itself is gone.
  QPointer<QWidget> target(column);
  QTimer::singleShot(0, this, [this, target, end, build] {
    // The report is read again instead of capturing `groups`, since it may have been replaced or
    // shortened while the batch was waiting.
    if (target && build == build_ && model_.report() && end < model_.report()->groups.size())
      addCards(target, end, build);
  });
}

QWidget* DuplicatesReview::buildBar() {
  // Cleared first because the next return may leave the sheet without a bar, and refreshTicks()
  // would otherwise use the old pointer.
  bar_ = nullptr;
  const std::optional<DuplicateReport>& report = model_.report();
  const bool hasGroups = report && !report->groups.empty();
  // The bar is kept in the done stage even with no groups left, since its onDone callback is what
  // finishes the session.
  if (!hasGroups && model_.session().stage() != Stage::done) return nullptr;
  ReviewMoveBar::Inputs inputs;
  inputs.selectedBytes = [this] { return model_.selectedBytes(); };
  // Works from the report and not from `cards_`, so it also covers groups whose cards are still
  // queued. Groups offering two and three paths make one state over five; with none to select
  // there is no state.
  inputs.selectAll = [this]() -> std::optional<BMTicked> {
    std::vector<std::string> all;
    if (model_.report())
      for (const DuplicateGroup& group : model_.report()->groups) {
        const std::vector<std::string> paths = model_.selectablePaths(group);
        all.insert(all.end(), paths.begin(), paths.end());
      }
    if (all.empty()) return std::nullopt;
    return toBMTicked(model_.tickState(all));
  };
  inputs.onSelectAll = [this](bool select) {
    if (model_.report()) model_.setSelection(select, model_.report()->groups);
  };
  inputs.onMove = [this] { model_.prepareMove(); };
  inputs.onDone = [this] { model_.session().finish(); };
  bar_ = new ReviewMoveBar(model_.session(), std::move(inputs));
  return bar_;
}

QWidget* DuplicatesReview::buildOverlay() {
  if (model_.session().stage() != Stage::confirming) return nullptr;
  return new ReviewConfirmOverlay(model_.session(), model_.scope().home, this);
}

// While a confirmation is open, Escape must not close the whole sheet underneath it.
bool DuplicatesReview::closesOnEscape() const {
  return model_.session().stage() != Stage::confirming;
}

void DuplicatesReview::refreshTicks() {
  // Each card returns early if its ticks and stage are unchanged, so going through all of them
  // stays cheap.
  for (DuplicateGroupCard* card : cards_) card->refresh();
  if (bar_) bar_->refresh();
}

// Withdraws a pending confirmation when the sheet goes away, so that the session isn't left
// waiting for an answer with no overlay to give it.
void DuplicatesReview::disappeared() {
  model_.session().cancelConfirm();
}

}  // namespace bm
