/*
 * Shows what the folder reviews suggested and follows a move of the ticked suggestions.
 * startSuggestionsMove plans a reclaim through the scan model and gives that plan's generation to
 * the review model; AISuggestionsMoveStatus::of compares the two numbers to tell this move from
 * another reclaim. The block connects the models' signals to refreshes of its header, status row
 * and cards, reading the models anew each time. The status row is touched only when the status
 * read differs from the one shown. Tick-all, Put back and Done act on the models, and the widgets
 * follow through the signals.
 */
#include "screens/assistant/AISuggestionsBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMCheckbox.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMWorkStatus.h"
#include "model/ScanModel.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/AssistantWords.h"
#include "screens/home/PageNoticeText.h"

namespace bm {
namespace {

using Status = AISuggestionsMoveStatus;

// Drops a result only when both lists are empty: a folder with no suggestion but one kept entry is
// still listed. The cards and the reviewed count both use this list, so they count the same
// folders.
std::vector<AIFolderResult> listedResults(const AIReviewModel& reviews) {
  std::vector<AIFolderResult> listed;
  for (const AIFolderResult& result : reviews.results())
    if (!result.suggestions.empty() || !result.kept.empty()) listed.push_back(result);
  return listed;
}

// Ticks play no part here: a movable suggestion counts whether or not it is selected, so tick-all
// stays visible after everything is unticked.
bool hasMovable(const AIReviewModel& reviews) {
  for (const AIFolderResult& result : reviews.results())
    for (const VerifiedSuggestion& suggestion : result.suggestions)
      if (suggestion.isMovable()) return true;
  return false;
}

// The frame owns the layout once it is set, but has no parent itself until the caller adds it to a
// layout.
QWidget* panel(QLayout* content) {
  auto* frame = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    BMPanel::paintSurface(painter, rect, 14, std::nullopt, environment);
    BMPanel::paintBorder(painter, rect, 14, environment);
  });
  frame->setLayout(content);
  return frame;
}

BMButton* rowButton(const QString& title) {
  auto* button = new BMButton(title, BMButton::Style::bordered);
  button->setFontSize(12.5);
  return button;
}

// "Checked by Brindlemoor" on a faint violet capsule.
QWidget* checkBadge() {
  // Half the height as corner radius gives fully round ends: a rect 20 high gets a radius of 10.
  auto* badge = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, BMPalette::accent().opacity(0.1).in(environment));
  });
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(5);
  row->addWidget(aiGlyph("checkmark.shield", 10, QFont::DemiBold, BMPalette::accentInk(), 12), 0, Qt::AlignVCenter);
  BMText* text = aiLabel(AssistantWords::tr("Checked by Brindlemoor"), 11, QFont::DemiBold, BMPalette::accentInk(), 1);
  text->setIdealWidth(true);
  row->addWidget(text, 0, Qt::AlignVCenter);
  badge->setFixedHeight(20);
  // Fixed both ways, so spare width in the header goes to the stretch and not into the badge.
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  badge->setToolTip(AssistantWords::tr(
      "Every path is inside its folder, nothing protected, untouched for a week, measured again by Brindlemoor and "
      "checked by the vault."));
  return badge;
}

}  // namespace

// Works by precedence: nothing if the reclaim is not this move's, then the running job if the work
// center lists it, and otherwise a kind chosen from the scan stage.
Status AISuggestionsMoveStatus::of(const ScanModel& scan, const AIReviewModel& reviews, const WorkCenter& work) {
  Status status;
  // The status belongs to the reclaim the move began with: a later reclaim
  // of findings or of the map through the same scan model is not this move.
  const bool shown = reviews.moveInProgress() && !reviews.movedWithSweep() && scan.stage() != ScanStage::confirming &&
                     reviews.moveReclaim() && *reviews.moveReclaim() == scan.planningGeneration();
  // If the move began with generation 4 and the scan model now stands at 5, the numbers differ and
  // the status stays at none, even though the review model still has a move in progress.
  if (!shown) return status;
  const ScanStage stage = scan.stage();
  // A job id that is not among the listed jobs falls through to the switch, which shows the plain
  // checking or moving row in place of the job view.
  if ((stage == ScanStage::planning || stage == ScanStage::working) && scan.workJob()) {
    for (const WorkCenter::Job& job : work.jobs()) {
      if (job.id != *scan.workJob()) continue;
      status.kind = Status::Kind::job;
      status.job = job;
      return status;
    }
  }
  switch (stage) {
    case ScanStage::planning:
    case ScanStage::confirming:
      status.kind = Status::Kind::checking;
      break;
    case ScanStage::working:
      status.kind = Status::Kind::moving;
      break;
    case ScanStage::result:
      // Each kind fills only the fields it shows and leaves the others at their defaults. A count
      // that changes during another stage therefore leaves the status equal, and no rebuild
      // follows.
      status.kind = Status::Kind::result;
      status.count = scan.reclaimedCount();
      status.bytes = scan.reclaimedBytes();
      status.canPutBack = scan.canPutBack();
      status.isPuttingBack = scan.isPuttingBack();
      break;
    case ScanStage::browsing:
      status.kind = Status::Kind::browsing;
      status.notice = scan.pageNotice();
      break;
  }
  return status;
}

// Changes nothing when it returns false at the first check. The scan model must be browsing, so a
// reclaim already under way is never replaced.
bool startSuggestionsMove(AIReviewModel& reviews, ScanModel& scan, const std::string& workLabel,
                          std::optional<BMSection> origin) {
  const std::vector<std::string> paths = reviews.selectedPaths();
  if (paths.empty() || scan.stage() != ScanStage::browsing) return false;
  scan.planReclaim(paths, workLabel, origin);
  // The stage is the only sign that the plan was taken up. In any other stage the review model is
  // left unmarked, so no status row appears for a move that did not start.
  if (scan.stage() != ScanStage::planning) return false;
  // Read after planReclaim, so that the number stored belongs to this plan; of() shows the move
  // only while it still matches.
  reviews.beginMove(scan.planningGeneration());
  return true;
}

// The models are held by reference and must outlive the block. The two inner layouts start without
// a parent and are adopted by addLayout below.
AISuggestionsBlock::AISuggestionsBlock(ScanModel& scan, std::function<void(BMSection)> onOpen, AIReviewModel& reviews,
                                       IntelligenceCenter& center, WorkCenter& work, QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      onOpen_(std::move(onOpen)),
      reviews_(reviews),
      center_(center),
      work_(work),
      title_(aiLabel({}, 15, QFont::DemiBold, BMPalette::ink(), 1)),
      reviewed_(new BMButton({}, BMButton::Style::plain)),
      tickAll_(new BMButton({}, BMButton::Style::bordered)),
      status_(new QVBoxLayout),
      cards_(new QVBoxLayout) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 0, 4, 0);
  header->setSpacing(10);
  header->addWidget(aiGlyph("sparkle", 13, QFont::DemiBold, BMPalette::assistant()), 0, Qt::AlignVCenter);
  title_->setIdealWidth(true);
  header->addWidget(title_, 0, Qt::AlignVCenter);
  header->addWidget(checkBadge(), 0, Qt::AlignVCenter);
  reviewed_->setFontSize(12);
  reviewed_->setTitleColor(BMPalette::inkSecondary());
  // The callback may be empty; the click then does nothing.
  connect(reviewed_, &QAbstractButton::clicked, this, [this] {
    if (onOpen_) onOpen_(BMSection::findings);
  });
  header->addWidget(reviewed_, 0, Qt::AlignVCenter);
  header->addSpacing(8);
  header->addStretch(1);

  tickAll_->setFontSize(13);
  tickAll_->setGlyph(BMButtonGlyph{
      QSizeF(16, 16),
      [this](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
        // The tick state is read at paint time and not stored in the button, so a change of
        // selection needs a repaint to show.
        const AITickState state = reviews_.selectionState();
        BMCheckbox::paint(painter, box, state == AITickState::all, true, state == AITickState::some, environment);
        return false;
      },
      8});
  // From none or some, a click ticks everything; only from all does it untick.
  connect(tickAll_, &QAbstractButton::clicked, this,
          [this] { reviews_.setAllSelected(reviews_.selectionState() != AITickState::all); });
  header->addWidget(tickAll_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  status_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(status_);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(12);
  column->addLayout(cards_);

  // New review states can change the folders as well as the count and byte total, so both cards
  // and header are renewed. A change of selection alone needs just the header.
  connect(&reviews_, &AIReviewModel::statesChanged, this, [this] {
    rebuildCards();
    refreshHeader();
  });
  connect(&reviews_, &AIReviewModel::selectionChanged, this, &AISuggestionsBlock::refreshHeader);
  connect(&center_, &IntelligenceCenter::providerChanged, this, &AISuggestionsBlock::refreshHeader);
  for (auto changed : {&AIReviewModel::moveInProgressChanged, &AIReviewModel::movedWithSweepChanged,
                       &AIReviewModel::moveReclaimChanged})
    connect(&reviews_, changed, this, &AISuggestionsBlock::refreshStatus);
  // One loop can connect these because the signals share a signature. Several may fire for a
  // single step; refreshStatus returns early when the status comes out equal.
  for (auto changed :
       {&ScanModel::stageChanged, &ScanModel::workJobChanged, &ScanModel::reclaimedCountChanged,
        &ScanModel::reclaimedBytesChanged, &ScanModel::canPutBackChanged, &ScanModel::isPuttingBackChanged,
        &ScanModel::pageNoticeChanged, &ScanModel::planningGenerationChanged})
    connect(&scan_, changed, this, &AISuggestionsBlock::refreshStatus);
  connect(&work_, &WorkCenter::jobsChanged, this, &AISuggestionsBlock::refreshStatus);

  // Signals report only later changes, so the present state of the models is read once here.
  rebuildCards();
  refreshHeader();
  refreshStatus();
}

QString AISuggestionsBlock::title() const {
  return title_->text();
}

// Empty when there is no status row and also while a job is shown, because the job view carries
// its own text.
QString AISuggestionsBlock::statusText() const {
  return statusText_ ? statusText_->text() : QString();
}

int AISuggestionsBlock::cardCount() const {
  return cards_->count();
}

void AISuggestionsBlock::refreshHeader() {
  title_->setText(AssistantWords::tr("Suggested by %1").arg(assistantText::chosenName(center_.provider())));
  // One line that is never cut: the flexible space gives way first.
  title_->setMinimumWidth(title_->sizeHint().width());
  reviewed_->setText(assistantText::reviewedCount(static_cast<int64_t>(listedResults(reviews_).size())));
  const bool movable = hasMovable(reviews_);
  tickAll_->setVisible(movable);
  const AITickState state = reviews_.selectionState();
  tickAll_->setText(state == AITickState::all
                        ? AssistantWords::tr("Untick all")
                        : AssistantWords::tr("Tick all \u00b7 %1")
                              .arg(QString::fromStdString(formatByteCount(reviews_.movableBytes()))));
  tickAll_->setAccessibleName(state == AITickState::all ? AssistantWords::tr("Untick all suggestions")
                                                        : AssistantWords::tr("Tick every suggestion that can move"));
  // The text can stay the same while the box changes, as when the first of several suggestions is
  // ticked, so the repaint is asked for explicitly.
  tickAll_->update();
}

// An equal status leaves the widgets alone, and progress of the same job goes into the existing
// view. Another job id or another kind rebuilds the row.
void AISuggestionsBlock::refreshStatus() {
  const Status status = Status::of(scan_, reviews_, work_);
  if (status == shown_) return;
  // A job that only moved on keeps its view.
  if (status.kind == Status::Kind::job && shown_.kind == Status::Kind::job && jobView_ &&
      status.job->id == shown_.job->id) {
    jobView_->setJob(*status.job);
    // This path bypasses rebuildStatus, so the shown status is stored here; otherwise the next
    // comparison would use an outdated job.
    shown_ = status;
    return;
  }
  rebuildStatus(status);
}

void AISuggestionsBlock::rebuildStatus(const AISuggestionsMoveStatus& status) {
  shown_ = status;
  aiClearLayout(status_);
  // These pointers belonged to the row just cleared. Resetting them makes the accessors return
  // null for whatever the new row does not create.
  jobView_ = nullptr;
  statusText_ = nullptr;
  putBack_ = nullptr;
  done_ = nullptr;
  switch (status.kind) {
    case Status::Kind::none:
      return;
    case Status::Kind::job: {
      jobView_ = new BMWorkStatus(*status.job, BMPalette::accent());
      // The weak pointer turns a stop into a no-op once the work center is gone.
      jobView_->setStopAction([work = QPointer<WorkCenter>(&work_)](const Uuid& id) {
        if (work) work->stop(id);
      });
      auto* holder = new QVBoxLayout;
      holder->setContentsMargins(0, 0, 0, 0);
      holder->addWidget(jobView_);
      status_->addWidget(panel(holder));
      return;
    }
    default:
      break;
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(10);
  switch (status.kind) {
    case Status::Kind::checking:
    case Status::Kind::moving:
      row->addWidget(new BMSpinner, 0, Qt::AlignVCenter);
      statusText_ = aiLabel(status.kind == Status::Kind::moving ? AssistantWords::tr("Moving to the Trash\u2026")
                                                                : AssistantWords::tr("Checking each path again\u2026"),
                            13, QFont::Normal, BMPalette::inkSecondary(), 1);
      row->addWidget(statusText_, 1, Qt::AlignVCenter);
      break;
    case Status::Kind::result: {
      row->addWidget(aiGlyph("checkmark.circle.fill", 14, QFont::Normal, BMPalette::accent()), 0, Qt::AlignVCenter);
      statusText_ =
          aiLabel(assistantText::movedText(status.count, status.bytes), 13, QFont::Normal, BMPalette::ink(), 1);
      row->addWidget(statusText_, 1, Qt::AlignVCenter);
      row->addSpacing(8);
      if (status.canPutBack) {
        // While putting back, the button stays visible but disabled. The flag is part of the
        // status, so its change rebuilds the row with the other label.
        putBack_ = rowButton(status.isPuttingBack ? AssistantWords::tr("Putting back\u2026")
                                                  : AssistantWords::tr("Put it all back"));
        putBack_->setEnabled(!status.isPuttingBack);
        connect(putBack_, &QAbstractButton::clicked, this, [this] { scan_.putBack(); });
        row->addWidget(putBack_, 0, Qt::AlignVCenter);
      }
      done_ = rowButton(AssistantWords::tr("Done"));
      // Both models are involved: the scan model has to leave the result stage before
      // startSuggestionsMove accepts another move, and the review model drops its mark on this
      // one.
      connect(done_, &QAbstractButton::clicked, this, [this] {
        scan_.returnToBrowsing();
        reviews_.resetMoveState();
      });
      row->addWidget(done_, 0, Qt::AlignVCenter);
      break;
    }
    case Status::Kind::browsing:
      // Browsing with the move still marked means there is no result to show, so the page notice
      // gives the reason if there is one.
      statusText_ = aiLabel(status.notice ? pageNoticeText(*status.notice) : AssistantWords::tr("Nothing moved."), 13,
                            QFont::Normal, BMPalette::inkSecondary(), 2);
      row->addWidget(statusText_, 1, Qt::AlignVCenter);
      row->addSpacing(8);
      done_ = rowButton(AssistantWords::tr("Done"));
      // The scan model is already browsing here, so only the review model's move state is reset.
      connect(done_, &QAbstractButton::clicked, this, [this] { reviews_.resetMoveState(); });
      row->addWidget(done_, 0, Qt::AlignVCenter);
      break;
    case Status::Kind::none:
    case Status::Kind::job:
      break;
  }
  QWidget* frame = panel(row);
  frame->setMinimumHeight(54);
  status_->addWidget(frame);
}

// Replaces every card, in the order of the model's results.
void AISuggestionsBlock::rebuildCards() {
  aiClearLayout(cards_);
  for (const AIFolderResult& result : listedResults(reviews_)) cards_->addWidget(new AIFolderCard(result, reviews_));
}

}  // namespace bm
