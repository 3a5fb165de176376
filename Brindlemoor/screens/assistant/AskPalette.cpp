/*
 * Builds the Ask card: a header with the question field, an answer area, suggestions and a footer.
 * A question typed, picked or given as a seed goes into the AskModel, which is then asked with the
 * facts read from the sources at that moment. The model's phase changes, a new provider and
 * changed sources all schedule a rebuild, which makes the answer area and suggestions anew while
 * header and footer stay. Closing and opening pages are left to the two callbacks in Actions;
 * hiding or destroying the card cancels the question.
 */
#include "screens/assistant/AskPalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "assistant/qt/AskModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "assistant/qt/SystemDataSource.h"
#include "base/ByteFormat.h"
#include "kit/BMBackdrop.h"
#include "kit/BMFlowLayout.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/assistant/AskAnswerText.h"
#include "screens/assistant/AskChipButton.h"
#include "screens/assistant/AskHuggingScroll.h"
#include "screens/assistant/AskKeyCap.h"
#include "screens/assistant/AskOrb.h"
#include "screens/assistant/AskSparkle.h"
#include "screens/assistant/AskSuggestionRow.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/AssistantWords.h"
#include "screens/systemdata/SystemDataRows.h"
#include "screens/systemdata/SystemDataStackedBar.h"
#include "sweep/SweepTotals.h"

namespace bm {
namespace {

constexpr double kRadius = 26;
QString placeholder() {
  return AssistantWords::tr("Ask about your disk");
}

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// A one-point line in the rule colour.
class AskRule : public QWidget {
 public:
  explicit AskRule(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), BMPalette::lineNineTenths(0.08).in(renderContext::of(this)));
  }
};

// The 10-point swatch of a Sweep tile.
class AskSwatch : public QWidget {
 public:
  AskSwatch(BMAdaptiveColor color, QWidget* parent = nullptr) : QWidget(parent), color_(color) { setFixedSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 3), color_.in(renderContext::of(this)));
  }

 private:
  BMAdaptiveColor color_;
};

BMText* text(const QString& content, double size, const BMAdaptiveColor& color, QWidget* parent = nullptr) {
  return new BMText(content, BMType::system(size), color, parent);
}

QWidget* tileRow(const SweepTile& tile) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  // Violet for the kinds that come back on their own (the ready ones the
  // heading counts), orange for the rest, whatever their sentence says.
  const bool ready = SweepTotals::isReadyKind(tile.kind);
  line->addWidget(new AskSwatch(ready ? BMPalette::accent() : BMPalette::caution()), 0, Qt::AlignVCenter);
  auto* words = new BMText;
  words->setTextFont(BMType::system(14));
  words->setColor(BMPalette::ink());
  words->setMaxLines(1);
  std::vector<BMTextRun> runs;
  runs.reserve(2);
  runs.push_back({qs(askTileName(tile)), BMType::system(14, QFont::Bold), std::nullopt});
  // A tile that is gone for good has no sentence, and its row shows the name alone.
  if (auto sentence = askTileSentence(tile))
    runs.push_back({AssistantWords::tr(" \u2014 %1").arg(qs(*sentence)), std::nullopt, std::nullopt});
  words->setRuns(std::move(runs));
  line->addWidget(words, 1);
  line->addSpacing(8);
  auto* size = new BMText(qs(formatByteCount(tile.bytes)), BMType::system(14, QFont::Bold), BMPalette::ink());
  // Digits of equal width keep the sizes in line from row to row.
  size->setMonospacedDigits(true);
  size->setMaxLines(1);
  line->addWidget(size, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

// Goes by how the tile comes back, while the swatch in tileRow() goes by its kind, so the two need
// not agree. Returns nothing for a tile that is gone for good.
std::optional<std::string> askTileSentence(const SweepTile& tile) {
  switch (tile.comesBack()) {
    case ComesBack::rebuildsHere:
      return AssistantWords::tr("rebuilds itself.").toStdString();
    case ComesBack::downloadsAgain:
      return AssistantWords::tr("comes back by downloading again.").toStdString();
    case ComesBack::goneForGood:
      break;
  }
  return std::nullopt;
}

AskPalette::AskPalette(AskSources sources, std::optional<std::string> seed, Actions actions, double answerHeight,
                       QWidget* parent)
    : QWidget(parent),
      sources_(std::move(sources)),
      seed_(std::move(seed)),
      actions_(std::move(actions)),
      answerHeight_(answerHeight),
      model_(new AskModel(sources_.intelligence(), this)) {
  setAccessibleName(AssistantWords::tr("Ask Brindlemoor"));
  setFocusPolicy(Qt::StrongFocus);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->addWidget(makeHeader());
  column_->addWidget(new AskRule);

  // The footer starts at place 2 of the column; rebuild() inserts the changing parts there and
  // pushes it down.
  footerBand_ = new QWidget;
  auto* footer = new QHBoxLayout(footerBand_);
  footer->setContentsMargins(24, 10, 24, 10);
  footer->setSpacing(8);
  footer->addWidget(new BMSymbolView("lock", 11, QFont::Medium, BMPalette::inkAt(0.66)), 0, Qt::AlignVCenter);
  footer_ = text(footerText(), 12, BMPalette::inkAt(0.66));
  footer_->setMaxLines(2);
  footer->addWidget(footer_, 1);
  column_->addWidget(footerBand_);

  // Shape and colour are given as functions because the card's size and the appearance can change
  // after construction.
  shadow_ = new BMShadowUnderlay(
      this, [this] { return cardShape(); },
      [this] {
        return std::vector<BMShadow>{{BMPalette::shadowSoft().in(renderContext::of(this)), 60, {0, 40}}};
      });

  connect(model_, &AskModel::phaseChanged, this, &AskPalette::schedule);
  connect(model_, &AskModel::queryChanged, this, [this] {
    // Typing comes back here through the model. Setting the same text again would throw the cursor
    // to the end, so the field is written just when it differs, as after a picked suggestion or a
    // seed.
    if (field_ && field_->text().toStdString() != model_->query()) field_->setText(qs(model_->query()));
    if (stillField_) stillField_->setText(model_->query().empty() ? placeholder() : qs(model_->query()));
    // A question in ink, the placeholder dimmed.
    applyFieldColors();
  });
  connect(&sources_.intelligence(), &IntelligenceCenter::providerChanged, this, &AskPalette::schedule);
  // The field's QPalette holds colours already worked out for one appearance, so they have to be
  // set again when it changes.
  connect(&BMSystemAppearance::shared(), &BMSystemAppearance::changed, this, &AskPalette::applyFieldColors);
  rebuild();
}

// The model is a child and is deleted later, in the base class's destructor. Cancelling here ends
// a running question while the palette's own members still exist.
AskPalette::~AskPalette() {
  model_->cancel();
}

// Puts two widgets in the place of the question: the editable field, and a plain text for snapshot
// mode, hidden until showEvent() picks one of them. It needs model_ to exist already, because
// applyFieldColors() reads the query.
QWidget* AskPalette::makeHeader() {
  auto* header = new QWidget;
  header->setFixedHeight(66);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(22, 0, 22, 0);
  row->setSpacing(14);
  row->addWidget(new AskSparkle(22, BMPalette::assistant()), 0, Qt::AlignVCenter);

  QFont font = BMType::system(22, QFont::Medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.22);
  field_ = new QLineEdit;
  field_->setFrame(false);
  field_->setFont(font);
  field_->setPlaceholderText(placeholder());
  field_->setAccessibleName(placeholder());
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // textEdited is sent for the user's edits but not for setText(), so writing the model's query
  // into the field does not loop back into the model.
  connect(field_, &QLineEdit::textEdited, this,
          [this](const QString& typed) { model_->setQuery(typed.toStdString()); });
  connect(field_, &QLineEdit::returnPressed, this, &AskPalette::submit);
  row->addWidget(field_, 1);

  stillField_ = new BMText(placeholder(), font, BMPalette::inkAt(0.5));
  stillField_->setMaxLines(1);
  stillField_->hide();
  row->addWidget(stillField_, 1);

  auto* escape = new AskKeyCap("esc", {12, BMPalette::inkAt(0.7), 3, 8, 7});
  escape->setAccessibleName(AssistantWords::tr("Close"));
  escape->setCursor(Qt::PointingHandCursor);
  connect(escape, &QAbstractButton::clicked, this, [this] {
    if (actions_.close) actions_.close();
  });
  row->addWidget(escape, 0, Qt::AlignVCenter);
  applyFieldColors();
  return header;
}

void AskPalette::applyFieldColors() {
  if (!field_) return;
  const BMEnvironment environment = renderContext::of(this);
  QPalette colors = field_->palette();
  colors.setColor(QPalette::Text, BMPalette::ink().in(environment));
  // Lets the card's own surface show behind the text.
  colors.setColor(QPalette::Base, Qt::transparent);
  colors.setColor(QPalette::PlaceholderText, BMPalette::inkAt(0.5).in(environment));
  colors.setColor(QPalette::Highlight, BMPalette::accent().opacity(0.3).in(environment));
  colors.setColor(QPalette::HighlightedText, BMPalette::ink().in(environment));
  field_->setPalette(colors);
  if (stillField_) stillField_->setColor(model_->query().empty() ? BMPalette::inkAt(0.5) : BMPalette::ink());
}

// The name is read from the provider at the time of the call, so rebuild() sets this text again
// after a change of provider.
QString AskPalette::footerText() const {
  return AssistantWords::tr(
             "Answered by %1 via your CLI. Numbers are measured by Brindlemoor; the model only puts "
             "them into words.")
      .arg(qs(std::string(assistantName(sources_.intelligence().provider()))));
}

QString AskPalette::askingText() const {
  return AssistantWords::tr("Asking %1\u2026 it sees only the numbers Brindlemoor measured.")
      .arg(qs(std::string(assistantName(sources_.intelligence().provider()))));
}

// Builds the column beside the orb for the current phase. An answer brings its words, then the
// measured panel and chips for its topic. A failure brings its message, and the same panel and
// chips just when the phase carries a measured topic. Idle gives an empty widget, though rebuild()
// does not ask for one then.
QWidget* AskPalette::makePhaseContent() {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  const AskPhase& phase = model_->phase();
  switch (phase.kind) {
    case AskPhase::Kind::asking: {
      BMText* line = text(askingText(), 17, BMPalette::inkAt(0.7));
      line->setLineSpacing(5);
      stack->addWidget(line);
      break;
    }
    case AskPhase::Kind::answered:
      // An answer without words adds no text, but the numbers and chips for its topic still
      // follow.
      if (!phase.answer->answer.empty()) stack->addWidget(new AskAnswerText(qs(phase.answer->answer)));
      if (phase.answer->leftOutPlaces)
        stack->addWidget(text(assistantText::leftOutPlacesText(), 13, BMPalette::inkAt(0.62)));
      if (QWidget* panel = makeMeasuredPanel(phase.answer->topic)) stack->addWidget(panel);
      if (QWidget* chips = makeChipsRow(phase.answer->topic)) stack->addWidget(chips);
      break;
    case AskPhase::Kind::failed: {
      BMText* failure = text(qs(phase.failure), 15, BMPalette::inkAt(0.8));
      failure->setLineSpacing(4);
      stack->addWidget(failure);
      // With nothing measured, the message stands alone, without the heading below.
      if (!phase.measured) break;
      stack->addWidget(text(AssistantWords::tr("Here is what Brindlemoor measured:"), 13, BMPalette::inkAt(0.62)));
      if (QWidget* panel = makeMeasuredPanel(*phase.measured)) stack->addWidget(panel);
      if (QWidget* chips = makeChipsRow(*phase.measured)) stack->addWidget(chips);
      break;
    }
    case AskPhase::Kind::idle:
      break;
  }
  return content;
}

// The orb is new with each rebuild, so its pace fits the phase it was built for: 1.2 s while
// asking, 2 s otherwise. The scroll around both keeps a long answer from growing past
// answerHeight_.
QWidget* AskPalette::makeAnswerArea() {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(24, 22, 24, 18);
  row->setSpacing(22);
  row->addWidget(new AskOrb(model_->phase().kind == AskPhase::Kind::asking, 72), 0, Qt::AlignTop);
  row->addWidget(makePhaseContent(), 1, Qt::AlignTop);
  return new AskHuggingScroll(answerHeight_, inner);
}

// Reads the numbers from the sources, not from the model's answer. Returns null when there is
// nothing to show, and the caller then adds no widget; an empty panel would still cost the stack's
// 14-point spacing.
QWidget* AskPalette::makeMeasuredPanel(AskTopic topic) {
  if (topic == AskTopic::systemData) {
    const std::optional<SystemDataBreakdown> breakdown = sources_.breakdown();
    if (!breakdown) return nullptr;
    auto* panel = new QWidget;
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    // Without named parts the bar is left out, while the rows are still added.
    if (!breakdown->namedParts().empty()) stack->addWidget(new SystemDataStackedBar(*breakdown, 14));
    stack->addWidget(new SystemDataRows(*breakdown, 14, 5));
    return panel;
  }
  if (topic == AskTopic::reclaim) {
    const std::optional<std::vector<SweepTile>> tiles = sources_.sweepTiles();
    // Tiles not there yet and an empty list are treated alike: no panel.
    if (!tiles || tiles->empty()) return nullptr;
    auto* panel = new QWidget;
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);
    for (const SweepTile& tile : *tiles) stack->addWidget(tileRow(tile));
    return panel;
  }
  return nullptr;
}

QWidget* AskPalette::makeChipsRow(AskTopic topic) {
  const std::vector<AskChip> chips = sources_.chips(topic);
  if (chips.empty()) return nullptr;
  auto* row = new QWidget;
  auto* flow = new BMFlowLayout(8, 8, row);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const AskChip& chip : chips) {
    auto* button = new AskChipButton(qs(chip.title), chip.isPrimary);
    // The action is copied into the lambda because the list of chips ends with this function,
    // while the button lives on.
    connect(button, &QAbstractButton::clicked, this, [this, action = chip.action] { perform(action); });
    flow->addWidget(button);
  }
  return row;
}

QWidget* AskPalette::makeSuggestions() {
  auto* section = new QWidget;
  auto* outer = new QVBoxLayout(section);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new AskRule);
  auto* stack = new QVBoxLayout;
  stack->setContentsMargins(12, 6, 12, 12);
  stack->setSpacing(2);
  auto* label = new QWidget;
  auto* labelRow = new QHBoxLayout(label);
  // With the stack's 12 points this sets the label 24 from the card's edge, in line with the
  // answer and the footer.
  labelRow->setContentsMargins(12, 8, 12, 4);
  labelRow->addWidget(text(AssistantWords::tr("Try"), 12, BMPalette::inkAt(0.62)));
  stack->addWidget(label);
  // The lambda keeps its own copy of the suggestion, since the list may be gone by the time of the
  // click.
  for (const AskSuggestion& suggestion : sources_.suggestions())
    stack->addWidget(new AskSuggestionRow(suggestion, [this, suggestion] { pick(suggestion); }));
  outer->addLayout(stack);
  return section;
}

// Asks for a rebuild later instead of running it at once. A click on a suggestion leads through
// pick() to a phase change, and rebuild() deletes that very row; doing so within the click would
// destroy the widget whose event is still running.
void AskPalette::schedule() {
  rebuildLater_.request();
}

// Called by the overlay when what the sources read has changed. The rebuild reads breakdown,
// tiles, chips and suggestions afresh; it does not ask the question again.
void AskPalette::sourcesChanged() {
  schedule();
}

void AskPalette::rebuild() {
  // Answer area (hidden while idle), the suggestions under it, the footer.
  if (answerArea_) delete answerArea_;
  if (suggestions_) delete suggestions_;
  // Header and rule hold places 0 and 1. With an answer area the order goes on as answer 2,
  // suggestions 3, footer 4; while idle the suggestions take 2 and the footer 3.
  int at = 2;
  if (model_->phase().kind != AskPhase::Kind::idle) {
    answerArea_ = makeAnswerArea();
    column_->insertWidget(at++, answerArea_);
  }
  suggestions_ = makeSuggestions();
  column_->insertWidget(at, suggestions_);
  footer_->setText(footerText());
  // The height may have changed, so the new size is passed on to the parent. Under AskOverlay, the
  // layout request caused by the inserted widgets makes it place the card again.
  updateGeometry();
  if (parentWidget()) parentWidget()->updateGeometry();
}

// The column's height for this width, margins included. AskOverlay::place() relies on it to size
// the card before cutting it to the window.
int AskPalette::heightForWidth(int width) const {
  return column_->totalHeightForWidth(width);
}

QSize AskPalette::sizeHint() const {
  return {maxWidth, heightForWidth(maxWidth)};
}

QPainterPath AskPalette::cardShape() const {
  return continuousRoundedRect(QRectF(rect()), kRadius);
}

// Paints from back to front: blur, surface, footer band, then the border, which must come last so
// that the band does not cover it.
void AskPalette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QPainterPath shape = cardShape();
  // The ultra-thin material: the blurred window with the surface over it;
  // solid where nothing lies behind to blur (snapshot mode, reduce
  // transparency, no backdrop).
  const BMBackdrop* backdrop =
      environment.reduceTransparency || environment.snapshotMode ? nullptr : BMBackdrop::of(this);
  // paint() tells whether a blur was really drawn. If not, the surface goes from 66 % to 98 % so
  // that the window behind does not show through the text.
  const bool blurred = backdrop && backdrop->paint(painter, this, shape);
  painter.fillPath(shape, BMPalette::elevated().opacity(blurred ? 0.66 : 0.98).in(environment));
  painter.save();
  // The band is a plain rectangle; the clip keeps its lower corners inside the card's rounded
  // ones.
  painter.setClipPath(shape);
  painter.fillRect(footerBand_->geometry(), BMPalette::shadeBand().in(environment));
  painter.restore();
  painter.setPen(QPen(BMPalette::lineNineTenths(0.16).in(environment), 1));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the line's width, with the radius cut by the same half, so the stroke follows
  // the card's edge and stays inside the widget.
  painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}

// Chooses between the editable field and the still text at each showing. What follows the shown_
// check runs once, so showing the card again does not ask the seed question a second time.
void AskPalette::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  const bool still = renderContext::of(this).snapshotMode;
  field_->setVisible(!still);
  stillField_->setVisible(still);
  applyFieldColors();
  if (shown_) return;
  shown_ = true;
  if (sources_.systemData) sources_.systemData->refreshIfStale(600);
  if (seed_ && !seed_->empty()) {
    // The query has to be set first: ask() is given the facts alone and takes the question from
    // the model.
    model_->setQuery(*seed_);
    model_->ask(sources_.facts());
  }
  if (!still) field_->setFocus();
}

// Nobody sees the answer once the card is hidden, so the question is not left running.
void AskPalette::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  model_->cancel();
}

void AskPalette::mousePressEvent(QMouseEvent* event) {
  // A click on the card is the card's: it never reaches the backdrop.
  event->accept();
}

// Esc closes the card even while the field has the focus, because QLineEdit leaves that key
// unhandled and it passes up to here. Other keys go on to the base class.
void AskPalette::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (actions_.close) actions_.close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The query is already in the model, put there by each edit, so Return needs to add just the facts
// as they are now.
void AskPalette::submit() {
  model_->ask(sources_.facts());
}

// Setting the query also writes the suggestion's question into the field through queryChanged, so
// the user sees what is being asked.
void AskPalette::pick(const AskSuggestion& suggestion) {
  model_->setQuery(suggestion.question);
  model_->ask(sources_.facts());
}

// The callback may be empty, and the chip then does nothing. Under AskOverlay it closes the
// palette before the action is handed on.
void AskPalette::perform(const AskChipAction& action) {
  if (actions_.open) actions_.open(action);
}

}  // namespace bm
