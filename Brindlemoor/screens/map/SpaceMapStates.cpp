/*
 * Builds the map's screens for the times without a finished map: before a scan, while one runs,
 * and when the home folder could not be read. The first two share one arrangement, a StageColumn
 * and a panel placed by SpaceMapLayout, whose diameter callback resizes what stands on the stage.
 * After construction the idle screen updates only its notice. The loading screen gathers the
 * scan's signals into one timer and redraws from the scan's current values in refresh(). The
 * refused screen is a single centred message with a button.
 */
#include "screens/map/SpaceMapStates.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "kit/BMButton.h"
#include "kit/BMCenteredState.h"
#include "kit/BMEyebrow.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "platform/Home.h"
#include "screens/home/PageNoticeText.h"
#include "screens/map/MapWords.h"
#include "screens/map/SpaceMapArtwork.h"
#include "screens/map/SpaceMapButtons.h"
#include "screens/map/SpaceMapLayout.h"
#include "screens/map/SpaceMapShared.h"
#include "screens/map/SunburstSkeleton.h"
#include "screens/map/SunburstView.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {

namespace {

using spaceMap::qs;
using spaceMap::text;

// A stage column of d + 40: 20 above the ring square, a 20-point line below.
class StageColumn : public QWidget {
 public:
  // setParent hands both widgets to this column, which deletes them with itself; that is why
  // callers can create them without a parent.
  StageColumn(QWidget* square, BMText* caption, QWidget* parent) : QWidget(parent), square_(square), caption_(caption) {
    square->setParent(this);
    caption->setParent(this);
  }
  // SpaceMapLayout announces the diameter before it sets this column's geometry, so this placement
  // may still use the old width; the resize that follows places both again.
  void setDiameter(double d) {
    diameter_ = d;
    place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    const int side = static_cast<int>(std::round(diameter_));
    square_->setGeometry((width() - side) / 2, 20, side, side);
    caption_->setGeometry(0, 20 + side, width(), 20);
  }
  QWidget* square_;
  BMText* caption_;
  double diameter_ = 600;
};

// The loading bar: a track and a lilac-to-sky fill of at least 4 points.
class ProgressBar : public QWidget {
 public:
  explicit ProgressBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setFraction(double fraction) {
    // refresh() passes the fraction on each run, so an unchanged one should not cost a repaint.
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box(rect());
    painter.fillPath(capsule(box), BMPalette::track().in(environment));
    // A bar 200 wide at 1 percent would give 2, less than the bar's height of 4; the floor keeps
    // the capsule's round ends whole.
    const QRectF filled(box.left(), box.top(), std::max(fraction_ * box.width(), 4.0), box.height());
    QLinearGradient fill(filled.topLeft(), filled.topRight());
    fill.setColorAt(0, BMPalette::accent().in(environment));
    fill.setColorAt(1, BMPalette::info().in(environment));
    painter.fillPath(capsule(filled), fill);
  }

 private:
  double fraction_ = 0;
};

}  // namespace

// --- Idle ------------------------------------------------------------------------

SpaceMapIdle::SpaceMapIdle(ScanModel& scan, std::shared_ptr<const SpaceMapGraph> graph, std::function<void()> onScan,
                           QWidget* parent)
    : QWidget(parent), scan_(&scan) {
  QWidget* square = nullptr;
  // A graph without nodes counts as none, because node 0 is named as the label below. Just one of
  // rings_ and skeleton_ is created, and the caption has words only for the rings.
  if (graph && !graph->nodes.empty()) {
    rings_ = new SunburstView();
    rings_->setInteractive(false);
    rings_->setGraph(graph, {0, 1, 0}, false);
    rings_->setLabelNode(0);
    square = rings_;
  } else {
    skeleton_ = new SunburstSkeleton();
    square = skeleton_;
  }
  caption_ = text(rings_ ? tr("Used space, not yet broken down") : QString(), BMType::system(11),
                  BMPalette::inkTertiary(), nullptr);
  caption_->setMaxLines(1);
  caption_->setAlignment(Qt::AlignHCenter);
  auto* stage = new StageColumn(square, caption_, nullptr);

  auto* panel = new SpaceMapPanel();
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(12);
  column->addWidget(new SpaceMapArtwork(QStringLiteral("ObjectEmblem"), 54, panel));
  column->addWidget(text(tr("Where did the space go?"), BMType::system(19, QFont::DemiBold), BMPalette::ink(), panel));
  BMText* body = text(tr("Brindlemoor reads your home folder \u2014 30 seconds at most \u2014 and draws it "
                         "as rings: each folder sits just outside the one that holds it, as wide as the "
                         "space it takes."),
                      BMType::system(13), BMPalette::ink().opacity(0.78), panel);
  body->setLineSpacing(3);
  column->addWidget(body);
  // The notice's text and visibility are set here for the state at opening and in the handler
  // below for later changes; both have to follow the same rule.
  notice_ = text(scan.pageNotice() ? pageNoticeText(*scan.pageNotice()) : QString(), BMType::system(12),
                 BMPalette::inkSecondary(), panel);
  notice_->setVisible(scan.pageNotice().has_value());
  column->addWidget(notice_);
  column->addStretch(1);
  button_ = new SpaceMapButton(tr("Map my home folder"), SpaceMapButton::Style::primary, panel);
  connect(button_, &QAbstractButton::clicked, this, [onScan] {
    if (onScan) onScan();
  });
  column->addWidget(button_);
  BMText* footnote = text(tr("It only reads. Nothing is moved, cleaned or sent anywhere."), BMType::system(11),
                          BMPalette::inkTertiary(), panel);
  footnote->setAlignment(Qt::AlignHCenter);
  column->addWidget(footnote);
  connect(&scan, &ScanModel::pageNoticeChanged, this, [this] {
    if (!scan_) return;
    notice_->setText(scan_->pageNotice() ? pageNoticeText(*scan_->pageNotice()) : QString());
    notice_->setVisible(scan_->pageNotice().has_value());
  });

  // The layout's constructor already runs the callback once, since its stored diameter starts at 0
  // and the computed one is at least 280. stage, rings_ and skeleton_ must therefore be set before
  // this point.
  auto* layout = new SpaceMapLayout(
      stage,
      [this, stage](double d) {
        stage->setDiameter(d);
        if (rings_) rings_->setDiameter(d);
        if (skeleton_) skeleton_->setDiameter(d);
      },
      panel, this);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(layout);
}

// --- Loading ---------------------------------------------------------------------

QString SpaceMapLoading::timeLine(double elapsed, double budget) {
  // Whole seconds are cut, not rounded, and negatives count as 0: 7.9 of 30 reads "7 s of 30 s at
  // most".
  return tr("%1 s of %2 s at most")
      .arg(static_cast<long long>(std::trunc(std::max(0.0, elapsed))))
      .arg(static_cast<long long>(std::trunc(std::max(0.0, budget))));
}

double SpaceMapLoading::barFraction(double elapsed, double budget) {
  // A budget below 1 counts as 1, which rules out dividing by zero. 15 of 30 gives 0.5, and 45 of
  // 30 gives 1.5, held to 1.
  return std::clamp(elapsed / std::max(budget, 1.0), 0.0, 1.0);
}

SpaceMapLoading::SpaceMapLoading(ScanModel& scan, QWidget* parent) : QWidget(parent), scan_(&scan) {
  skeleton_ = new SunburstSkeleton();
  // The counter lies over the skeleton as its child, outside any layout, so the diameter callback
  // has to size and centre it by hand.
  column_ = new QWidget(skeleton_);
  column_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* count = new QVBoxLayout(column_);
  count->setContentsMargins(0, 0, 0, 0);
  count->setSpacing(1);
  BMText* mapping = text(tr("Mapping"), BMType::system(13), BMPalette::ink().opacity(0.66), column_);
  mapping->setAlignment(Qt::AlignHCenter);
  count->addWidget(mapping);
  count_ = new BMRollingNumber(QStringLiteral("0"), BMType::system(22, QFont::DemiBold), BMPalette::ink(), column_);
  count->addWidget(count_, 0, Qt::AlignHCenter);
  BMText* caption = text(tr("items examined"), BMType::system(11), BMPalette::inkTertiary(), nullptr);
  caption->setAlignment(Qt::AlignHCenter);
  auto* stage = new StageColumn(skeleton_, caption, nullptr);

  auto* panel = new SpaceMapPanel();
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(12);
  column->addWidget(new BMSectionEyebrow(tr("Mapping your home folder"), panel));
  path_ = text(QString(), BMType::mono(11), BMPalette::ink().opacity(0.62), panel);
  path_->setMaxLines(1);
  // Cutting at the head keeps the end of a long path, its most telling part, in view.
  path_->setTruncation(BMText::Truncation::head);
  column->addWidget(path_);
  auto* progress = new QVBoxLayout();
  progress->setSpacing(6);
  bar_ = new ProgressBar(panel);
  progress->addWidget(bar_);
  time_ = text(QString(), BMType::system(11), BMPalette::inkTertiary(), panel);
  time_->setMonospacedDigits(true);
  progress->addWidget(time_);
  column->addLayout(progress);
  biggest_ = new QWidget(panel);
  column->addWidget(biggest_);
  column->addStretch(1);
  stop_ = new SpaceMapButton(tr("Stop"), SpaceMapButton::Style::secondary, panel);
  connect(stop_, &QAbstractButton::clicked, this, [this] {
    // Stops the walk; the screen changes once the scan reports its end.
    if (scan_) scan_->stopScan();
  });
  column->addWidget(stop_);
  BMText* footnote = text(tr("A scan only reads. Nothing is moved, cleaned, or sent anywhere."), BMType::system(11),
                          BMPalette::inkTertiary(), panel);
  footnote->setAlignment(Qt::AlignHCenter);
  column->addWidget(footnote);

  // As on the idle screen, the callback runs during this construction, so skeleton_ and column_
  // with its contents have to exist by now.
  auto* layout = new SpaceMapLayout(
      stage,
      [this, stage](double d) {
        stage->setDiameter(d);
        skeleton_->setDiameter(d);
        // At d = 600 this is 156 * 0.86 = 134.16, so 134 wide, and the column starts at (600 -
        // 134) / 2 = 233.
        const int width = static_cast<int>(std::round(d * 156 / 600 * 0.86));
        column_->setFixedWidth(width);
        // adjustSize settles the height for the new width; the centring below reads it.
        column_->adjustSize();
        column_->move((static_cast<int>(std::round(d)) - width) / 2,
                      (static_cast<int>(std::round(d)) - column_->height()) / 2);
      },
      panel, this);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(layout);

  // refresh() reads everything from the scan anew, so signals that arrive while the timer runs
  // need no record of their own: the pending refresh picks up the latest values.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(16);
  connect(refreshTimer_, &QTimer::timeout, this, &SpaceMapLoading::refresh);
  // The braced list needs all its pointers to be of one type, so a signal with other parameters
  // has to be connected on its own.
  for (auto signal : {&ScanModel::scannedCountChanged, &ScanModel::currentPathChanged, &ScanModel::elapsedChanged,
                      &ScanModel::budgetSecondsChanged, &ScanModel::biggestSoFarChanged})
    connect(&scan, signal, this, &SpaceMapLoading::scheduleRefresh);
  refresh();
}

void SpaceMapLoading::scheduleRefresh() {
  // However often the scan reports, the panel redraws at most once a frame.
  if (!refreshTimer_->isActive()) refreshTimer_->start();
}

void SpaceMapLoading::refresh() {
  if (!scan_) return;
  count_->setText(groupedCount(scan_->scannedCount()));
  const std::optional<std::string>& current = scan_->currentPath();
  path_->setText(current ? qs(abbreviateHomePath(*current, scan_->homeContext())) : QString());
  path_->setVisible(current.has_value());
  // bar_ is held by a base type; the cast is valid because the constructor puts a ProgressBar
  // there.
  static_cast<ProgressBar*>(bar_)->setFraction(barFraction(scan_->elapsed(), scan_->budgetSeconds()));
  time_->setText(timeLine(scan_->elapsed(), scan_->budgetSeconds()));

  // A widget takes only one layout, so the old one goes before a new one is made. Deleting a
  // layout leaves its widgets alive, so they are removed separately, and before new rows are
  // added, or those would be swept up too. On the first run layout() is null and delete does
  // nothing.
  delete biggest_->layout();
  for (QWidget* child : biggest_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  const std::vector<StreamedItem>& items = scan_->biggestSoFar();
  biggest_->setVisible(!items.empty());
  if (items.empty()) return;
  auto* list = new QVBoxLayout(biggest_);
  list->setContentsMargins(0, 4, 0, 0);
  list->setSpacing(6);
  list->addWidget(text(tr("Biggest so far"), BMType::system(12), BMPalette::ink().opacity(0.62), biggest_));
  for (const StreamedItem& item : items) {
    auto* row = new QHBoxLayout();
    BMText* name = text(qs(lastPathComponent(item.path)), BMType::system(13), BMPalette::ink(), biggest_);
    name->setMaxLines(1);
    row->addWidget(name, 1);
    row->addSpacing(8);
    BMText* size = text(QString::fromStdString(formatByteCount(item.bytes)), BMType::system(13, QFont::DemiBold),
                        BMPalette::ink(), biggest_);
    size->setMonospacedDigits(true);
    size->setMaxLines(1);
    row->addWidget(size, 0, Qt::AlignRight);
    list->addLayout(row);
  }
}

// --- Refused ---------------------------------------------------------------------

QWidget* makeSpaceMapRefused(std::function<void()> onScan, QWidget* parent) {
  // A free function has no tr() of its own, so the texts go through MapWords.
  auto* again = new BMButton(MapWords::tr("Scan again"), BMButton::Style::bordered);
  again->setFontSize(12.5);
  // The button serves as the connection's context too, so the connection and its copy of onScan
  // end with the button.
  QObject::connect(again, &QAbstractButton::clicked, again, [onScan] {
    if (onScan) onScan();
  });
  const QString message = MapWords::tr(
      "Linux didn't let the scan in, so there is nothing to draw \u2014 that isn't the "
      "same as nothing being there. Your account must be able to open and list the folder: run "
      "\u201cchmod u+rwx ~\u201d in a terminal, or start Brindlemoor as the user it belongs to, then scan again. "
      "Nothing on your disk was changed.");
  return new BMCenteredState(QStringLiteral("lock"), MapWords::tr("Brindlemoor couldn't read your home folder."),
                             message, again, parent);
}

}  // namespace bm
