/*
 * Builds the live view of a running sweep and keeps it in step with the model without a refresh
 * for each signal. The model's signals go to scheduleRefresh, which merges bursts into one delayed
 * refresh while the panel is visible and only marks it stale while hidden. refresh then reads the
 * model anew and hands plain values to the ring, rows and chips, which hold no link to the model.
 * A separate one-second timer updates just the centre texts, so the elapsed time moves even when
 * no progress arrives. Showing and hiding the panel start and stop that timer.
 */
#include "screens/sweep/BMSweepingPanel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "kit/BMButton.h"
#include "kit/BMEyebrow.h"
#include "kit/BMFlowLayout.h"
#include "kit/BMFrameClock.h"
#include "kit/BMMotion.h"
#include "kit/BMPalette.h"
#include "kit/BMReadingShimmer.h"
#include "kit/BMScanArc.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "platform/Home.h"
#include "platform/NumberText.h"
#include "screens/sweep/SweepWords.h"
#include "sweep/qt/SweepModel.h"

namespace bm {

using Kind = SweepTile::Kind;

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// A headline's lines, each shrinking on its own, `gap` apart: negative sets
// them closer than their font would, which a box layout cannot (it reads a
// negative spacing as the style's).
class HeadlineLines : public QWidget {
 public:
  // Lays its lines out by hand: heightForWidth adds up the heights and resizeEvent places the
  // lines with the same arithmetic. The two must stay in agreement, or the last line is cut off or
  // leaves a hole.
  HeadlineLines(const QStringList& lines, int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
    for (const QString& text : lines) {
      auto* line = new BMText(text, BMType::system(32, QFont::DemiBold), BMPalette::ink(), this);
      line->setMaxLines(1);
      line->setMinimumScaleFactor(0.7);
      line->setTracking(-0.8);
      lines_.push_back(line);
    }
    // The height depends on the width because each line may shrink to fit, so the policy tells the
    // surrounding layout to ask heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    int height = 0;
    // The gap counts between lines, not before the first. With a gap of -3, two lines of 40 need
    // 40 + 37 = 77.
    for (size_t i = 0; i < lines_.size(); ++i) height += lines_[i]->heightForWidth(width) + (i > 0 ? gap_ : 0);
    return std::max(height, 0);
  }
  QSize sizeHint() const override {
    int width = 0;
    for (BMText* line : lines_) width = std::max(width, line->sizeHint().width());
    return {width, heightForWidth(width)};
  }
  // A minimum width of 0 lets the column get narrower than the text, which then shrinks. The
  // height is taken at the current width, with 1 standing in before the widget has any.
  QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    int y = 0;
    for (BMText* line : lines_) {
      const int height = line->heightForWidth(width());
      line->setGeometry(0, y, width(), height);
      y += height + gap_;
    }
  }

 private:
  std::vector<BMText*> lines_;
  int gap_;
};

// Both texts are untranslated source strings; SweepKindRow translates them when it is built, in
// the same "SweepWords" context they are marked with here.
struct RowInfo {
  Kind kind;
  const char* title;
  const char* caption;
};
// The order here is the order on screen. The index also ties each entry to its widget in rows_, so
// the length has to match that array and the 6 used for the inner ring's share and the centre
// text.
const std::array<RowInfo, 6> kRows = {{
    {Kind::appCaches, QT_TRANSLATE_NOOP("SweepWords", "App caches"),
     QT_TRANSLATE_NOOP("SweepWords", "every app the catalog knows")},
    {Kind::installers, QT_TRANSLATE_NOOP("SweepWords", "Installers already used"),
     QT_TRANSLATE_NOOP("SweepWords", "packages and AppImages in Downloads")},
    // Editors' and compilers' caches: npm, pip and Cargo are among the
    // downloads apps fetch again.
    {Kind::developer, QT_TRANSLATE_NOOP("SweepWords", "Developer"),
     QT_TRANSLATE_NOOP("SweepWords", "VS Code, JetBrains, ccache\u2026")},
    // What the kind holds here: local AI models, what package managers
    // downloaded (pip, npm, Cargo, Gradle), game launchers' shader and
    // download caches, chat and streaming caches. No game's saves.
    {Kind::redownloads, QT_TRANSLATE_NOOP("SweepWords", "Downloads apps fetch again"),
     QT_TRANSLATE_NOOP("SweepWords", "models, package and game caches")},
    {Kind::leftovers, QT_TRANSLATE_NOOP("SweepWords", "Leftovers of removed apps"),
     QT_TRANSLATE_NOOP("SweepWords", "matched by app ID")},
    // Named as its tile is; what it reads, below.
    {Kind::trash, QT_TRANSLATE_NOOP("SweepWords", "Already in your Trash"),
     QT_TRANSLATE_NOOP("SweepWords", "every trash folder")},
}};

// A circle of `diameter` stroked `width` wide from 12 o'clock clockwise over
// `share` of it.
void strokeRing(QPainter& painter, const QPointF& centre, double diameter, double width, double share,
                const QColor& color) {
  // An empty share draws nothing, so a ring at 0 shows just its track.
  if (share <= 0) return;
  const QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
  painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  // Qt measures arcs in sixteenths of a degree, counter-clockwise from 3 o'clock. 90 * 16
  // therefore starts at the top and the negative span runs clockwise: a share of 0.25 gives -1440,
  // ending at 3 o'clock. A full share is drawn as an ellipse, which has no seam.
  if (share >= 1)
    painter.drawEllipse(circle);
  else
    painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(share * 360 * 16)));
}

}  // namespace

// The 360-point ring: overall progress outside, finished kinds inside, and
// the centre lines drawn by the panel's one-second tick.
class SweepRing : public QWidget {
 public:
  explicit SweepRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(360, 360);
    arc_ = new BMScanArc(this);
    // The same circle that paintEvent strokes for the outer ring: 300 across, centred on (180,
    // 180). Moving one without the other takes the arc off its track.
    arc_->placeOver(QRect(30, 30, 300, 300));
    auto* centre = new QWidget(this);
    centre->setGeometry(70, 110, 220, 140);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    label_ = new BMText({}, BMType::system(13), BMPalette::ink().opacity(0.62), centre);
    number_ = new BMText({}, BMType::system(42, QFont::DemiBold), BMPalette::ink(), centre);
    number_->setMaxLines(1);
    number_->setMinimumScaleFactor(0.7);
    number_->setTracking(-1.26);
    detail_ = new BMText({}, BMType::system(14), BMPalette::ink().opacity(0.7), centre);
    detail_->setMonospacedDigits(true);
    for (BMText* text : {label_, number_, detail_}) {
      text->setAlignment(Qt::AlignHCenter);
      column->addWidget(text);
    }
    // Takes up the spare height, so the three lines stay together at the top of their box.
    column->addStretch(1);
    centreWidget_ = centre;
  }
  // Takes the target shares, 0 to 1, for the outer and inner rings. The outer one is held at 0.03
  // or more, about 11 degrees, so that a sweep that has just begun already shows a mark.
  void setShares(double outer, double inner) {
    outer = std::max(outer, 0.03);
    // Compared with the targets, not the values on screen: refreshes that bring the same shares
    // leave a running animation alone.
    if (outer == outer_.target() && inner == inner_.target()) return;
    const BMEnvironment environment = renderContext::of(this);
    // A hidden ring, a snapshot or reduced motion gets the new shares at once instead of easing
    // towards them.
    const bool animated = isVisible() && !environment.snapshotMode && !environment.reduceMotion;
    outer_.setTarget(outer, BMMotion::standard(), animated);
    inner_.setTarget(inner, BMMotion::standard(), animated);
    update();
  }
  void setCentre(const std::array<QString, 3>& lines) {
    label_->setText(lines[0]);
    number_->setText(lines[1]);
    detail_->setText(lines[2]);
  }
  QWidget* centre() const { return centreWidget_; }
  BMScanArc* arc() const { return arc_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QPointF centre = QRectF(rect()).center();
    // A wide round stroke costs about a millisecond and the scan arc above
    // repaints the ring every frame: the ring is drawn again only when a
    // share or the look changes.
    const double outer = outer_.value(), inner = inner_.value();
    const qreal ratio = devicePixelRatioF();
    const Picture key{outer, inner, environment.scheme, ratio};
    if (picture_.isNull() || !(pictureKey_ == key)) {
      // The pixmap is sized in device pixels and told its ratio, so the strokes below keep using
      // widget coordinates: at a ratio of 2 it is 720 pixels wide but still draws as 360.
      picture_ = QPixmap(size() * ratio);
      picture_.setDevicePixelRatio(ratio);
      picture_.fill(Qt::transparent);
      QPainter ring(&picture_);
      ring.setRenderHint(QPainter::Antialiasing);
      // A stroke lies half on each side of its circle. The outer ring covers radii 135 to 165 and
      // the inner one 105 to 119, which keeps them 16 apart and inside the 180 available. Each
      // track goes down before its progress.
      strokeRing(ring, centre, 300, 30, 1, BMPalette::hairlineFaint().in(environment));
      strokeRing(ring, centre, 300, 30, outer, BMPalette::storageHome().opacity(0.55).in(environment));
      strokeRing(ring, centre, 224, 14, 1, BMPalette::fillFaint().in(environment));
      strokeRing(ring, centre, 224, 14, inner, BMPalette::accent().opacity(0.5).in(environment));
      pictureKey_ = key;
    }
    painter.drawPixmap(0, 0, picture_);
    // Another frame is asked for only while a share is still easing, so the ring stops driving
    // repaints once both have arrived.
    if (outer_.isMoving() || inner_.isMoving()) BMFrameClock::shared().requestFrame(this);
  }

 private:
  // Begins at the floor that setShares applies, so the first real progress grows from the mark
  // already shown.
  BMAnimatedValue outer_{0.03};
  BMAnimatedValue inner_{0};
  // What the cached picture depends on. Anything new that changes the strokes has to join this
  // struct, or the ring keeps showing the old picture.
  struct Picture {
    double outer, inner;
    BMScheme scheme;
    qreal ratio;
    bool operator==(const Picture&) const = default;
  };
  QPixmap picture_;
  Picture pictureKey_{};
  BMScanArc* arc_;
  BMText* label_;
  BMText* number_;
  BMText* detail_;
  QWidget* centreWidget_;
};

// One kind: a spinner or a check, title and caption, and its figure.
class SweepKindRow : public QWidget {
 public:
  SweepKindRow(const RowInfo& info, bool divider, QWidget* parent) : QWidget(parent), divider_(divider) {
    // The shimmer stays out of the row's layout; resizeEvent stretches it over the whole row and
    // keeps it beneath the texts.
    shimmer_ = new BMReadingShimmer(this);
    shimmer_->hide();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    // Spinner and check share one fixed 18-point box, so the title does not shift when one
    // replaces the other.
    mark_ = new QWidget(this);
    mark_->setFixedSize(18, 18);
    spinner_ = new BMSpinner(mark_);
    spinner_->setGeometry(2, 2, 14, 14);
    check_ = new BMSymbolBadge(18, BMPalette::accent().opacity(0.18), "checkmark", 9, QFont::Black, BMPalette::accent(),
                               mark_);
    check_->setGeometry(0, 0, 18, 18);
    line->addWidget(mark_);
    title_ = new BMText(SweepWords::tr(info.title), BMType::system(14), BMPalette::ink(), this);
    title_->setMaxLines(1);
    caption_ = new BMText(SweepWords::tr(info.caption), BMType::system(12), BMPalette::inkSecondary(), this);
    caption_->setMaxLines(1);
    caption_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    line->addWidget(title_);
    // Narrows the layout's spacing of 12 between title and caption to 10, the figure fitCaption
    // counts with.
    line->addSpacing(-2);
    line->addWidget(caption_);
    line->addStretch(1);
    line->addSpacing(8);
    figure_ = new BMText({}, BMType::system(14), BMPalette::inkSecondary(), this);
    figure_->setMaxLines(1);
    figure_->setMonospacedDigits(true);
    line->addWidget(figure_);
  }
  // No value means the kind is still being measured, while zero is a finished result and reads
  // "nothing". `reading` tells whether work on the kind has begun; until then the row shows the
  // same text and spinner but no shimmer.
  void set(std::optional<uint64_t> bytes, bool reading) {
    const bool done = bytes.has_value();
    spinner_->setVisible(!done);
    check_->setVisible(done);
    title_->setColor(done ? BMPalette::ink() : BMPalette::ink().opacity(0.85));
    if (!done) {
      figure_->setText(SweepWords::tr("reading\u2026"));
      figure_->setTextFont(BMType::system(14));
      figure_->setColor(BMPalette::inkSecondary());
    } else if (*bytes == 0) {
      figure_->setText(SweepWords::tr("nothing"));
      figure_->setTextFont(BMType::system(14));
      figure_->setColor(BMPalette::inkTertiary());
    } else {
      figure_->setText(qs(formatByteCount(*bytes)));
      figure_->setTextFont(BMType::system(14, QFont::DemiBold));
      figure_->setColor(BMPalette::ink());
    }
    // A finished row drops its shimmer even if its progress fraction is still above zero.
    reading_ = !done && reading;
    shimmer_->setVisible(reading_);
    setAccessibleName(title_->text() + ", " + figure_->text());
    // The figure has just changed width, for instance from "reading…" to a size, so whether the
    // caption fits has to be decided again.
    fitCaption();
    update();
  }
  QString figure() const { return figure_->text(); }
  bool shimmering() const { return reading_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    shimmer_->setGeometry(rect());
    shimmer_->lower();
    fitCaption();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const BMEnvironment environment = renderContext::of(this);
    // The line starts at 16, level with the row's left margin, and runs to the right edge. The
    // last row is built without one.
    if (divider_)
      painter.fillRect(QRectF(16, height() - 1, width() - 16, 1), BMPalette::lineNineTenths(0.06).in(environment));
  }

 private:
  // The caption shows whole or not at all: when the row cannot hold the
  // title, the caption and the figure on one line, it is left out.
  void fitCaption() {
    const auto wide = [](const BMText* text) { return static_cast<int>(std::ceil(text->naturalWidth())); };
    // Adds up the row from left to right: margin, mark, spacing, title, gap, caption, gap, figure,
    // margin. The fixed parts come to 92, so texts of 100, 150 and 60 need a row of 402. Changes
    // to the margins or spacings in the constructor must be repeated here.
    const int needed = 16 + 18 + 12 + wide(title_) + 10 + wide(caption_) + 8 + 12 + wide(figure_) + 16;
    const bool fits = width() >= needed;
    // isVisibleTo tells whether the caption itself is hidden, even while the panel is not on
    // screen; isVisible would be false then. Setting it only on a change avoids needless layout
    // passes.
    if (fits != caption_->isVisibleTo(this)) caption_->setVisible(fits);
  }

  bool divider_;
  bool reading_ = false;
  BMReadingShimmer* shimmer_;
  QWidget* mark_;
  BMSpinner* spinner_;
  BMSymbolBadge* check_;
  BMText* title_;
  BMText* caption_;
  BMText* figure_;
};

BMSweepingPanel::BMSweepingPanel(SweepModel& sweep, QWidget* parent) : BMSweepingPanel(sweep, Date::now, parent) {}

// Creates the widgets first, then connects the model, and ends with a refresh, so the panel has
// its content before it is first shown. The refresh needs ring_, path_, rows_, biggest_ and chips_
// to exist.
BMSweepingPanel::BMSweepingPanel(SweepModel& sweep, std::function<Date()> now, QWidget* parent)
    : QWidget(parent), sweep_(&sweep), now_(std::move(now)) {
  auto* pair = new QHBoxLayout(this);
  pair->setContentsMargins(28, 56, 36, 0);
  pair->setSpacing(34);

  auto* left = new QWidget(this);
  left->setFixedWidth(420);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(22);
  ring_ = new SweepRing(left);
  leftColumn->addWidget(ring_, 0, Qt::AlignHCenter);
  path_ = new BMText({}, BMType::mono(12), BMPalette::inkSecondary(), left);
  path_->setMaxLines(1);
  path_->setTruncation(BMText::Truncation::middle);
  path_->setFixedWidth(400);
  path_->setAlignment(Qt::AlignHCenter);
  leftColumn->addWidget(path_, 0, Qt::AlignHCenter);
  auto* stop = new BMButton(tr("Stop \u2014 keep what\u2019s found so far"), BMButton::Style::bordered, left);
  stop->setFontSize(13);
  stop->setFixedButtonHeight(34);
  stop->setAccessibleName(stop->text());
  // sweep_ becomes null when the model is destroyed, so a click after that does nothing.
  connect(stop, &QAbstractButton::clicked, this, [this] {
    if (sweep_) sweep_->stop();
  });
  leftColumn->addWidget(stop, 0, Qt::AlignHCenter);
  leftColumn->addStretch(1);
  pair->addWidget(left, 0, Qt::AlignTop);

  auto* right = new QWidget(this);
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  rightColumn->setSpacing(14);
  rightColumn->addWidget(new BMSectionEyebrow(tr("Sweeping"), right));
  // One sentence to translate, set on two lines 3 points closer than the
  // font's own line height.
  rightColumn->addWidget(
      new HeadlineLines(tr("Reading everything once,\nin parallel.").split(QLatin1Char('\n')), -3, right));
  auto* panel = new BMPanel(16, std::nullopt, right);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (size_t i = 0; i < kRows.size(); ++i) {
    // Every row but the last gets a divider.
    rows_[i] = new SweepKindRow(kRows[i], i + 1 < kRows.size(), panel);
    rows->addWidget(rows_[i]);
  }
  rightColumn->addWidget(panel);
  biggest_ = new QWidget(right);
  auto* biggestColumn = new QVBoxLayout(biggest_);
  biggestColumn->setContentsMargins(0, 0, 0, 0);
  biggestColumn->setSpacing(8);
  biggestColumn->addWidget(new BMText(tr("Biggest so far"), BMType::system(12), BMPalette::ink().opacity(0.62)));
  auto* chipHolder = new QWidget(biggest_);
  chips_ = new BMFlowLayout(8, 8, chipHolder);
  biggestColumn->addWidget(chipHolder);
  rightColumn->addWidget(biggest_);
  rightColumn->addStretch(1);
  pair->addWidget(right, 1, Qt::AlignTop);

  tick_.setInterval(1000);
  // Only the centre texts follow this timer; the rest of the panel changes when the model signals.
  connect(&tick_, &QTimer::timeout, this, &BMSweepingPanel::refreshCentre);
  for (auto signal :
       {&SweepModel::fractionChanged, &SweepModel::currentPathChanged, &SweepModel::finishedKindsChanged,
        &SweepModel::itemsSeenChanged, &SweepModel::measuredBytesChanged, &SweepModel::startedAtChanged,
        &SweepModel::highlightsChanged, &SweepModel::moduleFractionsChanged, &SweepModel::moduleBytesChanged})
    connect(&sweep, signal, this, &BMSweepingPanel::scheduleRefresh);
  coalesce_.setSingleShot(true);
  connect(&coalesce_, &QTimer::timeout, this, &BMSweepingPanel::refresh);
  refresh();
}

// Holds refreshes at least kRefreshIntervalMs apart, yet still shows the last change of a burst,
// since the pending refresh reads the model when it fires.
void BMSweepingPanel::scheduleRefresh() {
  // Progress may change many times a frame; a hidden panel catches up when
  // shown.
  if (!isVisible()) {
    stale_ = true;
    return;
  }
  // The waiting refresh will pick up this change too. Restarting the timer instead could put it
  // off for as long as signals keep coming.
  if (coalesce_.isActive()) return;
  // Waits only for what is left of the interval: 10 ms after the last refresh it waits 24 ms, and
  // after 34 ms or more it runs on the next turn of the event loop.
  const qint64 since = lastRefresh_.isValid() ? lastRefresh_.elapsed() : kRefreshIntervalMs;
  coalesce_.start(static_cast<int>(std::max<qint64>(0, kRefreshIntervalMs - since)));
}

QString BMSweepingPanel::elapsedText(double seconds) {
  // Fractions are cut off, not rounded, and a negative or non-finite time counts as zero. 125.9
  // becomes 125 and reads "2:05".
  const int64_t whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(seconds) : 0;
  return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

std::array<QString, 3> BMSweepingPanel::centreTexts(uint64_t itemsSeen, uint64_t measuredBytes, size_t finishedKinds,
                                                    double elapsedSeconds) {
  const QString elapsed = elapsedText(elapsedSeconds);
  // Without an item count yet, the centre falls back to the bytes measured and the number of
  // finished modules, so it does not sit at zero items.
  if (itemsSeen > 0) {
    return {tr("looked at"), QString::fromStdString(numberText::grouped(static_cast<int64_t>(itemsSeen))),
            tr("items \u00b7 %1").arg(elapsed)};
  }
  return {tr("measured"), qs(formatByteCount(measuredBytes)),
          tr("in %1 of 6 modules \u00b7 %2").arg(QString::number(finishedKinds), elapsed)};
}

void BMSweepingPanel::refreshCentre() {
  if (!sweep_) return;
  const Date now = now_();
  // Reads 0:00 until the model has a start time.
  const double elapsed = sweep_->startedAt() ? now.secondsSince(*sweep_->startedAt()) : 0;
  ring_->setCentre(centreTexts(sweep_->itemsSeen(), sweep_->measuredBytes(), sweep_->finishedKinds().size(), elapsed));
}

void BMSweepingPanel::refresh() {
  // Cleared before the model is read, and the interval restarted, so that changes arriving from
  // here on are scheduled anew.
  stale_ = false;
  lastRefresh_.start();
  if (!sweep_) return;
  const SweepModel& sweep = *sweep_;
  // The inner ring moves in sixths: three finished kinds fill half of it.
  ring_->setShares(sweep.fraction(), static_cast<double>(sweep.finishedKinds().size()) / 6.0);
  refreshCentre();
  path_->setText(sweep.currentPath() ? qs(abbreviatedHomePath(*sweep.currentPath(), sweep.home()))
                                     : tr("Starting\u2026"));
  for (size_t i = 0; i < kRows.size(); ++i) {
    const auto fraction = sweep.moduleFractions().find(kRows[i].kind);
    // A kind absent from the map, or still at 0, counts as waiting rather than being read.
    const bool reading = fraction != sweep.moduleFractions().end() && fraction->second > 0;
    rows_[i]->set(sweep.measuredBytesForKind(kRows[i].kind), reading);
  }
  refreshChips(sweep.highlights());
}

void BMSweepingPanel::refreshChips(const std::vector<SweepHighlight>& highlights) {
  // The block shows only with something in it, from the first refresh on.
  biggest_->setVisible(!highlights.empty());
  // Has to come after the visibility above: on the first refresh both lists may be empty, and
  // returning earlier would leave the heading showing over no chips.
  if (highlights == chipsShown_) return;
  chipsShown_ = highlights;
  QWidget* holder = chips_->parentWidget();
  // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
  // Taking index 0 each time empties the layout without skipping any.
  while (QLayoutItem* item = chips_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const SweepHighlight& highlight : highlights) {
    auto* chip = new BMGlassSurface(BMGlassSurface::Shape::capsule, 16, std::nullopt, holder);
    chip->setFixedHeight(30);
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(8);
    // Created without a parent; adding it to the chip's layout below makes the chip its owner, so
    // deleting the chip removes its texts.
    auto* title = new BMText(qs(highlight.title), BMType::system(13), BMPalette::ink());
    title->setMaxLines(1);
    title->setIdealWidth(true);
    auto* bytes = new BMText(qs(formatByteCount(highlight.bytes)), BMType::system(13, QFont::Bold), BMPalette::ink());
    bytes->setMaxLines(1);
    bytes->setMonospacedDigits(true);
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addWidget(bytes, 0, Qt::AlignVCenter);
    chips_->addWidget(chip);
    // Shown with the label, not a turn of the event loop later.
    chip->show();
  }
}

void BMSweepingPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Catches up on signals that arrived while the panel was hidden. The centre is updated even when
  // nothing is stale, because the clock went on meanwhile.
  if (stale_) refresh();
  refreshCentre();
  tick_.start();
}

void BMSweepingPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  tick_.stop();
  // A refresh still waiting is turned into the stale mark, so it does not run for a hidden panel
  // and its change is not lost: the next showEvent makes up for it.
  if (coalesce_.isActive()) {
    coalesce_.stop();
    stale_ = true;
  }
}

}  // namespace bm
