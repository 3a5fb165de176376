/*
 * Provides the widgets and text helpers that review sheets are put together from. The widgets know
 * nothing of a model: a sheet passes callbacks in and pushes state back through setters, so a
 * click reports a wish and the display changes only when the owner sets the new state. Setters
 * that may be called for a whole list at once return early when nothing changed, which keeps a
 * refresh cheap. The text helpers turn counts, sizes and dates into display strings, so that
 * sheets using them word these alike.
 */
#include "screens/reviews/ReviewKit.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <string>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "platform/DateText.h"
#include "platform/NumberText.h"
#include "scan/ReviewScope.h"
#include "screens/reviews/ReviewWords.h"

namespace bm {

ReviewHeader::ReviewHeader(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(28, 24, 28, 14);
  row->setSpacing(16);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* caption = new BMText(tr("Worth a look · only you can decide"), BMType::system(13, QFont::DemiBold),
                             BMPalette::caution(), this);
  caption->setMaxLines(1);
  // Headline and explanation start empty and are filled through the setters; the pointers are kept
  // for that, while the caption above never changes.
  headline_ = new BMText({}, BMType::system(26, QFont::DemiBold), BMPalette::ink(), this);
  headline_->setMaxLines(2);
  headline_->setTracking(-0.5);
  headline_->setMonospacedDigits(true);
  explanation_ = new BMText({}, BMType::body(), BMPalette::inkSecondary(), this);
  explanation_->setMaxLines(4);
  explanation_->setLineSpacing(2);
  explanation_->setMaximumWidth(640);
  column->addWidget(caption);
  column->addWidget(headline_);
  column->addWidget(explanation_);
  row->addLayout(column, 1);
  row->addSpacing(8);
  done_ = new BMButton(tr("Done"), BMButton::Style::neutral, this);
  done_->setFontSize(13);
  // The callback is copied into the connection. An empty one is accepted and makes Done a button
  // without effect.
  connect(done_, &QAbstractButton::clicked, this, [onClose] {
    if (onClose) onClose();
  });
  row->addWidget(done_, 0, Qt::AlignTop);
}

void ReviewHeader::setClosable(bool closable) {
  done_->setEnabled(closable);
}

void ReviewHeader::setHeadline(std::vector<BMTextRun> runs) {
  headline_->setRuns(std::move(runs));
}

void ReviewHeader::setExplanation(const QString& text) {
  explanation_->setText(text);
  // A hidden widget takes no room in a Qt layout, so an empty explanation leaves no blank line
  // under the headline.
  explanation_->setVisible(!text.isEmpty());
}

ReviewNote::ReviewNote(const QString& symbol, const QString& text, std::optional<QString> actionTitle,
                       std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 9, 12, 9);
  row->setSpacing(9);
  auto* icon = new BMSymbolView(symbol, 12, QFont::Normal, BMPalette::inkSecondary(), this);
  icon->setContentsMargins(0, 1, 0, 0);
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* label = new BMText(text, BMType::footnote(), BMPalette::inkSecondary(), this);
  label->setMaxLines(3);
  label->setLineSpacing(2);
  row->addWidget(label, 1);
  // Both parts are needed: a title without an action, or an action without a title, gives a plain
  // note. The click handler can therefore call the action without checking it.
  if (actionTitle && action) {
    auto* button = new BMButton(*actionTitle, BMButton::Style::quiet, this);
    button->setFontSize(12);
    connect(button, &QAbstractButton::clicked, this, [action] { action(); });
    row->addWidget(button, 0, Qt::AlignTop);
  }
}

void ReviewNote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), BMPalette::fillFaint().in(this));
}

namespace {

// The card of a section: the kit's panel surface and border, painted only
// where exposed. A section can be thousands of points tall, so it casts no
// blurred shadow (that would be redrawn whole on every tick).
class ReviewCard : public QWidget {
 public:
  explicit ReviewCard(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the exposed part is drawn, but the calls below still get the full rect. Passing the
    // exposed rect instead would put rounded corners and a border around each repainted piece.
    painter.setClipRegion(event->region());
    const BMEnvironment environment = renderContext::of(this);
    BMPanel::paintSurface(painter, rect(), 14, std::nullopt, environment);
    BMPanel::paintBorder(painter, rect(), 14, environment);
  }
};

}  // namespace

ReviewSection::ReviewSection(const QString& title, bool isName, QWidget* parent) : QWidget(parent) {
  // Uses the title as written, before the capitals below are applied. For a file name it adds that
  // these are copies, which is otherwise only seen from the rows.
  setAccessibleName(isName ? tr("Copies of %1").arg(title) : title);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 0, 4, 0);
  header->setSpacing(10);
  // A name as written on one line; a heading in spaced capitals, dimmed.
  BMText* titleText = nullptr;
  if (isName) {
    titleText = new BMText(title, BMType::system(12.5, QFont::DemiBold), BMPalette::ink(), this);
    // A long file name is cut in the middle, which keeps both its beginning and its extension
    // readable.
    titleText->setMaxLines(1);
    titleText->setTruncation(BMText::Truncation::middle);
  } else {
    titleText = new BMText(title.toUpper(), BMType::system(11, QFont::DemiBold), BMPalette::ink().opacity(0.55), this);
    titleText->setTracking(1.1);
  }
  header->addWidget(titleText, 1);
  trailing_ = new BMText({}, BMType::footnote(), BMPalette::inkTertiary(), this);
  trailing_->setMaxLines(1);
  trailing_->setIdealWidth(true);
  header->addWidget(trailing_);
  // Made without a parent here; the section becomes its parent once the header row joins the outer
  // layout. The lambda looks up onSelectAll_ at the moment of the click, so setSelectAll can
  // replace the handler without a new connection.
  selectAll_ = new BMSelectAllButton(BMTicked::none, tr("Select all"), 11.5, false, [this](bool select) {
    if (onSelectAll_) onSelectAll_(select);
  });
  // Hidden explicitly, so it stays away when the section is shown, until setSelectAll gets a
  // state.
  selectAll_->hide();
  header->addWidget(selectAll_);
  outer->addLayout(header);
  auto* card = new ReviewCard(this);
  rows_ = new QVBoxLayout(card);
  rows_->setContentsMargins(0, 4, 0, 4);
  rows_->setSpacing(0);
  outer->addWidget(card);
}

void ReviewSection::setTrailing(const QString& text) {
  trailing_->setText(text);
}

void ReviewSection::setSelectAll(std::optional<BMTicked> state, std::function<void(bool)> onSelectAll) {
  // The handler is replaced on each call, even when the control is about to be hidden, so a
  // handler with outdated paths is not kept.
  onSelectAll_ = std::move(onSelectAll);
  selectAll_->setVisible(state.has_value());
  // Without a state the old tick stays on the hidden control; it is set again before the control
  // matters.
  if (state) selectAll_->setTickState(*state);
}

ReviewSelector::ReviewSelector(std::function<void()> toggle, QWidget* parent)
    : QWidget(parent), toggle_(std::move(toggle)) {
  setFixedSize(18, 18);
  // Takes focus through the Tab key but not by a click, so ticking with the mouse leaves the
  // keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(tr("Select"));
}

void ReviewSelector::setState(bool isOn, bool selectable, bool isProtected) {
  // A sheet's refresh calls this for every row after each tick. Returning early limits the repaint
  // to the boxes that changed.
  if (isOn == isOn_ && selectable == selectable_ && isProtected == isProtected_) return;
  isOn_ = isOn;
  selectable_ = selectable;
  isProtected_ = isProtected;
  setCursor(selectable_ && !isProtected_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Protection outranks the tick: a box that is both ticked and protected is described as
  // protected, just as paintEvent draws the shield.
  setAccessibleDescription(isProtected_ ? tr("Protected") : isOn_ ? tr("Selected") : tr("Not selected"));
  update();
}

void ReviewSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  if (isProtected_) {
    BMSymbols::paint(painter, rect(), "shield.lefthalf.filled", 12, QFont::Medium,
                     BMPalette::caution().in(environment));
    return;
  }
  // A box of 16 in a widget of 18 leaves a margin of 1 on each side.
  BMCheckbox::paint(painter, QRectF(1, 1, 16, 16), isOn_, selectable_, false, environment);
}

void ReviewSelector::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release and only inside the box, so a press can be called off by dragging away. The
  // tick is not flipped here: the owner answers the toggle with setState.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && selectable_ &&
      !isProtected_ && toggle_)
    toggle_();
}

void ReviewSelector::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && selectable_ && !isProtected_ && toggle_) {
    toggle_();
    return;
  }
  // Keys not used here go on to the base class, which ignores them so that the parent can handle
  // them. This includes Space on a box that cannot be ticked, and Escape.
  QWidget::keyPressEvent(event);
}

ReviewProtectedPill::ReviewProtectedPill(const QString& reason, QWidget* parent) : QWidget(parent) {
  // The pill reads the same on every protected row; its reason is its tooltip.
  const QString shown = tr("Protected \u2014 open in Files to decide");
  const BMAdaptiveColor tint = BMVerdictColors::tint(BMVerdict::protectedItem);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(5);
  row->addWidget(new BMSymbolView("shield.lefthalf.filled", 9, QFont::Bold, tint, this));
  auto* text = new BMText(shown, BMType::system(11, QFont::DemiBold), tint, this);
  text->setMaxLines(1);
  text->setIdealWidth(true);
  row->addWidget(text);
  // Keeps the pill at the size of its text; a layout would otherwise stretch the coloured capsule
  // across the column.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Without a reason the tooltip repeats the visible text, so it is not blank.
  setToolTip(reason.isEmpty() ? shown : reason);
  // One arg call fills both places in a single pass, so a "%" sequence inside the reason is not
  // taken for a placeholder.
  setAccessibleName(reason.isEmpty() ? shown : tr("%1. %2.").arg(shown, reason));
}

void ReviewProtectedPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(capsule(rect()), BMVerdictColors::wash(BMVerdict::protectedItem).in(this));
}

BMButton* makeRevealButton(bool prominent, std::function<void()> action, QWidget* parent) {
  const QString title = ReviewWords::tr("Show in Files");
  BMButton* button = nullptr;
  if (prominent) {
    button = new BMButton(title, BMButton::Style::quiet, parent);
    button->setFontSize(12);
  } else {
    // A magnifying glass alone; its name is its tooltip.
    button = new BMButton(QString(), BMButton::Style::plain, parent);
    button->setGlyph(
        BMButtonGlyph{QSizeF(24, 24), [](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
                        BMSymbols::paint(painter, box, "magnifyingglass", 12, QFont::Medium,
                                         BMPalette::inkSecondary().in(environment));
                        return false;
                      }});
    // The glyph carries no text of its own, so the title has to be given both as tooltip and as
    // accessible name.
    button->setToolTip(title);
    button->setAccessibleName(title);
  }
  // The button is also the context object, so the connection ends with it. The action is copied,
  // and whatever it captures must live as long as the button can be clicked.
  QObject::connect(button, &QAbstractButton::clicked, button, [action] {
    if (action) action();
  });
  return button;
}

ReviewRowFrame::ReviewRowFrame(BMAdaptiveColor wash, QWidget* parent) : QWidget(parent), wash_(wash) {}

void ReviewRowFrame::setWashed(bool washed) {
  // With 500 rows refreshed after one tick, only the row whose state changed is repainted.
  if (washed == washed_) return;
  washed_ = washed;
  update();
}

void ReviewRowFrame::paintEvent(QPaintEvent*) {
  // An unwashed row paints nothing, and the card behind it shows through.
  if (!washed_) return;
  QPainter painter(this);
  painter.fillRect(rect(), wash_.in(this));
}

ReviewBarFrame::ReviewBarFrame(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(18, 6, 18, 14);
  auto* glass = new BMGlassSurface(BMGlassSurface::Shape::roundedRect, 22, std::nullopt, false, this);
  glass->setMinimumHeight(70);
  // This layout belongs to the glass surface, so widgets added through contents() become its
  // children and not the frame's. With margins of 6 above and 14 below, a surface of at least 70
  // makes the frame at least 90 high.
  contents_ = new QHBoxLayout(glass);
  contents_->setContentsMargins(22, 12, 14, 12);
  contents_->setSpacing(16);
  outer->addWidget(glass);
}

QString homeScopeText(HomeReview review) {
  // What the review leaves out by name, then the folders the walk never
  // enters wherever they lie (version control, tools' own), then its hidden
  // folders. The tools' folders are the walk's own list, so the sentence
  // names every one of them.
  const QString named =
      review == HomeReview::duplicates
          ? ReviewWords::tr("key stores, backup folders, mail and browser profiles, Nextcloud and OneDrive")
          : ReviewWords::tr("key stores, backup folders");
  // Copied because the walk's own list is not to be reordered. Sorting gives the sentence a fixed
  // order, comparing bytes, so capitals come before small letters.
  std::vector<std::string> skipped(ReviewScope::defaultSkippedNames().begin(),
                                   ReviewScope::defaultSkippedNames().end());
  std::sort(skipped.begin(), skipped.end());
  QStringList tools;
  for (const std::string& name : skipped) tools << QString::fromStdString(name);
  return ReviewWords::tr(
             "Looked in your home folder, except %1, version-control folders such as .git, tool folders (%2) and the "
             "hidden folders that hold app data, caches and the Trash.")
      .arg(named, tools.join(QStringLiteral(", ")));
}

QString monthYearText(double secondsSince1970) {
  return QString::fromStdString(dateText::shortMonthAndYear(Date{secondsSince1970}));
}

// Through the one date module, so a moment reads the same here as in Activity.
QString dayAndTimeText(double secondsSince1970, Date now) {
  const Date date{secondsSince1970};
  const QString time = QString::fromStdString(dateText::shortTime(date));
  // Calendar days decide, not hours passed: 23:50 seen at 00:10 is "Yesterday" after only twenty
  // minutes. Anything else, a later day included, gets day and month without a year.
  if (dateText::isSameDay(date, now)) return ReviewWords::tr("Today, %1").arg(time);
  if (dateText::isDayBefore(date, now)) return ReviewWords::tr("Yesterday, %1").arg(time);
  return ReviewWords::tr("%1, %2").arg(QString::fromStdString(dateText::dayAndShortMonth(date)), time);
}

int pluralForm(int64_t count) {
  // Held to the range before the cast, since a plain narrowing could wrap to a negative number. A
  // count of 3,000,000,000 becomes 2,147,483,647, and one below zero becomes 0.
  return static_cast<int>(std::clamp<int64_t>(count, 0, INT_MAX));
}

QString groupedCount(int64_t count) {
  return QString::fromStdString(numberText::grouped(count));
}

QString plainCount(int64_t count) {
  // No grouping, whatever the locale: 12345 gives "12345", where groupedCount gives "12,345".
  return QString::number(count);
}

QString byteText(uint64_t bytes) {
  return QString::fromStdString(formatByteCount(bytes));
}

}  // namespace bm
