/*
 * Builds the legend's rows from the grouping and the assistant's state, then measures and paints
 * them. refresh() is the one place that stores the rows: it runs at construction and on the
 * assistant's changed signal, rebuilds the list through the static entries(), and asks for a new
 * size and a repaint. sizeHint() and paintEvent() both walk that stored list with the same
 * paddings and gaps, so a change of spacing in one has to be made in the other.
 */
#include "screens/map/SpaceMapLegend.h"

#include <QPainter>
#include <cmath>

#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/map/SpaceMapPalette.h"

namespace bm {

namespace {

constexpr double padding = 10;
constexpr double swatchSide = 9;

QFont headingFont() {
  return BMType::system(11, QFont::DemiBold);
}
QFont labelFont() {
  return BMType::system(12);
}

}  // namespace

SpaceMapLegend::SpaceMapLegend(SpaceMapGrouping grouping, SpaceMapAssistant& assistant, QWidget* parent)
    : QWidget(parent), grouping_(grouping), assistant_(&assistant) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&assistant, &SpaceMapAssistant::changed, this, &SpaceMapLegend::refresh);
  refresh();
}

std::vector<SpaceMapLegend::Entry> SpaceMapLegend::entries(SpaceMapGrouping grouping, bool hasSuggestions,
                                                           const std::optional<std::string>& assistantName) {
  using Swatch = Entry::Swatch;
  std::vector<Entry> made;
  if (grouping == SpaceMapGrouping::owners) {
    // The unattributed row shares the system swatch because familyColor() gives unattributed nodes
    // the system colour too.
    made = {{Swatch::owner, tr("Owned by an app")}, {Swatch::system, tr("Unattributed")}};
  } else {
    made = {{Swatch::home, tr("Your home folder")},
            {Swatch::apps, tr("Applications")},
            {Swatch::system, tr("System & Linux")}};
  }
  if (hasSuggestions) {
    const QString name = assistantName ? QString::fromStdString(*assistantName) : tr("Assistant");
    made.push_back({Swatch::suggestion, tr("%1 suggests").arg(name)});
  }
  return made;
}

void SpaceMapLegend::refresh() {
  entries_ = entries(grouping_, assistant_ && assistant_->hasSuggestions(),
                     assistant_ ? assistant_->assistantName() : std::nullopt);
  // The rows are painted and not child widgets, so this name is what carries their labels to
  // screen readers.
  QStringList labels{tr("Colour by")};
  for (const Entry& entry : entries_) labels << entry.label;
  setAccessibleName(labels.join(QStringLiteral(", ")));
  updateGeometry();
  update();
}

QSize SpaceMapLegend::sizeHint() const {
  double height = 2 * padding + textLineHeight(headingFont()) + 8;
  const double row = std::max(swatchSide, textLineHeight(labelFont()));
  // Gaps lie between rows, so three entries add two gaps, 12. The empty case is split off because
  // size() is unsigned and 0 - 1 would wrap to a huge count.
  height += entries_.size() * row + (entries_.empty() ? 0 : (entries_.size() - 1) * 6.0);
  return {180, static_cast<int>(std::ceil(height))};
}

void SpaceMapLegend::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const SpaceMapPalette& palette = SpaceMapPalette::standard();
  const QRectF box(rect());
  painter.fillPath(continuousRoundedRect(box, 12), BMPalette::frost(0.04, 0.7).in(environment));
  double y = padding;
  y += drawTextLine(painter, QPointF(padding, y), tr("Colour by"), headingFont(),
                    BMPalette::inkTertiary().in(environment)) +
       8;
  // A row is as high as the taller of swatch and label, and both are centred in it.
  const double row = std::max(swatchSide, textLineHeight(labelFont()));
  for (const Entry& entry : entries_) {
    const QRectF swatch(padding, y + (row - swatchSide) / 2, swatchSide, swatchSide);
    const QPainterPath shape = continuousRoundedRect(swatch, 2);
    painter.save();
    // paintHatch is given the square swatch, so the clip rounds its corners; save and restore keep
    // the clip away from the outline and label drawn afterwards.
    painter.setClipPath(shape);
    using Swatch = Entry::Swatch;
    switch (entry.swatch) {
      case Swatch::home:
        painter.fillPath(shape, palette.home.color());
        break;
      case Swatch::apps:
        painter.fillPath(shape, palette.apps.color());
        break;
      case Swatch::system:
        painter.fillPath(shape, palette.system.color());
        break;
      case Swatch::owner:
        painter.fillPath(shape, palette.owner.color());
        break;
      case Swatch::suggestion:
        paintHatch(painter, swatch, SpaceMapSuggestionColors::stripes(), SpaceMapSuggestionColors::ground(), 2);
        break;
    }
    painter.restore();
    if (entry.swatch == Entry::Swatch::suggestion) {
      QPen amber(SpaceMapSuggestionColors::outline(), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      amber.setMiterLimit(10);
      // Insetting by 0.6, half the pen's width of 1.2, keeps the whole stroke inside the 9-point
      // swatch.
      painter.strokePath(continuousRoundedRect(swatch.adjusted(0.6, 0.6, -0.6, -0.6), 2), amber);
    }
    drawTextLine(painter, QPointF(padding + swatchSide + 8, y + (row - textLineHeight(labelFont())) / 2), entry.label,
                 labelFont(), BMPalette::ink().opacity(0.78).in(environment));
    y += row + 6;
  }
}

}  // namespace bm
