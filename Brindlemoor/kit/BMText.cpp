/*
 * Lays out, measures and draws styled text, for the BMText widget and for one-line text drawn by
 * other painters. The widget turns its runs into one Styled, a string with format ranges, and
 * makeLayout breaks, shrinks or elides that into lines which paintEvent draws. Size hints and
 * painting both go through layoutFor, so they agree on the lines for a given width. Finished
 * layouts are shared through one LayoutCache, whose keys must name whatever the layout depends on.
 * The cache empties itself when the application's font or the font database changes.
 */
#include "kit/BMText.h"

#include <QCache>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMType.h"

namespace bm {

namespace {

using Styled = BMText::Styled;
// One character, not three dots, which is why ellipsisLike can give it a range of length 1.
const QChar kEllipsis(0x2026);

// Cuts the text and clips the format ranges to it, counted from the new start. A range covering 3
// to 8, sliced from 5, becomes start 0 and length 3. The lead belongs to the first character, so a
// piece that starts later has none.
Styled slice(const Styled& source, int start, int length) {
  Styled piece;
  piece.text = source.text.mid(start, length);
  if (start == 0) piece.lead = source.lead;
  const int end = start + length;
  for (const QTextLayout::FormatRange& range : source.formats) {
    const int from = std::max(range.start, start);
    const int to = std::min(range.start + range.length, end);
    if (to <= from) continue;
    piece.formats.push_back({from - start, to - from, range.format});
  }
  return piece;
}

// The ranges of b move along by the length of a. The lead stays that of a, since b no longer
// starts the line.
Styled join(const Styled& a, const Styled& b) {
  Styled joined = a;
  joined.text += b.text;
  for (QTextLayout::FormatRange range : b.formats) {
    range.start += static_cast<int>(a.text.size());
    joined.formats.push_back(range);
  }
  return joined;
}

// An ellipsis in the style of the character at `at`.
Styled ellipsisLike(const Styled& source, int at) {
  Styled dots;
  dots.text = QString(kEllipsis);
  for (const QTextLayout::FormatRange& range : source.formats) {
    if (at >= range.start && at < range.start + range.length) {
      QTextCharFormat format = range.format;
      // The copied spacing was worked out for the character's own digit cell and tracking, and
      // would leave a gap after the ellipsis.
      format.setFontLetterSpacing(0);
      dots.formats.push_back({0, 1, format});
      break;
    }
  }
  return dots;
}

// The measures of one shaped line. The width includes the text's lead; valid stays false when the
// layout yields no line.
struct OneLine {
  double width = 0, height = 0, ascent = 0;
  std::shared_ptr<const QTextLayout> layout;
  bool valid = false;
};

// The text shaped as one line, kept for drawing.
OneLine shapeLine(const Styled& text, const QFont& font) {
  auto layout = std::make_shared<QTextLayout>(text.text, font);
  layout->setFormats(text.formats);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  OneLine shaped;
  if (line.isValid()) {
    // Far wider than a text gets, so the natural width read next is not limited by the line.
    line.setLineWidth(1e7);
    shaped = {line.naturalTextWidth() + text.lead, line.height(), line.ascent(), nullptr, true};
  }
  layout->endLayout();
  shaped.layout = std::move(layout);
  return shaped;
}

// An empty text still takes the height of a line in its font, so a label does not collapse when
// its text is cleared.
OneLine measureLine(const Styled& text, const QFont& font) {
  OneLine measured = shapeLine(text, font);
  if (text.text.isEmpty()) {
    const QFontMetricsF metrics(font);
    measured.width = 0;
    measured.height = metrics.height();
    measured.ascent = metrics.ascent();
  }
  return measured;
}

// The laid-out texts by key, least recently used going first.
class LayoutCache {
 public:
  // Created at the first use and not deleted, so no destructor of the cache runs while the program
  // exits.
  static LayoutCache& shared() {
    static LayoutCache* cache = new LayoutCache;
    return *cache;
  }

  // The font check comes first, so that a layout made with an earlier application font is not
  // handed out. The shared pointer keeps a layout alive for its user even after the cache drops
  // it.
  std::shared_ptr<const BMText::Laid> find(const QString& key) {
    dropIfFontsChanged();
    const Entry* entry = entries_.object(key);
    return entry ? entry->laid : nullptr;
  }

  std::shared_ptr<const BMText::Laid> insert(const QString& key, BMText::Laid laid) {
    auto shared = std::make_shared<const BMText::Laid>(std::move(laid));
    entries_.insert(key, new Entry{shared});
    return shared;
  }

  int size() const { return static_cast<int>(entries_.size()); }
  void clear() {
    entries_.clear();
    // Lets a holder of results derived from these layouts notice that they are out of date by
    // comparing numbers.
    ++generation_;
  }
  unsigned generation() {
    // Checked here as well, so a font change shows in the number even if no text was looked up
    // since.
    dropIfFontsChanged();
    return generation_;
  }

 private:
  struct Entry {
    std::shared_ptr<const BMText::Laid> laid;
  };

  // Runs once, at the first use, so the application object has to exist by then for font database
  // changes to be followed.
  LayoutCache() : entries_(textLayoutCache::capacity) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      applicationFont_ = QGuiApplication::font();
      QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { shared().clear(); });
    }
  }

  // A font without a family of its own takes the application's; keys name
  // the fonts as asked for, so a new application font makes them all stale.
  void dropIfFontsChanged() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QFont current = QGuiApplication::font();
    if (current == applicationFont_) return;
    // Stored before the clearing, so the next lookup finds the fonts equal and keeps what has been
    // cached since.
    applicationFont_ = current;
    clear();
  }

  QCache<QString, Entry> entries_;
  QFont applicationFont_;
  unsigned generation_ = 0;
};

// The length in front keeps neighbouring parts apart: "ab" and "c" give 2:ab1:c, while "a" and
// "bc" give 1:a2:bc.
void appendKey(QString& key, const QString& part) {
  key += QString::number(part.size());
  key += QChar(':');
  key += part;
}

void appendKey(QString& key, double value) {
  // 17 significant digits tell any two different doubles apart, so layouts for nearly equal widths
  // do not share a key.
  key += QString::number(value, 'g', 17);
  key += QChar(';');
}

void appendKey(QString& key, const QColor& color) {
  appendKey(key, static_cast<double>(color.rgba64()));
}

// Widgets of the main thread use the screens' ratio; layouts are also asked
// for without a paint device (a size hint).
double defaultPixelRatio() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
}

// Returns the text itself if it fits, else searches by halving for the largest number of
// characters that fits beside an ellipsis. With 10 characters it tries 5 first, then 7 or 2. If
// nothing fits, the ellipsis alone comes back, even when it is wider than the width.
Styled elide(const Styled& text, double width, BMText::Truncation mode, const QFont& font) {
  if (measureLine(text, font).width <= width) return text;
  const int length = static_cast<int>(text.text.size());
  auto candidate = [&](int kept) {
    switch (mode) {
      case BMText::Truncation::head:
        // The ellipsis takes the style of the first kept character; with none kept, std::max makes
        // that the last character of the text.
        return join(ellipsisLike(text, length - std::max(kept, 1)), slice(text, length - kept, kept));
      case BMText::Truncation::middle: {
        // The front gets the odd character: 5 kept are 3 in front and 2 at the back.
        const int front = (kept + 1) / 2, back = kept / 2;
        return join(join(slice(text, 0, front), ellipsisLike(text, front)), slice(text, length - back, back));
      }
      case BMText::Truncation::tail:
        break;
    }
    // Trailing spaces before the ellipsis read as a gap.
    Styled front = slice(text, 0, kept);
    while (!front.text.isEmpty() && front.text.back().isSpace()) front = slice(front, 0, front.text.size() - 1);
    return join(front, ellipsisLike(text, std::max(0, kept - 1)));
  };
  // All the characters together are known not to fit, so the search starts one below.
  int low = 0, high = length - 1;
  while (low < high) {
    // Rounded up, because low moves to middle itself: with low 3 and high 4, rounding down would
    // try 3 again and again.
    const int middle = (low + high + 1) / 2;
    if (measureLine(candidate(middle), font).width <= width)
      low = middle;
    else
      high = middle - 1;
  }
  return candidate(low);
}

// The length a line starting at `start` keeps when the `length` characters
// laid out for it end on a slash that begins a word (" /opt" broken after
// its slash): everything before that slash, so the path moves down whole.
// 0: the line stays as laid out.
int lengthBeforeOpeningSlash(const QString& text, int start, int length) {
  // For "cd /opt" laid out as "cd /", start 0 and length 4, the slash is at 3 with a space before
  // it. The result is 3, and the next line begins with "/opt".
  const int end = start + length;
  // The text ends with this line, so nothing after the slash could be torn off.
  if (end >= text.size()) return 0;
  int last = end - 1;
  while (last > start && text[last].isSpace()) --last;
  // A line with nothing before the slash keeps it; giving it no characters would stop the layout
  // from moving on.
  if (last <= start || text[last] != '/' || !text[last - 1].isSpace()) return 0;
  return last - start;
}

// Swaps one character for one, so format ranges made for the text before still apply.
QString plainLine(QString text) {
  text.replace('\n', ' ');
  text.replace(QChar::LineSeparator, ' ');
  return text;
}

}  // namespace

BMText::BMText(const QString& text, QWidget* parent) : BMText(text, BMType::body(), BMPalette::ink(), parent) {}

BMText::BMText(const QString& text, const QFont& font, const BMAdaptiveColor& color, QWidget* parent)
    : QWidget(parent), runs_{{text, std::nullopt, std::nullopt}}, font_(font), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  changed();
}

// Called after a change that can affect the size: it renews the size policy, the accessible name
// and the geometry before repainting. hasHeightForWidth depends on the line limit and the ideal
// width, so the policy has to be rebuilt when they change. Setters that leave the size alone, such
// as the one for the colour, call update directly.
void BMText::changed() {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  if (idealWidth_) policy.setHorizontalPolicy(QSizePolicy::Fixed);
  if (maxLines_ == 1) policy.setVerticalPolicy(QSizePolicy::Fixed);
  policy.setHeightForWidth(hasHeightForWidth());
  setSizePolicy(policy);
  setAccessibleName(text());
  updateGeometry();
  update();
}

void BMText::setText(const QString& text) {
  // Skips the work when the same plain text is set again. A run with a font or colour of its own
  // does not count as the same, since setting plain text has to remove that style.
  if (runs_.size() == 1 && !runs_[0].font && !runs_[0].color && runs_[0].text == text) return;
  runs_ = {{text, std::nullopt, std::nullopt}};
  changed();
}

QString BMText::text() const {
  QString joined;
  for (const BMTextRun& run : runs_) joined += run.text;
  return joined;
}

void BMText::setRuns(std::vector<BMTextRun> runs) {
  runs_ = std::move(runs);
  changed();
}

// Runs that bring their own font keep it; this one serves the others.
void BMText::setTextFont(const QFont& font) {
  font_ = font;
  changed();
}

void BMText::setColor(const BMAdaptiveColor& color) {
  color_ = color;
  update();
}

void BMText::setMaxLines(int lines) {
  // 0 stands for no limit, and negative numbers are taken as 0.
  maxLines_ = std::max(0, lines);
  changed();
}

void BMText::setLineSpacing(double points) {
  lineSpacing_ = points;
  changed();
}

void BMText::setMinimumScaleFactor(double factor) {
  // 1 turns the shrinking off; the lower bound keeps a shrunk font's size above zero.
  minimumScale_ = std::clamp(factor, 0.01, 1.0);
  changed();
}

// Used for one-line texts. A wrapped text over its line limit is cut at the tail whatever is set
// here, and an ideal-width text is not cut.
void BMText::setTruncation(Truncation truncation) {
  truncation_ = truncation;
  update();
}

void BMText::setMonospacedDigits(bool on) {
  monospacedDigits_ = on;
  changed();
}

void BMText::setTracking(double points) {
  // Shrinking scales the tracking along with the font, so a text keeps its proportions.
  tracking_ = points;
  changed();
}

void BMText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void BMText::setIdealWidth(bool on) {
  idealWidth_ = on;
  changed();
}

// A limit on the width that sizeHint asks for when the text may wrap. Layouts do not depend on it,
// so it is absent from the cache key and needs no repaint.
void BMText::setPreferredWidth(int width) {
  preferredWidth_ = width;
  updateGeometry();
}

// Joins the runs into one text with font, colour and spacing in its ranges. Equal-width digits
// come from spacing alone: with a widest digit of 10 and a "1" of 6, the extra room is 4. "11"
// then gets a lead of 2, a spacing of 4 after the first digit and 2 after the last, so 2 + 6 + 4 +
// 6 + 2 = 20, two cells of 10.
BMText::Styled BMText::styled(double scale, std::optional<BMScheme> scheme) const {
  Styled result;
  for (const BMTextRun& run : runs_) {
    QFont font = run.font.value_or(font_);
    if (scale != 1) font.setPointSizeF(font.pointSizeF() * scale);
    const QColor color = run.color.value_or(color_).resolve(scheme);
    const QFontMetricsF metrics(font);
    const double widestDigit = monospacedDigits_ ? widestDigitWidth(font) : 0;
    const QString text = run.text;
    // A narrow digit sits centred in the widest digit's cell: half of its
    // extra room goes after it, half after the character before it.
    auto extraOf = [&](int i) {
      // The index may be one past the end, because spacingOf looks at the following character.
      if (!monospacedDigits_ || i >= text.size()) return 0.0;
      const QChar c = text[i];
      return c.isDigit() && c.unicode() < 128 ? widestDigit - metrics.horizontalAdvance(c) : 0.0;
    };
    // Repeated until some text has been collected, so empty runs in front do not take the lead
    // from the first character.
    if (result.text.isEmpty()) result.lead = extraOf(0) / 2;
    auto spacingOf = [&](int i) { return tracking_ * scale + extraOf(i) / 2 + extraOf(i + 1) / 2; };
    int index = 0;
    while (index < text.size()) {
      // Neighbours with equal spacing share one range, so a text without special digits needs a
      // single range per run.
      const double spacing = spacingOf(index);
      int end = index + 1;
      while (end < text.size() && spacingOf(end) == spacing) ++end;
      QTextCharFormat format;
      format.setFont(font);
      format.setForeground(color);
      format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
      format.setFontLetterSpacing(spacing);
      // The run's text is appended after this loop, so the size here is still the run's offset in
      // the whole text.
      result.formats.push_back({static_cast<int>(result.text.size()) + index, end - index, format});
      index = end;
    }
    result.text += text;
  }
  return result;
}

// Names what makeLayout reads, and the pixel ratio. An option that affects the layout must be
// added here, or a layout made under its former value would be reused. Alignment is left out
// because paintEvent applies it. The kind keeps full layouts (L) apart from entries that hold a
// natural width (N) and from textLine's own (T).
QString BMText::cacheKey(char kind, double width, std::optional<BMScheme> scheme) const {
  QString key(QChar::fromLatin1(kind));
  appendKey(key, width);
  // -1 marks the absence of a scheme.
  appendKey(key, scheme ? static_cast<double>(*scheme) : -1.0);
  appendKey(key, devicePixelRatioF());
  appendKey(key, font_.key());
  appendKey(key, color_.resolve(scheme));
  for (double option : {static_cast<double>(maxLines_), lineSpacing_, minimumScale_, static_cast<double>(truncation_),
                        monospacedDigits_ ? 1.0 : 0.0, tracking_, idealWidth_ ? 1.0 : 0.0})
    appendKey(key, option);
  for (const BMTextRun& run : runs_) {
    appendKey(key, run.text);
    appendKey(key, run.font ? run.font->key() : QString());
    if (run.color) appendKey(key, run.color->resolve(scheme));
    key += QChar('|');
  }
  return key;
}

// Widgets with the same content and options share one layout through the cache, and asking again
// at the same width costs a lookup.
std::shared_ptr<const BMText::Laid> BMText::layoutFor(double width, std::optional<BMScheme> scheme) const {
  LayoutCache& cache = LayoutCache::shared();
  const QString key = cacheKey('L', width, scheme);
  if (auto found = cache.find(key)) return found;
  return cache.insert(key, makeLayout(width, scheme));
}

// Takes one of three ways: a single line, shrunk and then elided if need be; a wrapping text that
// fits on one line once shrunk; or wrapped lines at full size, the last one elided when the limit
// cuts the text.
BMText::Laid BMText::makeLayout(double width, std::optional<BMScheme> scheme) const {
  Laid laid;
  auto addLine = [&](const Styled& content, const QFont& font) {
    OneLine measured = measureLine(content, font);
    // Spacing goes between lines, not after the last: three lines of 20 with a spacing of 4 are 68
    // high.
    if (!laid.lines.empty()) laid.height += lineSpacing_;
    laid.lines.push_back({content, std::move(measured.layout), measured.width, measured.height, measured.ascent});
    laid.height += measured.height;
    laid.width = std::max(laid.width, measured.width);
  };

  // The text on one line, shrunk towards the minimum factor until it fits.
  // Widths do not scale exactly with the size, and a hinted font keeps its
  // width over a range of sizes: it steps down by at least 2 % each time.
  struct Shrunk {
    Styled line;
    QFont font;
    bool fits = false;
  };
  auto shrunk = [&] {
    Shrunk result{styled(1, scheme), font_};
    result.line.text = plainLine(result.line.text);
    double natural = measureLine(result.line, font_).width;
    double scale = 1;
    for (int attempt = 0; attempt < 12 && natural > width && scale > minimumScale_ && natural > 0; ++attempt) {
      // A text of 125 in a width of 100 goes straight to 0.8. One of 101 would need about 0.99 and
      // gets 0.98 because of the least step.
      scale = std::max(minimumScale_, std::min(scale * width / natural, scale - 0.02));
      // Taken from the original size, since scale is already the total factor; scaling the last
      // font again would shrink it twice.
      result.font.setPointSizeF(font_.pointSizeF() * scale);
      result.line = styled(scale, scheme);
      result.line.text = plainLine(result.line.text);
      natural = measureLine(result.line, result.font).width;
    }
    // The loop may also end at the smallest size or after its last attempt, so the fit is tested
    // afresh.
    result.fits = natural <= width;
    return result;
  };

  if (maxLines_ == 1 || idealWidth_) {
    Shrunk one = shrunk();
    // An ideal-width text keeps its whole line.
    if (!one.fits && !idealWidth_) one.line = elide(one.line, width, truncation_, one.font);
    addLine(one.line, one.font);
    return laid;
  }
  if (minimumScale_ < 1 && !text().contains('\n')) {
    // A text allowed more lines shrinks onto one first, and wraps at its own
    // size only when even the smallest size does not fit.
    if (Shrunk one = shrunk(); one.fits) {
      addLine(one.line, one.font);
      return laid;
    }
  }

  Styled whole = styled(1, scheme);
  // QTextLayout breaks a line at a line separator but not at a newline. The length stays the same,
  // so the ranges still match.
  whole.text.replace('\n', QChar::LineSeparator);
  QTextLayout layout(whole.text, font_);
  layout.setFormats(whole.formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  std::vector<std::pair<int, int>> spans;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // At least 1, so that a widget without a width yet still gets a layout.
    line.setLineWidth(std::max(1.0, width));
    if (const int kept = lengthBeforeOpeningSlash(whole.text, line.textStart(), line.textLength()); kept > 0)
      line.setNumColumns(kept);
    // Read after the line may have been shortened, so the span matches where the next line starts.
    spans.emplace_back(line.textStart(), line.textLength());
  }
  layout.endLayout();
  // Gives a text without lines one blank line, and so a height.
  if (spans.empty()) spans.emplace_back(0, 0);

  const bool cut = maxLines_ > 0 && static_cast<int>(spans.size()) > maxLines_;
  const size_t kept = cut ? static_cast<size_t>(maxLines_) : spans.size();
  for (size_t i = 0; i < kept; ++i) {
    if (cut && i + 1 == kept) {
      // The last allowed line takes all the remaining text, not just its own span, so that elide
      // can fill the width up to the ellipsis. Line breaks in that rest become spaces.
      Styled rest = slice(whole, spans[i].first, static_cast<int>(whole.text.size()) - spans[i].first);
      rest.text = plainLine(rest.text);
      addLine(elide(rest, width, Truncation::tail, font_), font_);
    } else {
      Styled line = slice(whole, spans[i].first, spans[i].second);
      // Trailing spaces would count in the line's width and push centred or right-aligned text to
      // the left.
      while (!line.text.isEmpty() && (line.text.back().isSpace() || line.text.back() == QChar::LineSeparator))
        line = slice(line, 0, static_cast<int>(line.text.size()) - 1);
      addLine(line, font_);
    }
  }
  return laid;
}

QStringList BMText::visibleLines(double width) const {
  QStringList lines;
  // The scheme changes colours and not line breaks, so a fixed one will do here and in the
  // measuring below.
  for (const Line& line : layoutFor(width, BMScheme::light)->lines) lines << line.content.text;
  return lines;
}

double BMText::naturalWidth() const {
  LayoutCache& cache = LayoutCache::shared();
  const QString key = cacheKey('N', 0, BMScheme::light);
  if (auto found = cache.find(key)) return found->width;
  Laid natural;
  // This entry carries a width and no lines, so it is good for measuring but not for drawing.
  natural.width = makeNaturalWidth();
  return cache.insert(key, std::move(natural))->width;
}

// The widest line when the text breaks at its own newlines alone; a text held to one line counts
// newlines as spaces. For "ab\nabcd" it measures characters 0 to 2 and 3 to 7.
double BMText::makeNaturalWidth() const {
  Styled line = styled(1, BMScheme::light);
  line.text = plainLine(line.text);
  if (maxLines_ == 1 || idealWidth_) return measureLine(line, font_).width;
  double widest = 0;
  int start = 0;
  const QString text = line.text;
  const Styled whole = styled(1, BMScheme::light);
  // Runs one past the last character, to measure the line that no newline ends.
  for (int i = 0; i <= whole.text.size(); ++i) {
    if (i == whole.text.size() || whole.text[i] == '\n') {
      widest = std::max(widest, measureLine(slice(whole, start, i - start), font_).width);
      start = i + 1;
    }
  }
  return widest;
}

double BMText::heightForLineWidth(double width) const {
  return layoutFor(width, BMScheme::light)->height;
}

QSize BMText::sizeHint() const {
  const double natural = naturalWidth();
  double width = natural;
  if (maxLines_ != 1 && !idealWidth_) width = std::min(natural, static_cast<double>(preferredWidth_));
  // Rounded up before the height is asked for, so the height belongs to the whole-pixel width the
  // widget will get.
  const int w = static_cast<int>(std::ceil(width));
  return {w, static_cast<int>(std::ceil(heightForLineWidth(std::max(1, w))))};
}

QSize BMText::minimumSizeHint() const {
  if (idealWidth_) return sizeHint();
  // So wide that the text breaks just at its own newlines, which gives the least height it can
  // need.
  const double line = heightForLineWidth(1e6);
  if (maxLines_ == 1) {
    const int minimum =
        static_cast<int>(std::ceil(std::min(naturalWidth(), QFontMetricsF(font_).horizontalAdvance("W…"))));
    return {minimum, static_cast<int>(std::ceil(line))};
  }
  // A wrapping text asks for no more than 40: a natural width of 25.3 gives 26, one of 300 gives
  // 40.
  return {std::min(static_cast<int>(std::ceil(naturalWidth())), 40), static_cast<int>(std::ceil(line))};
}

bool BMText::hasHeightForWidth() const {
  return maxLines_ != 1 && !idealWidth_;
}

namespace {

// The item that holds `widget` in `layout` or in a layout within it.
QLayoutItem* itemHolding(QLayout* layout, const QWidget* widget) {
  // Searches nested layouts depth first, because the alignment sits on the item in the innermost
  // layout, not on the widget.
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return item;
    if (QLayout* inner = item->layout())
      if (QLayoutItem* found = itemHolding(inner, widget)) return found;
  }
  return nullptr;
}

}  // namespace

// With a size hint 120 wide and an offer of 300, a text that its layout centres is measured at
// 120; without an alignment it is measured at 300.
int BMText::heightForWidth(int width) const {
  // Layouts ask with the width they offer, also for a text they will centre
  // at a narrower width (its maximum, or its own width when the layout
  // aligns it): measure at the width it will really get.
  int given = std::min(width, maximumWidth());
  // Only a text narrower than the width offered can be aligned narrower.
  if (const int own = sizeHint().width(); own < given)
    if (QLayout* layout = parentWidget() ? parentWidget()->layout() : nullptr)
      if (const QLayoutItem* item = itemHolding(layout, this); item && (item->alignment() & Qt::AlignHorizontal_Mask))
        given = own;
  return static_cast<int>(std::ceil(heightForLineWidth(given)));
}

void BMText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void BMText::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  // Laid out for the width the widget has now, which may differ from what its hints asked for.
  const std::shared_ptr<const Laid> laid = layoutFor(width(), environment.scheme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  double y = 0;
  // Without either flag the text starts at the top. A text taller than the widget gets a negative
  // y here and is cut equally above and below.
  if (alignment_ & Qt::AlignVCenter) y = (height() - laid->height) / 2;
  if (alignment_ & Qt::AlignBottom) y = height() - laid->height;
  for (const Line& line : laid->lines) {
    double x = 0;
    if (alignment_ & Qt::AlignHCenter) x = (width() - line.width) / 2;
    if (alignment_ & Qt::AlignRight) x = width() - line.width;
    // The lead is the first digit's half of its extra room; it is part of the line's width but not
    // of the layout, so it is added when drawing.
    line.layout->draw(&painter, QPointF(x + line.content.lead, y));
    y += line.height + lineSpacing_;
  }
}

namespace {

// Drawn in the painter's pen, so one layout serves every colour.
BMText::Styled lineStyled(const QString& text, const QFont& font, bool monospacedDigits) {
  BMText::Styled styled;
  styled.text = plainLine(text);
  const QFontMetricsF metrics(font);
  const double widest = monospacedDigits ? widestDigitWidth(font) : 0;
  auto extraOf = [&](int i) {
    if (!monospacedDigits || i >= styled.text.size()) return 0.0;
    const QChar c = styled.text[i];
    return c.isDigit() && c.unicode() < 128 ? widest - metrics.horizontalAdvance(c) : 0.0;
  };
  for (int i = 0; i < styled.text.size(); ++i) {
    QTextCharFormat format;
    format.setFont(font);
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // The same sharing of a digit's extra room as in BMText::styled, without tracking or scale.
    format.setFontLetterSpacing(extraOf(i) / 2 + extraOf(i + 1) / 2);
    styled.formats.push_back({i, 1, format});
  }
  styled.lead = extraOf(0) / 2;
  return styled;
}

// One line of plain text laid out once per text, font, digits and ratio.
const BMText::Line& textLine(const QString& text, const QFont& font, bool monospacedDigits, double pixelRatio,
                             std::shared_ptr<const BMText::Laid>& holder) {
  // The colour is not in the key, because the layout carries none. The returned line lives inside
  // holder, so the caller has to keep holder for as long as it uses the line.
  LayoutCache& cache = LayoutCache::shared();
  QString key(QChar('T'));
  appendKey(key, monospacedDigits ? 1.0 : 0.0);
  appendKey(key, pixelRatio);
  appendKey(key, font.key());
  appendKey(key, text);
  holder = cache.find(key);
  if (!holder) {
    BMText::Styled styled = lineStyled(text, font, monospacedDigits);
    OneLine shaped = shapeLine(styled, font);
    if (styled.text.isEmpty()) shaped.width = 0;
    // Without a line from the layout, the font's metrics supply the height, so an empty text still
    // takes up a line.
    if (!shaped.valid) {
      shaped.height = textLineHeight(font);
      shaped.ascent = QFontMetricsF(font).ascent();
    }
    BMText::Laid laid;
    laid.lines.push_back({std::move(styled), std::move(shaped.layout), shaped.width, shaped.height, shaped.ascent});
    laid.height = shaped.height;
    laid.width = shaped.width;
    holder = cache.insert(key, std::move(laid));
  }
  return holder->lines.front();
}

}  // namespace

double textLineWidth(const QString& text, const QFont& font, bool monospacedDigits) {
  std::shared_ptr<const BMText::Laid> holder;
  // The width is copied out before holder goes out of scope.
  return textLine(text, font, monospacedDigits, defaultPixelRatio(), holder).width;
}

double textLineHeight(const QFont& font) {
  return QFontMetricsF(font).height();
}

double widestDigitWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
  return widest;
}

// Draws from the top left corner, not from the baseline, and returns the line's height so that a
// caller can place the next line. The pen is restored afterwards.
double drawTextLine(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font,
                    const QColor& color, bool monospacedDigits) {
  // Uses the ratio of the device being drawn on, which can differ from the screens' ratio that
  // textLineWidth measures with.
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : defaultPixelRatio();
  std::shared_ptr<const BMText::Laid> holder;
  const BMText::Line& line = textLine(text, font, monospacedDigits, ratio, holder);
  painter.save();
  painter.setPen(color);
  line.layout->draw(&painter, topLeft + QPointF(line.content.lead, 0));
  painter.restore();
  return line.height;
}

namespace textLayoutCache {

int size() {
  return LayoutCache::shared().size();
}

void clear() {
  LayoutCache::shared().clear();
}

unsigned generation() {
  return LayoutCache::shared().generation();
}

}  // namespace textLayoutCache

// Escapes the text, so that markup in it shows as typed, and wraps it in a paragraph that keeps
// its spaces and line breaks.
QString plainTextToolTip(const QString& text) {
  // An empty tooltip shows nothing in Qt; wrapped in a paragraph, it would no longer be empty.
  if (text.isEmpty()) return text;
  return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace bm
