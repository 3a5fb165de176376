/*
 * Fills the tray popup from the growth history and the companion center. Their change signals ask
 * for a rebuild, and rebuild() then drops the rows of the column and makes new ones, so a row
 * never has to update itself. Clicks either go to the center, which brings up the main window, or
 * run one of the Actions handed in for the gear. Emptying the Trash takes a detour through a
 * confirmation sheet, and the center is told to empty only when that is confirmed. The sheet host
 * is not part of the column, so a rebuild leaves it in place.
 */
#include "screens/companion/CompanionPopover.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "base/ByteFormat.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/GrowthForecast.h"
#include "disk/GrowthMath.h"
#include "disk/GrowthTexts.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/GrowthWords.h"
#include "kit/BMButton.h"
#include "kit/BMConfirmDialog.h"
#include "kit/BMPalette.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSparkline.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/companion/CompanionWords.h"

namespace bm {

namespace {

QString text(const std::string& s) {
  return QString::fromStdString(s);
}

// Holds the text to one line; texts that may wrap build a BMText of their own. `digits` asks for
// numerals of equal width, so a figure doesn't shift when its digits change.
BMText* label(const QString& content, const QFont& font, const BMAdaptiveColor& color, bool digits = false) {
  auto* l = new BMText(content, font, color);
  l->setMaxLines(1);
  l->setMonospacedDigits(digits);
  return l;
}

// A row with the popup's rounded fill; a click anywhere on it runs `onClick`.
class RowCard : public QWidget {
 public:
  // An empty `onClick` makes a plain card, without the hand cursor and deaf to clicks; the week
  // and the Trash use it that way. `hint` is for assistive technology and isn't drawn.
  RowCard(double fillOpacity, std::function<void()> onClick, const QString& hint = {})
      : fillOpacity_(fillOpacity), onClick_(std::move(onClick)) {
    setMinimumHeight(40);
    if (onClick_) setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(hint);
  }
  // Read at each paint, so it can be set after construction. While it is true, fillOpacity_ has no
  // effect.
  bool accent = false;  // the Sweep card's gradient and border

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel border, which is centred on the path, fills
    // whole pixels and isn't cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    if (accent) {
      // A steep diagonal: on a card 360 wide the line runs from about x = 241 at the top to about
      // x = 119 at the bottom, fading from 0.16 to 0.05.
      QLinearGradient gradient(box.left() + 0.67 * box.width(), box.top(), box.left() + 0.33 * box.width(),
                               box.bottom());
      gradient.setColorAt(0, BMPalette::accent().opacity(0.16).in(this));
      gradient.setColorAt(1, BMPalette::accent().opacity(0.05).in(this));
      p.fillPath(shape, gradient);
      p.setPen(QPen(BMPalette::accent().opacity(0.28).in(this), 1));
      p.drawPath(shape);
    } else {
      p.fillPath(shape, BMPalette::ink().opacity(fillOpacity_).in(this));
    }
  }
  // The release decides, and it must fall inside the row: Qt sends it to the widget that was
  // pressed, so a press dragged off the row is a way to cancel.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (onClick_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
  }

 private:
  double fillOpacity_;
  std::function<void()> onClick_;
};

// A small filled circle.
class Dot : public QWidget {
 public:
  Dot(BMAdaptiveColor color, int side) : color_(color) { setFixedSize(side, side); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Resolved against this widget at paint time, so the dot needs no update of its own stored
    // colour when the appearance changes.
    p.setBrush(color_.in(this));
    p.drawEllipse(QRectF(rect()));
  }

 private:
  BMAdaptiveColor color_;
};

// The round gear button: a click opens Settings, a secondary click offers
// only "Quit Brindlemoor".
class GearButton : public QWidget {
 public:
  // Either callback may be empty; both are checked before they are run.
  GearButton(std::function<void()> open, std::function<void()> quit) : open_(std::move(open)), quit_(std::move(quit)) {
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(CompanionWords::tr("Settings"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(BMPalette::ink().opacity(0.08).in(this));
    p.drawEllipse(QRectF(rect()));
    BMSymbols::paint(p, QRectF(rect()), "gearshape", 14, QFont::Normal, BMPalette::ink().in(this));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && open_) open_();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu;
    menu.addAction(CompanionWords::tr("Quit Brindlemoor"), [this] {
      if (quit_) quit_();
    });
    menu.exec(event->globalPos());
  }

 private:
  std::function<void()> open_, quit_;
};

// A row line: dot, title, space, trailing widgets.
QHBoxLayout* rowLine(QWidget* row, BMAdaptiveColor dot, const QString& title) {
  // Constructed on `row`, the layout belongs to it and makes the added widgets its children. The
  // stretch comes last here, so whatever a caller appends to the returned line sits at the
  // trailing edge.
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 10, 12, 10);
  line->setSpacing(10);
  line->addWidget(new Dot(dot, 8));
  line->addWidget(label(title, BMType::system(13), BMPalette::ink()));
  line->addStretch(1);
  return line;
}

}  // namespace

// The signed change of the week comes first, then at most one clause chosen by the forecast. A
// status that is none of the three kinds tested here leaves the figure alone.
QString companionWeekLine(const WeekGrowth& week, const ForecastStatus& status) {
  QString line = text(signedByteDeltaText(week.bytes));
  if (std::holds_alternative<ForecastStatus::Steady>(status.value)) {
    line += CompanionWords::tr(" \u00b7 not filling up");
  } else if (auto filling = std::get_if<ForecastStatus::Filling>(&status.value)) {
    const GrowthForecast& f = filling->forecast;
    // Both values become doubles before the subtraction, so free space below the threshold gives a
    // negative number whatever integer types hold them.
    const double above = static_cast<double>(f.currentFree) - static_cast<double>(f.threshold);
    // The days until free space reaches the threshold, not until it reaches zero. `bytesPerDay` is
    // the trend of the free space, so only a negative rate counts down: 36 GB above the threshold
    // at -3 GB a day gives 36 / 3 = 12 days. A flat or rising trend gives infinity, which passes
    // neither test below and adds no clause.
    const double days = f.bytesPerDay < 0 ? above / -f.bytesPerDay : INFINITY;
    // Also takes a negative count, when free space is already under the threshold.
    if (days < 1)
      line += CompanionWords::tr(" \u00b7 full within a day");
    else if (std::isfinite(days))
      line += CompanionWords::tr(" \u00b7 full in %1").arg(GrowthWords::approx(approxDays(days)));
  } else if (std::holds_alternative<ForecastStatus::BelowThreshold>(status.value)) {
    line += CompanionWords::tr(" \u00b7 under 10 GB free");
  }
  return line;
}

QString companionCapacityLine(const GrowthSample& sample) {
  return CompanionWords::tr("of %1").arg(text(formatByteCount(sample.capacity)));
}

CompanionMiniRing::CompanionMiniRing(QWidget* parent) : QWidget(parent) {
  setFixedSize(64, 64);
  setAccessibleName(CompanionWords::tr("Measuring"));
}

// An empty sample returns the ring to its measuring state, with only the track drawn. The
// accessible name speaks of `free`, while the arc is worked out from `available`.
void CompanionMiniRing::setSample(const std::optional<GrowthSample>& sample) {
  sample_ = sample;
  setAccessibleName(sample ? CompanionWords::tr("%1 free of %2")
                                 .arg(text(formatByteCount(sample->free)), text(formatByteCount(sample->capacity)))
                           : CompanionWords::tr("Measuring"));
  update();
}

void CompanionMiniRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double stroke = 9;
  // The diameter of the stroke's centre line: 64 - 14 - 9 = 41. The stroke reaches 4.5 to either
  // side of it, so the ring is 50 across outside and 32 inside.
  const double side = std::min(width(), height()) - 14 - stroke;
  const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
  auto pen = [&](const QColor& color) {
    QPen pen(color, stroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
  };
  p.setPen(pen(BMPalette::ink().opacity(0.08).in(this)));
  p.drawEllipse(circle);
  // The track is already drawn, so an unmeasured disk shows an empty ring. A capacity of zero
  // stops here too, before it becomes the divisor.
  if (!sample_ || sample_->capacity == 0) return;
  const double capacity = static_cast<double>(sample_->capacity);
  // The comparison comes first, so `available` at or above the capacity counts as nothing used
  // instead of a negative share. With 500 GB in all and 125 GB available the share is 375 / 500 =
  // 0.75.
  const double used = sample_->capacity > sample_->available ? (capacity - sample_->available) / capacity : 0;
  if (used <= 0) return;
  // Qt counts angles counter-clockwise from three o'clock in 1/16 degree:
  // start at the top and run clockwise.
  p.setPen(pen(BMPalette::storageHome().in(this)));
  // The negative span is what makes it clockwise. A share of 0.75 gives 0.75 * 360 * 16 = 4320
  // units, three quarters of the ring, ending at nine o'clock.
  p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(used * 360 * 16)));
}

CompanionPopover::CompanionPopover(CompanionCenter& center, GrowthHistory& history, std::function<Date()> now,
                                   Actions actions, QWidget* parent)
    : QWidget(parent), center_(center), history_(history), now_(std::move(now)), actions_(std::move(actions)) {
  // 360 for the rows plus the column's margins of 16 on both sides. Only the width is fixed;
  // rebuild() fits the height.
  setFixedWidth(360 + 32);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(12);
  // Signals ask for a rebuild and don't call rebuild() themselves: it deletes the rows outright,
  // which must not happen while one of them is still handling a click.
  auto schedule = [this] { rebuildLater_.request(); };
  // The signals in a braced list must share one pointer-to-member type, so a signal with other
  // parameters needs its own connect().
  for (auto signal : {&GrowthHistory::currentChanged, &GrowthHistory::weekGrowthChanged,
                      &GrowthHistory::forecastStatusChanged, &GrowthHistory::samplesChanged})
    connect(&history_, signal, this, schedule);
  for (auto signal :
       {&CompanionCenter::trashBytesChanged, &CompanionCenter::departedChanged, &CompanionCenter::isWatchingChanged,
        &CompanionCenter::watchProblemChanged, &CompanionCenter::sweepChanged, &CompanionCenter::emptyingTrashChanged,
        &CompanionCenter::trashProblemChanged, &CompanionCenter::emptyTrashRefusalChanged})
    connect(&center_, signal, this, schedule);
  // The first fill runs directly, so the popup has its rows and its size by the end of
  // construction.
  rebuild();
}

void CompanionPopover::appeared() {
  center_.popoverAppeared();
}

QString CompanionPopover::emptyTrashQuestion() {
  return CompanionWords::tr("Empty the Trash?");
}

// Without a known size the sentence speaks of everything in the Trash. A known size is always
// spelled out, even zero.
QString CompanionPopover::emptyTrashDetail(std::optional<uint64_t> trashBytes) {
  const QString what = trashBytes ? CompanionWords::tr("the %1 in your Trash").arg(text(formatByteCount(*trashBytes)))
                                  : CompanionWords::tr("everything in your Trash");
  return CompanionWords::tr(
             "Brindlemoor will erase %1 for good. Put Back only works while items are still in the Trash, so nothing "
             "in it can come back afterwards.")
      .arg(what);
}

void CompanionPopover::confirmEmptyTrash() {
  // Made at the first question and kept for later ones, so sheetHost() returns null until then.
  if (!sheets_) sheets_ = new BMSheetHost(this);
  // A second request while a sheet is up is dropped, so questions don't stack.
  if (sheets_->isPresenting()) return;
  // The sheet's callbacks may run after the popup is gone, so they hold a guarded pointer in place
  // of `this`.
  QPointer<CompanionPopover> self(this);
  auto close = [self] {
    if (self && self->sheets_) self->sheets_->dismiss();
  };
  // The size in the text is read once, here; an open sheet keeps it even if the Trash changes
  // meanwhile.
  QWidget* sheet = makeConfirmDialog(
      emptyTrashQuestion(), emptyTrashDetail(center_.trashBytes()), CompanionWords::tr("Empty Trash"),
      CompanionWords::tr("Deletes everything in the Trash; this cannot be undone."),
      [self, close] {
        // The sheet closes before the emptying starts, and `self` is tested again after that call.
        close();
        if (self) self->center_.emptyTrash();
      },
      close, true);
  sheets_->present(sheet, close);
}

// Takes the column apart and builds it from the present readings, top to bottom. Nothing is
// carried over from the old rows, so no pointer to a row may be kept across a call.
void CompanionPopover::rebuild() {
  // takeAt() hands over the layout item, and deleting that doesn't delete its widget, hence the
  // two deletes.
  while (QLayoutItem* item = column_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The row callbacks copy this pointer instead of capturing the popup. The center is held by
  // reference and has to outlive the popup.
  CompanionCenter* center = &center_;

  // Header: ring, free space, gear.
  auto* header = new QWidget;
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(0, 0, 0, 0);
  headerLine->setSpacing(14);
  auto* ring = new CompanionMiniRing;
  ring->setSample(history_.current());
  headerLine->addWidget(ring);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(1);
  // The figure every other view shows: the newest reading.
  const std::optional<GrowthSample>& reading = history_.current();
  // Without a reading the headline says it is measuring, and the capacity line below is left out.
  auto* headline = label(reading ? CompanionWords::tr("%1 free").arg(text(formatByteCount(reading->free)))
                                 : CompanionWords::tr("Measuring\u2026"),
                         BMType::system(24, QFont::DemiBold), BMPalette::ink(), true);
  headline->setTracking(-0.48);
  headline->setMinimumScaleFactor(0.8);
  titles->addWidget(headline);
  if (reading)
    titles->addWidget(label(companionCapacityLine(*reading), BMType::system(12), BMPalette::ink().opacity(0.7), true));
  headerLine->addLayout(titles, 1);
  headerLine->addWidget(new GearButton(actions_.openSettings, actions_.quit), 0, Qt::AlignVCenter);
  column_->addWidget(header);

  // The week.
  auto* week = new RowCard(0.06, {});
  auto* weekLine = new QHBoxLayout(week);
  weekLine->setContentsMargins(12, 10, 12, 10);
  weekLine->setSpacing(10);
  auto* weekTexts = new QVBoxLayout;
  weekTexts->setSpacing(1);
  weekTexts->addWidget(label(CompanionWords::tr("This week"), BMType::system(12), BMPalette::ink().opacity(0.66)));
  const std::optional<WeekGrowth>& growth = history_.weekGrowth();
  // Growth decides both halves of the card: with it the figure and the sparkline, without it a
  // wrapping sentence and no chart.
  if (growth) {
    auto* figure = label(companionWeekLine(*growth, history_.forecastStatus()), BMType::system(15, QFont::DemiBold),
                         BMPalette::ink(), true);
    figure->setMinimumScaleFactor(0.85);
    weekTexts->addWidget(figure);
  } else {
    auto* waiting = new BMText(CompanionWords::tr("Watching starts now \u2014 growth appears after a day"),
                               BMType::system(13), BMPalette::ink().opacity(0.82));
    waiting->setMaxLines(0);
    weekTexts->addWidget(waiting);
  }
  weekLine->addLayout(weekTexts, 1);
  if (growth) {
    // The clock is read once, so both ends of the window belong to the same moment: 604800 seconds
    // is 7 * 86400, one week. An empty `now_` falls back to the system's time.
    const Date end = now_ ? now_() : Date::now();
    auto* spark = new BMSparkline(GrowthMath::sparklinePoints(history_.samples(), end.addingSeconds(-604800), end, 8),
                                  false, BMPalette::info());
    spark->setFixedSize(86, 28);
    weekLine->addWidget(spark);
  }
  column_->addWidget(week);

  // What a Sweep can bring back, or the prompt to run one.
  if (std::optional<ReadySweepSummary> summary = center_.readySweepSummary()) {
    auto* card = new RowCard(
        0, [center] { center->showMainWindow(BMSection::cleanup); },
        CompanionWords::tr("Opens Cleanup in Brindlemoor"));
    card->accent = true;
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(label(CompanionWords::tr("%1 can come back").arg(text(formatByteCount(summary->bytes))),
                           BMType::system(15, QFont::DemiBold), BMPalette::ink(), true));
    texts->addWidget(label(text(summary->text), BMType::system(12), BMPalette::ink().opacity(0.7)));
    line->addLayout(texts, 1);
    auto* review = new BMButton(CompanionWords::tr("Review"), BMButton::Style::filled);
    // The button is only a picture of one: its clicks fall through to the card, which does the
    // work, and without focus it is no stop for the keyboard.
    review->setAttribute(Qt::WA_TransparentForMouseEvents);
    review->setFocusPolicy(Qt::NoFocus);
    line->addWidget(review);
    column_->addWidget(card);
  } else {
    auto* prompt = new RowCard(0.05, [center] { center->showMainWindow(BMSection::today); });
    QHBoxLayout* line =
        rowLine(prompt, BMPalette::accent().opacity(0.45), CompanionWords::tr("Sweep to see what can come back"));
    line->addWidget(label("\u203a", BMType::system(13), BMPalette::ink().opacity(0.78)));
    column_->addWidget(prompt);
  }

  // The last removed app's leftovers.
  if (std::optional<DepartedApp> app = center_.leftoverApps()) {
    auto* row = new RowCard(
        0.05, [center] { center->showMainWindow(BMSection::apps); }, CompanionWords::tr("Opens Apps to review them"));
    QHBoxLayout* line = rowLine(row, BMPalette::assistant(), CompanionWords::tr("%1 leftovers").arg(text(app->name)));
    line->addWidget(
        label(text(formatByteCount(app->bytes)) + " \u203a", BMType::system(13), BMPalette::ink().opacity(0.78), true));
    column_->addWidget(row);
  }

  // The Trash.
  if (center_.trashBytes() && *center_.trashBytes() > 0) {
    auto* row = new RowCard(0.05, {});
    QHBoxLayout* line = rowLine(row, BMPalette::ink().opacity(0.4), CompanionWords::tr("In the Trash"));
    line->addWidget(
        label(text(formatByteCount(*center_.trashBytes())), BMType::system(13), BMPalette::ink().opacity(0.78), true));
    auto* empty = new BMButton(CompanionWords::tr("Empty\u2026"), BMButton::Style::outlined);
    empty->setFontSize(12);
    empty->setFixedButtonHeight(24);
    // A Put Back of any page holds the emptying back; the line below says why.
    empty->setEnabled(!center_.isEmptyingTrash() && !center_.emptyTrashRefusal());
    connect(empty, &QAbstractButton::clicked, this, &CompanionPopover::confirmEmptyTrash);
    line->addWidget(empty);
    column_->addWidget(row);
    // At most one line follows the row, and a refusal takes precedence over a problem left by the
    // Trash.
    if (const std::optional<QString>& refusal = center_.emptyTrashRefusal()) {
      auto* why = new BMText(*refusal, BMType::system(11), BMPalette::ink().opacity(0.62));
      why->setMaxLines(2);
      column_->addWidget(why);
    } else if (center_.trashProblem()) {
      auto* problem = new BMText(*center_.trashProblem(), BMType::system(11), BMPalette::caution());
      problem->setMaxLines(2);
      column_->addWidget(problem);
    }
  }

  // Footer: the watch and the way back.
  auto* footer = new QWidget;
  auto* footerLine = new QHBoxLayout(footer);
  footerLine->setContentsMargins(4, 4, 4, 0);
  footerLine->setSpacing(8);
  footerLine->addWidget(new Dot(center_.isWatching() ? BMPalette::accent() : BMPalette::ink().opacity(0.3), 6), 0,
                        Qt::AlignVCenter);
  // While the watch runs, a recorded problem isn't mentioned. When it doesn't run, the problem is
  // given if there is one, else the plain statement.
  const QString status = center_.isWatching()     ? CompanionWords::tr("Watching \u00b7 wakes when files change")
                         : center_.watchProblem() ? CompanionWords::watchProblem(*center_.watchProblem())
                                                  : CompanionWords::tr("Not watching");
  auto* statusText = label(status, BMType::system(11), BMPalette::ink().opacity(0.62));
  statusText->setMinimumScaleFactor(0.85);
  footerLine->addWidget(statusText, 1);
  auto* open = new BMButton(CompanionWords::tr("Open Brindlemoor"), BMButton::Style::plain);
  open->setFontSize(12);
  open->setTitleColor(BMPalette::accent());
  // No section is named, unlike in the rows above.
  connect(open, &QAbstractButton::clicked, this, [center] { center->showMainWindow(std::nullopt); });
  footerLine->addWidget(open);
  column_->addWidget(footer);
  // Has to come last: with the width fixed, this fits the height to the rows just added.
  adjustSize();
}

}  // namespace bm
