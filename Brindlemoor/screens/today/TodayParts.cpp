/*
 * Builds and paints the lines and frames that the Today page stacks into lists. List rows get
 * their text once, in the constructor, while progress rows and the suggestion line are updated in
 * place through set. In a progress row, set decides whether the change eases in, apply hands the
 * phase to the icon, spinner and texts, and paintEvent reads the stored phase for the background.
 * Callers supply the phases and values; nothing here works out how far a Sweep has come.
 */
#include "screens/today/TodayParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "kit/KitGeometry.h"
#include "screens/today/TodayWords.h"

namespace bm {

namespace {

// A divider across the top of a row, from `inset` to the trailing edge.
void paintSeparator(QPainter& painter, const QWidget& row, double inset) {
  painter.fillRect(QRectF(inset, 0, row.width() - inset, 1), BMPalette::hairlineFaint().in(&row));
}

}  // namespace

TodayListPanel::TodayListPanel(QWidget* parent) : TodayClickable(parent) {}

void TodayListPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMPanel::paintBorder(painter, rect(), 12, renderContext::of(this));
}

TodayListRow::TodayListRow(bool muted, const QString& title, const QString& bytes, bool separator, QWidget* parent)
    : QWidget(parent), muted_(muted), separator_(separator) {
  setFixedHeight(40);
  // Mouse events pass through the row and its texts to the panel beneath, so a press on a row
  // counts as a press on the panel, which is the button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(16, 0, 16, 0);
  line->setSpacing(10);
  const BMAdaptiveColor& color = muted ? BMPalette::inkSecondary() : BMPalette::ink();
  if (muted) {
    auto* dot = new BMSymbolBadge(6, BMPalette::caution(), {}, 1, QFont::Normal, BMPalette::caution(), this);
    dot->setFixedSize(6, 6);
    line->addWidget(dot, 0, Qt::AlignVCenter);
  }
  title_ = new BMText(title, BMType::system(13.5), color, this);
  title_->setMaxLines(1);
  // The title's own width is ignored and it takes whatever room is left, so a long title gives way
  // while the byte figure keeps its full width.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(title_, 1, Qt::AlignVCenter);
  // The layout already puts 10 between neighbours, so this adds 2 and the gap before the figure
  // comes to 12.
  line->addSpacing(12 - line->spacing());
  bytes_ = new BMText(bytes, BMType::system(13.5, muted ? QFont::Normal : QFont::DemiBold), color, this);
  bytes_->setMaxLines(1);
  bytes_->setMonospacedDigits(true);
  bytes_->setIdealWidth(true);
  line->addWidget(bytes_, 0, Qt::AlignVCenter);
}

QString TodayListRow::title() const {
  return title_->text();
}

QString TodayListRow::bytes() const {
  return bytes_->text();
}

void TodayListRow::paintEvent(QPaintEvent*) {
  if (!separator_) return;
  QPainter painter(this);
  paintSeparator(painter, *this, 16);
}

// The 14-point status mark of a progress row: a check on a faint accent disc
// or a ring still waiting; the spinner is its own child.
class TodayProgressIcon : public QWidget {
 public:
  explicit TodayProgressIcon(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }
  void setPhase(TodayProgressPhase phase) {
    phase_ = phase;
    update();
  }

 protected:
  // While reading, neither branch paints, which leaves the box to the spinner that covers it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box = rect();
    if (phase_ == TodayProgressPhase::done) {
      QPainterPath disc;
      disc.addEllipse(box);
      BMSymbols::paintBadge(painter, disc, BMPalette::accent().opacity(0.16).in(environment), "checkmark", 8,
                            QFont::Black, BMPalette::accent().in(environment));
    } else if (phase_ == TodayProgressPhase::waiting) {
      painter.setPen(QPen(BMPalette::waitingRing().in(environment), 1.5));
      painter.setBrush(Qt::NoBrush);
      // A pen is centred on its path, so half of its 1.5 width falls outside. Moving the path in
      // by 0.75 makes the ring's outer edge meet the 14-point box instead of being clipped.
      painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
  }

 private:
  TodayProgressPhase phase_ = TodayProgressPhase::waiting;
};

TodayProgressRow::TodayProgressRow(const TodayProgressEntry& entry, bool separator, QWidget* parent)
    : QWidget(parent), separator_(separator) {
  setFixedHeight(40);
  auto* face = new QWidget;
  // Icon, texts and value sit on the face so that they change together inside the fade box. The
  // band and the separator are painted by the row itself and stay outside it.
  face_ = new BMCrossFadeBox(face, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(face_);
  auto* line = new QHBoxLayout(face);
  line->setContentsMargins(16, 0, 16, 0);
  line->setSpacing(10);
  auto* icon = new TodayProgressIcon(face);
  icon_ = icon;
  spinner_ = new BMSpinner(icon);
  // The spinner is in no layout, so its geometry is set by hand to match the icon's fixed size.
  spinner_->setGeometry(0, 0, 14, 14);
  line->addWidget(icon, 0, Qt::AlignVCenter);
  title_ = new BMText(TodayWords::tr(entry.title), BMType::system(13.5), BMPalette::inkSecondary(), face);
  title_->setMaxLines(1);
  title_->setIdealWidth(true);
  line->addWidget(title_, 0, Qt::AlignVCenter);
  if (entry.detail) {
    detailText_ = TodayWords::tr(entry.detail);
    // Starts empty: apply puts detailText_ in while the row is reading and clears it otherwise.
    detail_ = new BMText({}, BMType::system(12), BMPalette::inkTertiary(), face);
    detail_->setMaxLines(1);
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(detail_, 1, Qt::AlignVCenter);
  } else {
    line->addStretch(1);
  }
  line->addSpacing(12 - line->spacing());
  value_ = new BMText({}, BMType::system(13.5), BMPalette::inkSecondary(), face);
  value_->setMaxLines(1);
  value_->setMonospacedDigits(true);
  value_->setIdealWidth(true);
  line->addWidget(value_, 0, Qt::AlignVCenter);
  set(TodayProgressPhase::waiting, tr("waiting"), false);
}

void TodayProgressRow::set(TodayProgressPhase phase, const QString& value, bool hasBytes) {
  // A done figure that arrives or changes eases in; other changes are at once.
  std::optional<QString> done;
  // Stays empty in the other phases, so leaving done also clears shownDone_. A row that goes from
  // reading to done with "2 GB" eases, the same "2 GB" set again does not, and after a return to
  // waiting it eases once more.
  if (phase == TodayProgressPhase::done) done = value;
  const bool eases = done && done != shownDone_;
  shownDone_ = done;
  // The lambda holds the arguments by reference, so it must have run by the time set returns.
  if (eases)
    face_->change([&] { apply(phase, value, hasBytes); });
  else
    apply(phase, value, hasBytes);
}

void TodayProgressRow::apply(TodayProgressPhase phase, const QString& value, bool hasBytes) {
  phase_ = phase;
  // icon_ is declared as a plain QWidget because the icon class exists only in this source file.
  // The constructor puts nothing else there, which is what makes the cast valid.
  static_cast<TodayProgressIcon*>(icon_)->setPhase(phase);
  spinner_->setVisible(phase == TodayProgressPhase::reading);
  title_->setColor(phase == TodayProgressPhase::waiting ? BMPalette::inkSecondary() : BMPalette::ink());
  // The detail keeps its room so the value stays at the trailing edge.
  if (detail_) detail_->setText(phase == TodayProgressPhase::reading ? detailText_ : QString());
  // A kind that finished with nothing found stays in regular weight and the faintest ink. In the
  // waiting and reading phases hasBytes has no effect.
  const bool doneWithBytes = phase == TodayProgressPhase::done && hasBytes;
  value_->setText(value);
  value_->setTextFont(BMType::system(13.5, doneWithBytes ? QFont::DemiBold : QFont::Normal));
  value_->setColor(doneWithBytes                       ? BMPalette::ink()
                   : phase == TodayProgressPhase::done ? BMPalette::inkTertiary()
                                                       : BMPalette::inkSecondary());
  setAccessibleName(title_->text() + ", " + value);
  // The band depends on phase_ and is painted by the row, not by a child, so the row has to ask
  // for its own repaint.
  update();
}

QString TodayProgressRow::value() const {
  return value_->text();
}

bool TodayProgressRow::showsDetail() const {
  return detail_ && !detail_->text().isEmpty();
}

// The band fades from clear at both edges to 6 percent accent in the middle. The separator is
// painted after it, and runs the full width where a list row's is inset.
void TodayProgressRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const BMEnvironment environment = renderContext::of(this);
  if (phase_ == TodayProgressPhase::reading) {
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, BMPalette::accent().opacity(0).in(environment));
    band.setColorAt(0.5, BMPalette::accent().opacity(0.06).in(environment));
    band.setColorAt(1, BMPalette::accent().opacity(0).in(environment));
    painter.fillRect(rect(), band);
  }
  if (separator_) painter.fillRect(QRectF(0, 0, width(), 1), BMPalette::hairlineFaint().in(environment));
}

TodaySuggestionLine::TodaySuggestionLine(QWidget* parent) : TodayClickable(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(6);
  auto* sparkle = new BMSymbolView("sparkle", 11, QFont::DemiBold, BMPalette::assistant(), this);
  line->addWidget(sparkle);
  text_ = new BMText({}, BMType::system(13), BMPalette::ink(), this);
  text_->setMaxLines(1);
  text_->setIdealWidth(true);
  text_->setMonospacedDigits(true);
  line->addWidget(text_);
  auto* review = new BMText(TodayWords::tr("Review \u2192"), BMType::system(13), BMPalette::accent(), this);
  review->setMaxLines(1);
  review->setIdealWidth(true);
  line->addWidget(review);
  line->addStretch(1);
}

void TodaySuggestionLine::set(uint64_t bytes, std::optional<IntelligenceProvider> provider) {
  // The two strings are joined as they are, with no space added here. The accessible name repeats
  // the result and leaves out the review text.
  text_->setText(QString::fromStdString(formatByteCount(bytes)) + TodayRules::suggestionTail(provider));
  setAccessibleName(text());
}

QString TodaySuggestionLine::text() const {
  return text_->text();
}

}  // namespace bm
