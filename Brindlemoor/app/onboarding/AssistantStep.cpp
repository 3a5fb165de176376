/*
 * Offers an optional command-line assistant and shows how far the search for one has come. The
 * provider statuses held by the center are reduced to one of three faces, and refresh() rebuilds
 * the contents of block_ when that face changes. Showing the step allows probing and asks for the
 * statuses; statusesChanged then leads back into refresh(). The choice itself lives in the flow
 * model: the picker reads and writes it there, and aiChoiceChanged updates the picker and the
 * disclosure without rebuilding them.
 */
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

// A provider without an entry gives nullopt, which isProbing() counts as still unsettled and
// anyInstalled() as not installed.
std::optional<Phase> phaseOf(const IntelligenceCenter& center, IntelligenceProvider provider) {
  const auto found = center.statuses().find(provider);
  if (found == center.statuses().end()) return std::nullopt;
  return found->second.phase;
}

}  // namespace

// Builds the frame that the faces share; the title's text and the contents of block_ are left for
// refresh() to fill.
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
  // block_ keeps this one layout: refresh() only empties and refills it, so it has to exist before
  // the first call.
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
  // The picker and the disclosure follow the choice in place: the press
  // that made it is still running in the picker.
  connect(&flow_, &OnboardingFlowModel::aiChoiceChanged, this, [this] {
    // Both pointers are null while the looking or none face shows, so a change of choice then has
    // nothing to update.
    if (picker_) picker_->refresh();
    if (disclosure_) disclosure_->setProvider(flow_.aiChoice());
  });
  // This first call does build a face, because the empty shown_ equals none of the three.
  refresh();
}

bool OnbAIStep::anyInstalled() const {
  for (IntelligenceProvider provider : allIntelligenceProviders())
    if (phaseOf(center_, provider) == Phase::installed) return true;
  return false;
}

// One unsettled provider is enough: with one installed and the other still checking, this is true
// and the step goes on looking.
bool OnbAIStep::isProbing() const {
  for (IntelligenceProvider provider : allIntelligenceProviders()) {
    const std::optional<Phase> phase = phaseOf(center_, provider);
    if (!phase || *phase == Phase::unknown || *phase == Phase::checking) return true;
  }
  return false;
}

// Probing is tested first, so the none face cannot appear until each provider has settled. Tested
// the other way round, it would flash up before the first answers arrive.
OnbAIStep::Face OnbAIStep::face() const {
  if (isProbing()) return Face::looking;
  return anyInstalled() ? Face::found : Face::none;
}

void OnbAIStep::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Snapshots show whatever the center already holds, without starting a search.
  if (renderContext::of(this).snapshotMode) return;
  // Opening this step is the user's opt-in to asking the assistants' programs.
  center_.allowProbing();
  // This runs at each showing, so coming back to the step asks for the statuses again.
  center_.refreshStatuses(false);
}

void OnbAIStep::refresh() {
  const Face now = face();
  emblem_->setMuted(now == Face::none);
  // Looking and found share a title, so the heading stays put when a search ends in a find.
  title_->setText(now == Face::none ? OnboardingWords::tr("AI is off \u2014 and that\u2019s fine")
                                    : OnboardingWords::tr("Connect an AI assistant"));
  // With the same face the widgets stay as they are: a status signal that leaves the step at found
  // does not replace the picker under the user's hand.
  if (shown_ == now) return;
  shown_ = now;
  // Both point into the face about to be removed, so they are cleared first; foundFace() sets them
  // again.
  picker_ = nullptr;
  disclosure_ = nullptr;
  QLayout* layout = block_->layout();
  // takeAt() hands over the layout item, which is deleted here, but the item does not own its
  // widget. deleteLater() keeps the widget alive until control is back in the event loop, so a
  // handler of its own can finish; hiding it takes it off the screen meanwhile.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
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
  // The picker is given a getter and a setter instead of a value, so the flow stays the one place
  // that holds the choice.
  picker_ = new IntelligenceProviderPicker(
      [this] { return flow_.aiChoice(); },
      [this](IntelligenceProviderPicker::Selection choice) { flow_.setAiChoice(choice); }, true, center_);
  column->addWidget(picker_);
  // What the chosen assistant would be sent, and how it is run.
  disclosure_ = new IntelligenceDisclosure(flow_.aiChoice());
  column->addWidget(disclosure_);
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
  // The content is 700 wide and the card's margins take 20 on each side, which leaves 660 for a
  // text of 640.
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
    // Address and title are copied into the handler, since the array ends with this function and
    // the click comes later. The link is also the connection's context, so the handler goes when
    // the button does.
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
