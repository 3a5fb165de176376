/*
 * Draws the row of controls above the space map and keeps it in step with the models. A segment
 * row reports a click only by index; the click itself doesn't move the selection. The pick goes to
 * the map model, the change signals of map and scan request a refresh, and refresh() reads the
 * state back and sets it on the breadcrumb, spinner and both segment rows. Segment indexes double
 * as enum values, so the order of the segments is part of the contract.
 */
#include "screens/map/SpaceMapToolbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "screens/map/MapWords.h"
#include "screens/map/SpaceMapBreadcrumb.h"

namespace bm {

namespace {

// Height of the whole row; a button is 34 - 6 = 28 high, which the 3 point margins above and below
// fill up to 34.
constexpr double segmentsHeight = 34;

// One segment, painted entirely here. It keeps its own selected flag instead of the button's
// checked state, so a click alone never moves the light capsule.
class SegmentButton : public QAbstractButton {
 public:
  SegmentButton(SpaceMapSegments::Segment segment, QWidget* parent)
      : QAbstractButton(parent), segment_(std::move(segment)) {
    setText(segment_.label);
    // A symbol segment has an empty label, so it needs a name of its own for screen readers.
    setAccessibleName(segment_.accessibleName.isEmpty() ? segment_.label : segment_.accessibleName);
    // Reachable with Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setSelected(bool selected) {
    selected_ = selected;
    // The button isn't checkable, so the description is what tells assistive tools about the
    // selection.
    setAccessibleDescription(selected ? MapWords::tr("Selected") : QString());
    update();
  }
  QSize sizeHint() const override {
    // 24 is the 12 points that paintEvent() leaves before the text, plus the same after it.
    // Rounding up keeps a fraction from being cut: 41.3 + 24 becomes 66.
    const double width = segment_.symbol.isEmpty() ? textLineWidth(segment_.label, BMType::system(13)) + 24 : 34;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(segmentsHeight - 6)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    if (selected_) painter.fillPath(capsule(QRectF(rect())), BMPalette::frost(0.14, 0.92).in(environment));
    // Selected wins over disabled: a selected segment has full ink even when it can't be clicked.
    const double alpha = selected_ ? 1 : (isEnabled() ? 0.72 : 0.34);
    const QColor ink = BMPalette::ink().opacity(alpha).in(environment);
    if (!segment_.symbol.isEmpty()) {
      // A symbol takes precedence, so a label set beside it isn't drawn.
      BMSymbols::paint(painter, QRectF(rect()), segment_.symbol, 13, QFont::Medium, ink);
      return;
    }
    const QFont font = BMType::system(13);
    drawTextLine(painter, QPointF(12, (height() - textLineHeight(font)) / 2), segment_.label, font, ink);
  }

 private:
  SpaceMapSegments::Segment segment_;
  bool selected_ = false;
};

}  // namespace

void paintSpaceMapGlassCapsule(QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
  BMGlassSurface::paint(painter, capsule(rect), rect, std::nullopt, false, environment);
  // The saved state keeps the antialiasing hint from leaking into what the caller paints next.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  strokeInside(painter, rect, rect.height() / 2, BMPalette::edge().in(environment), 1);
  painter.restore();
}

SpaceMapSegments::SpaceMapSegments(std::vector<Segment> segments, std::function<void(int)> onPick, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), onPick_(std::move(onPick)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(0);
  for (size_t k = 0; k < segments_.size(); ++k) {
    // buttons_ and segments_ run in parallel: position k is the same segment in both and is the
    // index handed to onPick_.
    auto* button = new SegmentButton(segments_[k], this);
    if (!segments_[k].toolTip.isEmpty()) button->setToolTip(plainTextToolTip(segments_[k].toolTip));
    button->setEnabled(segments_[k].available);
    connect(button, &QAbstractButton::clicked, this, [this, k] {
      if (onPick_) onPick_(static_cast<int>(k));
    });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  setFixedHeight(static_cast<int>(segmentsHeight));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setSelected(0);
}

// Only repaints and records; onPick_ isn't called, so a refresh can set the selection without
// starting another pick. An index that matches no button leaves every segment unselected.
void SpaceMapSegments::setSelected(int index) {
  selected_ = index;
  for (size_t k = 0; k < buttons_.size(); ++k)
    static_cast<SegmentButton*>(buttons_[k])->setSelected(static_cast<int>(k) == index);
}

// Indexes out of range are ignored. The selection stays as it is, even on a segment that becomes
// unavailable.
void SpaceMapSegments::setAvailable(int index, bool available) {
  if (index < 0 || static_cast<size_t>(index) >= buttons_.size()) return;
  segments_[static_cast<size_t>(index)].available = available;
  QAbstractButton* button = buttons_[static_cast<size_t>(index)];
  button->setEnabled(available);
}

QAbstractButton* SpaceMapSegments::segmentButton(int index) const {
  return index >= 0 && static_cast<size_t>(index) < buttons_.size() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void SpaceMapSegments::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSpaceMapGlassCapsule(painter, QRectF(rect()), renderContext::of(this));
}

SpaceMapToolbar::SpaceMapToolbar(SpaceMapModel& map, ScanModel& scan, QWidget* parent)
    : QWidget(parent), map_(&map), scan_(&scan) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  breadcrumb_ = new SpaceMapBreadcrumb(
      [this](int64_t node) {
        if (map_) tapCrumb(*map_, node);
      },
      this);
  row->addWidget(breadcrumb_, 1);
  row->addSpacing(8);
  // With the breadcrumb hidden, this spacer takes up the free width and keeps the controls at the
  // trailing end.
  row->addStretch(0);
  spinner_ = new BMSpinner(this);
  spinner_->setFixedSize(14, 14);
  spinner_->setToolTip(plainTextToolTip(tr("Matching folders to the apps that keep them")));
  // The tool tip needs the mouse events to reach the spinner.
  spinner_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  // The order must match SpaceMapGrouping, since the index is cast to it here and back in
  // refresh(). The third segment starts disabled until refresh() finds a week of history.
  grouping_ = new SpaceMapSegments(
      {{tr("Folders"), {}, {}, {}, true},
       {tr("Owner app"), {}, {}, {}, true},
       {tr("Grew this week"), {}, {}, tr("Needs a week of history"), false}},
      [this](int index) {
        if (map_ && scan_) map_->applyGrouping(static_cast<SpaceMapGrouping>(index), *scan_, DistributionMode::direct);
      },
      this);
  grouping_->setAccessibleName(tr("Group the map by"));
  row->addWidget(grouping_, 0, Qt::AlignVCenter);
  presentation_ = new SpaceMapSegments(
      {{{}, QStringLiteral("smallcircle.circle"), tr("Map"), tr("Show the map"), true},
       {{}, QStringLiteral("list.bullet"), tr("List"), tr("Show the biggest items as a list"), true}},
      [this](int index) {
        if (map_) map_->setPresentation(static_cast<SpaceMapPresentation>(index));
      },
      this);
  row->addWidget(presentation_, 0, Qt::AlignVCenter);
  setFixedHeight(34);

  for (auto signal : {&SpaceMapModel::presentationChanged, &SpaceMapModel::groupingChanged,
                      &SpaceMapModel::graphChanged, &SpaceMapModel::rootKeyChanged, &SpaceMapModel::selectedKeyChanged,
                      &SpaceMapModel::isAttributingChanged, &SpaceMapModel::growthSourceChanged})
    connect(&map, signal, this, &SpaceMapToolbar::scheduleRefresh);
  for (auto signal : {&ScanModel::isScanningChanged, &ScanModel::hasScannedChanged, &ScanModel::spaceTreeChanged,
                      &ScanModel::stageChanged})
    connect(&scan, signal, this, &SpaceMapToolbar::scheduleRefresh);
  refresh();
}

void SpaceMapToolbar::tapCrumb(SpaceMapModel& map, int64_t node) {
  // The top and the current root zoom whatever canZoomIn() says of them.
  if (node == 0 || map.canZoomIn(node) || node == map.rootIndex()) {
    map.zoom(node);
  } else {
    map.select(node);
  }
}

void SpaceMapToolbar::scheduleRefresh() {
  refreshLater_.request();
}

void SpaceMapToolbar::refresh() {
  // Both models are held weakly and may be gone by the time a requested refresh runs.
  if (!map_ || !scan_) return;
  const bool showsMap = map_->presentation() == SpaceMapPresentation::map;
  const bool crumbs = showsMap && map_->graph() && scan_->hasScanned() && scan_->spaceTree() && !scan_->isScanning() &&
                      scan_->stage() != ScanStage::result;
  breadcrumb_->setVisible(crumbs);
  if (crumbs) {
    // The selection is kept as a key, which may have no node in the present graph; the breadcrumb
    // then gets no selection.
    const std::optional<int64_t> selected = map_->selectedKey() ? map_->nodeIndex(*map_->selectedKey()) : std::nullopt;
    breadcrumb_->setPlace(map_->graph(), map_->rootIndex(), selected);
  } else {
    breadcrumb_->setPlace(nullptr, 0, std::nullopt);
  }
  spinner_->setVisible(showsMap && map_->isAttributing());
  grouping_->setVisible(showsMap);
  SpaceGrowthProviding* growth = map_->growthSource();
  // Index 2 is the "Grew this week" segment; without a growth source it is unavailable.
  grouping_->setAvailable(2, growth && growth->hasWeekOfHistory());
  grouping_->setSelected(static_cast<int>(map_->grouping()));
  presentation_->setSelected(static_cast<int>(map_->presentation()));
}

}  // namespace bm
