#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "kit/BMColor.h"

class QPainter;

namespace bm {

// One styled piece of a text: its own font and colour, else the text's.
struct BMTextRun {
  QString text;
  std::optional<QFont> font;
  std::optional<BMAdaptiveColor> color;
};

// One line of plain text measured and drawn the kit's way (digits of equal
// width when asked), for painted components such as button labels.
double textLineWidth(const QString& text, const QFont& font, bool monospacedDigits = false);
// Draws the line with its top-left corner at `topLeft`; returns its height.
double drawTextLine(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font,
                    const QColor& color, bool monospacedDigits = false);
double textLineHeight(const QFont& font);

// A tooltip that shows `text` exactly: tooltips guess rich text, so the text
// is escaped inside a rich-text wrapper that keeps its spaces.
QString plainTextToolTip(const QString& text);
// The advance of the font's widest digit: every digit's cell when digits are
// of equal width.
double widestDigitWidth(const QFont& font);

// Laid-out text is kept for reuse across paints and measurements: at most
// this many laid-out texts, the least recently used going first. Keys hold
// everything a layout depends on (text, fonts, colours, width, options and
// pixel ratio); a change of the application's font or of the installed fonts
// drops them all. Main thread only.
namespace textLayoutCache {
constexpr int capacity = 2048;
int size();
void clear();
// Changes each time the kept texts are dropped (a font change or clear()):
// measurements kept elsewhere are stale once it differs from theirs.
unsigned generation();
}  // namespace textLayoutCache

// The kit's text: plain text only (never markup), in a token colour, with a
// line limit, extra line spacing, a minimum scale factor for one-line fits,
// truncation at the head, middle or tail, tracking and digits of equal width.
// A text that wraps has a height for its width.
class BMText : public QWidget {
  Q_OBJECT

 public:
  enum class Truncation { head, middle, tail };

  explicit BMText(const QString& text = {}, QWidget* parent = nullptr);
  BMText(const QString& text, const QFont& font, const BMAdaptiveColor& color, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  void setRuns(std::vector<BMTextRun> runs);
  void setTextFont(const QFont& font);
  QFont textFont() const { return font_; }
  void setColor(const BMAdaptiveColor& color);
  const BMAdaptiveColor& color() const { return color_; }
  // 0: no limit. 1: one line, never wrapped.
  void setMaxLines(int lines);
  void setLineSpacing(double points);
  // A text shrinks onto one line down to this factor before it is
  // truncated, or, when it may take more lines, before it wraps.
  void setMinimumScaleFactor(double factor);
  void setTruncation(Truncation truncation);
  void setMonospacedDigits(bool on);
  void setTracking(double points);
  void setAlignment(Qt::Alignment alignment);
  // The text always gets its ideal width (a narrow parent has to give way).
  void setIdealWidth(bool on);
  // The width a wrapping text asks for when nothing constrains it.
  void setPreferredWidth(int width);

  // The lines shown at a width (for tests and accessibility).
  QStringList visibleLines(double width) const;
  double naturalWidth() const;
  double heightForLineWidth(double width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 public:
  struct Styled {
    QString text;
    QVector<QTextLayout::FormatRange> formats;
    // Room before the first character (half the extra of a narrow first
    // digit, which letter spacing cannot put in front).
    double lead = 0;
  };
  struct Line {
    Styled content;
    // The line shaped once, ready to draw.
    std::shared_ptr<const QTextLayout> layout;
    double width = 0;
    double height = 0;
    double ascent = 0;
  };
  struct Laid {
    std::vector<Line> lines;
    double height = 0;
    // The widest line.
    double width = 0;
  };

 private:
  Styled styled(double scale, std::optional<BMScheme> scheme) const;
  // Laid out once per key, then from the cache.
  std::shared_ptr<const Laid> layoutFor(double width, std::optional<BMScheme> scheme) const;
  Laid makeLayout(double width, std::optional<BMScheme> scheme) const;
  double makeNaturalWidth() const;
  QString cacheKey(char kind, double width, std::optional<BMScheme> scheme) const;
  void changed();

  std::vector<BMTextRun> runs_;
  QFont font_;
  BMAdaptiveColor color_;
  int maxLines_ = 0;
  double lineSpacing_ = 0;
  double minimumScale_ = 1;
  Truncation truncation_ = Truncation::tail;
  bool monospacedDigits_ = false;
  double tracking_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool idealWidth_ = false;
  int preferredWidth_ = 360;
};

}  // namespace bm
