/*
 * Draws and lays out two kinds of list row: journal entries with Put Back controls, and noticed
 * changes with at most one action. In both, bind() stores a State, sets texts and visibility, then
 * calls place() to position the children; a resize runs place() again, and paintEvent() draws the
 * frame and tile. heightFor() works out a height from a State without a row, through the same
 * helpers as place(), so the two must change together. heightKey() gathers what that height
 * depends on besides width and fonts. Measuring texts and cached lengths are function statics
 * shared between rows.
 */
#include "screens/home/ActivityRows.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "platform/DateText.h"
#include "screens/home/ActivityWords.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {
namespace {

constexpr int kSide = 18;    // row inset left and right
constexpr int kBadge = 30;   // the kind's symbol tile
constexpr int kGap = 12;     // between the parts of a header
constexpr int kIndent = 42;  // groups and note start under the summary
constexpr int kChipHeight = 28;
constexpr int kChipGap = 8;

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

QString bytesText(uint64_t bytes) {
  return text(formatByteCount(bytes));
}

int ceilInt(double value) {
  return static_cast<int>(std::ceil(value));
}

// A length that depends only on the fonts, worked out again once they change.
class FontMetric {
 public:
  // make is a plain function pointer, so a lambda passed here cannot capture anything.
  explicit FontMetric(int (*make)()) : make_(make) {}
  int operator()() {
    const unsigned fonts = textLayoutCache::generation();
    // The empty value_ forces the first computation even if the generation equals the 0 that
    // fonts_ starts with.
    if (!value_ || fonts != fonts_) {
      value_ = make_();
      fonts_ = fonts;
    }
    return *value_;
  }

 private:
  int (*make_)();
  std::optional<int> value_;
  unsigned fonts_ = 0;
};

// Lengths of texts that depend only on the text and the fonts, kept by the
// text until the fonts change: cheaper to find than the laid-out texts.
template <typename Value>
class TextLengths {
 public:
  // make runs only when the text is not in the table. Its result may depend on nothing but the
  // text and the fonts, because no other input is compared.
  template <typename Make>
  Value get(const QString& text, Make make) {
    const unsigned fonts = textLayoutCache::generation();
    // The table is emptied as a whole once it holds 4096 texts, which bounds its size without
    // tracking which texts are old. The same step drops lengths measured with earlier fonts.
    if (fonts != fonts_ || values_.size() >= kCapacity) {
      values_.clear();
      fonts_ = fonts;
    }
    if (const auto found = values_.constFind(text); found != values_.cend()) return *found;
    return *values_.insert(text, make());
  }

 private:
  static constexpr qsizetype kCapacity = 4096;
  QHash<QString, Value> values_;
  unsigned fonts_ = 0;
};

// Length-prefixed, so that no two different lists of parts give one key.
void appendKeyPart(QString& key, const QString& part) {
  // The parts "ab", "c" give "2:ab1:c", while "a", "bc" give "1:a2:bc".
  key += QString::number(part.size());
  key += QChar(':');
  key += part;
}

QFont titleFont() {
  return BMType::system(14, QFont::DemiBold);
}
QFont summaryFont() {
  return BMType::system(12);
}
QFont chipFont() {
  return BMType::system(12);
}
QFont borderedFont() {
  return BMType::system(12.5, QFont::Medium);
}

// The width of a bordered button of size 12.5 with this title.
int borderedWidth(const QString& title) {
  // place() sizes the button itself by its sizeHint(), while the text beside it is laid out from
  // this width, so the 24 has to stay in step with the button's own padding.
  return ceilInt(textLineWidth(title, borderedFont()) + 24);
}

void paintFrame(QPainter& painter, const QRect& rect, const ActivityRowFrame& frame, const BMEnvironment& environment) {
  if (frame.tinted) {
    // The panel's corners are rounded by 14: the tint follows them where the
    // row meets them.
    QRectF shape = rect;
    // Moving an edge out by 14 carries its rounded corners past the clip, which leaves that side
    // of the row square. A middle row 60 high gets a shape 88 high, of which the clip shows the
    // straight 60 in between.
    if (!frame.first) shape.setTop(shape.top() - 14);
    if (!frame.last) shape.setBottom(shape.bottom() + 14);
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(shape, 14), withOpacity(BMPalette::accent().in(environment), 0.05));
    painter.restore();
  }
  // QRect's bottom() is top + height - 1, so this is the row's last pixel line. heightFor() of
  // both row kinds adds 1 for it unless the row is last.
  if (!frame.last)
    painter.fillRect(QRectF(rect.left(), rect.bottom(), rect.width(), 1), BMPalette::hairlineFaint().in(environment));
}

void paintTile(QPainter& painter, const QString& symbol, double pointSize, const QColor& fill, const QColor& ink,
               int top) {
  BMSymbols::paintBadge(painter, continuousRoundedRect(QRectF(kSide, top, kBadge, kBadge), 9), fill, symbol, pointSize,
                        QFont::DemiBold, ink);
}

QString kindSymbol(JournalEntry::Kind kind) {
  switch (kind) {
    case JournalEntry::Kind::sweep:
      return "trash";
    case JournalEntry::Kind::findings:
      return "list.bullet";
    case JournalEntry::Kind::caches:
      return "shippingbox";
    case JournalEntry::Kind::uninstall:
      return "square.grid.2x2";
    case JournalEntry::Kind::leftovers:
      return "tray";
  }
  // Reached only by a value that is none of the enumerators. Without a default case, a compiler
  // can warn when a new kind is not handled above.
  return "trash";
}

// ---- journal entries ----

struct ChipSpec {
  QString label;
  // Whether the chip carries its own Put back button.
  bool button = false;
};

// Gives one chip per group, in the order of entry.groups(). place() and the click handlers use the
// same index into groups(), so no group may be dropped or moved here.
std::vector<ChipSpec> chipSpecs(const ActivityEntryRow::State& state) {
  std::vector<ChipSpec> chips;
  const std::vector<QString> labels = activityEntryChipLabels(state.entry);
  const std::vector<std::string> groups = state.entry.groups();
  for (size_t i = 0; i < groups.size(); ++i) {
    // A group with nothing left, or an entry no longer in the Trash, keeps its chip and loses only
    // the button.
    const uint64_t bytes = state.entry.remainingBytesInGroup(groups[i]);
    // A running Put Back of the entry leaves the chips theirs: the queue takes each in turn.
    chips.push_back({labels[i], bytes != 0 && state.stillInTrash});
  }
  return chips;
}

// Measured on the button itself so its padding is counted.
int putBackButtonWidth() {
  // Title, style and font size repeat those of the button in Chip. They have to change together,
  // or chips are measured for a button of another width.
  static FontMetric width([] {
    BMButton button(ActivityWords::tr("Put back"), BMButton::Style::quiet);
    button.setFontSize(11);
    return button.sizeHint().width();
  });
  return width();
}

int chipWidth(const ChipSpec& chip) {
  // Only the label's width is kept. The button's share is added afterwards, since the same label
  // can occur with and without a button.
  static TextLengths<double> labels;
  // 12 on the left, 6 on the right and 8 before the button are the margins Chip::bind() takes off
  // again. A label 70.3 wide with a button of 64 gives 12 + 70.3 + 6 + 8 + 64 = 160.3, so 162
  // after rounding up and adding the spare pixel.
  double width = 12 + labels.get(chip.label, [&] { return textLineWidth(chip.label, chipFont(), true); }) + 6;
  if (chip.button) width += 8 + putBackButtonWidth();
  return ceilInt(width) + 1;
}

// The chips' rectangles, wrapped onto more lines when they do not fit,
// relative to the groups line's top left.
std::vector<QRect> chipRects(const std::vector<ChipSpec>& chips, int width) {
  std::vector<QRect> rects;
  int x = 0, y = 0;
  for (const ChipSpec& chip : chips) {
    // A chip wider than the whole line is narrowed to it, and the lower bound keeps the rectangle
    // at least 1 wide.
    const int w = std::min(chipWidth(chip), std::max(width, 1));
    // The test for x > 0 stops a chip that opens a line from wrapping again. In a width of 300,
    // chips of 120, 150 and 100 go to x = 0 and x = 128; the third would run from 286 to 386, so
    // it starts a new line at y = 36.
    if (x > 0 && x + w > width) {
      x = 0;
      y += kChipHeight + kChipGap;
    }
    rects.emplace_back(x, y, w, kChipHeight);
    x += w + kChipGap;
  }
  return rects;
}

bool showsGroups(const JournalEntry& entry) {
  // Two or more groups show their chips even when nothing remains; a single group shows its chip
  // only while something does.
  return entry.groups().size() > 1 || entry.remainingCount() > 0;
}

int headerHeight() {
  // Title and summary with 2 between them, but no shorter than the tile beside them.
  static FontMetric height(
      [] { return std::max(kBadge, ceilInt(textLineHeight(titleFont()) + 2 + textLineHeight(summaryFont()))); });
  return height();
}

int contentWidth(int width) {
  // The room for chips and the note: a row 400 wide leaves 400 - 36 - 42 = 322.
  return std::max(1, width - 2 * kSide - kIndent);
}

int noteHeight(const QString& note, int width) {
  // Made on first use, since a widget needs the application object to exist, and then kept for
  // later calls. It must have the font of note_, or the measured height would not fit the note
  // shown.
  static BMText* measure = new BMText(QString(), BMType::caption(), BMPalette::inkSecondary());
  measure->setText(note);
  return ceilInt(measure->heightForLineWidth(contentWidth(width)));
}

int chipsHeight(const std::vector<QRect>& rects) {
  // The + 1 turns QRect's inclusive bottom into a height: a second line at y = 36 has bottom 63,
  // so the chips take 64. An empty list still counts as one line, and place() relies on the same
  // value.
  return rects.empty() ? kChipHeight : rects.back().bottom() + 1;
}

}  // namespace

// Builds the line from up to three parts: what was restored, what was back already, and what
// stayed where it is. With 3 restored and 2 back already, both sentences appear; with 0 and 2, the
// second case replaces the restored sentence instead of following it.
QString putBackOutcomeLine(const PutBackSummary& summary) {
  const int restored = static_cast<int>(summary.restoredCount);
  const int alreadyBack = static_cast<int>(summary.alreadyBackCount);
  QString line =
      ActivityWords::tr("Put back %n item(s) (%1).", nullptr, restored).arg(bytesText(summary.restoredBytes));
  // Back before this Put Back (another program put it back): never said to be its doing.
  if (alreadyBack > 0 && restored == 0)
    line = ActivityWords::tr("%n item(s) were already back where they were.", nullptr, alreadyBack);
  else if (alreadyBack > 0)
    line += " " + ActivityWords::tr("%n were already back.", nullptr, alreadyBack);
  const QString stayed = ActivityWords::putBackStayed(summary.skippedPaths, summary.skippedReasons);
  return stayed.isEmpty() ? line : line + " " + stayed;
}

namespace {

// The entry's line, its name part passed through `fit`.
QString entryTitleLine(const JournalEntry& entry, const std::string& home,
                       const std::function<QString(const QString& name, const QString& line)>& fit) {
  // What of the reclaim is in the Trash now, as the count below it and the chips say.
  const uint64_t bytes = entry.remainingBytes();
  QString title = ActivityWords::label(entry.title);
  if (entry.kind == JournalEntry::Kind::findings && !entry.items.empty()) {
    // Picked paths, not kinds: the line says which.
    HomeContext homeContext;
    homeContext.home = home;
    // Without a home folder the path is written out in full.
    const QString first = text(home.empty() ? entry.items.front().originalPath
                                            : abbreviateHomePath(entry.items.front().originalPath, homeContext));
    // Five picked items name the first path and "4 more"; a single item names just its path.
    title = entry.items.size() > 1 ? ActivityWords::tr("%1 · %2 and %3 more")
                                         .arg(title, first, groupedCount(static_cast<int64_t>(entry.items.size()) - 1))
                                   : ActivityWords::tr("%1 · %2").arg(title, first);
  }
  const QString line = ActivityWords::tr("%1 · %2 moved to the Trash");
  // fit receives the name and the line with the name left blank, so it can measure what the rest
  // takes up. Name and size go into one arg() call, because chained calls would also replace a
  // "%2" that happens to stand in a file name.
  return line.arg(fit ? fit(title, line.arg(QString(), bytesText(bytes))) : title, bytesText(bytes));
}

// The line within `width`: a long name is cut in its middle, so the size and
// "moved to the Trash" always show.
QString fittedEntryTitle(const JournalEntry& entry, const std::string& home, const QFont& font, int width) {
  return entryTitleLine(entry, home, [&](const QString& name, const QString& rest) {
    // With a width of 300 and 180 for the rest of the line, the name gets 300 - 180 - 2 = 118.
    const double room = width - textLineWidth(rest, font, true) - 2;
    if (textLineWidth(name, font, true) <= room) return name;
    // A negative room is raised to 0 for the first cut. Each later pass shortens the full name
    // again, to 4 less than the present cut measures, and the passes end once it fits, one
    // character is left or 64 have run.
    QString cut = QFontMetricsF(font).elidedText(name, Qt::ElideMiddle, std::max(0.0, room));
    // The digits' widths differ from the font's own: cut until it fits.
    for (int tries = 0; tries < 64 && cut.size() > 1 && textLineWidth(cut, font, true) > room; ++tries)
      cut = QFontMetricsF(font).elidedText(name, Qt::ElideMiddle, textLineWidth(cut, font, true) - 4);
    return cut;
  });
}

}  // namespace

QString activityEntryTitle(const JournalEntry& entry, const std::string& home) {
  // The empty function leaves the name whole, so the accessible name that bind() sets from this is
  // not cut.
  return entryTitleLine(entry, home, {});
}

QString activityEntrySummary(const ActivityEntryRow::State& state) {
  const JournalEntry& entry = state.entry;
  // Counts as %1, grouped like the rest of the app; the count still picks the form.
  const int64_t remaining = entry.remainingCount();
  QString line = state.dateText + " · " +
                 ActivityWords::tr("%1 item(s)", nullptr, static_cast<int>(remaining)).arg(groupedCount(remaining));
  if (state.stillInTrash && remaining > 0) line += " · " + ActivityWords::tr("each one can go back to where it was");
  return line;
}

// chipSpecs() pairs labels[i] with groups[i], so the labels keep the order of entry.groups().
std::vector<QString> activityEntryChipLabels(const JournalEntry& entry) {
  std::vector<QString> labels;
  for (const std::string& group : entry.groups())
    labels.push_back(ActivityWords::label(group) + " " + bytesText(entry.remainingBytesInGroup(group)));
  return labels;
}

// One group's capsule: a label and, if the spec asks for it, a button. Chips are kept and bound to
// new groups as the row is bound to new entries, so bind() has to set everything that can differ
// between groups.
class ActivityEntryRow::Chip : public QWidget {
 public:
  explicit Chip(QWidget* parent) : QWidget(parent) {
    label_ = new BMText(QString(), chipFont(), BMPalette::ink(), this);
    label_->setMaxLines(1);
    label_->setMonospacedDigits(true);
    button_ = new BMButton(ActivityWords::tr("Put back"), BMButton::Style::quiet, this);
    button_->setFontSize(11);
  }
  void bind(const ChipSpec& spec, const QString& group) {
    label_->setText(spec.label);
    button_->setVisible(spec.button);
    button_->setAccessibleName(ActivityWords::tr("Put back %1").arg(group));
    const int buttonWidth = spec.button ? button_->sizeHint().width() : 0;
    // Undoes the sum in chipWidth(): a chip 162 wide with a button of 64 leaves 162 - 12 - 6 - 72
    // = 72 for a label of 70.3. A chip narrowed to a short line can leave less than nothing, hence
    // the floor of 0.
    const int labelWidth = std::max(0, width() - 12 - 6 - (spec.button ? 8 + buttonWidth : 0));
    const int labelHeight = label_->sizeHint().height();
    label_->setGeometry(12, (height() - labelHeight) / 2, labelWidth, labelHeight);
    if (spec.button) {
      const QSize size = button_->sizeHint();
      button_->setGeometry(width() - 6 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }
  }
  BMButton* button() const { return button_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect()), BMPalette::lineNineTenths(0.06).in(renderContext::of(this)));
  }

 private:
  BMText* label_;
  BMButton* button_;
};

// The fixed controls are made once as children of the row, which Qt deletes with it. bind()
// chooses which of them show; place() adds chips when an entry needs more.
ActivityEntryRow::ActivityEntryRow(PutBack putBack, QWidget* parent)
    : QWidget(parent),
      putBack_(std::move(putBack)),
      title_(new BMText(QString(), titleFont(), BMPalette::ink(), this)),
      summary_(new BMText(QString(), summaryFont(), BMPalette::inkSecondary(), this)),
      putAll_(new BMButton(ActivityWords::tr("Put all back"), BMButton::Style::bordered, this)),
      spinner_(new BMSpinner(this)),
      trailing_(new BMText(QString(), BMType::caption(), BMPalette::inkTertiary(), this)),
      note_(new BMText(QString(), BMType::caption(), BMPalette::inkSecondary(), this)) {
  title_->setMaxLines(1);
  title_->setMonospacedDigits(true);
  summary_->setMaxLines(1);
  putAll_->setFontSize(12.5);
  trailing_->setMaxLines(1);
  connect(putAll_, &QAbstractButton::clicked, this, [this] {
    // No group means the whole entry, while a chip's button names its group. state_ is read at the
    // click, so a rebound row acts on the entry it shows now.
    if (putBack_) putBack_(state_.entry.id, std::nullopt);
  });
}

// The order matters: the trailing text's visibility is derived from that of putAll_, and place()
// picks the trailing control by what is visible, so it has to run after all of them are set.
void ActivityEntryRow::bind(State state) {
  state_ = std::move(state);
  const JournalEntry& entry = state_.entry;
  const int64_t remaining = entry.remainingCount();
  title_->setText(activityEntryTitle(entry, state_.home));  // cut to the row's width when placed
  QString second = activityEntrySummary(state_);
  summary_->setText(second);
  putAll_->setVisible(!state_.busy && state_.stillInTrash && remaining > 0);
  spinner_->setVisible(state_.busy);
  // isVisibleTo(this) tells whether the button would show along with the row. isVisible() would be
  // false for each child while the row is not on screen yet.
  trailing_->setVisible(!state_.busy && !putAll_->isVisibleTo(this));
  // The text shows only without spinner and button, so either nothing remains or the entry is no
  // longer in the Trash. Items remaining or emptied give "Trash emptied"; with neither, everything
  // went back.
  trailing_->setText(remaining > 0 || entry.emptiedCount() > 0 ? ActivityWords::tr("Trash emptied")
                                                               : ActivityWords::tr("All put back"));
  note_->setVisible(state_.note.has_value());
  note_->setText(state_.note.value_or(QString()));
  setAccessibleName(activityEntryTitle(entry, state_.home));
  setAccessibleDescription(second);
  // Binding at an unchanged size brings no resize event, so the layout has to be run from here.
  place();
  update();
}

// chips_ can hold more chips than the bound entry uses; those are hidden and left out, as are
// chips without a button.
std::vector<BMButton*> ActivityEntryRow::chipButtons() const {
  std::vector<BMButton*> buttons;
  for (Chip* chip : chips_)
    if (chip->isVisibleTo(this) && chip->button()->isVisibleTo(chip)) buttons.push_back(chip->button());
  return buttons;
}

QString ActivityEntryRow::summaryText() const {
  return summary_->text();
}

QString ActivityEntryRow::trailingText() const {
  // Asks in the same order as place(): spinner, button, then text.
  if (spinner_->isVisibleTo(this)) return "…";
  if (putAll_->isVisibleTo(this)) return putAll_->text();
  return trailing_->text();
}

// Adds up the steps place() takes: 14 above and below the header, then 10 before the chips and 10
// before the note. A header of 36 with one line of chips and no note gives 14 + 36 + 14 + 10 + 28
// = 102, and 103 with the hairline of a row that is not last.
int ActivityEntryRow::heightFor(const State& state, int width) {
  int height = 14 + headerHeight() + 14;
  if (showsGroups(state.entry)) height += 10 + chipsHeight(chipRects(chipSpecs(state), contentWidth(width)));
  if (state.note) height += 10 + noteHeight(*state.note, width);
  return height + (state.frame.last ? 0 : 1);
}

// States with equal keys must be equally high at a given width. Title, date and summary stay out
// of it, because the header's height follows from the fonts alone. Anything new that changes
// heightFor() has to be added here.
QString ActivityEntryRow::heightKey(const State& state) {
  QString key;
  if (showsGroups(state.entry))
    for (const ChipSpec& chip : chipSpecs(state)) {
      appendKeyPart(key, chip.label);
      // The button widens the chip and so can change where the line wraps.
      key += QChar(chip.button ? '+' : '-');
    }
  key += QChar('|');
  if (state.note) appendKeyPart(key, *state.note);
  key += QChar(state.frame.last ? 'L' : '|');
  return key;
}

void ActivityEntryRow::place() {
  const int header = headerHeight();
  // The trailing control, centred on the header.
  QWidget* trailing = spinner_->isVisibleTo(this)  ? static_cast<QWidget*>(spinner_)
                      : putAll_->isVisibleTo(this) ? static_cast<QWidget*>(putAll_)
                                                   : trailing_;
  QSize size = trailing == putAll_ ? putAll_->sizeHint() : trailing->sizeHint();
  // The trailing text is given exactly the room its words need, rounded up, so the title beside it
  // gets the rest.
  if (trailing == trailing_) size.setWidth(ceilInt(trailing_->naturalWidth()));
  const int right = width() - kSide;
  trailing->setGeometry(right - size.width(), 14 + (header - size.height()) / 2, size.width(), size.height());

  const int textLeft = kSide + kBadge + kGap;
  // Title and summary end one gap before the trailing control. In a row 400 wide with a control of
  // 90, textLeft is 60 and right is 382, which leaves 382 - 90 - 12 - 60 = 220.
  const int textWidth = std::max(1, right - size.width() - kGap - textLeft);
  const int titleHeight = ceilInt(textLineHeight(titleFont()));
  const int summaryHeight = ceilInt(textLineHeight(summaryFont()));
  const int textTop = 14 + (header - titleHeight - 2 - summaryHeight) / 2;
  title_->setGeometry(textLeft, textTop, textWidth, titleHeight);
  // The cut starts from the entry and not from the text shown now, so a row that grows wider gets
  // the lost part of the name back.
  title_->setText(fittedEntryTitle(state_.entry, state_.home, titleFont(), textWidth));
  summary_->setGeometry(textLeft, textTop + titleHeight + 2, textWidth, summaryHeight);

  int y = 14 + header;
  const std::vector<std::string> groups = state_.entry.groups();
  const bool groupsShown = showsGroups(state_.entry);
  // An empty list when no groups are shown makes the loop below hide the chips of an earlier
  // entry.
  const std::vector<ChipSpec> specs = groupsShown ? chipSpecs(state_) : std::vector<ChipSpec>{};
  const std::vector<QRect> rects = chipRects(specs, contentWidth(width()));
  // Chips are added up to the largest number needed so far and reused from then on.
  while (chips_.size() < specs.size()) {
    auto* chip = new Chip(this);
    // index is fixed when the chip is made, while the group's name is looked up at the click, so
    // the chip serves the entry bound at that time. The range check covers an entry with fewer
    // groups.
    connect(chip->button(), &QAbstractButton::clicked, this, [this, index = chips_.size()] {
      const std::vector<std::string> names = state_.entry.groups();
      if (putBack_ && index < names.size()) putBack_(state_.entry.id, names[index]);
    });
    chips_.push_back(chip);
  }
  for (size_t i = 0; i < chips_.size(); ++i) {
    chips_[i]->setVisible(i < specs.size());
    if (i >= specs.size()) continue;
    // The geometry comes first, because Chip::bind() places label and button by the chip's current
    // size.
    chips_[i]->setGeometry(rects[i].translated(kSide + kIndent, y + 10));
    chips_[i]->bind(specs[i], ActivityWords::label(groups[i]));
  }
  if (groupsShown) y += 10 + chipsHeight(rects);
  if (state_.note) {
    const int h = noteHeight(*state_.note, width());
    note_->setGeometry(kSide + kIndent, y + 10, contentWidth(width()), h);
  }
}

void ActivityEntryRow::resizeEvent(QResizeEvent* event) {
  // A new width moves the line breaks of the chips and the cut in the title, not just the control
  // on the right.
  QWidget::resizeEvent(event);
  place();
}

void ActivityEntryRow::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  paintFrame(painter, rect(), state_.frame, environment);
  // The tile is centred on the header like the trailing control: for a header of 36 its top is 14
  // + (36 - 30) / 2 = 17.
  paintTile(painter, kindSymbol(state_.entry.kind), 14, BMPalette::accentWash().in(environment),
            BMPalette::accent().in(environment), 14 + (headerHeight() - kBadge) / 2);
}

// ---- noticed changes ----

namespace {

QFont eventTitleFont() {
  return BMType::system(14);
}
QFont eventDetailFont() {
  return BMType::system(12);
}

// The runs of a worded title: `pattern`'s placeholders %1…%9 take `args` as
// they are, so a name holding "%1" or "**" stays as written.
std::vector<ActivityTitleRun> filledRuns(const QString& pattern, const std::vector<ActivityTitleRun>& args) {
  std::vector<ActivityTitleRun> runs;
  // Empty runs are dropped and neighbours of equal weight joined, so a plain name and the plain
  // words around it become one run.
  auto add = [&runs](const ActivityTitleRun& run) {
    if (run.text.isEmpty()) return;
    if (!runs.empty() && runs.back().bold == run.bold)
      runs.back().text += run.text;
    else
      runs.push_back(run);
  };
  QString plain;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    // "%1 grew %2" with a plain "Photos" and a bold "+2 GB" becomes "Photos grew " and a bold "+2
    // GB". One digit is read, and digitValue() is -1 for other characters. A % at the end, a %0 or
    // a number beyond the arguments stays in the text as written.
    const int index = i + 1 < pattern.size() && pattern[i] == u'%' ? pattern[i + 1].digitValue() : -1;
    if (index < 1 || index > static_cast<int>(args.size())) {
      plain += pattern[i];
      continue;
    }
    add({plain, false});
    plain.clear();
    add(args[index - 1]);
    // Moves onto the digit; the loop's own step then moves past it.
    ++i;
  }
  add({plain, false});
  return runs;
}

struct EventLook {
  QString symbol;
  BMAdaptiveColor tint;
};

EventLook eventLook(ActivityEvent::Kind kind) {
  switch (kind) {
    case ActivityEvent::Kind::grew:
      return {"chart.line.uptrend.xyaxis", BMPalette::info()};
    case ActivityEvent::Kind::departed:
      return {"app.dashed", BMPalette::assistant()};
    case ActivityEvent::Kind::cameBack:
      return {"arrow.clockwise", BMPalette::caution()};
  }
  return {"chart.line.uptrend.xyaxis", BMPalette::info()};
}

std::vector<BMTextRun> titleRuns(const ActivityEvent& event) {
  std::vector<BMTextRun> runs;
  // Only bold runs bring a font of their own.
  for (const ActivityTitleRun& run : activityEventTitle(event))
    runs.push_back(
        {run.text, run.bold ? std::optional<QFont>(BMType::system(14, QFont::Bold)) : std::nullopt, std::nullopt});
  return runs;
}

void appendTitleKey(QString& key, const ActivityEvent& event) {
  for (const ActivityTitleRun& run : activityEventTitle(event)) {
    // The weight is part of the key because bold text is wider and can wrap at another place.
    key += QChar(run.bold ? 'B' : 'R');
    appendKeyPart(key, run.text);
  }
}

QString detailLine(const ActivityEventRow::State& state) {
  return state.alreadySkipped ? ActivityWords::tr("Left out of future Sweeps, as you asked.")
                              : activityEventDetail(state.event, state.dateText);
}

// The row's one action: none for a folder that grew.
enum class EventAction { none, review, skip, undo };

EventAction eventAction(const ActivityEventRow::State& state) {
  switch (state.event.kind) {
    case ActivityEvent::Kind::grew:
      return EventAction::none;
    case ActivityEvent::Kind::departed:
      return EventAction::review;
    case ActivityEvent::Kind::cameBack:
      // Only this kind looks at alreadySkipped, so its button changes between skipping and undoing
      // while the event stays the same.
      return state.alreadySkipped ? EventAction::undo : EventAction::skip;
  }
  return EventAction::none;
}

// The action's title, or nothing for a folder that grew.
std::optional<QString> actionTitle(const ActivityEventRow::State& state) {
  // The row's width is worked out from these titles, so they must match those of the buttons made
  // in the ActivityEventRow constructor.
  switch (eventAction(state)) {
    case EventAction::none:
      return std::nullopt;
    case EventAction::review:
      return ActivityWords::tr("Review");
    case EventAction::skip:
      return ActivityWords::tr("Skip them");
    case EventAction::undo:
      return ActivityWords::tr("Undo");
  }
  return std::nullopt;
}

int actionWidth(const ActivityEventRow::State& state) {
  const std::optional<QString> title = actionTitle(state);
  if (!title) return 0;
  // Review is a plain button, so its text is measured at the size set on review_, without the
  // extra 24 of a bordered one.
  if (state.event.kind == ActivityEvent::Kind::departed) return ceilInt(textLineWidth(*title, BMType::system(13)));
  return borderedWidth(*title);
}

int eventTextWidth(const ActivityEventRow::State& state, int width) {
  const int action = actionWidth(state);
  // The gap before the action is taken off only if there is one. A row 400 wide leaves 400 - 36 -
  // 30 - 12 = 322 for the text, and 230 beside an action of 80.
  return std::max(1, width - 2 * kSide - kBadge - kGap - (action > 0 ? kGap + action : 0));
}

// One measuring text per part, shared by every row.
BMText& eventMeasure(bool title) {
  // Font, line limit and digit setting repeat those of title_ and detail_ in the row; a difference
  // would give heights that do not fit the texts shown.
  static BMText* titleText = [] {
    auto* made = new BMText(QString(), eventTitleFont(), BMPalette::ink());
    made->setMaxLines(2);
    made->setMonospacedDigits(true);
    return made;
  }();
  static BMText* detailText = [] {
    auto* made = new BMText(QString(), eventDetailFont(), BMPalette::inkSecondary());
    made->setMaxLines(2);
    return made;
  }();
  return title ? *titleText : *detailText;
}

bool breaksLines(const QString& text) {
  // A tab also falls below 0x20 and counts as a break. That costs only the shortcut in
  // wrappedHeight(), as the text is then laid out in full.
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x85 || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
      return true;
  return false;
}

// A text that fits its width on one line is as tall at every width it fits:
// it is laid out once, and only its natural width is compared after that.
struct OneLineFit {
  double natural = 0;
  int height = 0;
  bool breaks = false;  // has line breaks of its own
};

// The text must already hold the content that key stands for, since a miss measures it as it is at
// that moment.
int wrappedHeight(const BMText& text, TextLengths<OneLineFit>& fits, const QString& key, int width) {
  constexpr double kUnbounded = 1e6;
  const OneLineFit fit = fits.get(key, [&] {
    // At a width of 1e6 an ordinary text has no reason to wrap, so this is the height of a single
    // line.
    return OneLineFit{text.naturalWidth(), ceilInt(text.heightForLineWidth(kUnbounded)), breaksLines(text.text())};
  });
  // The spare pixel sends close cases to the full layout: a text 200.4 wide is laid out at 201 and
  // takes the stored height from 202 on.
  if (!fit.breaks && fit.natural + 1 <= width) return fit.height;
  return ceilInt(text.heightForLineWidth(width));
}

std::pair<int, int> eventTextHeights(const ActivityEventRow::State& state, int width) {
  // Two tables, because title and detail differ in font and one text could have another height in
  // each.
  static TextLengths<OneLineFit> titleFits, detailFits;
  const int textWidth = eventTextWidth(state, width);
  BMText& title = eventMeasure(true);
  title.setRuns(titleRuns(state.event));
  // The key is built from the runs and not the bare text, so that titles differing only in what is
  // bold are kept apart.
  QString titleKey;
  appendTitleKey(titleKey, state.event);
  BMText& detail = eventMeasure(false);
  const QString detailText = detailLine(state);
  detail.setText(detailText);
  return {wrappedHeight(title, titleFits, titleKey, textWidth),
          wrappedHeight(detail, detailFits, detailText, textWidth)};
}

}  // namespace

std::vector<ActivityTitleRun> activityEventTitle(const ActivityEvent& event) {
  const QString name = text(event.name);
  switch (event.kind) {
    case ActivityEvent::Kind::grew:
      return filledRuns(ActivityWords::tr("%1 grew %2"), {{name, false}, {"+" + bytesText(event.bytes), true}});
    case ActivityEvent::Kind::departed: {
      // tr() takes the count as an int, so larger counts stop at its maximum and negative ones
      // become 0.
      const int places = static_cast<int>(std::clamp<int64_t>(event.places, 0, std::numeric_limits<int>::max()));
      const QString pattern =
          event.wentToTrash
              ? ActivityWords::tr("You moved %1 to the Trash \u2014 it left %2 in %n place(s)", nullptr, places)
              : ActivityWords::tr("%1 was removed \u2014 it left %2 in %n place(s)", nullptr, places);
      // tr() has already put the number in place of %n, so only %1 and %2 are left to fill.
      return filledRuns(pattern, {{name, false}, {bytesText(event.bytes), true}});
    }
    // The bold run sets the bytes that came back against the bytes cleaned, as in "3 GB of 4 GB".
    case ActivityEvent::Kind::cameBack:
      return filledRuns(
          ActivityWords::tr("Caches cleaned on %1 came back: %2 in %n day(s)", nullptr, event.days),
          {{text(dateText::dayAndShortMonth(event.cleanedOn)), false},
           {ActivityWords::tr("%1 of %2").arg(bytesText(event.bytes), bytesText(event.cleanedBytes)), true}});
  }
  return {};
}

QString activityEventDetail(const ActivityEvent& event, const QString& dateText) {
  switch (event.kind) {
    case ActivityEvent::Kind::grew:
      return ActivityWords::tr("%1 \u00b7 noticed, nothing done").arg(dateText);
    case ActivityEvent::Kind::departed:
      if (event.matchedByName)
        return ActivityWords::tr("%1 \u00b7 matched by its recorded name, %2").arg(dateText, text(event.name));
      return ActivityWords::tr("%1 \u00b7 matched by app ID %2").arg(dateText, text(event.appId.value_or("")));
    // The date is not used here. The text ends in a question that the Skip them button answers,
    // and detailLine() replaces it once the targets are skipped.
    case ActivityEvent::Kind::cameBack: {
      QString names = event.names.empty() ? QString() : text(event.names.front());
      // At most the first two names are mentioned, however many there are.
      if (event.names.size() > 1) names = ActivityWords::tr("%1 and %2").arg(names, text(event.names[1]));
      return ActivityWords::tr(
                 "That\u2019s normal for %1. Reclaiming them weekly gains little \u2014 want us to skip them?")
          .arg(names);
    }
  }
  return {};
}

ActivityEventRow::ActivityEventRow(Actions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      title_(new BMText(QString(), eventTitleFont(), BMPalette::ink(), this)),
      detail_(new BMText(QString(), eventDetailFont(), BMPalette::inkSecondary(), this)),
      review_(new BMButton(ActivityWords::tr("Review"), BMButton::Style::plain, this)),
      skip_(new BMButton(ActivityWords::tr("Skip them"), BMButton::Style::bordered, this)),
      undo_(new BMButton(ActivityWords::tr("Undo"), BMButton::Style::bordered, this)) {
  title_->setMaxLines(2);
  title_->setMonospacedDigits(true);
  detail_->setMaxLines(2);
  review_->setFontSize(13);
  review_->setFont(BMType::system(13));
  review_->setTitleColor(BMPalette::accent());
  skip_->setFontSize(12.5);
  undo_->setFontSize(12.5);
  // Each callback may be empty and is tested first. Skip and undo pass the targets of the event
  // bound at the time of the click.
  connect(review_, &QAbstractButton::clicked, this, [this] {
    if (actions_.review) actions_.review();
  });
  connect(skip_, &QAbstractButton::clicked, this, [this] {
    if (actions_.skip) actions_.skip(state_.event.targets);
  });
  connect(undo_, &QAbstractButton::clicked, this, [this] {
    if (actions_.unskip) actions_.unskip(state_.event.targets);
  });
}

void ActivityEventRow::bind(State state) {
  state_ = std::move(state);
  title_->setRuns(titleRuns(state_.event));
  detail_->setText(detailLine(state_));
  // One action decides all three buttons, so at most one shows after this. It must be settled
  // before place(), where actionButton() finds the button by its visibility.
  const EventAction action = eventAction(state_);
  review_->setVisible(action == EventAction::review);
  skip_->setVisible(action == EventAction::skip);
  undo_->setVisible(action == EventAction::undo);
  // Taken from the widgets after they are filled, so a screen reader gets the wording shown.
  setAccessibleName(title_->text());
  setAccessibleDescription(detail_->text());
  place();
  update();
}

BMButton* ActivityEventRow::actionButton() const {
  for (BMButton* button : {review_, skip_, undo_})
    if (button->isVisibleTo(this)) return button;
  // A folder that grew has no button, so callers have to expect null.
  return nullptr;
}

int ActivityEventRow::heightFor(const State& state, int width) {
  const auto [title, detail] = eventTextHeights(state, width);
  // The same sum as in place(): 12 above and below a body no shorter than the tile. A title of 34
  // and a detail of 15 make a body of 34 + 2 + 15 = 51, so 75 for the row, or 76 with a hairline.
  return 12 + std::max(kBadge, title + 2 + detail) + 12 + (state.frame.last ? 0 : 1);
}

QString ActivityEventRow::heightKey(const State& state) {
  QString key;
  // A wider action leaves less width for the texts, so its title can change how they wrap.
  appendKeyPart(key, actionTitle(state).value_or(QString()));
  appendTitleKey(key, state.event);
  key += QChar('|');
  appendKeyPart(key, detailLine(state));
  key += QChar(state.frame.last ? 'L' : '|');
  return key;
}

void ActivityEventRow::place() {
  const auto [titleHeight, detailHeight] = eventTextHeights(state_, width());
  const int body = std::max(kBadge, titleHeight + 2 + detailHeight);
  // Kept for paintEvent(), which centres the tile on the same body without measuring the texts
  // again.
  body_ = body;
  const int textLeft = kSide + kBadge + kGap;
  const int textWidth = eventTextWidth(state_, width());
  // Texts shorter than the tile are centred beside it; when they make up the body themselves, this
  // is just the top margin of 12.
  const int textTop = 12 + (body - titleHeight - 2 - detailHeight) / 2;
  title_->setGeometry(textLeft, textTop, textWidth, titleHeight);
  detail_->setGeometry(textLeft, textTop + titleHeight + 2, textWidth, detailHeight);
  if (BMButton* button = actionButton()) {
    const QSize size = button->sizeHint();
    button->setGeometry(width() - kSide - size.width(), 12 + (body - size.height()) / 2, size.width(), size.height());
  }
}

void ActivityEventRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ActivityEventRow::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  paintFrame(painter, rect(), state_.frame, environment);
  const EventLook look = eventLook(state_.event.kind);
  const QColor tint = look.tint.in(environment);
  // The symbol takes the full tint and the tile behind it the same colour at 0.16 opacity. body_
  // comes from the last place(), so the tile lines up with the texts as they were placed.
  paintTile(painter, look.symbol, 13, withOpacity(tint, 0.16), tint, 12 + (body_ - kBadge) / 2);
}

}  // namespace bm
