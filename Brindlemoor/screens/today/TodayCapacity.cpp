/*
 * Shows where the disk's space went as a ring with a legend under it, and the free space in the
 * ring's centre. setFacts is the way in: it hands the segments to setSegments, which rebuilds ring
 * and legend when the pieces differ from the last ones, then switches the centre between the
 * spinner and the figures. The legend's cells are made afresh at each rebuild and found again by
 * object name. The reading methods at the end report what the widgets hold, not the facts they
 * came from.
 */
#include "screens/today/TodayCapacity.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "kit/BMCapacityRing.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMSpinner.h"
#include "kit/BMStorageBar.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {

namespace {

// The 8-point key of a legend cell: the hatch, an outline or the colour.
class TodaySwatch : public QWidget {
 public:
  TodaySwatch(const BMStorageSegment& segment, QWidget* parent) : QWidget(parent), segment_(segment) {
    setFixedSize(8, 8);
  }

 protected:
  // The hatch is tested first, so a segment marked both hatched and outlined is painted hatched.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box = rect();
    if (segment_.hatched) {
      // The hatch is painted over a plain rectangle; the clip gives it the same rounded corners as
      // the other two forms.
      painter.setClipPath(continuousRoundedRect(box, 2));
      BMHatchSwatch::paint(painter, box, environment);
    } else if (segment_.outlined) {
      strokeInside(painter, box, 2, BMPalette::outline().in(environment), 1);
    } else {
      painter.fillPath(continuousRoundedRect(box, 2), segment_.color.in(environment));
    }
  }

 private:
  BMStorageSegment segment_;
};

// Two cells and the gap between them fill the column exactly: 2 * 140 + 20 = 300, the fixed width
// set in the constructor.
constexpr int kCellWidth = 140;
constexpr int kCellSpacing = 20;

// Builds one cell: swatch, shortened label, bytes. The full label still reaches screen readers
// through the accessible name.
QWidget* legendCell(const BMStorageSegment& segment, QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setFixedWidth(kCellWidth);
  auto* line = new QHBoxLayout(cell);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(7);
  line->addWidget(new TodaySwatch(segment, cell), 0, Qt::AlignVCenter);
  auto* label =
      new BMText(TodayRules::shortLegendLabel(segment.label), BMType::system(12), BMPalette::inkSecondary(), cell);
  label->setMaxLines(1);
  // legendRows looks the two texts up by these object names; renaming one here without the other
  // breaks it.
  label->setObjectName("label");
  line->addWidget(label, 1);
  line->addSpacing(6);
  auto* bytes = new BMText(byteText(segment.bytes), BMType::system(12, QFont::Medium), BMPalette::ink(), cell);
  bytes->setMaxLines(1);
  bytes->setMonospacedDigits(true);
  bytes->setIdealWidth(true);
  bytes->setObjectName("bytes");
  line->addWidget(bytes);
  cell->setAccessibleName(segment.label + ", " + bytes->text());
  // A label and bytes wider than half the legend ("System + unread" in a
  // wide font) get both halves rather than lose the label's end.
  const int whole = 8 + 7 + static_cast<int>(std::ceil(label->naturalWidth())) + 7 + 6 + 7 +
                    static_cast<int>(std::ceil(bytes->naturalWidth()));
  // Swatch and gaps take 35 points, which leaves 105 for both texts. A label of 80 and bytes of 40
  // make 155, so that cell becomes 300 wide; a sum of exactly 140 stays in one half.
  if (whole > kCellWidth) cell->setFixedWidth(2 * kCellWidth + kCellSpacing);
  return cell;
}

}  // namespace

TodayCapacity::TodayCapacity(QWidget* parent) : QWidget(parent) {
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);

  ring_ = new BMCapacityRing({}, 26, 0.006, this);
  ring_->setFixedSize(252, 252);
  // Spinner and centre share one layout on top of the ring. A hidden widget takes no room in a
  // layout, so whichever of the two shows sits in the middle.
  auto* overlay = new QVBoxLayout(ring_);
  overlay->setContentsMargins(0, 0, 0, 0);
  spinner_ = new BMSpinner(ring_);
  spinner_->setFixedSize(16, 16);
  overlay->addWidget(spinner_, 0, Qt::AlignCenter);
  centre_ = new QWidget(ring_);
  auto* lines = new QVBoxLayout(centre_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  free_ = new BMRollingNumber({}, BMType::system(40, QFont::DemiBold), BMPalette::ink(), centre_);
  lines->addWidget(free_, 0, Qt::AlignHCenter);
  of_ = new BMText({}, BMType::system(13), BMPalette::inkSecondary(), centre_);
  of_->setMaxLines(1);
  of_->setIdealWidth(true);
  lines->addWidget(of_, 0, Qt::AlignHCenter);
  // The note has a holder of its own so that its 2-point top margin disappears together with it.
  noteHolder_ = new QWidget(centre_);
  auto* noteLine = new QVBoxLayout(noteHolder_);
  noteLine->setContentsMargins(0, 2, 0, 0);
  note_ = new BMText({}, BMType::system(12), BMPalette::inkTertiary(), noteHolder_);
  note_->setMaxLines(1);
  note_->setIdealWidth(true);
  note_->setMonospacedDigits(true);
  noteLine->addWidget(note_, 0, Qt::AlignHCenter);
  lines->addWidget(noteHolder_, 0, Qt::AlignHCenter);
  overlay->addWidget(centre_, 0, Qt::AlignCenter);
  column->addWidget(ring_, 0, Qt::AlignHCenter);

  legend_ = new QWidget(this);
  grid_ = new QGridLayout(legend_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(kCellSpacing);
  grid_->setVerticalSpacing(8);
  column->addWidget(legend_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// Can be called with each new set of facts. The ring and the legend follow the segments even while
// there is no storage report; only the centre waits for one.
void TodayCapacity::setFacts(const TodayFacts& facts) {
  setSegments(facts.segments);
  spinner_->setVisible(!facts.storage);
  centre_->setVisible(facts.storage.has_value());
  if (facts.storage) {
    free_->setText(byteText(TodayRules::freeBytes(*facts.storage)));
    of_->setText(tr("free of %1").arg(byteText(facts.storage->totalCapacity)));
    const std::optional<TodayCentreNote> note = TodayRules::centreNote(facts);
    noteHolder_->setVisible(note.has_value());
    // Without a note the old text stays in the hidden label, which is why centreLines asks the
    // holder's visibility first.
    if (note) {
      const bool accent = note->tone == TodayCentreNote::Tone::accent;
      note_->setText(note->text);
      // One label serves both tones, so font and colour are set each time; otherwise an accent
      // look would stay on a later plain note.
      note_->setTextFont(BMType::system(12, accent ? QFont::Medium : QFont::Normal));
      note_->setColor(accent ? BMPalette::accent() : BMPalette::inkTertiary());
    }
  }
  centre_->adjustSize();
}

void TodayCapacity::setSegments(const std::vector<StorageBarPiece>& pieces) {
  // pieces_ is empty until the first call, so even an empty first list gets past this test and
  // hides the legend below.
  if (pieces_ == pieces) return;
  pieces_ = pieces;
  const std::vector<BMStorageSegment> segments = bmStorageSegments(pieces);
  ring_->setSegments(segments);
  ring_->setAccessibleName(BMCapacityRing::accessibilityLabel(segments));
  // A layout item does not own its widget, so both have to be deleted, the widget first while the
  // item can still name it.
  while (QLayoutItem* item = grid_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Two to a row; a cell that needs both halves has a row to itself.
  int row = 0;
  int column = 0;
  for (const BMStorageSegment& segment : segments) {
    QWidget* cell = legendCell(segment, legend_);
    if (cell->width() <= kCellWidth) {
      grid_->addWidget(cell, row, column);
      // Narrow cells alternate: the first goes to (0, 0), the second to (0, 1), and the row
      // advances once the column is back at 0.
      column = 1 - column;
      row += column == 0 ? 1 : 0;
      continue;
    }
    // A half-filled row is left as it is. Narrow, wide, narrow gives (0, 0), then row 1 across
    // both columns, then (2, 0).
    if (column == 1) ++row;
    grid_->addWidget(cell, row++, 0, 1, 2);
    column = 0;
  }
  legend_->setVisible(!segments.empty());
}

QStringList TodayCapacity::centreLines() const {
  // isVisibleTo ignores whether the column itself is on screen, so this also answers before the
  // window is shown.
  if (!centre_->isVisibleTo(this)) return {};
  QStringList lines{free_->text(), of_->text()};
  if (noteHolder_->isVisibleTo(this)) lines << note_->text();
  return lines;
}

bool TodayCapacity::showsSpinner() const {
  return spinner_->isVisibleTo(this);
}

std::vector<QStringList> TodayCapacity::legendRows() const {
  std::vector<QStringList> rows;
  // The grid's row count does not shrink when cells are taken out, so rows from an earlier, longer
  // legend can remain; they come out empty and are skipped.
  for (int row = 0; row < grid_->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < 2; ++column) {
      QLayoutItem* item = grid_->itemAtPosition(row, column);
      if (!item || !item->widget()) continue;
      if (column == 1 && item == grid_->itemAtPosition(row, 0)) continue;  // one cell across the row
      auto* label = item->widget()->findChild<BMText*>("label");
      auto* bytes = item->widget()->findChild<BMText*>("bytes");
      cells << label->text() + " " + bytes->text();
    }
    if (!cells.isEmpty()) rows.push_back(cells);
  }
  return rows;
}

}  // namespace bm
