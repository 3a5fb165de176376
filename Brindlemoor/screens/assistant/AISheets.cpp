/*
 * Builds the sheet that asks before an assistant reviews folders, and the sheet that shows what
 * was sent for a finished result. The consent sheet is laid out once; texts that vary stay empty
 * until one refresh method fills in the provider's name and another follows the picked choice.
 * That pick stays in the sheet until the primary button writes it to the model and, for a folder
 * request, starts the review. Both sheets leave closing to a dismiss function from the caller,
 * which may be empty.
 */
#include "screens/assistant/AISheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMButton.h"
#include "kit/BMFlowLayout.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/AssistantWords.h"

namespace bm {
namespace {

// The facts as sent: plain text that can be selected and copied, in the
// colours of the scheme it is shown in.
class FactsText : public QPlainTextEdit {
 public:
  // The viewport fills no background of its own, so the rounded box behind it shows through. Lines
  // wrap at the widget's width, which is why the horizontal scroll bar can stay off.
  explicit FactsText(const QString& text) : QPlainTextEdit(text) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setFont(BMType::mono(11));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(12);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBar(new BMScrollBar(Qt::Vertical));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

 protected:
  // Acts on ParentChange alone: applyColors() sets the palette, which brings a change event of its
  // own, and answering that one too would loop.
  void changeEvent(QEvent* event) override {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange) applyColors();
  }
  // The colours are set before the base class handles the show, so the first picture already uses
  // the environment the widget is shown in.
  void showEvent(QShowEvent* event) override {
    applyColors();
    QPlainTextEdit::showEvent(event);
  }

 private:
  void applyColors() {
    QPalette colors = palette();
    const BMEnvironment environment = renderContext::of(this);
    colors.setColor(QPalette::Text, BMPalette::inkAt(0.82).in(environment));
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Highlight, BMPalette::accent().opacity(0.3).in(environment));
    colors.setColor(QPalette::HighlightedText, BMPalette::ink().in(environment));
    setPalette(colors);
  }
};

const BMAdaptiveColor kChipFill = BMPalette::lineNineTenths(0.05);
const BMAdaptiveColor kRowBorder = BMPalette::lineNineTenths(0.10);
const BMAdaptiveColor kChoiceRing = BMPalette::lineNineTenths(0.30);

}  // namespace

// Consent sheet.

AIConsentSheet::AIConsentSheet(AIConsentRequest request, std::shared_ptr<const SpaceNode> tree,
                               DistributionMode distribution, AIReviewModel& model, IntelligenceCenter& center,
                               std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent),
      request_(std::move(request)),
      distribution_(distribution),
      model_(model),
      center_(center),
      dismiss_(std::move(dismiss)) {
  setFixedWidth(640);
  aiSheetGround(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(26, 24, 26, 24);
  column->setSpacing(16);

  // The sample is made once per sheet: the tree and the request do not change while it shows.
  const std::string& home = model_.home();
  const CatalogIndex& index = model_.catalogIndex(distribution_);
  // Has to come before buildSample(), which puts sample_ into its label. The tree is needed only
  // here and is not kept.
  sample_ = assistantText::consentSample(
      assistantText::consentNodes(request_, tree.get(), index, model_.paths(), model_.bigFolderBytes()), home);

  // The build methods create the labels, rows and buttons that the connections and refresh calls
  // below use, so they have to run first.
  column->addLayout(buildHeader());
  intro_ = aiLabel({}, 13.5, QFont::Normal, BMPalette::inkSecondary(), 4);
  intro_->setLineSpacing(3);
  column->addWidget(intro_);

  column->addLayout(buildSample());
  column->addLayout(buildNeverSent());
  column->addLayout(buildChoices());
  column->addLayout(buildFooter());

  connect(notNow_, &QAbstractButton::clicked, this, &AIConsentSheet::cancel);
  connect(primary_, &QAbstractButton::clicked, this, &AIConsentSheet::confirm);
  // The provider can change while the sheet is open, and its name occurs in the title, intro,
  // heading and footer.
  connect(&center_, &IntelligenceCenter::providerChanged, this, &AIConsentSheet::refreshTexts);
  refreshTexts();
  refreshChoice();
}

QLayout* AIConsentSheet::buildHeader() {
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(aiGlyph("sparkle", 18, QFont::DemiBold, BMPalette::assistant(), 22));
  title_ = aiLabel({}, 22, QFont::DemiBold, BMPalette::ink(), 1);
  title_->setTracking(-0.2);
  title_->setMinimumScaleFactor(0.8);
  header->addWidget(title_, 1);
  return header;
}

// What the assistant sees: the sample of this sheet's request.
QLayout* AIConsentSheet::buildSample() {
  auto* sees = new QVBoxLayout;
  sees->setSpacing(6);
  seesHeading_ = aiLabel({}, 12.5, QFont::DemiBold, BMPalette::ink(), 1);
  sees->addWidget(seesHeading_);
  auto* sampleBox = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    painter.fillPath(continuousRoundedRect(rect, 10), BMPalette::fillFaint().in(environment));
    strokeInside(painter, rect, 10, BMPalette::hairlineFaint().in(environment), 1);
  });
  auto* sampleColumn = new QVBoxLayout(sampleBox);
  sampleColumn->setContentsMargins(14, 12, 14, 12);
  auto* sampleText = new BMText(sample_, BMType::mono(11.5), BMPalette::inkAt(0.78));
  sampleText->setMaxLines(8);
  sampleText->setLineSpacing(4);
  sampleColumn->addWidget(sampleText);
  sees->addWidget(sampleBox);
  return sees;
}

QLayout* AIConsentSheet::buildNeverSent() {
  auto* never = new QVBoxLayout;
  never->setSpacing(6);
  never->addWidget(aiLabel(AssistantWords::tr("Never sent"), 12.5, QFont::DemiBold, BMPalette::ink(), 1));
  auto* chipsView = new QWidget;
  auto* chips = new BMFlowLayout(6, 6, chipsView);
  for (const QString& chip :
       {AssistantWords::tr("What\u2019s inside any file"), AssistantWords::tr("Documents, Desktop, Pictures"),
        AssistantWords::tr("Mail and browser profiles"), AssistantWords::tr("Keyrings, wallets and keys"),
        AssistantWords::tr("Folders the catalog already knows")}) {
    chips->addWidget(new AICapsuleLabel(chip, BMType::system(12), BMPalette::inkSecondary(), kChipFill, 10, 24));
  }
  never->addWidget(chipsView);
  return never;
}

// Makes one of two rows that act like radio buttons. The frame's painter reads choice_ each time
// it draws, so a new pick needs a repaint and no rebuild.
AIRowButton* AIConsentSheet::makeChoiceRow(AIReviewMode mode, const QString& title, const QString& detail) {
  auto* row = new AIRowButton;
  auto* painted =
      new AIPaintedFrame([this, mode](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
        const bool selected = choice_ == mode;
        painter.fillPath(continuousRoundedRect(rect, 10), BMPalette::panelFill().in(environment));
        if (selected)
          strokeInside(painter, rect, 10, BMPalette::accent().opacity(0.5).in(environment), 1.5);
        else
          strokeInside(painter, rect, 10, kRowBorder.in(environment), 1);
        const QRectF ring(12, 10 + 2, 15, 15);
        // A pen straddles its outline, so the circle is drawn in by half the pen's width and its
        // outer edge stays 15 across: at 4.5 the outline is 10.5 across with a hole of 6, at 1 it
        // is 14 with a hole of 13.
        const double width = selected ? 4.5 : 1;
        painter.setPen(QPen(selected ? BMPalette::accent().in(environment) : kChoiceRing.in(environment), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(width / 2, width / 2, -width / 2, -width / 2));
      });
  painted->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* fill = new QVBoxLayout(row);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(painted);
  auto* line = new QHBoxLayout(painted);
  // The text starts to the right of the ring painted above: 12 to the ring's left edge, 15 across
  // and a gap of 10 give 37.
  line->setContentsMargins(12 + 15 + 10, 10, 12, 10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(aiLabel(title, 13.5, QFont::Medium, BMPalette::ink(), 1));
  texts->addWidget(aiLabel(detail, 12, QFont::Normal, BMPalette::inkSecondary(), 2));
  line->addLayout(texts, 1);
  row->setCheckable(true);
  row->setAccessibleName(title);
  // A click on the row already picked unchecks it first, as checkable buttons flip themselves.
  // setChoice() ends in refreshChoice(), which checks it again, so a click cannot leave both rows
  // unpicked.
  connect(row, &QAbstractButton::clicked, this, [this, mode] { setChoice(mode); });
  return row;
}

QLayout* AIConsentSheet::buildChoices() {
  auto* when = new QVBoxLayout;
  when->setSpacing(8);
  when->addWidget(aiLabel(AssistantWords::tr("When"), 12.5, QFont::DemiBold, BMPalette::ink(), 1));
  automaticRow_ = makeChoiceRow(
      AIReviewMode::automatic, AssistantWords::tr("After every full scan"),
      AssistantWords::tr("Every folder over %1 GB the catalog doesn\u2019t know, a few at a time. Results "
                         "appear in Cleanup and the Space Map; Stop ends it.")
          .arg(5));
  onRequestRow_ = makeChoiceRow(
      AIReviewMode::onRequest, AssistantWords::tr("Only when I ask"),
      AssistantWords::tr("From the Space Map: select a folder, then \u201cFind what\u2019s safe to remove\u201d."));
  when->addWidget(automaticRow_);
  when->addWidget(onRequestRow_);
  return when;
}

QLayout* AIConsentSheet::buildFooter() {
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(0, 2, 0, 0);
  footer->setSpacing(10);
  footer_ = aiLabel({}, 11.5, QFont::Normal, BMPalette::inkTertiary(), 3);
  footer->addWidget(footer_, 1);
  notNow_ = new BMButton(AssistantWords::tr("Not now"), BMButton::Style::bordered);
  notNow_->setFontSize(13.5);
  notNow_->setFixedButtonHeight(36);
  primary_ = new BMButton({}, BMButton::Style::filled);
  primary_->setFontSize(13.5);
  primary_->setDefaultAction(true);
  footer->addWidget(notNow_, 0, Qt::AlignVCenter);
  footer->addWidget(primary_, 0, Qt::AlignVCenter);
  return footer;
}

QString AIConsentSheet::title() const {
  return title_->text();
}

AIRowButton* AIConsentSheet::choiceRow(AIReviewMode mode) const {
  return mode == AIReviewMode::automatic ? automaticRow_ : onRequestRow_;
}

// Each show starts from the model's mode, or from automatic if none is set, so a pick left without
// confirming is forgotten when the sheet is shown again.
void AIConsentSheet::showEvent(QShowEvent* event) {
  setChoice(model_.mode().value_or(AIReviewMode::automatic));
  QWidget::showEvent(event);
}

void AIConsentSheet::setChoice(AIReviewMode choice) {
  choice_ = choice;
  refreshChoice();
}

void AIConsentSheet::refreshTexts() {
  const QString name = assistantText::chosenName(center_.provider());
  const bool folder = request_.kind == AIConsentRequest::Kind::folder;
  title_->setText(folder ? AssistantWords::tr("Let %1 review this folder?").arg(name)
                         : AssistantWords::tr("Let %1 review big folders?").arg(name));
  intro_->setText(AssistantWords::tr("After a full scan, Brindlemoor can ask %1 which parts of your biggest folders "
                                     "are safe to let go. It suggests, Brindlemoor checks every path, and you decide "
                                     "\u2014 nothing is ever ticked for you.")
                      .arg(name));
  seesHeading_->setText(AssistantWords::tr("What %1 sees").arg(name));
  footer_->setText(AssistantWords::tr("Runs your own %1 with its tools switched off, in an empty folder. Brindlemoor "
                                      "itself has no network code.")
                       .arg(name));
}

// Brings both rows in line with choice_, one checked and the other not, with their signals held
// back so that no toggled is sent.
void AIConsentSheet::refreshChoice() {
  for (AIReviewMode mode : {AIReviewMode::automatic, AIReviewMode::onRequest}) {
    AIRowButton* row = choiceRow(mode);
    const QSignalBlocker quiet(row);
    row->setChecked(choice_ == mode);
    row->update();
    // Ring and border are drawn by the frame inside the row, not by the row itself, so the
    // children are asked to repaint too.
    for (QWidget* child : row->findChildren<QWidget*>()) child->update();
  }
  const bool folder = request_.kind == AIConsentRequest::Kind::folder;
  // A folder request keeps one label whichever choice is picked, because confirming starts that
  // review either way. Otherwise the label follows the choice.
  primary_->setText(folder ? AssistantWords::tr("Review this folder")
                           : (choice_ == AIReviewMode::automatic ? AssistantWords::tr("Review big folders")
                                                                 : AssistantWords::tr("Done")));
  // The new label may be longer or shorter, so the layout has to ask the button for its size
  // again.
  primary_->updateGeometry();
}

// Leaves the model's mode as it was, whatever was picked in the sheet.
void AIConsentSheet::cancel() {
  if (dismiss_) dismiss_();
}

void AIConsentSheet::confirm() {
  model_.setMode(choice_);
  if (request_.kind == AIConsentRequest::Kind::folder) model_.reviewFolder(request_.path, distribution_);
  if (dismiss_) dismiss_();
}

// Sent-facts sheet.

AISentFactsSheet::AISentFactsSheet(AIFolderResult result, const std::string& home, std::function<void()> dismiss,
                                   Date now, QWidget* parent)
    : QWidget(parent) {
  // The result is not stored: the labels and the facts view take their texts from it during
  // construction.
  setFixedWidth(560);
  aiSheetGround(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  title_ = new BMText(AssistantWords::tr("What was sent to %1").arg(assistantText::reviewerName(result.provider)),
                      BMType::system(15, QFont::Bold), BMPalette::ink());
  title_->setMaxLines(1);
  column->addWidget(title_);
  line_ = aiLabel(assistantText::sentFactsLine(result, home, now), 12, QFont::Normal, BMPalette::inkSecondary(), 3);
  column->addWidget(line_);

  auto* box = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    painter.fillPath(continuousRoundedRect(rect, 10), BMPalette::fillFaint().in(environment));
  });
  // A fixed height keeps the sheet the same size for short and long facts; long ones scroll inside
  // the box.
  box->setFixedHeight(320);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(0, 0, 0, 0);
  // Shown as sent, never read as markup; selectable so it can be copied.
  facts_ = new FactsText(QString::fromStdString(result.sentFacts));
  boxColumn->addWidget(facts_);
  column->addWidget(box);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  done_ = new BMButton(AssistantWords::tr("Done"), BMButton::Style::neutral);
  done_->setFontSize(13);
  buttons->addWidget(done_);
  column->addLayout(buttons);
  // The function moves into the connection and lives as long as that does. There is no member for
  // it, so code after this point must not use dismiss.
  connect(done_, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
    if (dismiss) dismiss();
  });
}

QString AISentFactsSheet::title() const {
  return title_->text();
}

}  // namespace bm
