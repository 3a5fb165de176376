/*
 * Builds the tile of the Sweep grid, the review popover it can open, and the card shown while a
 * kind is still being read. A tile view keeps its own copy of the SweepTile and the page's
 * callbacks. Clicks only call out through those callbacks; what is ticked or left out changes on
 * screen when the page calls setTile(), which passes the new state on to the review.
 */
#include "screens/sweep/SweepTileView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMCheckbox.h"
#include "kit/BMDivider.h"
#include "kit/BMEntryEffect.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "sweep/qt/SweepTileWords.h"

namespace bm {

namespace {

constexpr double kRadius = 14;
constexpr int kMinimumHeight = 116;

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// A plain button around painted content: the whole area is its hit area.
class PlainButton : public QAbstractButton {
 public:
  explicit PlainButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // QAbstractButton does not take a size from its layout by itself. The tile's title button gets
  // its layout's hint; the review's tick has no layout and is given a fixed size instead.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(16, 16); }

 protected:
  // Paints only the focus ring. What the button shows is drawn by its child widgets.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, rect(), 4, BMPalette::accent().opacity(0.6).in(this), 1.5);
  }
};

QFont amountFont() {
  return BMType::system(12.5, QFont::DemiBold);
}

// Builds one line of the review. `tick` may be null, and the row then starts with its texts. The
// row is created without a parent, so the caller has to put it into a layout; `opacity` dims
// title, subtitle and amount alike.
QWidget* reviewRow(QWidget* tick, const QString& title, const QString& subtitle, uint64_t bytes, double opacity) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 8, 16, 8);
  line->setSpacing(10);
  if (tick) line->addWidget(tick, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const BMAdaptiveColor dimmed = BMPalette::ink().opacity(opacity);
  auto* titleText = new BMText(title, BMType::system(12), dimmed);
  titleText->setPreferredWidth(260);
  auto* subtitleText = new BMText(subtitle, BMType::system(11), BMPalette::inkSecondary().opacity(opacity));
  // Every line of it: an explanation cut short says nothing.
  subtitleText->setPreferredWidth(260);
  texts->addWidget(titleText);
  texts->addWidget(subtitleText);
  line->addLayout(texts, 1);
  auto* amount = new BMText(qs(formatByteCount(bytes)), amountFont(), dimmed);
  amount->setMonospacedDigits(true);
  amount->setMaxLines(1);
  line->addWidget(amount, 0, Qt::AlignTop);
  return row;
}

}  // namespace

// Worked out from the tile's group, so a tile with nothing but its kind set is enough;
// SweepQuickLookCard relies on that.
std::string sweepTileTitle(const SweepTile& tile) {
  return SweepTileWords::reclaimGroupText(tile.reclaimGroup()).toStdString();
}

// MARK: review

BMSweepTileReview::BMSweepTileReview(const SweepTile& tile, Include include, bool selected, QWidget* parent)
    : QWidget(parent), tile_(tile), include_(std::move(include)), selected_(selected) {
  setFixedWidth(400);
  // Made with `this` as parent, the layout installs itself on the widget. It must exist before
  // rebuild(), which fetches it through layout().
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  rebuild();
}

// Equal input returns early because a rebuild replaces every row, which would lose the scroll
// position and the keyboard focus for nothing.
void BMSweepTileReview::setTile(const SweepTile& tile, bool selected) {
  if (tile == tile_ && selected == selected_) return;
  tile_ = tile;
  selected_ = selected;
  rebuild();
}

// A measured value wins, including a measured 0; the per-target figure serves only targets without
// one. A target in neither map counts as 0, which listedTargets() takes as a reason to drop it.
uint64_t BMSweepTileReview::targetBytes(const SweepTile& tile, const Target& target) {
  if (auto it = tile.measured.find(target.id); it != tile.measured.end()) return it->second;
  if (auto it = tile.perTarget.find(target.id); it != tile.perTarget.end()) return it->second;
  return 0;
}

// Largest first, without the empty ones. The stable sort keeps the tile's order among equals, so
// rows do not swap between rebuilds: 500, 0, 900, 500 become 900, the first 500, the second 500.
std::vector<Target> BMSweepTileReview::listedTargets(const SweepTile& tile) {
  std::vector<Target> listed;
  for (const Target& target : tile.targets)
    if (targetBytes(tile, target) > 0) listed.push_back(target);
  std::stable_sort(listed.begin(), listed.end(),
                   [&](const Target& a, const Target& b) { return targetBytes(tile, a) > targetBytes(tile, b); });
  return listed;
}

// Throws away the whole content and builds it again from tile_, selected_ and include_. That keeps
// rows, ticks and totals in step without updating single widgets.
void BMSweepTileReview::rebuild() {
  QLayout* column = layout();
  while (QLayoutItem* item = column->takeAt(0)) {
    // takeAt() hands over the item but not its widget, so both have to go. deleteLater() is needed
    // because a tick's click can lead through include_ and setTile() back to here while that
    // button is still emitting its signal.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  auto* header = new QWidget(this);
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(16, 14, 16, 10);
  const QFont headerFont = BMType::system(14, QFont::DemiBold);
  headerLine->addWidget(new BMText(qs(sweepTileTitle(tile_)), headerFont, BMPalette::ink()));
  headerLine->addStretch(1);
  auto* total = new BMText(qs(formatByteCount(tile_.bytes)), headerFont, BMPalette::ink());
  total->setMonospacedDigits(true);
  headerLine->addWidget(total);
  column->addWidget(header);
  column->addWidget(new BMDivider(this));

  // No parent yet: depending on the number of rows, either the scroll area or the column takes it
  // over at the end.
  auto* rows = new QWidget;
  auto* rowColumn = new QVBoxLayout(rows);
  rowColumn->setContentsMargins(0, 6, 0, 6);
  rowColumn->setSpacing(0);
  int count = 0;
  // A tile with an installer plan lists only that plan. Its rows get no tick, as the installers
  // cannot be left out one by one here.
  if (tile_.installers) {
    for (const SweepInstallerPlan::Item& item : tile_.installers->items) {
      const std::string app = item.appDisplayName.value_or(item.appName);
      rowColumn->addWidget(reviewRow(nullptr, qs(item.fileName),
                                     tr("%1 is installed \u2014 this is its installer").arg(qs(app)),
                                     item.physicalBytes, 1));
      ++count;
    }
  } else {
    for (const Target& target : listedTargets(tile_)) {
      const bool included = !tile_.leftOut.contains(target.id);
      QWidget* tick = nullptr;
      // Without an include callback the rows are for reading only and get no box.
      if (include_) {
        auto* button = new PlainButton(nullptr);
        // The tile unticked, the row moves nothing either way: an empty box
        // that waits for the tile's tick.
        auto* box = new BMCheckbox(included && selected_, selected_, false, button);
        button->setEnabled(selected_);
        // The button has no layout, so without this it would fall back to the 16 by 16 hint and
        // might not match the box it holds.
        button->setFixedSize(box->sizeHint());
        button->setAccessibleName(included ? tr("In this Sweep") : tr("Left out of the Sweep"));
        // Copied because the click comes long after the loop, when the list `target` refers to is
        // gone.
        const std::string id = target.id;
        // Asks for the opposite of the state the row was built with. The box does not change by
        // itself; it follows when setTile() brings a tile with the new leftOut.
        connect(button, &QAbstractButton::clicked, this, [this, id, included] { include_(id, !included); });
        tick = button;
      }
      const QString subtitle =
          included ? qs(plainExplanation(target)) : tr("Left out of the Sweep \u2014 tick to bring it back");
      rowColumn->addWidget(
          reviewRow(tick, qs(target.title), subtitle, targetBytes(tile_, target), included ? 1.0 : 0.6));
      ++count;
    }
  }
  // Eight rows still stand in full; from the ninth on they scroll within a fixed height of 440, so
  // the popover stops growing.
  scrolls_ = count >= 9;
  if (scrolls_) {
    auto* scroll = new BMScroll;
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(440);
    column->addWidget(scroll);
  } else {
    column->addWidget(rows);
  }
}

// MARK: tile

BMSweepTileView::BMSweepTileView(const SweepTile& tile, bool selected, std::string detail, Actions actions,
                                 QWidget* parent)
    : QWidget(parent), tile_(tile), selected_(selected), actions_(std::move(actions)) {
  // Widgets are built once here, and which ones exist depends on the kind and on the actions
  // given. A later setTile() changes only texts and states, so a view has to keep showing tiles of
  // the kind it was made for.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMinimumHeight(kMinimumHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);
  auto* headerRow = new QWidget(this);
  headerRow->setMinimumHeight(28);  // the height of "Empty…", so every tile's amount lines up
  auto* header = new QHBoxLayout(headerRow);
  header_ = header;
  header->setContentsMargins(0, 0, 0, 0);
  title_ = new BMText(qs(sweepTileTitle(tile)), BMType::system(13, QFont::Medium), BMPalette::ink());
  title_->setMaxLines(1);
  // For a tickable kind the title goes inside the button with the box, so a click on the words
  // toggles too. Otherwise the title stands alone, and tick_ and checkbox_ are left unset.
  if (SweepTile::isTickable(tile.kind)) {
    auto* button = new PlainButton(this);
    auto* label = new QHBoxLayout(button);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    checkbox_ = new BMCheckbox(selected, true, false, button);
    label->addWidget(checkbox_);
    label->addWidget(title_);
    // The button keeps no checked state of its own: the selection belongs to the page and comes
    // back through setTile().
    button->setCheckable(false);
    connect(button, &QAbstractButton::clicked, this, [this] {
      if (actions_.toggle) actions_.toggle();
    });
    tick_ = button;
    header->addWidget(button);
  } else {
    header->addWidget(title_);
  }
  header->addStretch(1);
  // An empty action wins over a review, so a tile has at most one trailing button. A trash tile
  // given neither action gets none.
  if (actions_.empty) {
    empty_ = new BMButton(tr("Empty\u2026"), BMButton::Style::bordered, this);
    empty_->setFontSize(12);
    empty_->setAccessibleName(empty_->text());
    connect(empty_, &QAbstractButton::clicked, this, [this] { actions_.empty(); });
    header->addWidget(empty_);
  } else if (actions_.review || tile.kind != SweepTile::Kind::trash) {
    reviewButton_ = new BMButton(tr("Review"), BMButton::Style::quiet, this);
    reviewButton_->setFontSize(12);
    reviewButton_->setAccessibleName(reviewButton_->text());
    // The page's own review takes precedence; the popover with the tile's targets is the fallback.
    connect(reviewButton_, &QAbstractButton::clicked, this, [this] {
      if (actions_.review)
        actions_.review();
      else
        openReview();
    });
    header->addWidget(reviewButton_);
  }
  column->addWidget(headerRow);
  column->addSpacing(6);
  amount_ = new BMText({}, BMType::system(26, QFont::DemiBold), BMPalette::ink());
  amount_->setMonospacedDigits(true);
  amount_->setTracking(-0.5);
  amount_->setMaxLines(1);
  column->addWidget(amount_);
  detail_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary());
  detail_->setMaxLines(2);
  detail_->setLineSpacing(2);
  detail_->setPreferredWidth(200);
  column->addWidget(detail_);
  column->addStretch(1);
  // Comes last because it fills the title, amount, detail and tick made above, which started out
  // empty or unnamed.
  setTile(tile, selected, std::move(detail));
}

// The width at which the title is not cut short. With a title of 80.3, a box of 16 and no trailing
// button that is 16 + 16 + 81 + 16 + 8 = 137. The title is rounded up, since a lost fraction could
// already shorten it, and the 8 repeats the spacing between box and title in the constructor.
int BMSweepTileView::wholeTitleWidth() const {
  const QMargins margins = layout()->contentsMargins();
  int width = margins.left() + margins.right() + static_cast<int>(std::ceil(title_->naturalWidth()));
  if (checkbox_) width += checkbox_->sizeHint().width() + 8;
  if (QWidget* trailing = trailingButton()) width += header_->spacing() + trailing->sizeHint().width();
  return width;
}

// Takes the detail ready-made from the caller, and is used both by the constructor and for each
// later refresh.
void BMSweepTileView::setTile(const SweepTile& tile, bool selected, std::string detail) {
  tile_ = tile;
  selected_ = selected;
  title_->setText(qs(sweepTileTitle(tile)));
  const QString amount = qs(formatByteCount(tile.bytes));
  amount_->setText(amount);
  amount_->setColor(tile.bytes > 0 ? BMPalette::ink() : BMPalette::inkTertiary());
  detail_->setText(qs(detail));
  if (checkbox_) checkbox_->setState(selected, true, false);
  // The box is only painted, so the button carries name, amount and selection for assistive tools.
  if (tick_) {
    tick_->setAccessibleName(title_->text() + ", " + amount);
    tick_->setAccessibleDescription(selected ? tr("Selected") : QString());
  }
  setAccessibleName(title_->text() + ", " + amount);
  // Keeps the review in step, so a tick clicked there shows its result; the review ignores a tile
  // equal to its own.
  if (review_) review_->setTile(tile, selected);
  update();
}

// The constructor makes at most one of the two buttons. The result is null when it made neither.
QWidget* BMSweepTileView::trailingButton() const {
  if (empty_) return empty_;
  return reviewButton_;
}

// Reached from the review button's click, so reviewButton_ exists here.
void BMSweepTileView::openReview() {
  QWidget* top = window();
  // Reuses a host that sits directly in the window and makes one only if there is none, so opening
  // reviews again does not pile up hosts.
  auto* host = top->findChild<BMPopoverHost*>(QString(), Qt::FindDirectChildrenOnly);
  if (!host) host = new BMPopoverHost(top);
  review_ = new BMSweepTileReview(tile_, actions_.include, selected_);
  // The host belongs to the window, so the button's rectangle is translated into window
  // coordinates.
  const QRect anchor(reviewButton_->mapTo(top, QPoint(0, 0)), reviewButton_->size());
  host->present(review_, anchor);
}

void BMSweepTileView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QRectF box(rect());
  BMPanel::paintSurface(painter, box, kRadius, std::nullopt, environment);
  BMPanel::paintBorder(painter, box, kRadius, environment);
  // Drawn after the border, as a wider stroke over it, so the selection ring stays visible.
  if (selected_) strokeInside(painter, box, kRadius, BMPalette::accent().opacity(0.55).in(environment), 1.5);
}

// MARK: quick-look card

SweepQuickLookCard::SweepQuickLookCard(SweepTile::Kind kind, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Minimum height, margins and size policy equal those of BMSweepTileView, so the card occupies
  // its grid cell the way a measured tile does.
  setMinimumHeight(kMinimumHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(4);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* spinner = new BMSpinner(this);
  spinner->setFixedSize(14, 14);
  header->addWidget(spinner);
  // There is no measured tile yet. One with only the kind set yields the same title the finished
  // tile will carry.
  SweepTile empty;
  empty.kind = kind;
  const QString title = qs(sweepTileTitle(empty));
  auto* titleText = new BMText(title, BMType::system(13, QFont::Medium), BMPalette::inkSecondary());
  titleText->setMaxLines(1);
  header->addWidget(titleText, 1);
  column->addLayout(header);
  column->addSpacing(10);
  auto* reading = new BMText(tr("Reading\u2026"), BMType::system(20, QFont::DemiBold), BMPalette::inkTertiary());
  reading->setMonospacedDigits(true);
  column->addWidget(reading);
  auto* note = new BMText(tr("Part of the quick look. Nothing here waits for it."), BMType::system(12),
                          BMPalette::inkSecondary());
  note->setMaxLines(2);
  note->setPreferredWidth(200);
  column->addWidget(note);
  column->addStretch(1);
  // The card takes the title and the reading state into one name, so it can be announced as a
  // whole and not text by text.
  setAccessibleName(tr("%1, reading\u2026").arg(title));
  // Dimmed at rest; the same effect carries the card's entry.
  setGraphicsEffect(new BMEntryEffect(0.85, this));
}

// The same surface and border as a tile, without the selection ring: nothing can be ticked before
// it is read.
void SweepQuickLookCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  BMPanel::paintSurface(painter, QRectF(rect()), kRadius, std::nullopt, environment);
  BMPanel::paintBorder(painter, QRectF(rect()), kRadius, environment);
}

}  // namespace bm
