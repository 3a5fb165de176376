/*
 * The screen shown while a scan runs: a count of items examined, the folder being read, a bar of
 * time against the budget, and a card with the biggest items so far. Signals from ScanModel don't
 * touch the widgets directly; scheduleApply() gathers them until the next frame tick, and apply()
 * then reads the whole state from the model. Bar and Card paint themselves and skip values that
 * haven't changed. Cancel asks the model to stop and leaves the page change to the host.
 */
#include "screens/home/ScanningView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMEyebrow.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "platform/NumberText.h"

namespace bm {
namespace {

constexpr int kBlockWidth = 340;
constexpr int kCardWidth = 560;

// Trailing slashes are dropped first, so "/home/ada/Movies/" gives the folder "/home/ada",
// shortened for display. "/file" gives "/", and a path without a slash gives an empty text.
QString parentFolder(const std::string& path, const HomeContext& home) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return {};
  folder = slash == 0 ? "/" : folder.substr(0, slash);
  return QString::fromStdString(abbreviateHomePath(folder, home));
}

// "/home/ada/Movies/" gives "Movies", and a name without a slash is returned whole. The root "/"
// gives an empty text, as nothing follows its slash.
QString lastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  return QString::fromStdString(slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
}

}  // namespace

// The look's time against its budget: a track with the accent share over it.
class ScanningView::Bar : public QWidget {
 public:
  explicit Bar(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
  // `shown_` has a target and a value that moves towards it. An unchanged target is skipped, with
  // one exception: if animation is now off while the value is still moving, the call goes on and
  // jumps to the end. Without that, a bar hidden halfway would keep its halfway value.
  void setFraction(double fraction) {
    const BMEnvironment environment = renderContext::of(this);
    const bool animated = isVisible() && !environment.reduceMotion && !environment.snapshotMode;
    if (fraction == shown_.target() && (animated || !shown_.isMoving())) return;
    shown_.setTarget(fraction, BMMotion::standard(), animated);
    update();
  }
  double shown() const { return shown_.value(); }
  double target() const { return shown_.target(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const BMEnvironment environment = renderContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath track = capsule(QRectF(rect()));
    painter.fillPath(track, BMPalette::fillFaint().in(environment));
    // Clipping to the track keeps a very short fill inside the rounded end: at 0.005 of 340 px it
    // is just 1.7 px wide.
    painter.setClipPath(track);
    const double filled = std::max(0.0, width() * shown_.value());
    if (filled > 0) painter.fillPath(capsule(QRectF(0, 0, filled, height())), BMPalette::accent().in(environment));
    // Each paint asks for the next frame while the value moves, so the repainting stops by itself
    // at the target.
    if (shown_.isMoving()) BMFrameClock::shared().requestFrame(this);
  }

 private:
  BMAnimatedValue shown_;
};

// The biggest items met so far, then still placeholder rows up to four.
class ScanningView::Card : public QWidget {
 public:
  Card(const HomeContext& home, QWidget* parent) : QWidget(parent), home_(home) {
    setFixedSize(kCardWidth, heightFor(0));
  }
  // Equal lists end here, which spares a relayout and a repaint on frames where only the count or
  // time changed. The height must follow the number of items, because paintEvent() draws as many
  // rows as there are.
  void setItems(std::vector<StreamedItem> items) {
    if (items == items_) return;
    items_ = std::move(items);
    setFixedHeight(heightFor(items_.size()));
    update();
  }
  // One item leaves 3 placeholders, four or more leave 0. The cast comes before the subtraction,
  // since an unsigned 4 - 6 would wrap to a huge number.
  static int placeholders(size_t items) { return std::max(0, 4 - static_cast<int>(items)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const BMEnvironment env = renderContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    const QPainterPath shape = continuousRoundedRect(frame, 16);
    painter.fillPath(shape, BMPalette::canvas().in(env));
    // The clip holds the header and rows inside the rounded corners; the matching restore lifts it
    // before the hairline is drawn along the edge.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, width(), kHeader), BMPalette::card().in(env));
    drawTextLine(painter, {16, 9}, sentenceCase(ScanningView::tr("BIGGEST SO FAR")), eyebrowFont(),
                 BMPalette::inkTertiary().in(env));
    const QColor separator = BMPalette::hairlineFaint().in(env);
    double y = kHeader;
    painter.fillRect(QRectF(0, y, width(), 1), separator);
    y += 1;
    const QFont title = BMType::system(13, QFont::DemiBold);
    const QFont mono = BMType::mono(11);
    const QFont size = BMType::system(13.5, QFont::DemiBold);
    for (const StreamedItem& item : items_) {
      const QString bytes = QString::fromStdString(formatByteCount(item.bytes));
      const double sizeWidth = textLineWidth(bytes, size, true);
      // The 16 px margins on both sides, a 12 px gap and the size are taken off: in the 560 px
      // card a size 60 px wide leaves 456 px for name and folder.
      const double textWidth = width() - 32 - 12 - sizeWidth;
      const double top = y + 10;
      drawTextLine(painter, {16, top},
                   QFontMetricsF(title).elidedText(lastComponent(item.path), Qt::ElideRight, textWidth), title,
                   BMPalette::ink().in(env));
      // Shortened from the left, unlike the name above, so that the folder nearest the item stays
      // readable.
      drawTextLine(painter, {16, top + textLineHeight(title) + 1},
                   QFontMetricsF(mono).elidedText(parentFolder(item.path, home_), Qt::ElideLeft, textWidth), mono,
                   BMPalette::inkTertiary().in(env));
      drawTextLine(painter, {width() - 16 - sizeWidth, y + (itemRowHeight() - textLineHeight(size)) / 2}, bytes, size,
                   BMPalette::ink().in(env), true);
      y += itemRowHeight();
      painter.fillRect(QRectF(0, y, width(), 1), separator);
      y += 1;
    }
    const int count = placeholders(items_.size());
    const QColor fill = BMPalette::fillFaint().in(env);
    QColor faint = fill;
    faint.setAlphaF(fill.alphaF() * 0.7);
    // Widths alternate between rows so that the placeholders look like varied text. They don't
    // move, so they need no frames of their own.
    for (int i = 0; i < count; ++i) {
      const bool even = i % 2 == 0;
      const double top = y + 12;
      painter.fillPath(continuousRoundedRect(QRectF(16, top, even ? 130 : 104, 8), 4), fill);
      painter.fillPath(continuousRoundedRect(QRectF(16, top + 13, even ? 190 : 160, 6), 3), faint);
      const double w = even ? 52 : 44;
      painter.fillPath(continuousRoundedRect(QRectF(width() - 16 - w, y + (kPlaceholderRow - 8) / 2, w, 8), 4), fill);
      y += kPlaceholderRow;
      // A line goes between placeholders but not after the last one; heightFor() counts one line
      // fewer than rows for the same reason.
      if (i + 1 < count) {
        painter.fillRect(QRectF(0, y, width(), 1), separator);
        y += 1;
      }
    }
    painter.restore();
    BMHairline::paint(painter, frame, 16, false, env);
  }

 private:
  // The kit's eyebrow, drawn: sentence case, 12 pt semibold.
  static QFont eyebrowFont() { return BMType::system(12, QFont::DemiBold); }
  static constexpr double kHeader = 9 + 15 + 9;
  // Adds up the same steps paintEvent() takes: 10 above, the name, 1 between, the folder, 10
  // below. It is rounded up to whole pixels so that rows and widget height agree.
  static int itemRowHeight() {
    return static_cast<int>(std::ceil(10 + textLineHeight(BMType::system(13, QFont::DemiBold)) + 1 +
                                      textLineHeight(BMType::mono(11)) + 10));
  }
  // Must be kept in step with paintEvent(), or the last row is cut off or a gap is left. Without
  // items it is 33 for the header, 1 for its line, 4 rows of 43 and 3 lines between them: 209.
  // Each item adds its row and the line below it.
  static int heightFor(size_t items) {
    const int count = placeholders(items);
    return static_cast<int>(kHeader) + 1 + static_cast<int>(items) * (itemRowHeight() + 1) +
           count * static_cast<int>(kPlaceholderRow) + std::max(0, count - 1);
  }
  static constexpr double kPlaceholderRow = 12 + 8 + 5 + 6 + 12;

  // Held by reference, so the context has to outlive the card.
  const HomeContext& home_;
  std::vector<StreamedItem> items_;
};

ScanningView::ScanningView(ScanModel& scan, QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      count_(new BMRollingNumber(QString(), BMType::system(44, QFont::Bold), BMPalette::ink(), this)),
      nowIn_(new BMText(tr("· now in"), BMType::system(12.5), BMPalette::inkSecondary(), this)),
      path_(new BMText(QString(), BMType::mono(11), BMPalette::inkSecondary(), this)),
      bar_(new Bar(this)),
      look_(new BMText(QString(), BMType::caption(), BMPalette::inkSecondary(), this)),
      cancel_(new BMButton(tr("Cancel"), BMButton::Style::quiet, this)),
      card_(new Card(scan.homeContext(), this)) {
  count_->setAnimation(BMMotion::quick());
  count_->setTracking(-0.5);
  nowIn_->setMaxLines(1);
  path_->setMaxLines(1);
  // Cutting at the head keeps the end of a long path, the part that changes as the scan goes
  // deeper.
  path_->setTruncation(BMText::Truncation::head);
  path_->setMaximumWidth(320);
  look_->setMaxLines(1);
  look_->setMonospacedDigits(true);
  cancel_->setFontSize(11);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 0, 40, 0);
  column->setSpacing(0);
  column->addStretch(1);
  column->addSpacing(20);
  column->addWidget(new BMEyebrow(tr("READING YOUR HOME FOLDER"), this), 0, Qt::AlignHCenter);
  column->addSpacing(14);
  column->addWidget(count_, 0, Qt::AlignHCenter);
  column->addSpacing(2);
  auto* line = new QHBoxLayout();
  line->setSpacing(4);
  line->addStretch(1);
  line->addWidget(new BMText(tr("items examined"), BMType::system(12.5), BMPalette::inkSecondary(), this));
  line->addWidget(nowIn_);
  line->addWidget(path_);
  line->addStretch(1);
  column->addLayout(line);
  column->addSpacing(26);
  auto* block = new QWidget(this);
  block->setFixedWidth(kBlockWidth);
  auto* blockColumn = new QVBoxLayout(block);
  blockColumn->setContentsMargins(0, 0, 0, 0);
  blockColumn->setSpacing(8);
  blockColumn->addWidget(bar_);
  auto* status = new QHBoxLayout();
  status->setContentsMargins(0, 0, 0, 0);
  status->addWidget(look_, 1);
  status->addWidget(cancel_);
  blockColumn->addLayout(status);
  bar_->setParent(block);
  look_->setParent(block);
  cancel_->setParent(block);
  column->addWidget(block, 0, Qt::AlignHCenter);
  column->addSpacing(38);
  column->addWidget(card_, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(new BMText(tr("A scan only reads. Nothing is moved, cleaned, or sent anywhere."), BMType::caption(),
                               BMPalette::inkTertiary(), this),
                    0, Qt::AlignHCenter);
  column->addSpacing(20);
  column->addStretch(1);

  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    // The scan ends; the model then leaves the scanning state and the host
    // replaces this screen.
    scan_.stopScan();
  });
  for (auto changed : {&ScanModel::scannedCountChanged, &ScanModel::currentPathChanged, &ScanModel::elapsedChanged,
                       &ScanModel::budgetSecondsChanged, &ScanModel::biggestSoFarChanged})
    connect(&scan_, changed, this, &ScanningView::scheduleApply);
  // Called directly, not through scheduleApply(), so the screen has its values before it is first
  // shown.
  apply();
}

// A scan can report far faster than a screen paints: its changes are applied
// on the frame clock's tick, together with the bar's and the count's
// animations, so the screen repaints at most once a frame.
void ScanningView::scheduleApply() {
  // However many signals arrive between two ticks, one callback is queued; apply() reads the
  // latest state, so nothing is lost by dropping the rest.
  if (applyQueued_) return;
  applyQueued_ = true;
  BMFrameClock::shared().callOnNextTick(this, [this] {
    // Cleared before apply(), so that a change signalled while it runs can queue the next tick.
    applyQueued_ = false;
    apply();
  });
}

QString ScanningView::elapsedText(double elapsed) {
  // Negative, infinite and NaN times count as 0; converting a non-finite double to an integer
  // would be undefined. Fractions are cut off, so 75.9 becomes 75 and reads "1:15". Minutes aren't
  // split into hours: 3605 reads "60:05".
  const int64_t seconds = std::isfinite(elapsed) && elapsed > 0 ? static_cast<int64_t>(elapsed) : 0;
  return QString("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

QString ScanningView::lookText(double elapsed, double budget) {
  // A time equal to the budget still belongs to the look. With a budget of 30, 12.4 reads "0:12 of
  // a 30-second look", and 30.5 gets the ranking text after "0:30".
  if (elapsed <= budget)
    return tr("%1 of a %2-second look")
        .arg(elapsedText(elapsed), QString::number(static_cast<int64_t>(std::max(0.0, budget))));
  return tr("%1 — the look is done, ranking what it found").arg(elapsedText(elapsed));
}

double ScanningView::fraction(double elapsed, double budget) {
  // The divisor is at least 1, so a budget of 0 can't divide by zero. 15 of 30 gives 0.5, and 45
  // of 30 stays at 1.
  return std::clamp(elapsed / std::max(budget, 1.0), 0.0, 1.0);
}

QString ScanningView::scannedCountText(int64_t count) {
  return QString::fromStdString(numberText::grouped(count));
}

void ScanningView::apply() {
  count_->setText(scannedCountText(scan_.scannedCount()));
  const bool inFolder = scan_.currentPath().has_value();
  nowIn_->setVisible(inFolder);
  path_->setVisible(inFolder);
  // The path is read only when there is one. Otherwise its label is hidden, and the old text left
  // in it isn't seen.
  if (inFolder) path_->setText(QString::fromStdString(abbreviateHomePath(*scan_.currentPath(), scan_.homeContext())));
  bar_->setFraction(fraction(scan_.elapsed(), scan_.budgetSeconds()));
  look_->setText(lookText(scan_.elapsed(), scan_.budgetSeconds()));
  card_->setItems(scan_.biggestSoFar());
}

}  // namespace bm

namespace bm {
// Defined here because Card must be a complete type for its pointer to convert to QWidget.
QWidget* ScanningView::card() const {
  return card_;
}
// Can lag behind targetFraction() while the bar is animating; the two agree once it rests.
double ScanningView::shownFraction() const {
  return bar_->shown();
}
double ScanningView::targetFraction() const {
  return bar_->target();
}
}  // namespace bm
