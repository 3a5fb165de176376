/*
 * Shows the three stages of a sweep, quick look, full scan and AI review, as a row of cards. The
 * setters store their value in fields_ and call refresh(), which builds a complete content for
 * each card; the card passes it on to its badge, labels, strip and button. Clicks travel the other
 * way, from a card's stored function to the callbacks in fields_. The elapsed time of the quick
 * look has a shorter path of its own: a one-second timer, running while the row is visible and the
 * look has no final duration, updates just that status.
 */
#include "screens/sweep/BMStageCards.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMButton.h"
#include "kit/BMFrameClock.h"
#include "kit/BMMotion.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMStageBar.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/sweep/SweepWords.h"

namespace bm {

using Phase = BMSweepStages::Phase;
using Kind = Phase::Kind;

namespace {

constexpr double kRadius = 14;
constexpr double kStripHeight = 4;
// The least width of a running fill, so a stage that has barely begun still shows a visible piece.
constexpr double kSmallestFill = 6;
// The share of the strip that is filled while a running stage has no known fraction.
constexpr double kUnknownShare = 0.3;

// The numbered circle of a stage.
class StageBadge : public QWidget {
 public:
  explicit StageBadge(int number, QWidget* parent) : QWidget(parent), number_(number) {
    setFixedSize(18, 18);
    // Mouse events pass through to the card beneath, so a click on the badge counts as a click on
    // the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    // A finished stage shows a tick in place of its number. Of the other kinds only running gets
    // the accent fill; the rest share the quiet look of a waiting stage.
    if (kind_ == Kind::done) {
      BMSymbols::paintBadge(painter, circle, BMPalette::accent().opacity(0.14).in(environment), "checkmark", 9,
                            QFont::Bold, BMPalette::accent().in(environment));
      return;
    }
    const bool running = kind_ == Kind::running;
    painter.fillPath(circle, (running ? BMPalette::accent() : BMPalette::track()).in(environment));
    painter.setFont(BMType::system(11, QFont::DemiBold));
    painter.setPen((running ? BMPalette::onAccent() : BMPalette::inkSecondary()).in(environment));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
  }

 private:
  int number_;
  Kind kind_ = Kind::waiting;
};

// The thin strip under a card's headline; eases to a new look over 0.3 s.
class StageStrip : public QWidget {
 public:
  explicit StageStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(static_cast<int>(kStripHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Starts a cross-fade: the old phase is kept in previous_ and the blend goes from 0 to 1 towards
  // the new one. An equal phase returns early, as restarting the blend on every refresh would keep
  // the strip fading. When the strip is hidden or a snapshot is being taken the change is not
  // animated.
  void setPhase(const Phase& phase) {
    if (phase == phase_) return;
    const bool animated = isVisible() && !renderContext::of(this).snapshotMode;
    previous_ = phase_;
    phase_ = phase;
    blend_ = BMAnimatedValue(0);
    blend_.setTarget(1, BMMotion::standard(), animated);
    update();
  }

  // The width of the running fill on a strip `width` points wide.
  static double fillWidth(const Phase& phase, double width) {
    // On a strip 300 wide, a fraction of 0.5 fills 150, no fraction fills 300 x 0.3 = 90, and 0.01
    // would give 3 and is raised to 6.
    const std::optional<double> fraction = sanitizedFraction(phase.fraction);
    return std::max(width * fraction.value_or(kUnknownShare), kSmallestFill);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box(rect());
    painter.fillPath(capsule(box), BMPalette::trackFaint().in(environment));
    const double t = blend_.value();
    bool moving = blend_.isMoving();
    // While the blend runs, the old look is drawn at 1 - t and the new one over it at t; at t =
    // 0.25 that is 0.75 and 0.25. Once t reaches 1 the old look is no longer drawn.
    if (t < 1) {
      painter.setOpacity(1 - t);
      moving |= paintLook(painter, box, previous_, environment);
    }
    painter.setOpacity(t);
    // The |= matters: paintLook() has to run for its drawing even when `moving` is already true,
    // and a short-circuiting || would skip it.
    moving |= paintLook(painter, box, phase_, environment);
    // Each paint asks for the next frame only while the blend or a running fill still moves, so a
    // strip at rest causes no redraws.
    if (moving) BMFrameClock::shared().requestFrame(this);
  }

 private:
  // Draws one phase over the track and returns whether it needs another frame. Phases other than
  // done and running draw nothing, which leaves the faint track showing. The clip is set between
  // save() and restore() so that it does not cut the look drawn next.
  static bool paintLook(QPainter& painter, const QRectF& box, const Phase& phase, const BMEnvironment& environment) {
    if (phase.kind == Kind::done) {
      painter.save();
      painter.setClipPath(capsule(box));
      paintDoneGradient(painter, box);
      painter.restore();
      return false;
    }
    if (phase.kind != Kind::running) return false;
    const QRectF fill(box.left(), box.top(), fillWidth(phase, box.width()), box.height());
    painter.save();
    // Clipped to the fill's own capsule and not to the strip's, which rounds the moving end as
    // well.
    painter.setClipPath(capsule(fill));
    const bool moving = BMStageFlow::paint(painter, fill, environment, BMFrameClock::shared().now());
    painter.restore();
    return moving;
  }

  Phase phase_ = Phase::waiting();
  Phase previous_ = Phase::waiting();
  // Starts at the end of a blend, so the first paint shows phase_ alone with no fade from an
  // earlier look.
  BMAnimatedValue blend_{1};
};

}  // namespace

// One card: badge, title and status over a headline, the strip and a caption
// with an optional button; the whole card is a button when it opens a page.
class StageCard : public QWidget {
 public:
  // Everything a card shows, replaced as a whole by set(). A field left at its default therefore
  // clears what was there: without `open` the card stops being clickable, without `buttonTitle`
  // the button is hidden.
  struct Content {
    Kind kind = Kind::waiting;  // badge, border and title colour
    Phase strip;
    QString status;
    QString headline;
    QString caption;
    std::optional<QString> buttonTitle;
    std::function<void()> buttonAction;
    std::function<void()> open;  // none: the card opens nothing
  };

  StageCard(int number, const QString& title, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    badge_ = new StageBadge(number, this);
    title_ = new BMText(title, BMType::system(12, QFont::DemiBold), BMPalette::inkSecondary(), this);
    title_->setMaxLines(1);
    status_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), this);
    status_->setMaxLines(1);
    status_->setMonospacedDigits(true);
    header->addWidget(badge_);
    header->addWidget(title_);
    header->addStretch(1);
    // The stretch can shrink to nothing on a narrow card; this keeps a gap between title and
    // status even then.
    header->addSpacing(4);
    header->addWidget(status_);
    stack->addLayout(header);
    headline_ = new BMText({}, BMType::system(15, QFont::DemiBold), BMPalette::ink(), this);
    // One line, shrinking a little before its end is cut.
    headline_->setMaxLines(1);
    headline_->setMinimumScaleFactor(0.85);
    stack->addWidget(headline_);
    strip_ = new StageStrip(this);
    stack->addWidget(strip_);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(0);
    caption_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), this);
    caption_->setMaxLines(2);
    caption_->setPreferredWidth(180);
    footer->addWidget(caption_, 1, Qt::AlignTop);
    button_ = new BMButton({}, BMButton::Style::bordered, this);
    button_->setFontSize(12);
    button_->hide();
    footer->addSpacing(6);
    footer->addWidget(button_, 0, Qt::AlignTop);
    // Connected once. The action is looked up in content_ at the time of the click, so set() can
    // change it without connecting again.
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
      if (content_.buttonAction) content_.buttonAction();
    });
    stack->addLayout(footer);
    stack->addStretch(1);
  }

  // Takes its argument by value, so a caller may pass a changed copy of this card's own content(),
  // as refreshQuickStatus() does.
  void set(Content content) {
    content_ = std::move(content);
    badge_->setKind(content_.kind);
    title_->setColor(content_.kind == Kind::running ? BMPalette::accent() : BMPalette::inkSecondary());
    status_->setText(content_.status);
    status_->setVisible(!content_.status.isEmpty());
    headline_->setText(content_.headline);
    strip_->setPhase(content_.strip);
    caption_->setText(content_.caption);
    button_->setVisible(content_.buttonTitle.has_value());
    if (content_.buttonTitle) {
      button_->setText(*content_.buttonTitle);
      button_->setAccessibleName(*content_.buttonTitle);
    }
    // Cursor and keyboard focus follow `open`: a card that opens nothing shows the normal arrow
    // and is left out of the tab order.
    const bool opens = static_cast<bool>(content_.open);
    setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(opens ? Qt::StrongFocus : Qt::NoFocus);
    // Reads as "title, headline, status", with the status and its comma left out when there is
    // none.
    setAccessibleName(title_->text() + ", " + content_.headline +
                      (content_.status.isEmpty() ? QString() : ", " + content_.status));
    setAccessibleDescription(content_.caption);
    update();
  }
  const Content& content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box(rect());
    BMPanel::paintSurface(painter, box, kRadius, std::nullopt, environment);
    BMPanel::paintBorder(painter, box, kRadius, environment);
    if (content_.kind == Kind::running)
      strokeInside(painter, box, kRadius, BMPalette::accent().opacity(0.5).in(environment), 1.5);
    // Drawn after the running border, so on a focused running card the full-strength ring lies
    // over the paler one.
    if (hasFocus()) strokeInside(painter, box, kRadius, BMPalette::accent().in(environment), 2);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The button must be let go inside the card: dragging off it before releasing cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && content_.open)
      content_.open();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const bool activates =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // On a card that opens nothing, even Return and Space go to the base class, which lets a
    // parent widget handle them.
    if (activates && content_.open)
      content_.open();
    else
      QWidget::keyPressEvent(event);
  }

 private:
  Content content_;
  StageBadge* badge_;
  BMText* title_;
  BMText* status_;
  BMText* headline_;
  StageStrip* strip_;
  BMText* caption_;
  BMButton* button_;
};

BMStageCards::BMStageCards(Fields fields, IntelligenceCenter* assistant, QWidget* parent)
    : BMStageCards(std::move(fields), assistant, Date::now, parent) {}

// All elapsed times are measured with `now`, so a caller that passes a fixed clock gets repeatable
// texts. The other constructor passes Date::now.
BMStageCards::BMStageCards(Fields fields, IntelligenceCenter* assistant, Clock now, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), assistant_(assistant), now_(std::move(now)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // refresh() addresses the cards by position: 0 is the quick look, 1 the full scan and 2 the AI
  // review. The equal stretch below gives them the same share of the row.
  cards_ = {new StageCard(1, SweepWords::tr("Quick look"), this), new StageCard(2, SweepWords::tr("Full scan"), this),
            new StageCard(3, SweepWords::tr("AI review"), this)};
  for (StageCard* card : cards_) row->addWidget(card, 1);
  // Sets the interval without starting the timer; updateClock() decides when it runs.
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, &BMStageCards::refreshQuickStatus);
  if (assistant) connect(assistant, &IntelligenceCenter::providerChanged, this, &BMStageCards::refresh);
  refresh();
}

void BMStageCards::setStages(const BMSweepStages& stages) {
  if (stages == fields_.stages) return;
  fields_.stages = stages;
  refresh();
}

void BMStageCards::setQuickDuration(std::optional<double> seconds) {
  fields_.quickDuration = seconds;
  refresh();
}

void BMStageCards::setQuickStarted(std::optional<Date> started) {
  fields_.quickStarted = started;
  refresh();
}

void BMStageCards::setQuickSummary(std::optional<QString> summary) {
  fields_.quickSummary = std::move(summary);
  refresh();
}

void BMStageCards::setFullDetail(std::optional<QString> detail) {
  fields_.fullDetail = std::move(detail);
  refresh();
}

QString BMStageCards::elapsedText(double seconds) {
  // NaN, infinity, zero and negative values all give 0, and the finite test comes before the cast,
  // which is undefined for a value that does not fit. Parts of a second are cut off, not rounded.
  const int64_t whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(seconds) : 0;
  const int64_t hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
  // Minutes are padded to two digits only after an hour: 75.9 seconds gives 1:15 and 3725 gives
  // 1:02:05.
  if (hours > 0) return QString("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar('0')).arg(rest, 2, 10, QChar('0'));
  return QString("%1:%2").arg(minutes).arg(rest, 2, 10, QChar('0'));
}

QString BMStageCards::fullStatusText(const BMSweepStages& stages) {
  switch (stages.full.kind) {
    case Kind::running: {
      const std::string percent = progressPercentText(stages.full.fraction);
      // An empty percent text means there is no figure to show, so a word stands in for it.
      return percent.empty() ? SweepWords::tr("reading") : QString::fromStdString(percent);
    }
    case Kind::waiting:
      return stages.quick.kind == Kind::done ? SweepWords::tr("starting") : SweepWords::tr("next");
    default:
      // The remaining kinds, done among them, have no status text, and StageCard::set() hides the
      // empty label.
      return {};
  }
}

QString BMStageCards::aiStatusText(const BMSweepStages& stages, std::optional<IntelligenceProvider> provider) {
  switch (stages.ai.kind) {
    case Kind::running:
      // The total fills %n and also selects the plural form, while %1 takes the number done: 3 and
      // 12 read as 3 of 12.
      return SweepWords::tr("%1 of %n folder(s)", nullptr, static_cast<int>(stages.aiFolders.total))
          .arg(stages.aiFolders.done);
    case Kind::waiting:
      // While the quick look is still going, a waiting review names the chosen assistant; after
      // it, the text says what the review waits for.
      if (stages.quick.kind == Kind::done) return SweepWords::tr("after the full scan");
      return provider ? QString::fromUtf8(displayName(*provider)) : SweepWords::tr("Your assistant");
    case Kind::needsSetup:
      return SweepWords::tr("not allowed yet");
    default:
      return {};
  }
}

std::vector<QWidget*> BMStageCards::cards() const {
  std::vector<QWidget*> shown;
  // isHidden() and not isVisible(), so the cards are listed correctly even before the row is on
  // screen.
  for (StageCard* card : cards_)
    if (!card->isHidden()) shown.push_back(card);
  return shown;
}

std::optional<IntelligenceProvider> BMStageCards::provider() const {
  return assistant_ ? assistant_->provider() : std::nullopt;
}

void BMStageCards::refresh() {
  const BMSweepStages& stages = fields_.stages;
  const bool quickDone = stages.quick.kind == Kind::done;
  // Makes a click handler for one section. onOpen is read when the click happens, and a missing
  // one makes the click do nothing.
  const auto open = [this](BMSection section) -> std::function<void()> {
    return [this, section] {
      if (fields_.onOpen) fields_.onOpen(section);
    };
  };

  StageCard::Content quick;
  quick.kind = stages.quick.kind;
  quick.strip = stages.quick;
  quick.headline = fields_.quickSummary.value_or(SweepWords::tr("Reading caches and installers"));
  if (!quickDone)
    quick.caption = SweepWords::tr("What can go to the Trash right away.");
  else if (fields_.quickSummary && fields_.quickSummary->endsWith("Trash"))
    quick.caption = SweepWords::tr("Put it back from Activity.");
  else
    quick.caption = SweepWords::tr("Ready to reclaim now.");
  // Without this the card opens nothing, so it becomes clickable when the quick look is done. The
  // full scan's card below can be opened at any stage.
  if (quickDone) quick.open = open(BMSection::cleanup);
  cards_[0]->set(quick);
  // `quick` was set without a status, so it is put back here at once. The order matters, because
  // refreshQuickStatus() works on the content the card already holds.
  refreshQuickStatus();

  StageCard::Content full;
  full.kind = stages.full.kind;
  full.strip = stages.full;
  full.status = fullStatusText(stages);
  full.headline = SweepWords::tr("Every folder in your home");
  full.caption =
      fields_.fullDetail.value_or(SweepWords::tr("Space Map, large and old files, duplicates. A few minutes."));
  full.open = open(BMSection::findings);
  cards_[1]->set(full);

  StageCard::Content ai;
  ai.headline = SweepWords::tr("Big folders the catalog doesn\u2019t know");
  ai.status = aiStatusText(stages, provider());
  // A review that is not allowed yet is drawn as a waiting one with a button. Its status was
  // worked out above from the real kind, so it still reads "not allowed yet".
  if (stages.ai.kind == Kind::needsSetup) {
    ai.kind = Kind::waiting;
    ai.strip = Phase::waiting();
    ai.caption = SweepWords::tr("Off until you allow it. Names and sizes only.");
    ai.buttonTitle = SweepWords::tr("Allow\u2026");
    ai.buttonAction = [this] {
      if (fields_.onAllowAI) fields_.onAllowAI();
    };
  } else {
    ai.kind = stages.ai.kind;
    ai.strip = stages.ai;
    if (quickDone) {
      const std::optional<IntelligenceProvider> chosen = provider();
      ai.caption = SweepWords::tr("%1 suggests; you decide. Names and sizes only.")
                       .arg(chosen ? QString::fromUtf8(displayName(*chosen)) : SweepWords::tr("Your assistant"));
    } else {
      ai.caption = SweepWords::tr("Suggestions only. Names and sizes, never contents.");
    }
    if (stages.ai.kind == Kind::done) ai.open = open(BMSection::cleanup);
  }
  cards_[2]->set(ai);
  // A hidden widget takes no room in the layout, so the first two cards share the whole row when
  // the review is off.
  cards_[2]->setVisible(stages.ai.kind != Kind::off);
  updateClock();
}

void BMStageCards::refreshQuickStatus() {
  // Changes the status in a copy of the card's content and leaves the rest alone. A final duration
  // wins over a start time, and with neither the status is cleared.
  StageCard::Content content = cards_[0]->content();
  if (fields_.quickDuration)
    content.status = elapsedText(*fields_.quickDuration);
  else if (fields_.quickStarted)
    content.status = elapsedText(now_().secondsSince(*fields_.quickStarted));
  else
    content.status.clear();
  // Skips the full set() when the text is unchanged, for example when a tick falls within the same
  // shown second.
  if (content.status != cards_[0]->content().status) cards_[0]->set(content);
}

void BMStageCards::updateClock() {
  const bool ticks = isVisible() && !fields_.quickDuration && fields_.quickStarted;
  // Starting an active QTimer restarts its interval, so refreshes coming faster than once a second
  // would keep putting off the tick. Hence the isActive() test.
  if (ticks && !clock_.isActive()) clock_.start();
  if (!ticks) clock_.stop();
}

void BMStageCards::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The timer does not run while the row is hidden, so the time shown may be old; it is brought up
  // to date before ticking resumes.
  refreshQuickStatus();
  updateClock();
}

void BMStageCards::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // When the row is hidden by a call to hide(), isVisible() is already false at this point, so
  // updateClock() stops the timer.
  updateClock();
}

}  // namespace bm
