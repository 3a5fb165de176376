#include "app/onboarding/AssistantStep.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/onboarding/OnboardingArt.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "app/onboarding/OnboardingText.h"
#include "app/onboarding/OnboardingWords.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMType.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/IntelligenceViews.h"

namespace bm {
namespace {

using Phase = IntelligenceProviderStatus::Phase;

std::optional<Phase> phaseOf(const IntelligenceCenter& center, IntelligenceProvider provider) {
  const auto found = center.statuses().find(provider);
  if (found == center.statuses().end()) return std::nullopt;
  return found->second.phase;
}

// One choice of the list: a ring that fills when picked, the name and what
// was found about it.
class ChoiceRow : public QWidget {
 public:
  ChoiceRow(QString title, QString detail, bool picked, std::function<void()> pick)
      : title_(std::move(title)), detail_(std::move(detail)), picked_(picked), pick_(std::move(pick)) {
    setFixedHeight(detail_.isEmpty() ? 40 : 52);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_);
    setAccessibleDescription(picked_ ? OnboardingWords::tr("Selected") : detail_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    if (picked_)
      painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), BMPalette::assistant().opacity(0.1).in(environment));
    const QRectF ring(12, height() / 2.0 - 8, 16, 16);
    painter.setPen(
        QPen(picked_ ? BMPalette::assistant().in(environment) : BMPalette::inkTertiary().in(environment), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
    if (picked_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(BMPalette::assistant().in(environment));
      painter.drawEllipse(ring.adjusted(4, 4, -4, -4));
    }
    const QFont titleFont = BMType::system(14, QFont::DemiBold);
    const QFont detailFont = BMType::system(12);
    double y = detail_.isEmpty() ? (height() - textLineHeight(titleFont)) / 2 : 8;
    drawTextLine(painter, QPointF(40, y), title_, titleFont, BMPalette::ink().in(environment));
    if (!detail_.isEmpty())
      drawTextLine(painter, QPointF(40, y + textLineHeight(titleFont) + 2), detail_, detailFont,
                   BMPalette::inkSecondary().in(environment));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && pick_) pick_();
  }

 private:
  QString title_;
  QString detail_;
  bool picked_;
  std::function<void()> pick_;
};

}  // namespace

OnbAIStep::OnbAIStep(OnboardingFlowModel& flow, IntelligenceCenter& center, QWidget* parent)
    : QWidget(parent), flow_(flow), center_(center) {
  setObjectName("onboarding-ai");
  auto* content = new QWidget;
  content->setFixedWidth(700);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 22, 0, 0);
  column->setSpacing(14);
  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  emblem_ = new OnbEmblem(OnbEmblem::Kind::ask, 54);
  header->addWidget(emblem_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(new OnbEyebrow(OnboardingWords::tr("Optional"), BMPalette::assistant()));
  title_ = new OnbTitle({}, 30);
  title_->setPreferredWidth(620);
  titles->addWidget(title_);
  header->addLayout(titles, 1);
  column->addLayout(header);
  block_ = new QWidget;
  new QVBoxLayout(block_);
  block_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(block_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Centred between stretches rather than by alignment: the column's
  // wrapping texts are then measured at the 700 points it has, not at the
  // step's whole width.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(content);
  centred->addStretch(1);
  layout->addLayout(centred);
  layout->addStretch(1);

  connect(&center_, &IntelligenceCenter::statusesChanged, this, &OnbAIStep::refresh);
  connect(&flow_, &OnboardingFlowModel::aiChoiceChanged, this, [this] {
    shown_.reset();
    refresh();
  });
  refresh();
}

bool OnbAIStep::anyInstalled() const {
  for (IntelligenceProvider provider : allIntelligenceProviders())
    if (phaseOf(center_, provider) == Phase::installed) return true;
  return false;
}

bool OnbAIStep::isProbing() const {
  for (IntelligenceProvider provider : allIntelligenceProviders()) {
    const std::optional<Phase> phase = phaseOf(center_, provider);
    if (!phase || *phase == Phase::unknown || *phase == Phase::checking) return true;
  }
  return false;
}

OnbAIStep::Face OnbAIStep::face() const {
  if (isProbing()) return Face::looking;
  return anyInstalled() ? Face::found : Face::none;
}

void OnbAIStep::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (renderContext::of(this).snapshotMode) return;
  // Opening this step is the user's opt-in to asking the assistants' programs.
  center_.allowProbing();
  center_.refreshStatuses(false);
}

void OnbAIStep::refresh() {
  const Face now = face();
  emblem_->setMuted(now == Face::none);
  title_->setText(now == Face::none ? OnboardingWords::tr("AI is off \u2014 and that\u2019s fine")
                                    : OnboardingWords::tr("Connect an AI assistant"));
  if (shown_ == now && now != Face::found) return;
  shown_ = now;
  QLayout* layout = block_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->addWidget(now == Face::looking ? lookingFace() : now == Face::found ? foundFace() : noneFace());
}

QWidget* OnbAIStep::lookingFace() {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  auto* spinner = new BMSpinner;
  spinner->setFixedSize(14, 14);
  line->addWidget(spinner);
  line->addWidget(new BMText(OnboardingWords::tr("Looking for Claude Code and Codex on this computer\u2026"),
                             BMType::system(14), BMPalette::inkSecondary()),
                  1);
  return row;
}

QWidget* OnbAIStep::foundFace() {
  auto* face = new QWidget;
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* body = new OnbBody(OnboardingWords::tr(
      "If you use Claude Code or Codex, Brindlemoor can ask it to explain what it measured \u2014 a sentence or two, "
      "only when you ask. Without one, everything works the same and there\u2019s no AI anywhere in the app."));
  body->setPreferredWidth(700);
  column->addWidget(body);
  auto* list = new BMPanel(16);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(6, 6, 6, 6);
  rows->setSpacing(2);
  for (IntelligenceProvider provider : allIntelligenceProviders()) {
    const auto found = center_.statuses().find(provider);
    const QString detail = found == center_.statuses().end() ? QString() : assistantText::statusSummary(found->second);
    rows->addWidget(new ChoiceRow(QString::fromUtf8(displayName(provider).data()), detail, flow_.aiChoice() == provider,
                                  [this, provider] { flow_.setAiChoice(provider); }));
  }
  rows->addWidget(
      new ChoiceRow(OnboardingWords::tr("Off"), {}, !flow_.aiChoice(), [this] { flow_.setAiChoice(std::nullopt); }));
  column->addWidget(list);
  // What the chosen assistant would be sent, and how it is run.
  column->addWidget(new IntelligenceDisclosure(flow_.aiChoice()));
  return face;
}

QWidget* OnbAIStep::noneFace() {
  auto* face = new QWidget;
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* card = new BMPanel(16);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(20, 18, 20, 18);
  cardColumn->setSpacing(10);
  cardColumn->addWidget(new BMText(OnboardingWords::tr("Neither Claude Code nor Codex is installed on this computer."),
                                   BMType::system(15, QFont::DemiBold), BMPalette::ink()));
  auto* words = new BMText(
      OnboardingWords::tr(
          "Brindlemoor works the same without them: every number is measured and every verdict comes from its catalog. "
          "There\u2019s simply no AI anywhere in the app. If you install one later, connect it in Settings \u203a "
          "Intelligence."),
      BMType::system(14), BMPalette::inkAt(0.72));
  words->setLineSpacing(3);
  words->setMaxLines(5);
  words->setPreferredWidth(640);
  cardColumn->addWidget(words);
  auto* links = new QHBoxLayout;
  links->setSpacing(18);
  const std::pair<QString, std::string> addresses[] = {
      {OnboardingWords::tr("What is Claude Code?"), "https://www.anthropic.com/claude-code"},
      {OnboardingWords::tr("What is Codex?"), "https://openai.com/codex"},
  };
  for (const auto& [title, address] : addresses) {
    auto* link = new BMButton(title, BMButton::Style::plain);
    link->setFontSize(13);
    link->setTitleColor(BMPalette::assistant());
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QAbstractButton::clicked, link, [link, address, title] { openAddress(link, address, title); });
    links->addWidget(link);
  }
  links->addStretch(1);
  cardColumn->addLayout(links);
  column->addWidget(card);
  column->addWidget(
      new BMText(OnboardingWords::tr("Links open in your browser. Brindlemoor itself has no network code."),
                 BMType::system(12), BMPalette::inkTertiary()));
  return face;
}

}  // namespace bm
