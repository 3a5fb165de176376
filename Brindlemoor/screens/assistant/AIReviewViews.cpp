/*
 * Shows the outcome of a folder review and lets the user tick what may go. Ticks live in
 * AIReviewModel alone: a click on a row or on a card's header changes the model, and its
 * selectionChanged signal makes rows and cards read their state back from it. The inspector box
 * watches statesChanged and builds its contents anew when the state of its own path differs from
 * the one shown. Labels, symbols and dividers are made without a parent and get one from the
 * layout they join. Model and center are held by reference, so they must outlive these widgets.
 */
#include "screens/assistant/AIReviewViews.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "assistant/qt/IntelligenceCenter.h"
#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMCheckbox.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/AssistantWords.h"

namespace bm {
namespace {

// Of 120 paths the first 50 are handed over, of 3 all 3.
constexpr size_t kRevealLimit = 50;

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

QWidget* divider() {
  auto* line = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    painter.fillRect(rect, BMPalette::hairlineFaint().in(environment));
  });
  line->setFixedHeight(1);
  return line;
}

// A tooltip shown as given, never read as markup.
QString plainTooltip(const QString& text) {
  return "<qt>" + text.toHtmlEscaped() + "</qt>";
}

// exec() returns once the menu has closed, so a menu on the stack lives long enough for the chosen
// action. The paths move into that action, which owns them from then on.
void showRevealMenu(QWidget* owner, const QPoint& at, std::vector<std::string> paths) {
  QMenu menu(owner);
  menu.addAction(AssistantWords::tr("Reveal in Files"),
                 [owner, paths = std::move(paths)] { revealInFileManager(owner, paths); });
  menu.exec(at);
}

const BMAdaptiveColor& softHairline() {
  static const BMAdaptiveColor color = BMPalette::lineNineTenths(0.06);
  return color;
}

}  // namespace

AIPaintedFrame::AIPaintedFrame(Painter painter, QWidget* parent) : QWidget(parent), painter_(std::move(painter)) {}

// Qt paints a parent before its children, which puts this drawing behind the layout's contents.
// The environment is asked for at each paint and not stored; an empty painter leaves the frame
// blank.
void AIPaintedFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (painter_) painter_(painter, QRectF(rect()), renderContext::of(this));
}

// The fixed policy makes layouts keep to sizeHint() instead of stretching the capsule. The text is
// painted by hand, so the accessible name is what screen readers get.
AICapsuleLabel::AICapsuleLabel(QString text, QFont font, BMAdaptiveColor ink, BMAdaptiveColor fill, double inset,
                               std::optional<double> height, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      font_(std::move(font)),
      ink_(ink),
      fill_(fill),
      inset_(inset),
      height_(height) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

// Rounds up, since dropping the fraction would clip the text: one 41.3 wide with an inset of 7 on
// both sides needs 55.3 and gets 56. Without a given height the capsule is the line height plus 4.
QSize AICapsuleLabel::sizeHint() const {
  const double height = height_.value_or(textLineHeight(font_) + 4);
  return {static_cast<int>(std::ceil(textLineWidth(text_, font_) + 2 * inset_)), static_cast<int>(std::ceil(height))};
}

void AICapsuleLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  const QRectF box = rect();
  painter.fillPath(continuousRoundedRect(box, box.height() / 2), fill_.in(environment));
  drawTextLine(painter, {inset_, (box.height() - textLineHeight(font_)) / 2}, text_, font_, ink_.in(environment));
}

namespace {

// Keeps a background child the size of its parent.
class FillParent : public QObject {
 public:
  // The filter is a child of the widget it resizes and goes away with it, so nobody has to delete
  // it. The watched parent has to be the child's own parentWidget(), whose rectangle is applied.
  FillParent(QWidget* child, QWidget* parent) : QObject(child), child_(child) { parent->installEventFilter(this); }
  // Show is handled too, for a parent that appears without a change of size. Returning false lets
  // the parent still handle the event itself.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
      child_->setGeometry(child_->parentWidget()->rect());
    return false;
  }

 private:
  QWidget* child_;
};

}  // namespace

QWidget* aiSheetGround(QWidget* sheet) {
  auto* ground = new BMSheetBackground(20, sheet);
  ground->lower();
  ground->setAttribute(Qt::WA_TransparentForMouseEvents);
  new FillParent(ground, sheet);
  return ground;
}

// Takes items from the front until none is left. A nested layout is its own item: it is emptied
// first, then deleting the item deletes the layout. Widgets inside a removed box need no visit,
// since they are its children and go with it.
void aiClearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Gone from the picture at once; deleted once a press that may be running ends.
      widget->hide();
      widget->deleteLater();
    }
    if (QLayout* inner = item->layout()) aiClearLayout(inner);
    delete item;
  }
}

BMText* aiLabel(const QString& text, double size, QFont::Weight weight, const BMAdaptiveColor& color, int maxLines) {
  auto* view = new BMText(text, BMType::system(size, weight), color);
  view->setMaxLines(maxLines);
  return view;
}

QWidget* aiGlyph(const QString& name, double size, QFont::Weight weight, const BMAdaptiveColor& color, int side) {
  auto* view = new BMSymbolView(name, size, weight, color);
  view->setFixedSize(side, side);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

AIRowButton::AIRowButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // A button keeps one line's height by default; rows grow with their wrapped texts.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// QAbstractButton leaves paintEvent pure virtual, so it has to be defined; the widgets in the
// button's layout make up the whole look.
void AIRowButton::paintEvent(QPaintEvent*) {}

// Suggestion row.

AISuggestionRow::AISuggestionRow(VerifiedSuggestion suggestion, bool compact, AIReviewModel& model, QWidget* parent)
    : QWidget(parent), suggestion_(std::move(suggestion)), model_(model), button_(new AIRowButton(this)) {
  // The argument was moved into suggestion_, so the code below reads the member only. A locked row
  // gets a lock symbol in place of a checkbox, and a button that cannot be checked.
  const bool locked = !suggestion_.isMovable();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(button_);

  // The layout belongs to the button, not to the row, so mark, texts and size all lie within the
  // press target.
  auto* row = new QHBoxLayout(button_);
  row->setSpacing(compact ? 10 : 12);
  row->setContentsMargins(compact ? 12 : 16, compact ? 10 : 9, compact ? 12 : 16, compact ? 10 : 9);
  const Qt::Alignment align = compact ? Qt::AlignTop : Qt::AlignVCenter;
  if (!compact) button_->setMinimumHeight(54);

  QWidget* mark = nullptr;
  if (locked) {
    mark = aiGlyph("lock", 11, QFont::DemiBold, BMPalette::inkTertiary());
  } else {
    checkbox_ = new BMCheckbox(false, true, false);
    // The checkbox only shows the state. Mouse events pass through it, so the button beneath gets
    // the click and the model is toggled once.
    checkbox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark = checkbox_;
  }
  auto* markBox = new QVBoxLayout;
  markBox->setContentsMargins(0, compact ? 1 : 0, 0, 0);
  markBox->addWidget(mark);
  row->addLayout(markBox);
  row->setAlignment(markBox, align);

  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(aiLabel(qs(suggestion_.title), compact ? 13 : 13.5, QFont::Medium,
                            locked ? BMPalette::inkSecondary() : BMPalette::ink(), compact ? 2 : 1));
  // Linux's fonts set the compact row's words wider than its line limits
  // were made for: the detail gets a fourth line, and the locked sentence,
  // always one of ours and short, is never cut (it says what to do).
  column->addWidget(aiLabel(assistantText::suggestionDetail(suggestion_, compact), compact ? 11.5 : 12, QFont::Normal,
                            BMPalette::inkSecondary(), compact ? 4 : 2));
  if (locked) {
    // A suggestion that cannot move must carry its reason: blocked is read here without a check.
    column->addWidget(aiLabel(assistantText::lockedReason(*suggestion_.blocked, compact), compact ? 11.5 : 12,
                              QFont::Medium, BMPalette::caution(), 0));
  }
  // Stretches place the texts instead of an alignment: an aligned layout
  // gets only its size hint's height, which cuts wrapped lines.
  if (!compact) column->insertStretch(0, 1);
  // Together with the stretch above, this one centres the texts in the wider form; alone, in the
  // compact form, it holds them at the top.
  column->addStretch(1);
  row->addLayout(column, 1);

  auto* size = aiLabel(qs(formatByteCount(suggestion_.bytes)), compact ? 13 : 14, QFont::DemiBold,
                       locked ? BMPalette::inkTertiary() : BMPalette::ink(), 1);
  size->setMonospacedDigits(true);
  size->setIdealWidth(true);
  row->addWidget(size, 0, align);

  button_->setEnabled(!locked);
  button_->setCheckable(!locked);
  // A locked row still offers its menu: the row under the button takes the press.
  button_->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
  button_->setAccessibleName(qs(suggestion_.title));
  setToolTip(plainTooltip(assistantText::suggestionTooltip(suggestion_, model_.home())));
  // A checkable button has already flipped its own state when clicked arrives. refresh() then sets
  // it from the model, so the row shows what the model holds, not what was pressed.
  connect(button_, &QAbstractButton::clicked, this, [this] {
    model_.toggleSuggestion(suggestion_);
    refresh();
  });
  connect(&model_, &AIReviewModel::selectionChanged, this, &AISuggestionRow::refresh);
  refresh();
}

bool AISuggestionRow::isTicked() const {
  return model_.selection().contains(suggestion_.id());
}

// The count never exceeds the list, so the end iterator stays inside it and an empty list gives an
// empty result.
std::vector<std::string> AISuggestionRow::revealPaths() const {
  const size_t count = std::min(suggestion_.paths.size(), kRevealLimit);
  return {suggestion_.paths.begin(), suggestion_.paths.begin() + static_cast<std::ptrdiff_t>(count)};
}

void AISuggestionRow::refresh() {
  const bool ticked = isTicked();
  if (checkbox_) checkbox_->setState(ticked, true, false);
  if (button_->isCheckable()) {
    // Keeps the button's toggled signal silent while code, not a press, sets the check.
    const QSignalBlocker quiet(button_);
    button_->setChecked(ticked);
  }
}

// The button does not handle context menu requests itself, so Qt passes them up to the row and
// they end here.
void AISuggestionRow::contextMenuEvent(QContextMenuEvent* event) {
  showRevealMenu(this, event->globalPos(), revealPaths());
}

// Kept row.

AIKeptRow::AIKeptRow(const KeptEntry& kept, bool compact, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setSpacing(compact ? 10 : 12);
  row->setContentsMargins(compact ? 12 : 16, compact ? 9 : 0, compact ? 12 : 16, compact ? 9 : 0);
  if (!compact) setMinimumHeight(46);
  row->addWidget(new AICapsuleLabel(AssistantWords::tr("Keep"), BMType::system(compact ? 10.5 : 11, QFont::DemiBold),
                                    BMPalette::inkSecondary(), softHairline(), compact ? 6 : 7),
                 0, Qt::AlignVCenter);
  row->addWidget(aiLabel(assistantText::keptText(kept, compact), compact ? 11.5 : 12.5, QFont::Normal,
                         BMPalette::inkSecondary(), 2),
                 1, Qt::AlignVCenter);
  auto* size =
      aiLabel(qs(formatByteCount(kept.bytes)), compact ? 11.5 : 13, QFont::Normal, BMPalette::inkSecondary(), 1);
  size->setMonospacedDigits(true);
  size->setIdealWidth(true);
  row->addWidget(size, 0, Qt::AlignVCenter);
}

// Folder card.

AIFolderCard::AIFolderCard(AIFolderResult result, AIReviewModel& model, QWidget* parent)
    : QWidget(parent), result_(std::move(result)), model_(model), tick_(new AIRowButton) {
  shownPath_ = assistantText::homeForm(result_.root, model_.home());
  const uint64_t movable = assistantText::movableBytes(result_);
  // Looks for a movable suggestion, not for a byte sum above zero: a movable one of 0 bytes still
  // gives the card a working tick.
  const bool anyMovable = std::any_of(result_.suggestions.begin(), result_.suggestions.end(),
                                      [](const VerifiedSuggestion& s) { return s.isMovable(); });

  auto* ground = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    BMPanel::paintSurface(painter, rect, 14, std::nullopt, environment);
    BMPanel::paintBorder(painter, rect, 14, environment);
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ground);
  auto* stack = new QVBoxLayout(ground);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* headerView = new QWidget;
  headerView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the point in the header's coordinates, while the menu opens at a screen
  // position. The header's menu reveals the folder itself, a suggestion row's menu its own paths.
  connect(headerView, &QWidget::customContextMenuRequested, this,
          [this, headerView](const QPoint& at) { showRevealMenu(this, headerView->mapToGlobal(at), {result_.root}); });
  auto* header = new QHBoxLayout(headerView);
  header->setContentsMargins(16, 12, 16, 12);
  header->setSpacing(12);
  auto* tickRow = new QHBoxLayout(tick_);
  tickRow->setContentsMargins(0, 0, 0, 0);
  tickRow->setSpacing(12);
  if (anyMovable) {
    checkbox_ = new BMCheckbox(false, true, false);
    checkbox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tickRow->addWidget(checkbox_, 0, Qt::AlignVCenter);
  } else {
    tickRow->addWidget(aiGlyph("folder", 13, QFont::Medium, BMPalette::inkTertiary()), 0, Qt::AlignVCenter);
  }
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* title =
      aiLabel(qs(std::filesystem::path(result_.root).filename().string()), 15, QFont::DemiBold, BMPalette::ink(), 1);
  auto* detail =
      aiLabel(assistantText::folderCardDetail(result_, model_.home()), 12, QFont::Normal, BMPalette::inkSecondary(), 1);
  detail->setTruncation(BMText::Truncation::middle);
  names->addWidget(title);
  names->addWidget(detail);
  tickRow->addLayout(names, 1);
  tick_->setEnabled(anyMovable);
  // A disabled button would still swallow the right click, so when there is nothing to tick, mouse
  // events pass through it to the header and its menu.
  tick_->setAttribute(Qt::WA_TransparentForMouseEvents, !anyMovable);
  header->addWidget(tick_, 1);

  auto* figures = new QVBoxLayout;
  figures->setSpacing(2);
  auto* amount = aiLabel(anyMovable ? qs(formatByteCount(movable)) : QStringLiteral("\u2014"), 15, QFont::DemiBold,
                         anyMovable ? BMPalette::ink() : BMPalette::inkTertiary(), 1);
  auto* of = aiLabel(AssistantWords::tr("of %1 reviewed").arg(qs(formatByteCount(result_.rootBytes))), 12,
                     QFont::Normal, BMPalette::inkTertiary(), 1);
  for (BMText* text : {amount, of}) {
    text->setMonospacedDigits(true);
    text->setIdealWidth(true);
    text->setAlignment(Qt::AlignRight);
    figures->addWidget(text, 0, Qt::AlignRight);
  }
  header->addLayout(figures);
  stack->addWidget(headerView);

  // The row takes its suggestion by value, so it works on a copy and result_ stays whole for
  // result().
  for (const VerifiedSuggestion& suggestion : result_.suggestions) {
    stack->addWidget(divider());
    stack->addWidget(new AISuggestionRow(suggestion, false, model_));
  }
  for (const KeptEntry& kept : result_.kept) {
    stack->addWidget(divider());
    stack->addWidget(new AIKeptRow(kept, false));
  }

  // A partly ticked folder fills up before it empties: with one of three ticked the state is some,
  // so a click ticks all three; the next click finds all and clears them.
  connect(tick_, &QAbstractButton::clicked, this,
          [this] { model_.setAllSelected(model_.selectionState(result_.root) != AITickState::all, result_.root); });
  connect(&model_, &AIReviewModel::selectionChanged, this, &AIFolderCard::refresh);
  refresh();
}

// A partly ticked folder passes false for the tick and true for the last flag, which sets it apart
// from an unticked one. The accessible name tells what the next click will do, so it says "Untick"
// only when everything is ticked.
void AIFolderCard::refresh() {
  const AITickState state = model_.selectionState(result_.root);
  if (checkbox_) checkbox_->setState(state == AITickState::all, true, state == AITickState::some);
  tick_->setAccessibleName(state == AITickState::all
                               ? AssistantWords::tr("Untick %1").arg(shownPath_)
                               : AssistantWords::tr("Tick everything in %1 that can move").arg(shownPath_));
}

// Inspector box.

AIInspectorBox::AIInspectorBox(std::string path, uint64_t bytes, DistributionMode distribution, AIReviewModel& model,
                               IntelligenceCenter& center, QWidget* parent)
    : QWidget(parent),
      path_(std::move(path)),
      bytes_(bytes),
      distribution_(distribution),
      model_(model),
      center_(center),
      column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  // The signal may be about another folder. Comparing the state on show with the model's leaves
  // the rows alone unless this path's state has changed.
  connect(&model_, &AIReviewModel::statesChanged, this, [this] {
    if (model_.state(path_) != shown_) rebuild();
  });
  // The texts name the chosen assistant, so a change of provider needs a rebuild even when the
  // state is the same.
  connect(&center_, &IntelligenceCenter::providerChanged, this, &AIInspectorBox::rebuild);
  rebuild();
}

// Without a mode no review starts here: the request is left with the model, and a consent sheet
// for such a request sets the mode and starts the review when confirmed.
void AIInspectorBox::start() {
  if (!model_.mode()) {
    model_.setConsentRequest(AIConsentRequest::folder(path_));
    return;
  }
  model_.reviewFolder(path_, distribution_);
}

// Clears the column, reads the state, then builds one of four forms. This can run during a click
// on a button it removes, such as "Try again", which is why aiClearLayout() defers deletion.
void AIInspectorBox::rebuild() {
  aiClearLayout(column_);
  // The old button is about to be deleted, and forms without a button must report none.
  action_ = nullptr;
  // A copy of the state, used for the comparison in the statesChanged handler and to hold the
  // result that the rows below are built from.
  shown_ = model_.state(path_);
  const QString chosen = assistantText::chosenName(center_.provider());

  const auto boxed = [](QLayout* content) {
    auto* box = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
      strokeInside(painter, rect, 12, BMPalette::assistant().opacity(0.22).in(environment), 1);
    });
    box->setLayout(content);
    content->setContentsMargins(12, 12, 12, 12);
    return box;
  };

  if (!shown_) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    auto* button = new BMButton(AssistantWords::tr("Find what\u2019s safe to remove"), BMButton::Style::plain);
    button->setFontSize(13);
    button->setTitleColor(BMPalette::assistantInk());
    button->setGlyph(BMButtonGlyph{QSizeF(12, 12),
                                   [](QPainter& painter, const QRectF& box, const BMEnvironment& environment, bool) {
                                     BMSymbols::paint(painter, box, "sparkle", 11, QFont::DemiBold,
                                                      BMPalette::assistantInk().in(environment));
                                     return true;
                                   },
                                   6});
    connect(button, &QAbstractButton::clicked, this, &AIInspectorBox::start);
    action_ = button;
    stack->addWidget(button, 0, Qt::AlignLeft);
    stack->addWidget(aiLabel(AssistantWords::tr("%1 suggests from names, sizes and dates; Brindlemoor checks every "
                                                "path. Nothing is ticked for you.")
                                 .arg(chosen),
                             11, QFont::Normal, BMPalette::inkSecondary(), 0));
    column_->addWidget(boxed(stack));
    return;
  }
  switch (shown_->kind) {
    // Sets no action_, so actionButton() gives null while a review runs.
    case AIReviewState::Kind::running: {
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      row->addWidget(new BMSpinner);
      row->addWidget(aiLabel(AssistantWords::tr("%1 is reading the inventory\u2026").arg(chosen), 13, QFont::Normal,
                             BMPalette::inkAt(0.8), 1),
                     1);
      column_->addWidget(boxed(row));
      return;
    }
    case AIReviewState::Kind::failed: {
      auto* stack = new QVBoxLayout;
      stack->setSpacing(6);
      stack->addWidget(aiLabel(assistantText::couldNotAnswer(chosen, shown_->message), 12.5, QFont::Normal,
                               BMPalette::inkAt(0.78), 3));
      auto* again = new BMButton(AssistantWords::tr("Try again"), BMButton::Style::plain);
      again->setFontSize(12.5);
      again->setTitleColor(BMPalette::assistant());
      connect(again, &QAbstractButton::clicked, this, [this] { model_.reviewFolder(path_, distribution_); });
      action_ = again;
      stack->addWidget(again, 0, Qt::AlignLeft);
      column_->addWidget(boxed(stack));
      return;
    }
    case AIReviewState::Kind::done:
      break;
  }
  // The other three forms have returned by now. A done state must carry its result, as it is read
  // without a check.
  const AIFolderResult& result = *shown_->result;
  auto* box = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    strokeInside(painter, rect, 12, BMPalette::assistant().opacity(0.22).in(environment), 1);
  });
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* header = new AIPaintedFrame([](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    // Rounds the top corners only. The shape reaches 12 pixels below the header, as far as its
    // corner radius, and the clip cuts that part off: for a header 36 high the lower curves lie
    // between 36 and 48 and are not drawn.
    QPainterPath shape = continuousRoundedRect(rect.adjusted(0, 0, 0, 12), 12);
    painter.setClipRect(rect);
    painter.fillPath(shape, BMPalette::assistant().opacity(0.05).in(environment));
  });
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 10, 12, 10);
  headerRow->setSpacing(8);
  headerRow->addWidget(aiGlyph("sparkle", 12, QFont::DemiBold, BMPalette::assistant()));
  // One line, shrunk to 0.85 where it must; in the narrowest inspector a
  // second line rather than a cut "— by hand only".
  auto* title = aiLabel(assistantText::inspectorHeader(result), 13, QFont::DemiBold, BMPalette::ink(), 2);
  title->setMinimumScaleFactor(0.85);
  headerRow->addWidget(title, 1);
  stack->addWidget(header);
  for (const VerifiedSuggestion& suggestion : result.suggestions) {
    stack->addWidget(divider());
    stack->addWidget(new AISuggestionRow(suggestion, true, model_));
  }
  for (const KeptEntry& kept : result.kept) {
    stack->addWidget(divider());
    stack->addWidget(new AIKeptRow(kept, true));
  }
  column_->addWidget(box);

  // The note stands under the box as a bare layout, not as a widget, so clearing the column
  // reaches its symbol and text through the nested call in aiClearLayout().
  auto* note = new QHBoxLayout;
  note->setSpacing(8);
  auto* shield = aiGlyph("checkmark.shield", 11, QFont::DemiBold, BMPalette::accent());
  note->addWidget(shield, 0, Qt::AlignTop);
  auto* noteText = aiLabel(assistantText::inspectorNote(result), 11.5, QFont::Normal, BMPalette::inkSecondary(), 5);
  noteText->setLineSpacing(2);
  note->addWidget(noteText, 1);
  column_->addLayout(note);
}

}  // namespace bm
