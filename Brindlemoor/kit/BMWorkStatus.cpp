/*
 * Shows a work center job in two forms, a status block and a sidebar card. Each keeps its own copy
 * of the job, and setJob replaces it: the block updates its existing widgets, while the card
 * throws its contents away and builds them anew. Both get their progress line from jobProgressLine
 * at the frame clock's date, and a timer renews it between job updates as the time left changes.
 * Stop and Dismiss change nothing here; they hand the job's id to the owner's callback, and the
 * owner shows the outcome by calling setJob.
 */
#include "kit/BMWorkStatus.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMWorkBar.h"
#include "kit/KitGeometry.h"
#include "platform/Date.h"

namespace bm {

namespace {

constexpr int kRefreshMs = 5000;

// Made without a parent: the layout it is added to hands it to a widget, which then owns it.
BMText* text(const QString& value, const QFont& font, const BMAdaptiveColor& color, int lines) {
  auto* made = new BMText(value, font, color);
  made->setMaxLines(lines);
  return made;
}

QString stopTitle(const WorkCenter::Job& job) {
  return job.stopping ? BMWorkStatus::tr("Stopping…") : BMWorkStatus::tr("Stop");
}

BMButton* stopButton(const WorkCenter::Job& job, double size) {
  auto* button = new BMButton(stopTitle(job), BMButton::Style::bordered);
  button->setFontSize(size);
  // While the job is stopping the button stays in view but cannot be pressed again.
  button->setEnabled(!job.stopping);
  return button;
}

}  // namespace

QString keepFiguresWithUnits(const QString& line) {
  // The units of the byte and time texts the jobs write.
  static const QRegularExpression figureAndUnit(QStringLiteral("(\\d) (B|KB|MB|GB|TB|min|h)(?![\\p{L}\\p{N}])"));
  QString joined = line;
  return joined.replace(figureAndUnit, QStringLiteral("\\1\u00a0\\2"));
}

Date frameClockDate() {
  // The clock's reading is shifted by the constant before it becomes a Date, so a raw reading must
  // not be compared with one.
  return Date{BMFrameClock::shared().now() + kSecondsFrom1970To2001};
}

QString jobProgressLine(const WorkCenter::Job& job, Date now) {
  const std::optional<QString> eta = job.etaText(now);
  // Without an estimate the detail stands alone, with no separator trailing after it.
  if (!eta) return job.detail;
  return job.detail + QString::fromUtf8(" · ") + *eta;
}

BMWorkStatus::BMWorkStatus(const WorkCenter::Job& job, BMAdaptiveColor tint, QWidget* parent)
    : QWidget(parent), job_(job) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(14);
  auto* column = new QVBoxLayout();
  column->setSpacing(7);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(8);
  auto* spinner = new BMSpinner();
  spinner->setFixedSize(13, 13);
  titleRow->addWidget(spinner, 0, Qt::AlignVCenter);
  title_ = text(job.title, BMType::system(13.5, QFont::DemiBold), BMPalette::ink(), 1);
  titleRow->addWidget(title_, 1, Qt::AlignVCenter);
  column->addLayout(titleRow);
  bar_ = new BMWorkBar(job.fraction, tint, 5);
  bar_->setMaximumWidth(460);
  column->addWidget(bar_);
  // Starts empty; refreshProgress() fills it at the end of the constructor.
  progress_ = text(QString(), BMType::system(12), BMPalette::inkSecondary(), 2);
  progress_->setMonospacedDigits(true);
  column->addWidget(progress_);
  column->addWidget(text(tr("You can keep using Brindlemoor — this goes on, and the sidebar shows where it is."),
                         BMType::system(11.5), BMPalette::inkTertiary(), 2));
  // The column's widgets have no parent until now; joining the row, which is this widget's layout,
  // gives them one.
  row->addLayout(column, 1);
  stop_ = stopButton(job, 12.5);
  stop_->setVisible(job.canStop);
  connect(stop_, &QAbstractButton::clicked, this, [this] {
    // Reads job_ at the time of the click, so after setJob the button stops the job now shown and
    // not the one from construction.
    if (stopAction_ && !job_.stopping) stopAction_(job_.id);
  });
  row->addWidget(stop_, 0, Qt::AlignVCenter);
  ticker_.setInterval(kRefreshMs);
  connect(&ticker_, &QTimer::timeout, this, &BMWorkStatus::refreshProgress);
  refreshProgress();
}

void BMWorkStatus::showEvent(QShowEvent* event) {
  // The timer rests while the block is hidden, so the line may be old; it is renewed now instead
  // of up to 5 seconds later.
  refreshProgress();
  ticker_.start();
  QWidget::showEvent(event);
}

void BMWorkStatus::hideEvent(QHideEvent* event) {
  ticker_.stop();
  QWidget::hideEvent(event);
}

// The widgets stay the same ones, which lets the bar move from the old fraction to the new. The
// tint is not part of the job and stays as constructed.
void BMWorkStatus::setJob(const WorkCenter::Job& job) {
  job_ = job;
  title_->setText(job.title);
  bar_->setFraction(job.fraction);
  stop_->setText(stopTitle(job));
  stop_->setEnabled(!job.stopping);
  stop_->setVisible(job.canStop);
  // "Stopping…" and "Stop" differ in width, so the layout has to measure the button again.
  stop_->updateGeometry();
  refreshProgress();
}

void BMWorkStatus::setStopAction(std::function<void(const Uuid&)> stop) {
  stopAction_ = std::move(stop);
}

void BMWorkStatus::refreshProgress() {
  progress_->setText(jobProgressLine(job_, frameClockDate()));
}

BMWorkCard::BMWorkCard(const WorkCenter::Job& job, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), job_(job), onOpen_(std::move(onOpen)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* underlay = new BMShadowUnderlay(
      this, [this] { return continuousRoundedRect(QRectF(rect()).adjusted(-4, 0, 4, 0), 12); },
      [this] {
        return std::vector<BMShadow>{{BMPalette::panelShadow().in(renderContext::of(this)), 1, {0, 1}}};
      });
  underlay->setSurface(
      [this](QPainter& painter) {
        const BMEnvironment environment = renderContext::of(this);
        const QRectF surface = QRectF(rect()).adjusted(-4, 0, 4, 0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(surface, 12), BMPalette::panelFill().in(environment));
        strokeInside(painter, surface, 12, BMPalette::panelStroke().in(environment), 1);
      },
      4);
  // Must exist before rebuild() runs, as that adds the content to layout().
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 10, 6, 10);  // 10 inside the surface, which reaches 4 past the slot
  ticker_.setInterval(kRefreshMs);
  connect(&ticker_, &QTimer::timeout, this, &BMWorkCard::refreshProgress);
  rebuild();
}

// Rebuilding replaces the bar as well, so in the card a new fraction appears at once instead of
// moving from the old one. Pointers to widgets from before this call must not be kept.
void BMWorkCard::setJob(const WorkCenter::Job& job) {
  job_ = job;
  rebuild();
}

void BMWorkCard::setStopAction(std::function<void(const Uuid&)> stop) {
  stopAction_ = std::move(stop);
}
void BMWorkCard::setDismissAction(std::function<void(const Uuid&)> dismiss) {
  dismissAction_ = std::move(dismiss);
}

QString BMWorkCard::cardTitle(const WorkCenter::Job& job) {
  // A job's title says what it is doing ("Moving 4 groups to the Trash");
  // once it has ended the card says how it ended, and the closing line below
  // says what it did.
  if (!job.outcome) return job.title;
  switch (job.outcome->kind) {
    case WorkCenter::Job::Outcome::Kind::done:
      return tr("Done");
    case WorkCenter::Job::Outcome::Kind::stopped:
      return tr("Stopped");
    case WorkCenter::Job::Outcome::Kind::failed:
      return tr("Didn\u2019t finish");
  }
  // Reached only by a kind outside the three above.
  return job.title;
}

void BMWorkCard::rebuild() {
  // Deleting content_ takes its child widgets along, the progress text included, so progress_ is
  // cleared below before anything can write to it. dismiss_ is a child of the card itself and has
  // to be deleted separately. On the first run both pointers are null and the deletes do nothing.
  delete content_;
  delete dismiss_;
  dismiss_ = nullptr;
  progress_ = nullptr;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  // The context line sits 3 points closer to the title than the usual 7.
  auto* head = new QVBoxLayout();
  head->setSpacing(4);
  if (job_.context) head->addWidget(text(*job_.context, BMType::system(10.5, QFont::Medium), BMPalette::inkAt(0.5), 1));
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(7);
  if (!job_.outcome) {
    auto* spinner = new BMSpinner();
    spinner->setFixedSize(12, 12);
    titleRow->addWidget(spinner, 0, Qt::AlignVCenter);
  } else {
    // Starts as the look for a job that is done; the other two outcomes replace both symbol and
    // colour.
    QString symbol = "checkmark.circle.fill";
    BMAdaptiveColor color = BMPalette::accent();
    if (job_.outcome->kind == WorkCenter::Job::Outcome::Kind::stopped) {
      symbol = "pause.circle.fill";
      color = BMPalette::inkSecondary();
    } else if (job_.outcome->kind == WorkCenter::Job::Outcome::Kind::failed) {
      symbol = "exclamationmark.circle.fill";
      color = BMPalette::caution();
    }
    titleRow->addWidget(new BMSymbolView(symbol, 12, QFont::Normal, color), 0, Qt::AlignVCenter);
  }
  titleRow->addWidget(text(cardTitle(job_), BMType::system(12, QFont::Medium), BMPalette::inkAt(0.85), 2), 1);
  head->addLayout(titleRow);
  column->addLayout(head);
  if (!job_.outcome) {
    column->addWidget(new BMWorkBar(job_.fraction, BMPalette::accent(), 4));
    progress_ = text(QString(), BMType::system(11), BMPalette::inkAt(0.62), 3);
    progress_->setMonospacedDigits(true);
    column->addWidget(progress_);
    if (job_.canStop) {
      BMButton* stop = stopButton(job_, 11);
      connect(stop, &QAbstractButton::clicked, this, [this] {
        if (stopAction_ && !job_.stopping) stopAction_(job_.id);
      });
      column->addWidget(stop, 0, Qt::AlignLeft);
    }
    refreshProgress();
    // A card already on screen gets no new show event, so the timer starts here. During
    // construction the card is not yet visible, and showEvent starts it later.
    if (isVisible()) ticker_.start();
  } else {
    // An ended job has a fixed closing line, so nothing is left to renew.
    ticker_.stop();
    column->addWidget(text(keepFiguresWithUnits(job_.outcome->line), BMType::system(11), BMPalette::inkAt(0.7), 4));
    // Belongs to the card and not to the content's layout, because it sits over the corner and is
    // placed by hand.
    dismiss_ = new BMButton(QString(), BMButton::Style::plain, this);
    dismiss_->setAccessibleName(tr("Dismiss"));
    dismiss_->setGlyph(BMButtonGlyph{QSizeF(18, 18),
                                     [](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
                                       BMSymbols::paint(painter, box, "xmark", 8, QFont::Bold,
                                                        BMPalette::inkTertiary().in(environment));
                                       return false;
                                     },
                                     0});
    dismiss_->setFixedSize(26, 26);
    connect(dismiss_, &QAbstractButton::clicked, this, [this] {
      if (dismissAction_) dismissAction_(job_.id);
    });
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(content_);
  if (dismiss_) {
    // Set here because a rebuild need not bring a resize event. In a card 240 wide the button's
    // left edge lands at 240 - 26 = 214, and raise() keeps it above the content.
    dismiss_->move(width() - dismiss_->width(), 0);
    dismiss_->raise();
  }
  updateGeometry();
}

void BMWorkCard::refreshProgress() {
  // progress_ is null once the job has ended, which makes a late call harmless.
  if (progress_) progress_->setText(keepFiguresWithUnits(jobProgressLine(job_, frameClockDate())));
}

void BMWorkCard::showEvent(QShowEvent* event) {
  // Only a running job has a progress line, so an ended card does not start the timer when shown.
  if (progress_) {
    refreshProgress();
    ticker_.start();
  }
  QWidget::showEvent(event);
}

void BMWorkCard::hideEvent(QHideEvent* event) {
  ticker_.stop();
  QWidget::hideEvent(event);
}

void BMWorkCard::resizeEvent(QResizeEvent*) {
  // Keeps the button in the top right corner as the width changes; it is null while the job runs.
  if (dismiss_) dismiss_->move(width() - dismiss_->width(), 0);
}

void BMWorkCard::mouseReleaseEvent(QMouseEvent* event) {
  // Counts only when the left button is let go inside the slot, so dragging off the card cancels
  // the tap. The 4 points of surface beyond each side lie outside rect() and do not count.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace bm
