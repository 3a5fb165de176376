/*
 * Runs the onboarding screen from one model: the current step decides which page fills the middle
 * area and which buttons stand in the bar below. Clicks call the model, and its signals come back
 * here to replace the page or rebuild the bar, so a button never swaps the page itself. At most
 * two pages exist at once, the one shown and the one sliding out. Return and Enter press whichever
 * button the last rebuild marked as the default.
 */
#include "app/onboarding/OnboardingFlow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/onboarding/AssistantStep.h"
#include "app/onboarding/DiskAccessStep.h"
#include "app/onboarding/OnboardingText.h"
#include "app/onboarding/OnboardingWords.h"
#include "app/onboarding/ReadyStep.h"
#include "app/onboarding/WelcomeStep.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/PreferenceStore.h"

namespace bm {

namespace {

// One capsule per step: the current one in the accent, the ones passed at
// half, the ones ahead faint.
class ProgressDots : public QWidget {
 public:
  explicit ProgressDots(const OnboardingFlowModel& flow) : flow_(flow) {
    // Five capsules of 34 and four gaps of 8 make 202 pixels. paintEvent loops over
    // kOnboardingStepCount, so this width has to be changed together with that count.
    setFixedSize(5 * 34 + 4 * 8, 4);
    refresh();
  }
  // Must be called after each step change, because the accessible name is stored text and does not
  // follow the model. Positions count from zero, so position 0 is announced as step 1.
  void refresh() {
    setAccessibleName(OnboardingWords::tr("Step %1 of %2").arg(flow_.position() + 1).arg(kOnboardingStepCount));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    for (int i = 0; i < kOnboardingStepCount; ++i) {
      // Each capsule starts 42 pixels after the one before, so the third begins at x 84.
      const QRectF dot(i * (34 + 8), 0, 34, 4);
      const QColor fill = i == flow_.position() ? BMPalette::accent().in(environment)
                          : i < flow_.position()
                              ? BMPalette::accent().opacity(0.5).in(environment)
                              : appearanceAdaptiveColor(environment.scheme, 0xFFFFFF, 0.15, 0x1D1836, 0.135);
      painter.fillPath(capsule(dot), fill);
    }
  }

 private:
  const OnboardingFlowModel& flow_;
};

// "Disk access is on — picking up where you left off." on an accent capsule.
class ResumeNote : public QWidget {
 public:
  ResumeNote() {
    setFixedHeight(30);
    // Left margin, dot, gap, text and right margin, rounded up so that a fractional text width is
    // not cut off. The 27 where paintEvent starts the text is the same 12 + 7 + 8, so the two have
    // to change together.
    setFixedWidth(static_cast<int>(std::ceil(12 + 7 + 8 + textLineWidth(text(), BMType::system(13)) + 12)));
    setAccessibleName(text());
  }
  static QString text() { return OnboardingWords::tr("Disk access is on \u2014 picking up where you left off."); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box(rect());
    painter.fillPath(capsule(box), BMPalette::accent().opacity(0.12).in(environment));
    strokeInside(painter, box, box.height() / 2, BMPalette::accent().opacity(0.28).in(environment), 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BMPalette::accent().in(environment));
    painter.drawEllipse(QRectF(12, (height() - 7) / 2.0, 7, 7));
    const QFont font = BMType::system(13);
    drawTextLine(painter, QPointF(27, (height() - textLineHeight(font)) / 2), text(), font,
                 BMPalette::ink().in(environment));
  }
};

// The bar under the step, with its hairline along the top.
class ButtonBar : public QWidget {
 public:
  ButtonBar() { setFixedHeight(84); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1),
                     appearanceAdaptiveColor(renderContext::of(this).scheme, 0xFFFFFF, 0.06, 0x1D1836, 0.054));
  }
};

}  // namespace

OnboardingFlow::OnboardingFlow(ScanModel& scan, std::function<void(bool)> onFinish, Dependencies dependencies,
                               std::optional<OnboardingStep> start, QWidget* parent)
    : QWidget(parent), scan_(scan), onFinish_(std::move(onFinish)), deps_(std::move(dependencies)) {
  setObjectName("onboarding");
  setFocusPolicy(Qt::StrongFocus);
  // The companion step and the summary judge the tray as the access step does.
  if (deps_.access.trayAvailable) deps_.companion.trayAvailable = deps_.access.trayAvailable;
  // The lambda holds its own copy of the probe and needs nothing from this object. The model calls
  // it while being constructed, so this constructor waits for the first answer.
  DiskAccessProbe probe = deps_.probe;
  model_ = new OnboardingFlowModel(
      {deps_.preferences, deps_.intelligence, [probe] { return probe.probeNow(); }, deps_.companion.trayAvailable},
      start, this);
  auto* dots = new ProgressDots(*model_);
  dots_ = dots;
  area_ = new QWidget;
  area_->setObjectName("onboarding-steps");
  note_ = new ResumeNote;
  // The note is a child of the area but in no layout; placeChildren positions it by hand, so that
  // it can float over the page.
  note_->setParent(area_);
  bar_ = new ButtonBar;
  barLayout_ = new QHBoxLayout(bar_);
  barLayout_->setContentsMargins(40, 0, 40, 0);
  barLayout_->setSpacing(12);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10 + 26, 0, 0);
  column->setSpacing(0);
  column->addWidget(dots_, 0, Qt::AlignHCenter);
  column->addWidget(area_, 1);
  column->addWidget(bar_);
  area_->installEventFilter(this);

  // Captures the typed pointer because dots_ is a plain QWidget, which has no refresh().
  connect(model_, &OnboardingFlowModel::stepChanged, this, [this, dots] {
    dots->refresh();
    showStep(true);
  });
  // The access step's button title depends on the answer, so the bar is rebuilt when the answer
  // changes under an open page.
  connect(model_, &OnboardingFlowModel::diskAccessChanged, this, &OnboardingFlow::rebuildBar);
  connect(model_, &OnboardingFlowModel::aiChoiceChanged, this, &OnboardingFlow::rebuildBar);
  if (deps_.intelligence)
    connect(deps_.intelligence, &IntelligenceCenter::statusesChanged, this, &OnboardingFlow::rebuildBar);
  connect(model_, &OnboardingFlowModel::finished, this, [this](bool sweep) {
    if (onFinish_) onFinish_(sweep);
  });
  // Comes last because it needs the model, the area, the note and the bar's layout. No page
  // precedes this one, so there is nothing to slide.
  showStep(false);
}

// Returns a page without a parent; showStep places it in the area. The companion and assistant
// pages take references made from pointers in deps_, so preferences and intelligence have to be
// set before those steps are reached.
QWidget* OnboardingFlow::makeStep(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
      return new OnbWelcomeStep;
    case OnboardingStep::access:
      return new OnbDiskAccessStep(*model_, deps_.probe, deps_.access);
    case OnboardingStep::companion:
      return new OnbCompanionStep(scan_, *deps_.preferences, deps_.companion);
    case OnboardingStep::ai:
      return new OnbAIStep(*model_, *deps_.intelligence);
    case OnboardingStep::ready:
      return new OnbReadyStep(model_->summaryChips(), [this] { model_->finish(true); });
  }
  return new QWidget;
}

// Can be entered while an earlier slide is still running. That slide is stopped and its outgoing
// page deleted first, then the current page becomes the outgoing one, which keeps quick clicks
// from piling up pages.
void OnboardingFlow::showStep(bool animated) {
  if (slide_) {
    slide_->stop();
    slide_->deleteLater();
    slide_ = nullptr;
  }
  delete leaving_;
  leaving_ = stepView_;
  stepView_ = makeStep(model_->step());
  stepView_->setParent(area_);
  stepView_->setGeometry(area_->rect());
  stepView_->show();
  note_->setVisible(model_->showsResumeNote());
  // The new page was added to the area after the note and would cover it, so the note is lifted
  // again on each change.
  note_->raise();
  // Done before the slide starts, so the buttons already belong to the new step while the pages
  // are moving.
  rebuildBar();

  const BMEnvironment environment = renderContext::of(this);
  animated = animated && leaving_ && isVisible() && !environment.snapshotMode && !environment.reduceMotion;
  if (!animated) {
    // leaving_ is a QPointer, so it becomes null by itself here, and deleting it while it is null
    // does nothing.
    delete leaving_;
    placeChildren();
    return;
  }
  // Going on slides the pages to the left, going back to the right.
  const int direction = model_->forward() ? 1 : -1;
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(420);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  // Both pages move by the same amount and stay edge to edge. Going forward in an area 1000 wide,
  // at t = 0.25 the new page is at 750 and the old one at -250; going back, the signs are
  // reversed.
  connect(slide_, &QVariantAnimation::valueChanged, this, [this, direction](const QVariant& value) {
    const double t = value.toDouble();
    const int width = area_->width();
    if (stepView_) stepView_->move(static_cast<int>(direction * width * (1 - t)), 0);
    if (leaving_) leaving_->move(static_cast<int>(-direction * width * t), 0);
  });
  connect(slide_, &QVariantAnimation::finished, this, [this] {
    delete leaving_;
    placeChildren();
  });
  // The page was given its resting place above, so it is moved outside the area before the first
  // frame; otherwise it could flash over the page that is leaving.
  stepView_->move(direction * area_->width(), 0);
  slide_->start();
}

void OnboardingFlow::rebuildBar() {
  // Everything the last bar held goes, its caption too; a button may be the
  // one whose click led here, so they go once that returns.
  for (QWidget* widget : barWidgets_) {
    widget->hide();
    widget->deleteLater();
  }
  // The old widgets live on until their deferred deletion, but the lists are emptied now, so
  // barTitles and press see only the new buttons.
  barWidgets_.clear();
  buttons_.clear();
  defaultButton_ = nullptr;
  while (QLayoutItem* item = barLayout_->takeAt(0)) delete item;

  // Registers a button twice: in barWidgets_ for the next clean-up and in buttons_, whose order is
  // the left-to-right order barTitles reports.
  auto add = [this](QAbstractButton* button, std::function<void()> action, bool isDefault = false) {
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    barLayout_->addWidget(button, 0, Qt::AlignVCenter);
    barWidgets_.push_back(button);
    buttons_.push_back(button);
    if (isDefault) defaultButton_ = button;
  };
  auto primary = [&](const QString& title, std::function<void()> action) {
    add(new BMButton(title, BMButton::Style::reclaim), std::move(action), true);
  };
  auto secondary = [&](const QString& title, std::function<void()> action) {
    auto* button = new BMButton(title, BMButton::Style::bordered);
    button->setFontSize(14);
    button->setFixedButtonHeight(40);
    add(button, std::move(action));
  };

  if (model_->step() != OnboardingStep::welcome) {
    auto* back = new BMButton(OnboardingWords::tr("Back"), BMButton::Style::plain);
    back->setFontSize(14);
    back->setTitleColor(BMPalette::inkSecondary());
    add(back, [this] { model_->advance(-1); });
  }
  // Takes up the free width, which keeps Back at the left edge and pushes whatever is added later
  // to the right.
  barLayout_->addStretch(1);
  switch (model_->step()) {
    case OnboardingStep::welcome:
      primary(OnboardingWords::tr("Get started"), [this] { model_->advance(1); });
      break;
    case OnboardingStep::access:
      // Linux has no setting to open for this: going on is the one way.
      primary(model_->diskAccess() ? OnboardingWords::tr("Continue") : OnboardingWords::tr("Continue without"),
              [this] { model_->advance(1); });
      break;
    case OnboardingStep::companion:
      primary(OnboardingWords::tr("Continue"), [this] { model_->advance(1); });
      break;
    case OnboardingStep::ai: {
      auto* caption = new BMText(OnboardingWords::tr("Change it any time in Settings \u203a Intelligence"),
                                 BMType::system(12), BMPalette::inkTertiary());
      caption->setMaxLines(1);
      barLayout_->addWidget(caption, 0, Qt::AlignVCenter);
      // Goes into barWidgets_ alone, so the caption is removed with the rest but is not counted as
      // a button.
      barWidgets_.push_back(caption);
      if (model_->chosenAssistantInstalled()) {
        // Reading the choice is valid because chosenAssistantInstalled() is false without one. The
        // copy ties the click to the assistant named on this button.
        const IntelligenceProvider provider = *model_->aiChoice();
        secondary(OnboardingWords::tr("Not now"), [this] { model_->skipAssistant(); });
        add(
            new BMLilacPillButton(
                OnboardingWords::tr("Connect %1").arg(QString::fromUtf8(displayName(provider).data()))),
            [this, provider] { model_->connectAssistant(provider); }, true);
      } else {
        // With no installed assistant picked, going on counts as skipping, so the question is
        // still recorded as answered.
        primary(OnboardingWords::tr("Continue"), [this] { model_->skipAssistant(); });
      }
      break;
    }
    case OnboardingStep::ready:
      // The bar offers only finishing without a sweep; the page itself was given the callback that
      // finishes with one. No default is set here, so Return is left to the base class.
      secondary(OnboardingWords::tr("Look around first"), [this] { model_->finish(false); });
      break;
  }
}

QStringList OnboardingFlow::barTitles() const {
  QStringList titles;
  for (QAbstractButton* button : buttons_) titles << button->text();
  return titles;
}

// Compares with the translated title as displayed and takes the first match from the left.
bool OnboardingFlow::press(const QString& title) {
  for (QAbstractButton* button : buttons_)
    if (button->text() == title) {
      button->click();
      // Leaves the loop straight after the click, because the click can rebuild the bar and change
      // buttons_ while it is being walked.
      return true;
    }
  return false;
}

void OnboardingFlow::placeChildren() {
  if (stepView_) stepView_->setGeometry(area_->rect());
  // Centres the note near the top: a note 400 wide in an area of 900 starts at x 250.
  note_->move((area_->width() - note_->width()) / 2, 6);
}

void OnboardingFlow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

bool OnboardingFlow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize && !slide_) placeChildren();
  return QWidget::eventFilter(watched, event);
}

void OnboardingFlow::keyPressEvent(QKeyEvent* event) {
  // Without a default button the key goes on to the base class instead of being swallowed.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_) {
    defaultButton_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace bm
