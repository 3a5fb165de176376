/*
 * Builds the detail panel from a snapshot of the model and replaces its widgets when that snapshot
 * differs from the one on show. A change signal leads to refresh, which takes a new Shape,
 * compares it with shown_, rebuilds if needed and then updates the card, the action row and the
 * put-back button in place. A rebuild empties the one stack layout and fills it again, as a rule
 * with a header, a scrolling body and a row of buttons that stays put below it. The member
 * pointers to these widgets are null whenever the current form has no such widget, and refresh
 * relies on that. Clicks go to the model, and the panel follows when the model reports a change.
 */
#include "screens/apps/AppsDetailPane.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/qt/UninstallViewModel.h"
#include "base/ByteFormat.h"
#include "kit/BMObjectArt.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/apps/AppsControls.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsItemCard.h"
#include "screens/apps/AppsParts.h"
#include "screens/apps/AppsTexts.h"
#include "screens/apps/AppsWords.h"

namespace bm {
namespace {

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

// One moved item: where it was, its name in the Trash, its size.
class MovedLineRow : public QWidget {
 public:
  MovedLineRow(const AppsMovedLine& line, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* mark = new BMSymbolView("arrow.uturn.backward", 11, QFont::DemiBold, BMPalette::appsAccent(), this);
    mark->setFixedWidth(16);
    row->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* path = new BMText(text(line.displayPath), BMType::mono(12), BMPalette::ink(), this);
    path->setMaxLines(1);
    path->setTruncation(BMText::Truncation::middle);
    // Ignored lets the layout make the path narrower than its text, so a long path is shortened in
    // the middle instead of pushing the size out of the row.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* where = new BMText({}, BMType::footnote(), BMPalette::inkAt(0.66), this);
    if (line.cameBack)
      where->setText(AppsWords::tr("Back where it was"));
    else
      where->setRuns({{AppsWords::tr("In the Trash \u00b7 "), std::nullopt, std::nullopt},
                      {text(line.trashName), std::nullopt, BMPalette::appsAccentText()}});
    where->setMaxLines(1);
    where->setTruncation(BMText::Truncation::middle);
    where->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(path);
    texts->addWidget(where);
    row->addLayout(texts, 1);
    auto* size = new BMText(text(formatByteCount(line.bytes)), BMType::system(14, QFont::Bold), BMPalette::ink(), this);
    size->setMonospacedDigits(true);
    size->setMaxLines(1);
    size->setIdealWidth(true);
    row->addWidget(size);
  }
};

// The card of what went to the Trash.
class MovedCard : public QWidget {
 public:
  // The rows are made once from the given lines. A later change, such as a line that came back,
  // reaches the screen through a new card, because the lines are part of Shape.
  MovedCard(const std::vector<AppsMovedLine>& lines, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Separators go before every row but the first, so three lines get two.
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        auto* separator = new QWidget(this);
        separator->setFixedHeight(1);
        separator->setObjectName("separator");
        stack->addWidget(separator);
        separators_.push_back(separator);
      }
      stack->addWidget(new MovedLineRow(lines[i], this));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect(), 16), BMPalette::lineEightTenths(0.04).in(this));
    strokeInside(painter, rect(), 16, BMPalette::lineEightTenths(0.07).in(this));
    // The separators are plain widgets that just hold a place in the layout. Painting at their
    // geometry keeps the hairlines between the rows at any size.
    for (QWidget* separator : separators_)
      painter.fillRect(separator->geometry(), BMPalette::lineEightTenths(0.06).in(this));
  }

 private:
  std::vector<QWidget*> separators_;
};

}  // namespace

AppsDetailPane::AppsDetailPane(UninstallViewModel& model, AppsIconCache& icons, AppsSheets sheets, QWidget* parent)
    : QWidget(parent), model_(model), icons_(icons), sheets_(std::move(sheets)) {
  // The stack must exist before the refresh at the end, which already adds widgets to it. That
  // first refresh fills the panel without waiting for a change signal.
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(24, 22, 24, 22);
  stack_->setSpacing(14);
  connect(&model_, &UninstallViewModel::changed, this, &AppsDetailPane::refresh);
  refresh();
}

void AppsDetailPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect(), 20), BMPalette::lineEightTenths(0.045).in(this));
  strokeInside(painter, rect(), 20, BMPalette::lineEightTenths(0.08).in(this));
}

// Showing and hiding report to the model as a pair, so it knows whether the detail is on screen.
void AppsDetailPane::showEvent(QShowEvent* event) {
  model_.setDetailVisible(true);
  QWidget::showEvent(event);
}

void AppsDetailPane::hideEvent(QHideEvent* event) {
  model_.setDetailVisible(false);
  QWidget::hideEvent(event);
}

// The order of the branches is the precedence: a result covers any selection, and an installed app
// comes before a left-behind one. Fields a branch does not set keep their defaults, so they cannot
// cause a difference between two shapes of that kind. Anything a builder reads that can change
// must be in here, or the panel would keep showing the old value.
AppsDetailPane::Shape AppsDetailPane::shapeNow() const {
  Shape shape;
  const Date now = Date::now();
  if (const std::optional<AppsMoveResult>& result = model_.result()) {
    shape.shows = Shows::result;
    shape.id = result->id.uuidString();
    shape.title = text(result->headline);
    shape.subtitle = appsTexts::resultSubtitle(*result);
    shape.lines = result->lines;
    shape.notes = result->notes;
    shape.putBackNote = result->putBackNote;
    // All three are needed: the result allows it, no note about putting back is there yet, and
    // there is a journal entry to refer to. Once a note appears the button goes with the next
    // rebuild.
    shape.offersPutBack = result->canPutBack && !result->putBackNote && result->journalEntryID;
  } else if (std::optional<InstalledApp> app = model_.selectedInstalledApp()) {
    shape.shows = Shows::installed;
    shape.id = app->id;
    shape.title = appsTexts::installedTitle(*app);
    shape.subtitle = appsTexts::installedFacts(*app, now, model_.detailUnread());
    shape.items = model_.detailItems();
    shape.loading = model_.isLoadingLeftovers();
    shape.running = model_.isRunning();
    shape.error = model_.errorMessage();
  } else if (std::optional<LeftBehindApp> gone = model_.selectedLeftBehindApp()) {
    shape.shows = Shows::leftBehind;
    shape.id = gone->id;
    shape.kept = model_.keptLeftBehind().count(gone->id) > 0;
    shape.title = appsTexts::leftBehindTitle(*gone);
    shape.subtitle = appsTexts::leftBehindExplanation(*gone, shape.kept, now);
    shape.items = model_.detailItems();
    shape.error = model_.errorMessage();
  } else {
    // With nothing selected the title still depends on whether a scan is running, so the end of
    // the scan changes the shape and redraws the panel.
    shape.reading = model_.isScanning();
    shape.title = appsTexts::emptyDetailTitle(shape.reading);
  }
  return shape;
}

void AppsDetailPane::refresh() {
  const Shape shape = shapeNow();
  // An empty shown_ differs from any shape, so the first call builds. The updates below then run
  // on new and kept widgets alike, which lets the builders leave the live state to them.
  if (shown_ != shape) rebuild(shape);
  if (card_) card_->refresh();
  if (actionRow_) actionRow_->refresh();
  if (putBackButton_) {
    // Moving is not part of the shape, so the label and the enabled state change on the existing
    // button. Disabling it keeps a second click from starting another put-back during the first.
    putBackButton_->setTitle(model_.isMoving() ? tr("Putting back\u2026") : tr("Put it all back"));
    putBackButton_->setEnabled(!model_.isMoving());
  }
}

// Drops the pointers before the widgets, so later null checks do not reach a widget that is about
// to be deleted. Callers that need something from the old widgets, such as the scroll offset, must
// read it first.
void AppsDetailPane::clear() {
  card_ = nullptr;
  actionRow_ = nullptr;
  putBackButton_ = nullptr;
  doneButton_ = nullptr;
  scroll_ = nullptr;
  errorNotice_ = nullptr;
  while (QLayoutItem* item = stack_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater keeps the widget alive until control is back in the event loop, which matters
      // when a rebuild starts inside a click on one of these buttons. Hiding takes it off the
      // screen at once.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over the layout item, and deleting the item does not delete its widget.
    delete item;
  }
}

// The shape must describe the model as it is now: the builders' arguments are dereferenced from
// the model's optionals with no further check, and shape.shows is what says which one holds a
// value.
void AppsDetailPane::rebuild(const Shape& shape) {
  // The same app drawn again keeps where its list was scrolled to.
  const bool sameItem = shown_ && shown_->shows == shape.shows && shown_->id == shape.id;
  const int offset = sameItem && scroll_ ? scroll_->verticalScrollBar()->value() : 0;
  // An error counts as new when the item or the message differs from what was shown. If the same
  // app is rebuilt for another reason with the same message, the list stays where the reader left
  // it.
  const bool newError = shape.error && !(sameItem && shown_->error == shape.error);
  clear();
  // Replaced only here, because the comparisons above need the previous shape.
  shown_ = shape;
  shows_ = shape.shows;
  if (shape.shows == Shows::result) {
    buildResult(*model_.result(), shape);
  } else if (shape.shows == Shows::installed) {
    buildInstalled(*model_.selectedInstalledApp(), shape);
  } else if (shape.shows == Shows::leftBehind) {
    buildLeftBehind(*model_.selectedLeftBehindApp(), shape);
  } else {
    buildEmpty(shape);
  }
  if (scroll_ && offset > 0) {
    // A scroll bar limits a value to its current range. The new content has to take its size
    // first, or the old offset would be cut down to a range that is still too small.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setValue(offset);
  }
  // A move refused below a long list: what went wrong shows, not only the
  // list's top.
  if (scroll_ && errorNotice_ && newError) {
    // Runs once now and once from the event loop. Another rebuild can come in between, so the
    // guarded pointers turn the late run into nothing when the scroll or the notice is gone.
    const auto show = [scroll = QPointer<BMScroll>(scroll_), notice = QPointer<QWidget>(errorNotice_)] {
      if (!scroll || !notice) return;
      scroll->widget()->adjustSize();
      scroll->ensureWidgetVisible(notice, 0, 12);
    };
    show();
    // Once the pane has its size, too.
    QTimer::singleShot(0, scroll_, show);
  }
}

// Sets column to a new widget with a vertical layout, for the builder to fill, and stores the
// scroll in scroll_. The stretch of 1 gives the body the height that the header and the buttons
// leave, so those two stay visible while the list scrolls.
BMScroll* AppsDetailPane::addBody(QWidget*& column) {
  column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  scroll_ = new BMScroll(column, this);
  stack_->addWidget(scroll_, 1);
  return scroll_;
}

void AppsDetailPane::addErrorNotice(QWidget* column, const Shape& shape) {
  // Without an error errorNotice_ stays null from clear, which tells rebuild that there is nothing
  // to bring into view.
  if (!shape.error) return;
  UninstallViewModel* model = &model_;
  errorNotice_ = new AppsNotice(
      text(*shape.error), tr("Dismiss"), [model] { model->setErrorMessage(std::nullopt); }, column);
  column->layout()->addWidget(errorNotice_);
}

void AppsDetailPane::buildInstalled(const InstalledApp& app, const Shape& shape) {
  stack_->addWidget(new AppsDetailHeader(new AppsIcon(icons_, AppsIconCache::appKey(app), text(app.name), 84, false),
                                         shape.title, shape.subtitle, this));
  QWidget* column = nullptr;
  addBody(column);
  // The app's name is passed only while its leftovers are still loading. Loading is part of the
  // shape, so the card is made anew when it ends.
  card_ = new AppsItemCard(model_, shape.loading ? std::optional<QString>(text(app.name)) : std::nullopt, column);
  column->layout()->addWidget(card_);
  column->layout()->addWidget(new AppsShieldNote(appsTexts::installedShieldNote(app), column));
  if (shape.running) column->layout()->addWidget(new AppsNotice(appsTexts::runningNotice(app), {}, {}, column));
  addErrorNotice(column, shape);
  // The cast holds because addBody gave the column a QVBoxLayout. The stretch takes the spare
  // height, so short content stays at the top.
  static_cast<QVBoxLayout*>(column->layout())->addStretch(1);
  // A copy, because the click comes long after this call, when the app reference may no longer be
  // valid.
  const std::string bundle = app.appPath;
  const QString files = tr("Files");
  actionRow_ = new AppsActionRow(
      model_, tr("Show in %1").arg(files), files, [this, bundle] { revealInFiles(this, bundle); }, sheets_, this);
  stack_->addWidget(actionRow_);
}

void AppsDetailPane::buildLeftBehind(const LeftBehindApp& app, const Shape& shape) {
  auto* art = new BMObjectArtView("ObjectApps", 84);
  stack_->addWidget(new AppsDetailHeader(art, shape.title, shape.subtitle, this));
  QWidget* column = nullptr;
  addBody(column);
  card_ = new AppsItemCard(model_, std::nullopt, column);
  column->layout()->addWidget(card_);
  column->layout()->addWidget(new AppsShieldNote(appsTexts::leftBehindShieldNote(app), column));
  addErrorNotice(column, shape);
  static_cast<QVBoxLayout*>(column->layout())->addStretch(1);
  UninstallViewModel* model = &model_;
  // The secondary label and action are fixed when the row is made. Keeping or no longer keeping
  // the app changes shape.kept, and the rebuild brings the other row.
  if (shape.kept)
    actionRow_ = new AppsActionRow(
        model_, tr("Stop keeping"), tr("Stop keeping"), [model] { model->stopKeeping(); }, sheets_, this);
  else
    actionRow_ = new AppsActionRow(
        model_, tr("Keep \u2014 I may reinstall"), tr("Keep"), [model] { model->keepLeftBehind(); }, sheets_, this);
  stack_->addWidget(actionRow_);
}

void AppsDetailPane::buildResult(const AppsMoveResult& result, const Shape& shape) {
  stack_->addWidget(new AppsDetailHeader(new BMObjectArtView("ObjectTrash", 84), shape.title, shape.subtitle, this));
  QWidget* column = nullptr;
  addBody(column);
  // A result with no moved lines gets no card, since an empty one would still paint its rounded
  // panel.
  if (!result.lines.empty()) column->layout()->addWidget(new MovedCard(result.lines, column));
  if (result.putBackNote) column->layout()->addWidget(new AppsNotice(text(*result.putBackNote), {}, {}, column));
  for (const std::string& note : result.notes) column->layout()->addWidget(new AppsNotice(text(note), {}, {}, column));
  static_cast<QVBoxLayout*>(column->layout())->addStretch(1);

  auto* buttons = new QWidget(this);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  UninstallViewModel* model = &model_;
  doneButton_ = new AppsButton(tr("Done"), AppsButton::Look::lilac, buttons);
  connect(doneButton_, &QAbstractButton::clicked, this, [model] { model->dismissResult(); });
  row->addWidget(doneButton_);
  // When putting back is not offered putBackButton_ stays null and refresh passes over it.
  if (shape.offersPutBack) {
    putBackButton_ = new AppsButton(tr("Put it all back"), AppsButton::Look::glass, buttons);
    connect(putBackButton_, &QAbstractButton::clicked, this, [model] { model->putBack(); });
    row->addWidget(putBackButton_);
  }
  row->addStretch(1);
  stack_->addWidget(buttons);
}

// Makes no scroll, card or action row, so those pointers stay null from clear. The stretches above
// and below centre the column vertically.
void AppsDetailPane::buildEmpty(const Shape& shape) {
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(new BMObjectArtView("ObjectApps", 110, holder), 0, Qt::AlignHCenter);
  auto* title = new BMText(shape.title, BMType::system(18, QFont::DemiBold), BMPalette::ink(), holder);
  title->setAlignment(Qt::AlignHCenter);
  title->setMaxLines(0);
  column->addWidget(title);
  auto* explanation =
      new BMText(tr("Brindlemoor measures what an app keeps outside itself \u2014 caches, settings, data and logs. "
                    "Looking changes nothing."),
                 BMType::body(), BMPalette::inkAt(0.7), holder);
  explanation->setAlignment(Qt::AlignHCenter);
  explanation->setMaxLines(0);
  explanation->setMaximumWidth(360);
  // Centred between stretches, not by alignment, so the column's height
  // follows the lines the text takes at its own width.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  // The weight of 100 against 1 and 1 gives the text nearly the whole width until it reaches its
  // maximum of 360; after that the side stretches share the rest. In a holder 600 wide that leaves
  // about 120 on either side.
  centred->addWidget(explanation, 100);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch(1);
  stack_->addWidget(holder, 1);
}

}  // namespace bm
