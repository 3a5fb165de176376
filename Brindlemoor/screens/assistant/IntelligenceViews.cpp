/*
 * Builds the widgets for choosing an AI provider: a settings pane, an onboarding sheet and the
 * rows, radios, picture and notices they share. The picker holds no selection; it reads and writes
 * one through two callbacks. The settings pane binds those to the center, so a click there takes
 * effect at once, while the sheet binds them to its own choice and passes it on only through
 * Connect. Display state is pulled, not pushed: a refresh re-reads the center, the review model or
 * the choice and sets the widgets to match, so handlers change the source first and redraw after.
 */
#include "screens/assistant/IntelligenceViews.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMButton.h"
#include "kit/BMObjectAsk.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/AssistantWords.h"

namespace bm {
namespace {

using Phase = IntelligenceProviderStatus::Phase;

// Both colours stay adaptive here and are resolved with in(environment) on each paint, so one
// constant serves every appearance.
const BMAdaptiveColor kSoftHairline = BMPalette::lineNineTenths(0.06);
const BMAdaptiveColor kRadioRing = BMPalette::lineNineTenths(0.35);

// A provider the center has no entry for yet gets a default-constructed status, so the picker can
// draw its row before the first look has finished.
IntelligenceProviderStatus statusOf(const IntelligenceCenter& center, IntelligenceProvider provider) {
  const auto found = center.statuses().find(provider);
  return found == center.statuses().end() ? IntelligenceProviderStatus{} : found->second;
}

// The line starts 44 pixels in, level with the texts of a choice row: 16 of left margin, 16 of
// radio and 12 of spacing.
QWidget* separator() {
  auto* line = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    painter.fillRect(rect.adjusted(44, 0, 0, 0), kSoftHairline.in(environment));
  });
  line->setFixedHeight(1);
  return line;
}

// The radio at the top of its row, a pixel down to sit level with the
// title's first line however tall the texts beside it grow.
void addRadioColumn(QHBoxLayout& line, IntelligenceRadio* radio) {
  auto* radioBox = new QVBoxLayout;
  radioBox->setContentsMargins(0, 1, 0, 0);
  radioBox->addWidget(radio);
  radioBox->addStretch(1);
  line.addLayout(radioBox);
}

// A row of a choice: radio, title, detail and optionally a program path, on
// a violet wash while selected.
AIRowButton* choiceRow(bool selected, const QString& title, const QString& detail,
                       const std::optional<std::string>& executable, bool checking, double opacity) {
  auto* row = new AIRowButton;
  // The lambda keeps its own copy of selected, so a row's wash is fixed for its lifetime. A
  // changed selection shows up by building new rows, which the picker's refresh does.
  auto* ground =
      new AIPaintedFrame([selected](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
        if (selected) painter.fillRect(rect, BMPalette::accent().opacity(0.08).in(environment));
      });
  // The ground covers the whole button. Without this it would take the clicks meant for the row
  // beneath it.
  ground->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* fill = new QVBoxLayout(row);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(ground);
  auto* line = new QHBoxLayout(ground);
  line->setContentsMargins(16, 12, 16, 12);
  line->setSpacing(12);
  addRadioColumn(*line, new IntelligenceRadio(selected));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  // The row's opacity scales each text's own tone, so the hierarchy survives dimming: at 0.55 the
  // title is drawn at 0.55, the detail at 0.66 * 0.55 = 0.363 and the path at 0.275.
  texts->addWidget(aiLabel(title, 14, QFont::DemiBold, BMPalette::ink().opacity(opacity), 1));
  auto* detailText = aiLabel(detail, 12, QFont::Normal, BMPalette::inkAt(0.66 * opacity), 0);
  detailText->setLineSpacing(1.5);
  texts->addWidget(detailText);
  if (executable) {
    auto* path = new BMText(QString::fromStdString(*executable), BMType::mono(11), BMPalette::inkAt(0.5 * opacity));
    path->setMaxLines(1);
    // Cutting the middle keeps both the start of the path and the program's file name readable.
    path->setTruncation(BMText::Truncation::middle);
    texts->addWidget(path);
  }
  line->addLayout(texts, 1);
  if (checking) line->addWidget(new BMSpinner, 0, Qt::AlignTop);
  row->setCheckable(true);
  // The checked state and the radio come from the same flag, so what the button reports matches
  // what is painted.
  row->setChecked(selected);
  row->setAccessibleName(title);
  return row;
}

}  // namespace

// Radio.

IntelligenceRadio::IntelligenceRadio(bool isOn, QWidget* parent) : QWidget(parent), isOn_(isOn) {
  setFixedSize(16, 16);
  // The radio is only a mark. Clicks fall through to the row button around it, which owns the
  // action.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IntelligenceRadio::setOn(bool isOn) {
  if (isOn_ == isOn) return;
  isOn_ = isOn;
  update();
}

void IntelligenceRadio::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QColor violet = BMPalette::accent().in(environment);
  painter.setPen(QPen(isOn_ ? violet : kRadioRing.in(environment), 1.5));
  painter.setBrush(Qt::NoBrush);
  // The pen is centred on the outline, so an inset of half its 1.5 width keeps the ring whole:
  // 0.75 + 14.5 + 0.75 is exactly 16.
  painter.drawEllipse(QRectF(0.75, 0.75, 14.5, 14.5));
  if (isOn_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(violet);
    // The dot is 8 wide with 4 free on either side, which centres it in the 16 pixel square.
    painter.drawEllipse(QRectF(4, 4, 8, 8));
  }
}

// Picture.

IntelligencePicture::IntelligencePicture(int side, QWidget* parent) : QWidget(parent) {
  setFixedSize(side, side);
  setAccessibleName({});
}

void IntelligencePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  BMObjectAsk::paint(painter, QRectF(rect()), renderContext::of(this));
}

// Picker.

IntelligenceProviderPicker::IntelligenceProviderPicker(std::function<Selection()> selection,
                                                       std::function<void(Selection)> select, bool includesOff,
                                                       IntelligenceCenter& center, QWidget* parent)
    : QWidget(parent),
      selection_(std::move(selection)),
      select_(std::move(select)),
      includesOff_(includesOff),
      center_(center) {
  auto* ground = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    BMPanel::paintSurface(painter, rect, 14, std::nullopt, environment);
    BMPanel::paintBorder(painter, rect, 14, environment);
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ground);
  // The rows live in the ground's layout, not in the outer one, so refresh can empty this column
  // without touching the panel that paints behind it.
  column_ = new QVBoxLayout(ground);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The picker follows status changes by itself. It hears nothing when the selection changes
  // elsewhere; its owner has to call refresh for that.
  connect(&center_, &IntelligenceCenter::statusesChanged, this, &IntelligenceProviderPicker::refresh);
  refresh();
}

// Asking for nothing gives the Off row, or null where the picker was built without one. The
// pointer is good only until the next refresh, which replaces every row.
AIRowButton* IntelligenceProviderPicker::row(Selection value) const {
  for (const auto& [key, button] : rows_) {
    if (key == value) return button;
  }
  return nullptr;
}

// Rebuilds the whole list instead of updating rows in place. It only reads the selection and
// statuses, so calling it several times for one change gives the same result.
void IntelligenceProviderPicker::refresh() {
  aiClearLayout(column_);
  // These are plain pointers to the buttons just cleared from the layout, so they have to go
  // before anything can look one up.
  rows_.clear();
  // A picker without a selection callback behaves as if nothing were chosen.
  const Selection selected = selection_ ? selection_() : std::nullopt;
  // Makes the click handler for one value. The selection is written first and read back by
  // refresh, so the rows show what the owner actually holds, even if it kept its old value. That
  // also puts right the toggle a checkable button makes on its own when clicked.
  const auto pressed = [this](Selection value) {
    return [this, value] {
      if (select_) select_(value);
      refresh();
    };
  };
  if (includesOff_) {
    AIRowButton* off =
        choiceRow(!selected, AssistantWords::tr("Off"),
                  AssistantWords::tr("No AI anywhere in Brindlemoor. Every number and verdict still works."),
                  std::nullopt, false, 1);
    connect(off, &QAbstractButton::clicked, this, pressed(std::nullopt));
    rows_.emplace_back(std::nullopt, off);
    column_->addWidget(off);
    column_->addWidget(separator());
  }
  const auto providers = allIntelligenceProviders();
  for (size_t i = 0; i < providers.size(); ++i) {
    const IntelligenceProvider provider = providers[i];
    const IntelligenceProviderStatus status = statusOf(center_, provider);
    const bool installed = status.phase == Phase::installed;
    // An empty selection equals no provider, so with nothing chosen no provider row is marked.
    const bool isSelected = selected == provider;
    AIRowButton* button = choiceRow(isSelected, assistantText::reviewerName(provider),
                                    assistantText::providerStatusLine(provider, status), status.executable,
                                    status.phase == Phase::checking, installed || isSelected ? 1 : 0.55);
    // A provider that isn't installed can't be picked, with one exception: the one already
    // selected stays enabled and at full opacity, so the current choice remains legible after its
    // program has gone.
    button->setEnabled(installed || isSelected);
    connect(button, &QAbstractButton::clicked, this, pressed(provider));
    rows_.emplace_back(provider, button);
    column_->addWidget(button);
    // Lines go between providers, not after the last: with two of them, only index 0 is followed
    // by one.
    if (i + 1 < providers.size()) column_->addWidget(separator());
  }
}

// Disclosure.

IntelligenceDisclosure::IntelligenceDisclosure(std::optional<IntelligenceProvider> provider, QWidget* parent)
    : QWidget(parent) {
  auto* ground = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    painter.fillPath(continuousRoundedRect(rect, 12), BMPalette::noticeFill().in(environment));
    strokeInside(painter, rect, 12, BMPalette::noticeEdge().in(environment));
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ground);
  auto* row = new QHBoxLayout(ground);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  auto* lockBox = new QVBoxLayout;
  lockBox->setContentsMargins(0, 2, 0, 0);
  lockBox->addWidget(aiGlyph("lock", 12, QFont::Medium, BMPalette::inkAt(0.66)));
  lockBox->addStretch(1);
  row->addLayout(lockBox);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  // Left empty here and filled by setProvider at the end of the constructor. This sentence depends
  // on the provider; the second one is fixed.
  first_ = aiLabel({}, 12.5, QFont::Normal, BMPalette::inkAt(0.82), 0);
  first_->setLineSpacing(2);
  auto* second = aiLabel(assistantText::disclosureSecond(), 11.5, QFont::Normal, BMPalette::inkAt(0.6), 0);
  second->setLineSpacing(2);
  texts->addWidget(first_);
  texts->addWidget(second);
  row->addLayout(texts, 1);
  setProvider(provider);
}

// Nothing is a valid argument too: the settings pane passes it on whenever no provider is chosen.
void IntelligenceDisclosure::setProvider(std::optional<IntelligenceProvider> provider) {
  first_->setText(assistantText::disclosureFirst(provider));
}

// Settings pane.

IntelligenceSettingsView::IntelligenceSettingsView(IntelligenceCenter& center, AIReviewModel& reviews, QWidget* parent)
    : QWidget(parent), center_(center), reviews_(reviews) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);
  setFixedWidth(580);

  // The calls below also assign the members that refresh uses, so all of them have to come before
  // the first refresh at the end.
  column->addLayout(buildHeader());
  // Both callbacks go straight to the center, so a click takes effect without a separate
  // confirmation, and Off passes an empty value.
  picker_ = new IntelligenceProviderPicker(
      [this] { return center_.provider(); },
      [this](IntelligenceProviderPicker::Selection value) { center_.chooseProvider(value); }, true, center_);
  column->addWidget(picker_);

  column->addLayout(buildTests());
  column->addWidget(buildReviewBlock());

  disclosure_ = new IntelligenceDisclosure(center_.provider());
  column->addWidget(disclosure_);
  column->addStretch(1);

  // Leave to probe is given before the refresh, so the look it starts already runs under it. This
  // button passes true where opening the pane passes false.
  connect(checkAgain_, &QAbstractButton::clicked, this, [this] {
    center_.allowProbing();
    center_.refreshStatuses(true);
  });
  connect(test_, &QAbstractButton::clicked, this, [this] { center_.testConnection(); });
  // One loop can hold these signals because their member pointers share a type; a signal with
  // other parameters would need its own connect.
  for (auto signal : {&IntelligenceCenter::providerChanged, &IntelligenceCenter::statusesChanged,
                      &IntelligenceCenter::testStateChanged}) {
    connect(&center_, signal, this, &IntelligenceSettingsView::refresh);
  }
  connect(&reviews_, &AIReviewModel::modeRevisionChanged, this, &IntelligenceSettingsView::refresh);
  // Runs last, since it touches widgets from every section above, and gives the pane its first
  // contents without waiting for a signal.
  refresh();
}

QLayout* IntelligenceSettingsView::buildHeader() {
  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->addWidget(new IntelligencePicture(48));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  titles->addWidget(aiLabel(AssistantWords::tr("Intelligence"), 18, QFont::DemiBold, BMPalette::ink(), 1));
  auto* line = aiLabel(
      AssistantWords::tr(
          "Optional. Your own AI assistant can put what Brindlemoor measured into words. Off unless you choose one."),
      12.5, QFont::Normal, BMPalette::inkAt(0.66), 0);
  line->setLineSpacing(2);
  titles->addWidget(line);
  header->addLayout(titles, 1);
  return header;
}

// Check again, Test connection and how the test went.
QLayout* IntelligenceSettingsView::buildTests() {
  auto* tests = new QHBoxLayout;
  tests->setSpacing(12);
  checkAgain_ = new BMButton(AssistantWords::tr("Check again"), BMButton::Style::neutral);
  checkAgain_->setFontSize(12.5);
  test_ = new BMButton(AssistantWords::tr("Test connection"), BMButton::Style::bordered);
  test_->setFontSize(12.5);
  tests->addWidget(checkAgain_);
  tests->addWidget(test_);
  // The spinner, the mark and the text share one stretching widget, so showing or hiding them
  // leaves the two buttons where they are.
  auto* status = new QWidget;
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(6);
  testing_ = new BMSpinner;
  passedMark_ = aiGlyph("checkmark.circle.fill", 12, QFont::Medium, BMPalette::accent(), 14);
  testText_ = aiLabel({}, 12, QFont::Normal, BMPalette::inkAt(0.66), 3);
  statusRow->addWidget(testing_);
  statusRow->addWidget(passedMark_);
  statusRow->addWidget(testText_, 1);
  tests->addWidget(status, 1);
  return tests;
}

// Builds one mode choice and hands back two things: the row as the result and its radio through
// the reference, because refresh has to set both.
AIRowButton* IntelligenceSettingsView::makeModeRow(AIReviewMode mode, const QString& title, const QString& subtitle,
                                                   IntelligenceRadio*& radio) {
  auto* row = new AIRowButton;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  radio = new IntelligenceRadio(false);
  addRadioColumn(*line, radio);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(aiLabel(title, 13, QFont::Normal, BMPalette::ink(), 1));
  texts->addWidget(aiLabel(subtitle, 11.5, QFont::Normal, BMPalette::inkAt(0.6), 0));
  line->addLayout(texts, 1);
  row->setCheckable(true);
  row->setAccessibleName(title);
  // The click only writes the mode. Radios and checks are brought in line by refresh, which runs
  // when the model reports its mode revision changed.
  connect(row, &QAbstractButton::clicked, this, [this, mode] { reviews_.setMode(mode); });
  return row;
}

// When the assistant reviews big folders.
QWidget* IntelligenceSettingsView::buildReviewBlock() {
  // The section is a widget of its own so that refresh can hide heading, sentence and both rows in
  // one call.
  reviewBlock_ = new QWidget;
  auto* block = new QVBoxLayout(reviewBlock_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(8);
  block->addWidget(aiLabel(AssistantWords::tr("Review big folders"), 13, QFont::DemiBold, BMPalette::ink(), 1));
  reviewSentence_ = aiLabel({}, 12, QFont::Normal, BMPalette::inkAt(0.66), 0);
  reviewSentence_->setLineSpacing(2);
  block->addWidget(reviewSentence_);
  // The 5 is display text only and is written again in the sentence refresh sets, so the two have
  // to be changed together.
  automaticRow_ = makeModeRow(AIReviewMode::automatic, AssistantWords::tr("After every full scan"),
                              AssistantWords::tr("Every folder over %1 GB, a few at a time.").arg(5), automaticRadio_);
  onRequestRow_ = makeModeRow(AIReviewMode::onRequest, AssistantWords::tr("Only when I ask"),
                              AssistantWords::tr("From the Space Map: \u201cFind what\u2019s safe to remove\u201d."),
                              onRequestRadio_);
  block->addWidget(automaticRow_);
  block->addWidget(onRequestRow_);
  return reviewBlock_;
}

void IntelligenceSettingsView::showEvent(QShowEvent* event) {
  // Opening the assistant's settings is the user's leave to ask the programs about themselves.
  center_.allowProbing();
  // Comes after the leave above, so this look can already make use of it.
  center_.refreshStatuses(false);
  QWidget::showEvent(event);
}

// Visibility is asked relative to this pane, so the answer is right even while the pane itself
// isn't on screen. An idle test hides the text and therefore gives an empty string.
QString IntelligenceSettingsView::testStatus() const {
  return testText_->isVisibleTo(this) ? testText_->text() : QString();
}

bool IntelligenceSettingsView::showsReviewBlock() const {
  return reviewBlock_->isVisibleTo(this);
}

// Brings every changing part of the pane in line with the center and the review model. It writes
// to neither, so the signals that call it don't set off a loop.
void IntelligenceSettingsView::refresh() {
  const std::optional<IntelligenceProvider> provider = center_.provider();
  const IntelligenceTestState& state = center_.testState();
  using TestPhase = IntelligenceTestState::Phase;
  // The order matters: provider is checked before it is dereferenced, and contains comes before
  // at, which would throw for a missing entry. A running test also disables the button, so a
  // second can't be started from it.
  const bool canTest = provider && center_.statuses().contains(*provider) &&
                       center_.statuses().at(*provider).phase == Phase::installed && state.phase != TestPhase::testing;
  test_->setEnabled(canTest);
  testing_->setVisible(state.phase == TestPhase::testing);
  passedMark_->setVisible(state.phase == TestPhase::passed);
  testText_->setVisible(state.phase != TestPhase::idle);
  testText_->setText(assistantText::testStatusText(state, provider));
  // The same label serves every phase, so font and colour are set in each branch. Without the
  // default branch, a retest after a failure would still be shown in the caution colour.
  switch (state.phase) {
    case TestPhase::passed:
      testText_->setTextFont(BMType::system(12, QFont::Medium));
      testText_->setColor(BMPalette::accent());
      break;
    case TestPhase::failed:
      testText_->setTextFont(BMType::system(12));
      testText_->setColor(BMPalette::caution());
      break;
    default:
      testText_->setTextFont(BMType::system(12));
      testText_->setColor(BMPalette::inkAt(0.66));
  }

  // With no provider the block is hidden and its sentence left as it was, since the sentence needs
  // a name to fill in.
  reviewBlock_->setVisible(provider.has_value());
  if (provider) {
    reviewSentence_->setText(
        AssistantWords::tr("%1 looks at names, sizes, file counts and dates inside folders over %2 GB the catalog "
                           "doesn\u2019t know, and suggests what could go. Brindlemoor checks every path; nothing is "
                           "ticked for you.")
            .arg(assistantText::reviewerName(*provider), QString::number(5)));
  }
  // The mode can be empty, in which case neither row is marked.
  const std::optional<AIReviewMode> mode = reviews_.mode();
  automaticRadio_->setOn(mode == AIReviewMode::automatic);
  onRequestRadio_->setOn(mode == AIReviewMode::onRequest);
  automaticRow_->setChecked(mode == AIReviewMode::automatic);
  onRequestRow_->setChecked(mode == AIReviewMode::onRequest);
  disclosure_->setProvider(provider);
  // Needed for provider and mode changes, as the picker itself listens only for statuses.
  picker_->refresh();
}

// Onboarding sheet.

IntelligenceOnboardingSheet::IntelligenceOnboardingSheet(IntelligenceCenter& center, std::function<void()> onDone,
                                                         QWidget* parent)
    : QWidget(parent), center_(center), onDone_(std::move(onDone)) {
  setFixedWidth(540);
  aiSheetGround(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->addWidget(new IntelligencePicture(56));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* optional = aiLabel(AssistantWords::tr("OPTIONAL"), 11, QFont::DemiBold, BMPalette::assistant(), 1);
  optional->setTracking(1.3);
  auto* title = aiLabel(AssistantWords::tr("Connect an AI assistant"), 21, QFont::DemiBold, BMPalette::ink(), 1);
  title->setTracking(-0.4);
  titles->addWidget(optional);
  titles->addWidget(title);
  header->addLayout(titles, 1);
  column->addLayout(header);

  auto* paragraph = aiLabel(
      AssistantWords::tr(
          "If you use Claude Code or Codex, Brindlemoor can ask it to explain what it measured \u2014 in a sentence, "
          "only "
          "when you ask. Without one, everything works exactly the same, and there's no AI anywhere in the app."),
      13, QFont::Normal, BMPalette::inkAt(0.78), 0);
  paragraph->setLineSpacing(3);
  column->addWidget(paragraph);

  // The callbacks work on choice_ alone, so trying out rows here changes nothing in the center.
  // There is no Off row; declining is what the Not now button does.
  picker_ = new IntelligenceProviderPicker([this] { return choice_; },
                                           [this](IntelligenceProviderPicker::Selection value) { setChoice(value); },
                                           false, center_);
  column->addWidget(picker_);

  auto* answers = new QHBoxLayout;
  answers->setSpacing(10);
  answers->addWidget(aiLabel(AssistantWords::tr("You can change this any time in Settings \u203a Intelligence."), 11.5,
                             QFont::Normal, BMPalette::inkAt(0.55), 2),
                     1);
  answers->addSpacing(8);
  notNow_ = new BMButton(AssistantWords::tr("Not now"), BMButton::Style::neutral);
  notNow_->setFontSize(13);
  connect_ = new BMButton(AssistantWords::tr("Connect"), BMButton::Style::filled);
  connect_->setFontSize(13);
  answers->addWidget(notNow_);
  answers->addWidget(connect_);
  column->addLayout(answers);

  connect(notNow_, &QAbstractButton::clicked, this, &IntelligenceOnboardingSheet::notNow);
  connect(connect_, &QAbstractButton::clicked, this, &IntelligenceOnboardingSheet::connectChosen);
  refresh();
}

// Preselects a provider when exactly one is known to be installed, so Connect is ready at once.
// With none or two installed the user has to pick, and a choice already made is left alone.
void IntelligenceOnboardingSheet::showEvent(QShowEvent* event) {
  if (!choice_) {
    std::vector<IntelligenceProvider> installed;
    for (IntelligenceProvider provider : allIntelligenceProviders()) {
      const auto found = center_.statuses().find(provider);
      if (found != center_.statuses().end() && found->second.phase == Phase::installed) installed.push_back(provider);
    }
    if (installed.size() == 1) setChoice(installed.front());
  }
  QWidget::showEvent(event);
}

// The choice is stored before the refresh because the picker reads it back through its callback
// while rebuilding.
void IntelligenceOnboardingSheet::setChoice(std::optional<IntelligenceProvider> choice) {
  choice_ = choice;
  refresh();
}

void IntelligenceOnboardingSheet::refresh() {
  connect_->setText(choice_ ? "Connect " + assistantText::reviewerName(*choice_) : AssistantWords::tr("Connect"));
  connect_->setEnabled(choice_.has_value());
  // The label's width changes with the provider's name, so the layout has to ask for the button's
  // size again.
  connect_->updateGeometry();
  picker_->refresh();
}

// Records the answer without touching the provider. The callback comes last because it may take
// the sheet down.
void IntelligenceOnboardingSheet::notNow() {
  center_.markOnboardingAnswered();
  if (onDone_) onDone_();
}

void IntelligenceOnboardingSheet::connectChosen() {
  // Guards callers other than the button, such as the Return key, which the button's disabled
  // state doesn't hold back.
  if (!choice_) return;
  // The provider is set before the answer is recorded and the owner told, so whoever reacts to the
  // sheet closing already finds it in place.
  center_.chooseProvider(choice_);
  center_.markOnboardingAnswered();
  if (onDone_) onDone_();
}

}  // namespace bm
