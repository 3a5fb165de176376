/*
 * Lets the user tick local snapshots, confirm, and delete them for good, all through one
 * LocalSnapshotsModel and its session. SnapshotsReview fills the ReviewSheet frame with rows, a
 * bar and, while the stage is confirming, a card. A change of list, tool, stage or acknowledgement
 * queues a rebuild with new widgets; ticks, progress, outcome and stopping queue a refresh of the
 * rows and bar already there. Clicks go to the session or the model, whose signals bring the
 * result back to the screen. The sheet, its rows and its bar refer to the model, so it must
 * outlive them.
 */
#include "screens/reviews/SnapshotsReview.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "disk/qt/LocalSnapshotsModel.h"
#include "disk/qt/SnapperWords.h"
#include "kit/BMButton.h"
#include "kit/BMDivider.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/reviews/ReviewWords.h"

namespace bm {
namespace {

using Stage = SnapshotReviewSession::Stage;

using Tool = LocalSnapshotsModel::Tool;

// What to do when snapper refuses this account.
const char* const kRefusalHelp =
    QT_TRANSLATE_NOOP("ReviewWords",
                      "snapper lets only the users and groups in its ALLOW_USERS and ALLOW_GROUPS settings see and "
                      "delete snapshots. Ask an administrator to add you there, or manage them as root with snapper "
                      "or your system's snapshot tool.");

// Without a date the number has to serve as the title: number 42 gives "Snapshot #42".
QString titleOf(const LocalSnapshot& snapshot) {
  return snapshot.date ? dayAndTimeText(snapshot.date->secondsSince1970)
                       : ReviewWords::tr("Snapshot #%1").arg(QString::fromStdString(snapshot.number));
}

// "#42 · before zypper update", or its cleanup rule where it has no words.
QString nameOf(const LocalSnapshot& snapshot) {
  QString text = QStringLiteral("#") + QString::fromStdString(snapshot.number);
  // The description wins over the cleanup rule. With both empty, the text is just the number, with
  // no trailing dot.
  const std::string& words = !snapshot.description.empty() ? snapshot.description : snapshot.cleanup;
  if (!words.empty()) text += QStringLiteral(" \u00b7 ") + QString::fromStdString(words);
  return text;
}

// A capsule track with an amber fill of `finished` of `total`.
class DeletionBar : public QWidget {
 public:
  explicit DeletionBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(6);
    setMaximumWidth(420);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void set(int64_t finished, int64_t total) {
    finished_ = finished;
    total_ = total;
    // The bar is painted and holds no text, so the counts are given to screen readers as its name.
    setAccessibleName(ReviewWords::tr("%1 of %2 deleted").arg(finished).arg(total));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillPath(capsule(rect()), environment.isDark() ? rgbColor(0xFFFFFF, 0.1) : rgbColor(0x1D1836, 0.09));
    // Three of 12 on a bar 420 wide fills 105. The fill is at least 6, the bar's own height, so at
    // 0 it is a round dot and not a broken capsule. A total of 0 is raised to 1 to avoid dividing
    // by zero.
    const double w = std::max(6.0, static_cast<double>(finished_) * width() / std::max<int64_t>(total_, 1));
    painter.fillPath(capsule(QRectF(0, 0, w, height())), BMPalette::caution().in(environment));
  }

 private:
  int64_t finished_ = 0;
  int64_t total_ = 0;
};

// The dimming layer behind a confirmation; it takes the clicks.
class ScrimLayer : public QWidget {
 public:
  explicit ScrimLayer(QWidget* parent) : QWidget(parent) { setProperty(BMShadowUnderlay::hostProperty, true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::shadowDeep().in(this));
  }
};

// The snapshot's clock tile.
class ClockTile : public QWidget {
 public:
  explicit ClockTile(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillPath(continuousRoundedRect(rect(), 7),
                     environment.isDark() ? rgbColor(0xFFFFFF, 0.06) : rgbColor(0x1D1836, 0.054));
    BMSymbols::paint(painter, rect(), "clock.arrow.circlepath", 13, QFont::Normal,
                     BMPalette::inkSecondary().in(environment));
  }
};

// The mark of a ticked snapshot while deleting: check, exclamation mark,
// spinner, or a ticked, disabled box while it waits.
class DeletionMark : public QWidget {
 public:
  explicit DeletionMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);  // the tick box's place, so the texts do not move
    spinner_ = new BMSpinner(this);
    spinner_->setGeometry(2, 2, 14, 14);
  }
  void set(const std::optional<SnapshotReviewSession::Progress>& progress, const std::string& number) {
    // Starts from waiting, which holds when there is no progress yet or the number is in neither
    // place below. A finished result is looked up before the current one, so a snapshot that is
    // done shows its mark even if it is still named as current.
    state_ = waiting;
    if (progress) {
      auto it = progress->finished.find(number);
      if (it != progress->finished.end())
        state_ = it->second ? succeeded : failed;
      else if (progress->current == number)
        state_ = deleting;
    }
    // The spinner is a child widget that shows the deleting state by itself, which is why
    // paintEvent() has no branch for that state.
    spinner_->setVisible(state_ == deleting);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    if (state_ == succeeded)
      BMSymbols::paint(painter, rect(), "checkmark", 12, QFont::Bold, BMPalette::accent().in(environment));
    else if (state_ == failed)
      BMSymbols::paint(painter, rect(), "exclamationmark", 12, QFont::Bold, BMPalette::caution().in(environment));
    else if (state_ == waiting)
      BMCheckbox::paint(painter, QRectF(1, 1, 16, 16), true, false, false, environment);
  }

 private:
  enum State { waiting, deleting, succeeded, failed };
  State state_ = waiting;
  BMSpinner* spinner_;
};

}  // namespace

BMPermanentButton::BMPermanentButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

QSize BMPermanentButton::sizeHint() const {
  // The 32 is a padding of 16 on either side and the 16 one of 8 above and below. Rounding up
  // keeps a fractional width from clipping the last letter: a text 100.2 wide gives 133.
  // paintEvent() starts the text at the same 16, so the two must change together.
  const QFont font = BMType::bodyStrong();
  return {static_cast<int>(std::ceil(textLineWidth(text(), font))) + 32,
          static_cast<int>(std::ceil(textLineHeight(font))) + 16};
}

void BMPermanentButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Set before anything is drawn, so ground, border and text all fade alike when the button is
  // disabled.
  painter.setOpacity(isEnabled() ? 1.0 : 0.4);
  const QColor amber = BMPalette::caution().in(this);
  const QRectF box = rect();
  painter.fillPath(continuousRoundedRect(box, 8), withOpacity(amber, isDown() ? 0.16 : 0.08));
  strokeInside(painter, box, 8, withOpacity(amber, 0.45));
  const QFont font = BMType::bodyStrong();
  drawTextLine(painter, QPointF(16, (height() - textLineHeight(font)) / 2), text(), font, amber);
}

SnapshotsReview::SnapshotsReview(LocalSnapshotsModel& model, std::function<void()> onClose, QWidget* parent)
    : ReviewSheet(std::move(onClose), parent), model_(model) {
  setMinimumSheetSize({720, 520});
  // These change which rows, notes or texts exist, so they need new widgets. The loop works
  // because the signals share one signature.
  for (auto signal : {&LocalSnapshotsModel::snapshotsChanged, &LocalSnapshotsModel::listErrorChanged,
                      &LocalSnapshotsModel::toolChanged})
    connect(&model_, signal, this, &SnapshotsReview::scheduleRebuild);
  SnapshotReviewSession& session = model_.session();
  // The stage brings the outcome's notes.
  connect(&session, &SnapshotReviewSession::stageChanged, this, &SnapshotsReview::scheduleRebuild);
  // These change just the state of rows and bar that are already there. Refreshing in place keeps
  // the widgets and spares building the list anew at each step of a deletion.
  for (auto signal : {&SnapshotReviewSession::selectionChanged, &SnapshotReviewSession::progressChanged,
                      &SnapshotReviewSession::outcomeChanged, &SnapshotReviewSession::stoppingChanged})
    connect(&session, signal, this, &SnapshotsReview::scheduleRefresh);
  // The confirmation's delete button follows the acknowledgement at once.
  connect(&session, &SnapshotReviewSession::acknowledgedChanged, this, &SnapshotsReview::scheduleRebuild);
  // Comes last: by now model_ is set and the virtual methods lead to this class's versions, which
  // the base constructor could not have called.
  rebuildNow();
}

QString SnapshotsReview::countLine() const {
  // Tested before the count, because Timeshift's snapshots cannot be listed here and an empty list
  // would wrongly read as having none.
  if (model_.tool() == Tool::timeshift) return tr("Timeshift manages these snapshots");
  const size_t count = model_.snapshots().size();
  if (count == 0) return tr("No local snapshots right now.");
  return ReviewWords::tr("%n snapper snapshot(s)", nullptr, static_cast<int>(count));
}

QString SnapshotsReview::explanation() const {
  switch (model_.tool()) {
    case Tool::snapper:
      // snapper keeps a snapshot taken without a cleanup rule until it is
      // deleted: only those with one go on their own.
      return tr(
          "Copies of the system snapper keeps on this disk, taken on a timer and around updates. Its cleanup "
          "rules remove old ones on their own; a snapshot with no cleanup rule stays until it is deleted.");
    case Tool::timeshift:
      return tr("Copies of the system Timeshift keeps. Only root can read them.");
    case Tool::none:
      break;
  }
  // With no tool there is nothing to explain, and the header gets an empty string.
  return {};
}

// Each pair is a symbol name and its sentence, in the order they are shown. Timeshift returns
// early with one note and no tool with none, so what follows applies to snapper.
std::vector<std::pair<QString, QString>> SnapshotsReview::notes() const {
  std::vector<std::pair<QString, QString>> made;
  if (model_.tool() == Tool::timeshift) {
    made.emplace_back("lock", tr("Brindlemoor can’t list or delete them: open Timeshift to see them, or to "
                                 "delete the ones you no longer need."));
    return made;
  }
  if (model_.tool() == Tool::none) return made;
  if (model_.listError()) {
    made.emplace_back("info.circle", SnapperWords::listFailed(*model_.listError()));
    // The error says what happened; the help follows it when the cause was a refusal.
    if (model_.refused()) made.emplace_back("lock.shield", ReviewWords::tr(kRefusalHelp));
  }
  // A deletion snapper refused: what it said is in the bar, what to do here.
  const std::optional<SnapshotDeletionOutcome>& outcome = model_.session().outcome();
  // Leaves out the help if the list was already refused, as the branch above has shown it then.
  // Otherwise one permission refusal among the failures is enough, and it is said once however
  // many there are.
  if (!model_.refused() && model_.session().stage() == Stage::done && outcome &&
      std::any_of(outcome->failed.begin(), outcome->failed.end(),
                  [](const auto& failure) { return LocalSnapshots::isPermissionRefusal(failure.second); }))
    made.emplace_back("lock.shield", ReviewWords::tr(kRefusalHelp));
  const std::vector<LocalSnapshot>& listed = model_.snapshots();
  // A single snapshot without a size brings this note, which explains the dash its row shows.
  if (std::any_of(listed.begin(), listed.end(), [](const LocalSnapshot& snapshot) { return !snapshot.bytes; }))
    made.emplace_back("internaldrive",
                      tr("snapper tells the space a snapshot holds only where its quota groups are set up, so "
                         "not every size is shown."));
  return made;
}

void SnapshotsReview::buildContent(QWidget* column) {
  QLayout* layout = column->layout();
  header()->setHeadline({BMTextRun{countLine(), std::nullopt, std::nullopt}});
  header()->setExplanation(explanation());
  for (const auto& [symbol, text] : notes()) layout->addWidget(new ReviewNote(symbol, text, {}, {}, column));
  // The rows in here belong to the old column, which rebuildNow() deletes after this method
  // returns. Clearing before the early return below keeps refreshTicks() from calling rows that
  // are gone when the list has become empty.
  rows_.clear();
  if (model_.snapshots().empty()) return;
  auto* section = new ReviewSection(tr("Local snapshots"), false, column);
  // Nothing here sorts: the rows take the model's order, so this label holds as long as the model
  // lists the newest first.
  section->setTrailing(tr("newest first"));
  for (size_t i = 0; i < model_.snapshots().size(); ++i) {
    // Dividers go between rows, so three rows get two.
    if (i > 0) section->rows()->addWidget(new BMDivider(14, 14, section));
    auto* row = new SnapshotRow(model_, model_.snapshots()[i], section);
    section->rows()->addWidget(row);
    // Kept for refreshTicks(); the widgets themselves are owned by their parent.
    rows_.push_back(row);
  }
  layout->addWidget(section);
}

QWidget* SnapshotsReview::buildBar() {
  // rebuildNow() has just deleted the old bar, so the pointer is cleared before the early return
  // can leave it dangling.
  bar_ = nullptr;
  // After a deletion the list may be empty, but the bar must stay: it tells the outcome and holds
  // the Done button that ends the run.
  if (model_.snapshots().empty() && model_.session().stage() != Stage::done) return nullptr;
  bar_ = new SnapshotsBar(model_);
  return bar_;
}

QWidget* SnapshotsReview::buildOverlay() {
  SnapshotReviewSession& session = model_.session();
  // This is also how the card goes away: when the stage leaves confirming, stageChanged queues a
  // rebuild, which deletes the old layer and gets nullptr here.
  if (session.stage() != Stage::confirming) return nullptr;
  auto* layer = new ScrimLayer(this);
  auto* center = new QVBoxLayout(layer);
  center->setAlignment(Qt::AlignCenter);
  // The card gets its snapshots by value and reaches the session through functions. They refer to
  // the model's own session, which lives longer than this call.
  center->addWidget(new SnapshotDeleteConfirm(
      session.tickedAmong(model_.snapshots()), [&session] { return session.acknowledged(); },
      [&session](bool on) { session.setAcknowledged(on); }, session.stage() == Stage::deleting,
      [&session] { session.cancelConfirm(); }, [this] { model_.startDeletion(); }, layer));
  return layer;
}

bool SnapshotsReview::closesOnEscape() const {
  // While confirming, Escape belongs to the card's Cancel button. ReviewSheet asks this for the
  // header's close button too, so neither can close the sheet under an open question.
  return model_.session().stage() != Stage::confirming;
}

void SnapshotsReview::refreshTicks() {
  for (SnapshotRow* row : rows_) row->refresh();
  // The bar is absent when there is nothing to list and no outcome to tell.
  if (bar_) bar_->refresh();
}

void SnapshotsReview::disappeared() {
  // Takes back an open question when the sheet is hidden, so it is not left waiting with no card
  // to answer it. It does not ask a running deletion to stop.
  model_.session().cancelConfirm();
}

// The row keeps its own copy of the snapshot, so a list that changes before the next rebuild does
// not pull the data from under it.
SnapshotRow::SnapshotRow(LocalSnapshotsModel& model, LocalSnapshot snapshot, QWidget* parent)
    : ReviewRowFrame(BMPalette::caution().opacity(0.06), parent), model_(model), snapshot_(std::move(snapshot)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(12);
  selector_ = new ReviewSelector([this] { model_.session().toggle(snapshot_.number); }, this);
  // Shares the first place in the row with the selector: refresh() shows one and hides the other.
  mark_ = new DeletionMark(this);
  row->addWidget(selector_);
  row->addWidget(mark_);
  row->addWidget(new ClockTile(this));
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  auto* title = new BMText(titleOf(snapshot_), BMType::bodyStrong(), BMPalette::ink(), this);
  title->setMaxLines(1);
  auto* name = new BMText(nameOf(snapshot_), BMType::mono(11), BMPalette::inkTertiary(), this);
  name->setMaxLines(1);
  // Cut in the middle, so the number at the start stays readable however long the description is.
  name->setTruncation(BMText::Truncation::middle);
  column->addWidget(title);
  column->addWidget(name);
  row->addLayout(column, 1);
  // An unknown size shows as a dash and not as zero, which would claim the snapshot holds no
  // space.
  auto* size = new BMText(snapshot_.bytes ? byteText(*snapshot_.bytes) : QStringLiteral("—"), BMType::bodyStrong(),
                          BMPalette::inkTertiary(), this);
  size->setMonospacedDigits(true);
  size->setMaxLines(1);
  // Gives short sizes and the dash the same column, so they line up at the right edge.
  size->setMinimumWidth(56);
  size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (!snapshot_.bytes) size->setToolTip(tr("snapper tells sizes only where its quota groups are set up"));
  row->addWidget(size);
  setAccessibleName(tr("%1, %2").arg(titleOf(snapshot_), nameOf(snapshot_)));
  refresh();
}

void SnapshotRow::refresh() {
  const SnapshotReviewSession& session = model_.session();
  const bool ticked = session.selection().count(snapshot_.number) > 0;
  setWashed(ticked);
  // While deleting, ticked rows trade the selector for the mark, and unticked rows keep their
  // selector.
  const bool marked = session.stage() == Stage::deleting && ticked;
  selector_->setVisible(!marked);
  mark_->setVisible(marked);
  selector_->setState(ticked, session.stage() == Stage::browsing, false);
  // mark_ is made as a DeletionMark in the constructor, so the cast holds. If that type changes,
  // this line must change too.
  if (marked) static_cast<DeletionMark*>(mark_)->set(session.progress(), snapshot_.number);
}

void SnapshotRow::mouseReleaseEvent(QMouseEvent* event) {
  // A click anywhere on the row ticks it, not just one on the selector. Outside browsing it does
  // nothing, so the selection cannot change under a confirmation or a running deletion.
  if (event->button() == Qt::LeftButton && model_.session().stage() == Stage::browsing)
    model_.session().toggle(snapshot_.number);
}

// The left side holds two panels, the summary and the running one, and refresh() shows one at a
// time. All buttons are made here once and then shown or hidden by stage.
SnapshotsBar::SnapshotsBar(LocalSnapshotsModel& model, QWidget* parent) : ReviewBarFrame(parent), model_(model) {
  SnapshotReviewSession& session = model_.session();
  summary_ = new QWidget(this);
  auto* summary = new QVBoxLayout(summary_);
  summary->setContentsMargins(0, 0, 0, 0);
  summary->setSpacing(2);
  summaryLine_ = new BMText({}, BMType::system(14, QFont::DemiBold), BMPalette::ink(), summary_);
  summaryLine_->setMonospacedDigits(true);
  summaryLine_->setMaxLines(1);
  noteLine_ = new BMText({}, BMType::caption(), BMPalette::inkSecondary(), summary_);
  noteLine_->setMaxLines(2);
  summary->addWidget(summaryLine_);
  summary->addWidget(noteLine_);
  contents()->addWidget(summary_, 1);

  running_ = new QWidget(this);
  auto* running = new QVBoxLayout(running_);
  running->setContentsMargins(0, 0, 0, 0);
  running->setSpacing(7);
  progressTitle_ = new BMText({}, BMType::system(14, QFont::DemiBold), BMPalette::ink(), running_);
  progressTitle_->setMonospacedDigits(true);
  progressTitle_->setMaxLines(1);
  progressBar_ = new DeletionBar(running_);
  timeLeft_ = new BMText({}, BMType::caption(), BMPalette::inkSecondary(), running_);
  timeLeft_->setMaxLines(2);
  running->addWidget(progressTitle_);
  running->addWidget(progressBar_);
  running->addWidget(timeLeft_);
  contents()->addWidget(running_, 1);
  timeLeftTimer_ = new QTimer(this);
  // Every 15 seconds. The time left depends on the clock, so it has to be worked out again even
  // when one slow snapshot brings no progress signal. refresh() starts and stops the timer.
  timeLeftTimer_->setInterval(15000);
  connect(timeLeftTimer_, &QTimer::timeout, this, [this] { timeLeft_->setText(timeLeftText(Date::now())); });

  contents()->addSpacing(8);
  selectAll_ = new BMSelectAllButton(BMTicked::none, tr("Select all"), 13, true, [this](bool select) {
    // The numbers are gathered at the click, so they match the list as it stands then and not as
    // it was when the bar was made.
    std::vector<std::string> numbers;
    for (const LocalSnapshot& snapshot : model_.snapshots()) numbers.push_back(snapshot.number);
    model_.session().setAllTicked(select, numbers);
  });
  contents()->addWidget(selectAll_);
  delete_ = new BMPermanentButton({}, this);
  // Does not delete: it hands the list to the session to ask first. The deletion starts from the
  // card's own button.
  connect(delete_, &QAbstractButton::clicked, this, [this] { model_.session().askToConfirm(model_.snapshots()); });
  contents()->addWidget(delete_);
  auto* stop = new BMButton(tr("Stop after this one"), BMButton::Style::neutral, this);
  // Once asked, it stays up as "Stopping after this one…" and cannot act again.
  stop->setFadesWhenDisabled(true);
  // Capturing the local reference binds to the model's session itself, so it stays valid after
  // this constructor returns.
  connect(stop, &QAbstractButton::clicked, this, [&session] { session.stop(); });
  stop_ = stop;
  contents()->addWidget(stop_);
  auto* done = new BMButton(tr("Done"), BMButton::Style::neutral, this);
  connect(done, &QAbstractButton::clicked, this, [&session] { session.finish(); });
  done_ = done;
  contents()->addWidget(done_);
  refresh();
}

QString SnapshotsBar::summaryLine() const {
  const SnapshotReviewSession& session = model_.session();
  // The stage and the outcome are both tested, as the outcome is optional and is read through just
  // below. Until both are there, the line counts the ticks.
  if (session.stage() == Stage::done && session.outcome()) {
    const size_t d = session.outcome()->deleted.size();
    const size_t s = session.outcome()->stopped.size();
    // With none deleted and two stopped it reads "Nothing was deleted · stopped, 2 left". Failures
    // are not counted in this line; noteLine() tells them.
    if (d == 0) return s > 0 ? tr("Nothing was deleted · stopped, %1 left").arg(s) : tr("Nothing was deleted");
    // tr() fills %n with the deleted count first, then arg() fills %1 with those left: three and
    // two give "Deleted 3", "2 left".
    if (s > 0) return ReviewWords::tr("Deleted %n snapshot(s) · stopped, %1 left", nullptr, static_cast<int>(d)).arg(s);
    return ReviewWords::tr("Deleted %n snapshot(s)", nullptr, static_cast<int>(d));
  }
  // Counts the ticks against the current list and not the raw selection, as deleteTitle() does, so
  // the line and the button agree.
  const size_t ticked = session.tickedAmong(model_.snapshots()).size();
  return ticked == 0 ? tr("Nothing selected") : tr("%1 selected").arg(ticked);
}

QString SnapshotsBar::noteLine() const {
  const SnapshotReviewSession& session = model_.session();
  if (!(session.stage() == Stage::done && session.outcome()))
    return tr("Deleting a snapshot is permanent — it doesn’t go to the Trash.");
  const SnapshotDeletionOutcome& outcome = *session.outcome();
  // Returning here for an empty list is what lets the code below take the first failure and
  // subtract one from the count.
  if (outcome.failed.empty()) return tr("btrfs hands their space back over the next few minutes.");
  // One failure is told in full and the others as a number: three failures give "#12 (and 2 more)
  // stayed" if 12 failed first.
  const auto& [number, failure] = outcome.failed.front();
  const QString shown = QString::fromStdString(number);
  const QString more = QString::number(outcome.failed.size() - 1);
  // Only snapper's own answer is quoted as what it said.
  if (failure.kind != SnapperFailure::Kind::said) {
    const QString why = SnapperWords::failure(failure);
    if (outcome.failed.size() >= 2) return tr("#%1 (and %2 more) stayed — %3").arg(shown, more, why);
    return tr("#%1 stayed — %2").arg(shown, why);
  }
  const QString said = QString::fromStdString(failure.text);
  // One arg() call with all the texts replaces the places in a single pass. Chained calls would
  // also replace a "%1" that happened to stand in snapper's own words.
  if (outcome.failed.size() >= 2) return tr("#%1 (and %2 more) stayed — snapper said: %3").arg(shown, more, said);
  return tr("#%1 stayed — snapper said: %2").arg(shown, said);
}

QString SnapshotsBar::deleteTitle() const {
  const size_t k = model_.session().tickedAmong(model_.snapshots()).size();
  if (k == 0) return tr("Delete…");
  return ReviewWords::tr("Delete %n snapshot(s)…", nullptr, static_cast<int>(k));
}

QString SnapshotsBar::progressTitle() const {
  const std::optional<SnapshotReviewSession::Progress>& progress = model_.session().progress();
  if (!progress) return {};
  // The one being worked on is the next after those finished: with 2 of 5 finished it says 3 of 5.
  // The cap matters at the end, where 5 finished would otherwise read 6 of 5.
  const int64_t position = std::min<int64_t>(static_cast<int64_t>(progress->finished.size()) + 1, progress->total);
  // The date comes from the list, found by number. If the snapshot has no date or is no longer
  // listed, the title without one is used.
  if (progress->current)
    for (const LocalSnapshot& snapshot : model_.snapshots())
      if (snapshot.number == *progress->current) {
        if (snapshot.date)
          return tr("Deleting %1 of %2 · %3")
              .arg(QString::number(position), QString::number(progress->total),
                   dayAndTimeText(snapshot.date->secondsSince1970));
        break;
      }
  return tr("Deleting %1 of %2").arg(position).arg(progress->total);
}

// Takes the time as a parameter, so the timer and refresh() both get a text that fits the moment
// they ask.
QString SnapshotsBar::timeLeftText(Date now) const {
  const std::optional<SnapshotReviewSession::Progress>& progress = model_.session().progress();
  const std::optional<double> left = progress ? progress->estimatedRemaining(now) : std::nullopt;
  // No progress, or no estimate from it yet, gives a sentence without a number.
  if (!left)
    return tr(
        "snapper can take a while for each one. You can close this — deleting goes on, and the Worth a look "
        "card shows where it is.");
  if (*left < 60)
    return tr(
        "Under a minute left. You can close this — deleting goes on, and the Worth a look card shows where it "
        "is.");
  // Rounded up, so the promise is not too short: 60 seconds is 1 minute, 61 is 2 and 150 is 3.
  return tr("About %1 min left. You can close this — deleting goes on, and the Worth a look card shows where it is.")
      .arg(static_cast<int64_t>(std::ceil(*left / 60)));
}

void SnapshotsBar::refresh() {
  const SnapshotReviewSession& session = model_.session();
  const Stage stage = session.stage();
  // Needs the progress as well as the stage, as it is read through below. A deletion that has no
  // progress yet keeps showing the summary.
  const bool runningPanel = stage == Stage::deleting && session.progress();
  summary_->setVisible(!runningPanel);
  running_->setVisible(runningPanel);
  summaryLine_->setText(summaryLine());
  noteLine_->setText(noteLine());
  if (runningPanel) {
    progressTitle_->setText(progressTitle());
    static_cast<DeletionBar*>(progressBar_)
        ->set(static_cast<int64_t>(session.progress()->finished.size()), session.progress()->total);
    timeLeft_->setText(timeLeftText(Date::now()));
    // start() on a running timer begins its interval again. Progress arriving more often than
    // every 15 seconds would then keep putting off the next tick.
    if (!timeLeftTimer_->isActive()) timeLeftTimer_->start();
  } else {
    timeLeftTimer_->stop();
  }
  std::vector<std::string> numbers;
  for (const LocalSnapshot& snapshot : model_.snapshots()) numbers.push_back(snapshot.number);
  // An empty list is settled here as none ticked, without asking tickStateOf() about no numbers.
  const TickState state = numbers.empty() ? TickState::none : tickStateOf(numbers, session.selection());
  selectAll_->setTickState(toBMTicked(state));
  selectAll_->setVisible(stage == Stage::browsing);
  // Stays in place while the card is up, but disabled below, so the bar does not shift behind the
  // question.
  delete_->setVisible(stage == Stage::browsing || stage == Stage::confirming);
  delete_->setText(deleteTitle());
  delete_->setEnabled(stage == Stage::browsing && !session.tickedAmong(model_.snapshots()).empty());
  delete_->updateGeometry();
  stop_->setVisible(stage == Stage::deleting);
  // Once stopping is asked for, the title says so and the button is disabled, so the request is
  // made once. The snapshot being deleted is still finished.
  stop_->setText(session.stopping() ? tr("Stopping after this one…") : tr("Stop after this one"));
  stop_->setEnabled(!session.stopping());
  stop_->updateGeometry();
  done_->setVisible(stage == Stage::done);
}

QString SnapshotDeleteConfirm::question(size_t count) {
  return ReviewWords::tr("Delete %n snapshot(s)? This cannot be put back.", nullptr, static_cast<int>(count));
}

// The card shows things as they were when it was built and has no refresh of its own: the sheet
// builds a new card when the acknowledgement changes. The acknowledged, cancel and delete
// functions are called without a test, so they must not be empty.
SnapshotDeleteConfirm::SnapshotDeleteConfirm(std::vector<LocalSnapshot> snapshots, std::function<bool()> acknowledged,
                                             std::function<void(bool)> setAcknowledged, bool working,
                                             std::function<void()> onCancel, std::function<void()> onDelete,
                                             QWidget* parent)
    : QWidget(parent) {
  setFixedWidth(480);
  new BMShadowUnderlay(
      this, [this] { return continuousRoundedRect(rect(), 20); },
      [this] {
        return std::vector<BMShadow>{{BMPalette::shadowSoft().in(this), 30, {0, 16}}};
      });
  auto* groundLayout = new QVBoxLayout(this);
  groundLayout->setContentsMargins(0, 0, 0, 0);
  auto* ground = new BMSheetBackground(20, this);
  groundLayout->addWidget(ground);
  auto* column = new QVBoxLayout(ground);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(14);
  auto* title = new BMText(question(snapshots.size()), BMType::sheetTitle(), BMPalette::ink(), ground);
  title->setMaxLines(2);
  column->addWidget(title);

  auto* list = new QWidget(ground);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Shows at most six rows, so a long selection cannot push the warning and the buttons off the
  // sheet.
  for (size_t i = 0; i < std::min<size_t>(snapshots.size(), 6); ++i) {
    if (i > 0) {
      auto* separator = new BMDivider(14, 14, list);
      rows->addWidget(separator);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 8, 14, 8);
    auto* date = new BMText(titleOf(snapshots[i]), BMType::system(12.5, QFont::DemiBold), BMPalette::ink(), list);
    date->setMaxLines(1);
    auto* number = new BMText(QStringLiteral("#") + QString::fromStdString(snapshots[i].number), BMType::mono(11),
                              BMPalette::inkTertiary(), list);
    number->setMaxLines(1);
    number->setIdealWidth(true);
    row->addWidget(date, 1);
    row->addWidget(number);
    rows->addLayout(row);
  }
  // Starts at seven, where the subtraction gives at least 1: ten snapshots show six rows and "and
  // 4 more".
  if (snapshots.size() >= 7) {
    auto* more =
        new BMText(tr("and %1 more").arg(snapshots.size() - 6), BMType::caption(), BMPalette::inkSecondary(), list);
    more->setContentsMargins(14, 8, 14, 8);
    rows->addWidget(more);
  }
  // Keeps the outlined box from collapsing to nothing when there is no row to give it height.
  if (snapshots.empty()) list->setMinimumHeight(20);
  BMHairline::apply(list, 15, false);
  column->addWidget(list);

  auto* warning =
      new BMText(tr("Deleting a snapshot is permanent. It doesn’t go to the Trash, and neither Brindlemoor nor "
                    "snapper can bring it back. Your files, and backups on other disks, aren’t touched."),
                 BMType::footnote(), BMPalette::inkSecondary(), ground);
  warning->setMaxLines(5);
  warning->setLineSpacing(3);
  column->addWidget(warning);

  auto* acknowledge = new BMButton(tr("I understand this cannot be put back"), BMButton::Style::plain, ground);
  // Read once, so the tick, the checked state and the delete button below agree within one card.
  const bool on = acknowledged();
  acknowledge->setGlyph(
      BMButtonGlyph{QSizeF(16, 16),
                    [on](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
                      BMCheckbox::paint(painter, box, on, true, false, environment);
                      return false;
                    },
                    9});
  acknowledge->setFontSize(13);
  acknowledge->setEnabled(!working);
  acknowledge->setCheckable(true);
  acknowledge->setChecked(on);
  // Asks for the present value at the click and sets its opposite. The functions are captured by
  // copy, because the parameters are gone once the constructor returns.
  connect(acknowledge, &QAbstractButton::clicked, this,
          [acknowledged, setAcknowledged] { setAcknowledged(!acknowledged()); });
  // Aligned left so the button keeps its own width; stretched, the empty space beside the words
  // would take clicks too.
  column->addWidget(acknowledge, 0, Qt::AlignLeft);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 2, 0, 0);
  buttons->setSpacing(10);
  buttons->addStretch(1);
  auto* cancel = new BMButton(tr("Cancel"), BMButton::Style::neutral, ground);
  // Makes Escape press Cancel, while closesOnEscape() keeps the sheet from acting on the same key.
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  cancel->setEnabled(!working);
  cancel->setFadesWhenDisabled(true);
  connect(cancel, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
  auto* remove = new BMPermanentButton(working ? tr("Deleting…") : tr("Delete permanently"), ground);
  // Stays disabled until the acknowledgement is ticked, the last step before a deletion that
  // cannot be undone.
  remove->setEnabled(on && !working);
  connect(remove, &QAbstractButton::clicked, this, [onDelete] { onDelete(); });
  buttons->addWidget(cancel);
  buttons->addWidget(remove);
  column->addLayout(buttons);
}

}  // namespace bm
