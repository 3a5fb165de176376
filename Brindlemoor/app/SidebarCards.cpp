/*
 * Decides which single status card the sidebar shows and supplies the widgets that draw it.
 * chooseStatusCard works on a plain snapshot and returns texts, a dot flag and the section a click
 * opens, or nothing for an empty slot. BMStatusCard displays such a result and can be given new
 * texts later. BMWatchingCard instead listens to the growth history itself and runs a timer while
 * visible, so that the age it shows stays current.
 */
#include "app/SidebarCards.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/SidebarWords.h"
#include "base/ByteFormat.h"
#include "disk/qt/GrowthHistory.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMStageBar.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/DateText.h"
#include "platform/NumberText.h"

namespace bm {
namespace {

QString percentText(std::optional<double> fraction) {
  return QString::fromStdString(progressPercentText(fraction));
}

StatusCard fullScanCard(const StatusCardInputs& in) {
  StatusCard card{StatusCard::Kind::fullScan, SidebarWords::tr("Full scan"), {}, true, BMSection::findings};
  // Without a known fraction the title stays plain, with no percentage.
  if (in.stages.full.fraction) card.title += " \u00b7 " + percentText(in.stages.full.fraction);
  // A count of 0 means nothing has been read so far, and "Reading" says more than "0 items".
  card.detail = in.scannedCount > 0
                    ? SidebarWords::tr("%1 items").arg(QString::fromStdString(numberText::compact(in.scannedCount)))
                    : SidebarWords::tr("Reading");
  // The full scan can go on after the Sweep has its results, so the card mentions that there is
  // already something to reclaim.
  if (in.sweep && in.sweep->stage == SweepStage::results && in.sweep->readyBytes > 0)
    card.detail += SidebarWords::tr(" \u00b7 you can reclaim now");
  return card;
}

StatusCard sweepFinishedCard(const StatusCardInputs::Sweep& sweep) {
  // lastDuration must have a value; chooseStatusCard checks it before calling. Rounds to whole
  // seconds, so 83.6 becomes 84.
  const auto seconds = static_cast<int64_t>(std::round(*sweep.lastDuration));
  StatusCard card{
      StatusCard::Kind::sweepFinished,
      SidebarWords::tr("Sweep finished in %1").arg(QString::fromStdString(dateText::minutesAndSeconds(seconds))),
      {},
      true,
      std::nullopt};
  // Tested before the reclaimed bytes: after everything was put back that sum may still be
  // non-zero, and the card would speak of files in the Trash.
  if (sweep.putBack && sweep.putBack->allCameBack()) {
    card.detail = SidebarWords::tr("%1 moved \u00b7 all came back")
                      .arg(QString::fromStdString(formatByteCount(sweep.putBack->movedBytes)));
    return card;
  }
  if (sweep.reclaimedBytes != 0) {
    // After a partial put back, only what the journal still counts as in the Trash is named.
    // Without journal data the whole reclaimed sum is used.
    const uint64_t inTrash = sweep.putBack ? sweep.putBack->stillInTrashBytes : sweep.reclaimedBytes;
    card.detail = SidebarWords::tr("%1 in the Trash \u00b7 put back from Activity")
                      .arg(QString::fromStdString(formatByteCount(inTrash)));
    return card;
  }
  QString items;
  // Nothing was moved. The detail names the items looked at or, when that count is 0, the number
  // of groups found.
  if (sweep.itemsSeen != 0)
    items = SidebarWords::tr("%1 items looked at")
                .arg(QString::fromStdString(numberText::compact(static_cast<int64_t>(sweep.itemsSeen))));
  else
    items = SidebarWords::tr("%n group(s) found", nullptr, int(sweep.tileCount));
  card.detail = SidebarWords::tr("%1 \u00b7 nothing moved yet").arg(items);
  return card;
}

}  // namespace

// The order of the tests is the priority. A running Sweep wins everywhere, then the full scan,
// then the assistant, then what belongs to the current page; the watching card comes last.
std::optional<StatusCard> chooseStatusCard(const StatusCardInputs& in) {
  if (in.sweep && in.sweep->stage == SweepStage::sweeping) {
    const QString detail =
        in.sweep->itemsSeen == 0
            ? SidebarWords::tr("Starting\u2026")
            : SidebarWords::tr("%1 items looked at")
                  .arg(QString::fromStdString(numberText::grouped(static_cast<int64_t>(in.sweep->itemsSeen))));
    return StatusCard{StatusCard::Kind::sweeping, SidebarWords::tr("Sweeping"), detail, true, std::nullopt};
  }
  // Left out on the findings page, which is also the page this card would open.
  if (in.stages.full.isRunning() && in.section != BMSection::findings) return fullScanCard(in);
  if (in.stages.ai.isRunning() && in.section != BMSection::findings)
    return StatusCard{StatusCard::Kind::assistant, stagesSummaryText(in.stages),
                      SidebarWords::tr("%1 \u00b7 names and sizes only").arg(in.assistantName), true,
                      BMSection::cleanup};
  // lastDuration is part of the test because sweepFinishedCard reads it without checking.
  if (in.section == BMSection::cleanup && in.sweep && in.sweep->stage == SweepStage::results && in.sweep->lastDuration)
    return sweepFinishedCard(*in.sweep);
  if (in.section == BMSection::activity) {
    QString detail = SidebarWords::tr("90 days");
    // The size is added once it has been measured; until then the detail is only "90 days".
    if (in.journalBytes) detail += " \u00b7 " + QString::fromStdString(formatByteCount(*in.journalBytes));
    return StatusCard{StatusCard::Kind::history, SidebarWords::tr("History stays on this computer"), detail, false,
                      std::nullopt};
  }
  // These two pages show no resting card, so the watching card must not be reached for them.
  if (in.section == BMSection::findings || in.section == BMSection::apps) return std::nullopt;
  // The texts stay empty because BMWatchingCard writes its own. Two watching cards therefore
  // compare equal, and the sidebar keeps the widget.
  if (in.isWatching) return StatusCard{StatusCard::Kind::watching, {}, {}, true, std::nullopt};
  return std::nullopt;
}

namespace {

// The card's ground: white at 0.7 in light, white at 0.04 in dark.
void paintCardGround(QWidget* widget) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(widget->rect()), 12),
                   BMPalette::frost(0.04, 0.7).in(renderContext::of(widget)));
}

BMText* titleText() {
  auto* text = new BMText({}, BMType::system(12), BMPalette::inkAt(0.78));
  text->setMaxLines(1);
  // A long title may shrink to 0.85 of its size, from 12 to 10.2, to fit its one line.
  text->setMinimumScaleFactor(0.85);
  return text;
}

BMText* detailText() {
  auto* text = new BMText({}, BMType::system(11), BMPalette::inkAt(0.62));
  text->setMaxLines(2);
  // Fits the sidebar: 234, less 10 on each side of the foot and 10 on each side of the card,
  // leaves 194.
  text->setPreferredWidth(180);
  return text;
}

}  // namespace

BMDot::BMDot(int diameter, QWidget* parent) : QWidget(parent) {
  setFixedSize(diameter, diameter);
}

void BMDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(BMPalette::accent().in(this));
  painter.drawEllipse(QRectF(rect()));
}

BMStatusCard::BMStatusCard(const QString& title, const QString& detail, bool dot, QWidget* parent)
    : QWidget(parent), dotView_(new BMDot(7)), title_(titleText()), detail_(detailText()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(dotView_, 0, Qt::AlignVCenter);
  line->addWidget(title_, 1);
  column->addLayout(line);
  column->addWidget(detail_);
  // Goes through the same function as later changes, so texts, dot and accessible name agree from
  // the start.
  setTexts(title, detail, dot);
}

void BMStatusCard::setTexts(const QString& title, const QString& detail, bool dot) {
  title_->setText(title);
  detail_->setText(detail);
  // A hidden dot gives up its place in the line, and the title moves to the left edge.
  dotView_->setVisible(dot);
  setAccessibleName(detail.isEmpty() ? title : title + ", " + detail);
}

QString BMStatusCard::title() const {
  return title_->text();
}

QString BMStatusCard::detail() const {
  return detail_->text();
}

void BMStatusCard::paintEvent(QPaintEvent*) {
  paintCardGround(this);
}

void BMStatusCard::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the card does not count, so a press can be called off by dragging away.
  if (rect().contains(event->position().toPoint())) emit clicked();
  QWidget::mouseReleaseEvent(event);
}

BMWatchingCard::BMWatchingCard(GrowthHistory& history, QWidget* parent)
    : QWidget(parent), history_(&history), age_(detailText()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(new BMDot(7), 0, Qt::AlignVCenter);
  BMText* title = titleText();
  title->setText(SidebarWords::tr("Watching your home folder"));
  line->addWidget(title, 1);
  column->addLayout(line);
  // Replaces the two lines set by detailText(); the age needs only one.
  age_->setMaxLines(1);
  column->addWidget(age_);
  setAccessibleName(SidebarWords::tr("Watching your home folder"));
  // 30 seconds. The timer is only set up here and starts in showEvent.
  ticker_.setInterval(30'000);
  // The age follows the clock while shown; the history says when its text
  // changed.
  connect(&ticker_, &QTimer::timeout, &history, &GrowthHistory::refreshAge);
  connect(&history, &GrowthHistory::currentChanged, this, &BMWatchingCard::refresh);
  connect(&history, &GrowthHistory::readingAgeChanged, this, &BMWatchingCard::refresh);
  refresh();
}

void BMWatchingCard::refresh() {
  const bool reading = history_ && history_->current();
  // Without a current reading there is no age to tell, so the line is hidden and only the title
  // remains.
  age_->setVisible(reading);
  if (reading) age_->setText(SidebarWords::tr("Updated %1").arg(history_->readingAge()));
}

void BMWatchingCard::paintEvent(QPaintEvent*) {
  paintCardGround(this);
}

void BMWatchingCard::showEvent(QShowEvent* event) {
  // The timer stood still while the card was hidden, so the age is brought up to date before the
  // first tick, which is 30 seconds away.
  if (history_) history_->refreshAge();
  refresh();
  ticker_.start();
  QWidget::showEvent(event);
}

void BMWatchingCard::hideEvent(QHideEvent* event) {
  // No ticks are needed while nobody can see the age; showEvent catches up.
  ticker_.stop();
  QWidget::hideEvent(event);
}

}  // namespace bm
