/*
 * Presents the full account of System Data as a sheet with a title, a stacked bar, rows of parts
 * and footnotes. The constructor builds the fixed frame; rebuild() fills in the rest from the
 * follower's breakdown, again on each change and when the reader asks for the remaining parts.
 * Rows and footnotes are made anew each time, while the bar is kept and updated. isAvailable()
 * decides which rows get a button and perform() carries it out, by opening a settings pane or
 * laying the snapshots review over the sheet. That review lives outside the sheet, so it must be
 * closed separately.
 */
#include "screens/systemdata/SystemDataSheet.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ByteFormat.h"
#include "disk/qt/LocalSnapshotsModel.h"
#include "disk/qt/SystemDataCenter.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSpinner.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/FileManager.h"
#include "screens/reviews/SnapshotsReview.h"
#include "screens/systemdata/SystemDataFollower.h"
#include "screens/systemdata/SystemDataStackedBar.h"
#include "screens/systemdata/SystemDataSwatch.h"
#include "screens/systemdata/SystemDataWording.h"

namespace bm {
namespace {

// The width is fixed; only the height follows the content, in sizeHint() and rebuild().
constexpr int kWidth = 700;
// Shared by the part rows and the more row, so their amounts stand in one column.
constexpr int kSizeWidth = 72;
// Room for a part's button or for the more row's "Show".
constexpr int kShowWidth = 190;

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

BMText* label(const QString& content, const QFont& font, const BMAdaptiveColor& color, int maxLines) {
  auto* made = new BMText(content, font, color);
  made->setMaxLines(maxLines);
  return made;
}

// A row of the list: a 1-point divider along its top edge.
class DividedRow : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), BMPalette::hairlineFaint().in(renderContext::of(this)));
  }
};

// The "more" row: one plain button over its whole rectangle.
class MoreRowButton : public QAbstractButton {
 public:
  explicit MoreRowButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillRect(QRectF(0, 0, width(), 1), BMPalette::hairlineFaint().in(environment));
    // The ring starts one point lower so that it leaves the divider visible.
    if (hasFocus()) strokeInside(painter, QRectF(rect()).adjusted(0, 1, 0, 0), 6, BMPalette::accent().in(environment));
  }
};

// A square of lilac standing for the parts not listed.
class MoreSquare : public QWidget {
 public:
  MoreSquare() { setFixedSize(9, 9); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(0, 0, 9, 9), 2.5),
                     BMPalette::lavender().opacity(0.7).in(renderContext::of(this)));
  }
};

// The round close button of the header.
class CloseButton : public QAbstractButton {
 public:
  explicit CloseButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    // The button draws only a symbol, so assistive tools need a name for it.
    setAccessibleName(SystemDataWording::tr("Close"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BMPalette::lineNineTenths(0.06).in(environment));
    painter.drawEllipse(QRectF(0, 0, 28, 28));
    BMSymbols::paint(painter, QRectF(0, 0, 28, 28), "xmark", 11, QFont::Bold,
                     BMPalette::inkSecondary().in(environment));
  }
};

// Snapshots have no settings pane, as the sheet shows them itself. Callers dereference the result
// without a check, so they may pass only the other two actions.
std::optional<SettingsPane> paneOf(SystemDataWords::Action action) {
  switch (action) {
    case SystemDataWords::Action::softwareUpdate:
      return SettingsPane::softwareUpdates;
    case SystemDataWords::Action::users:
      return SettingsPane::users;
    case SystemDataWords::Action::snapshots:
      break;
  }
  return std::nullopt;
}

QHBoxLayout* rowLine(QWidget* row, int top, int bottom) {
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, top, 0, bottom);
  line->setSpacing(12);
  return line;
}

}  // namespace

// Null pointers turn features off: without `snapshots` there is no review, without `settings` no
// button for a pane, and without `center` the sheet stays in its measuring state.
SystemDataSheet::SystemDataSheet(SystemDataScanSource* scan, std::function<void()> onDismiss, SystemDataCenter* center,
                                 LocalSnapshotsModel* snapshots, const FileManager* settings, QWidget* parent)
    : QWidget(parent),
      follower_(new SystemDataFollower(
          center, scan, [this] { rebuild(); }, this)),
      onDismiss_(std::move(onDismiss)),
      snapshots_(snapshots),
      settings_(settings) {
  // The panes are looked up once, here. One that becomes available later is not offered until a
  // new sheet is made.
  if (settings_)
    for (auto action : {SystemDataWords::Action::softwareUpdate, SystemDataWords::Action::users})
      if (settings_->settingsPaneRequest(*paneOf(action))) installed_.insert(action);
  setFixedWidth(kWidth);
  // Lets the sheet hold the keyboard focus, so that Escape reaches keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(SystemDataWording::tr("System Data"));

  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(26, 24, 26, 24);
  column_->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(16);
  auto* heading = new QVBoxLayout;
  heading->setSpacing(4);
  title_ = label({}, BMType::system(24, QFont::DemiBold), BMPalette::ink(), 1);
  title_->setMonospacedDigits(true);
  title_->setTracking(-0.4);
  title_->setMinimumScaleFactor(0.8);
  summary_ = label({}, BMType::system(13.5), BMPalette::inkSecondary(), 2);
  heading->addWidget(title_);
  heading->addWidget(summary_);
  header->addLayout(heading, 1);
  auto* close = new CloseButton;
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (onDismiss_) onDismiss_();
  });
  header->addWidget(close, 0, Qt::AlignTop);
  column_->addLayout(header);

  // Stands in for the list while there is no breakdown. It is made once and then shown or hidden
  // by rebuild(), which also uses its position to place the bar.
  measuring_ = new QWidget;
  measuring_->setMinimumHeight(80);
  auto* measuringLine = new QHBoxLayout(measuring_);
  measuringLine->setContentsMargins(0, 0, 0, 0);
  measuringLine->setSpacing(10);
  measuringLine->addWidget(new BMSpinner, 0, Qt::AlignVCenter);
  measuringLine->addWidget(
      label(SystemDataWording::tr("Naming the parts of System Data \u2014 reads only, changes nothing."),
            BMType::system(13), BMPalette::inkSecondary(), 1),
      1, Qt::AlignVCenter);
  column_->addWidget(measuring_);

  // Needs the labels, the column and the measuring line made above.
  rebuild();
}

SystemDataSheet::~SystemDataSheet() {
  // The review's host lies beside the sheet, not in it.
  delete snapshotsHost_;
}

// Works one way: the flag is not set back, so later rebuilds keep the full list.
void SystemDataSheet::showAll() {
  if (showsAll_) return;
  showsAll_ = true;
  rebuild();
}

// `showColumn` tells a row without a button whether to leave room for one. It has to be the same
// for all rows of a list, or their amounts would stand at different places.
QWidget* SystemDataSheet::partRow(const SystemDataPart& part, bool showColumn) {
  auto* row = new DividedRow;
  row->setMinimumHeight(54);
  QHBoxLayout* line = rowLine(row, 9, 9);
  line->addWidget(new SystemDataSwatch(part, 9), 0, Qt::AlignVCenter);

  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(label(SystemDataWords::partLabel(part), BMType::system(14, QFont::DemiBold), BMPalette::ink(), 1));
  words->addWidget(label(SystemDataWords::detailLine(part), BMType::system(12), BMPalette::inkSecondary(), 2));
  line->addLayout(words, 1);

  const QString size = SystemDataWords::sizeText(part);
  auto* value = label(size, BMType::system(14, QFont::DemiBold),
                      size == "\u2014" ? BMPalette::inkTertiary() : BMPalette::ink(), 1);
  value->setMonospacedDigits(true);
  value->setAlignment(Qt::AlignRight);
  value->setFixedWidth(kSizeWidth);
  line->addWidget(value, 0, Qt::AlignVCenter);
  // A button takes the spacing of 12 and a holder of 190. A row without one adds 190 + 12 = 202 of
  // blank space itself, because a box layout puts no spacing of its own around a spacer.
  const std::optional<SystemDataWords::Action> action = SystemDataWords::action(part);
  if (action && isAvailable(*action, part)) {
    auto* area = new QHBoxLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->addStretch(1);
    auto* button = new BMButton(SystemDataWords::actionTitle(*action), BMButton::Style::bordered);
    button->setFontSize(12.5);
    // The action is captured by value, since the optional is local to this call.
    connect(button, &QAbstractButton::clicked, this, [this, action] { perform(*action); });
    area->addWidget(button, 0, Qt::AlignVCenter);
    auto* holder = new QWidget;
    holder->setFixedWidth(kShowWidth);
    holder->setLayout(area);
    line->addWidget(holder, 0, Qt::AlignVCenter);
  } else if (showColumn) {
    // The sizes line up with the buttons and the more row's amount.
    line->addSpacing(kShowWidth + line->spacing());
  }
  return row;
}

// A part can have an action that cannot be carried out here. Snapshots need a model and a part not
// noted as rootOnly; the two settings actions need a pane that was found at construction.
bool SystemDataSheet::isAvailable(SystemDataWords::Action action, const SystemDataPart& part) const {
  switch (action) {
    case SystemDataWords::Action::snapshots:
      return snapshots_ && part.note != SystemDataPart::Note::rootOnly;
    case SystemDataWords::Action::softwareUpdate:
    case SystemDataWords::Action::users:
      return installed_.contains(action);
  }
  return false;
}

void SystemDataSheet::perform(SystemDataWords::Action action) {
  switch (action) {
    case SystemDataWords::Action::snapshots:
      showSnapshots();
      break;
    case SystemDataWords::Action::softwareUpdate:
    case SystemDataWords::Action::users:
      // The test also covers the dereference of paneOf(), since `installed_` holds only actions
      // that have a pane.
      if (settings_ && installed_.contains(action))
        openSettingsPane(this, *settings_, *paneOf(action), SystemDataWords::actionTitle(action));
      break;
  }
}

// Opens the review under the same conditions as a row's button, but looks through all listable
// parts, so a snapshots part folded into the more row counts too. Without a measurement it does
// nothing, and the request is not remembered.
void SystemDataSheet::showSnapshotsIfOffered() {
  const std::optional<SystemDataBreakdown> breakdown = follower_->breakdown();
  if (!breakdown) return;
  for (const SystemDataPart& part : SystemDataWords::listableParts(*breakdown))
    if (SystemDataWords::action(part) == SystemDataWords::Action::snapshots &&
        isAvailable(SystemDataWords::Action::snapshots, part)) {
      showSnapshots();
      return;
    }
}

// Null when there is no host or its sheet is not a SnapshotsReview; the cast passes a null sheet
// through as null.
SnapshotsReview* SystemDataSheet::snapshotsReview() const {
  return snapshotsHost_ ? qobject_cast<SnapshotsReview*>(snapshotsHost_->sheet()) : nullptr;
}

// Does nothing without a model or while the review is up, so a second request cannot stack another
// one. The host is made on first use and reused while the sheet stays under the same parent.
void SystemDataSheet::showSnapshots() {
  if (!snapshots_ || showsSnapshots()) return;
  // Over the window area the sheet lies in, above the sheet.
  QWidget* area = parentWidget() ? parentWidget() : this;
  // If the sheet has moved to another parent since the last opening, the old host still belongs to
  // the former area and has to be replaced.
  if (snapshotsHost_ && snapshotsHost_->parentWidget() != area) delete snapshotsHost_;
  if (!snapshotsHost_) snapshotsHost_ = new BMSheetHost(area);
  // Nothing listed yet (Worth a look has not run): the review lists them.
  if (snapshots_->tool() == LocalSnapshotsModel::Tool::none) snapshots_->refresh();
  // The review is not a child of the sheet, so its callback holds a guarded pointer and does
  // nothing once the sheet is gone.
  QPointer<SystemDataSheet> self(this);
  auto* review = new SnapshotsReview(*snapshots_, [self] {
    if (self) self->closeSnapshots();
  });
  // Escape is the review's: it keeps its confirmation open.
  snapshotsHost_->present(review, {});
}

// Also runs whenever the sheet is put away, so it must accept a host that is missing or presents
// nothing.
void SystemDataSheet::closeSnapshots() {
  if (!snapshotsHost_ || !snapshotsHost_->isPresenting()) return;
  snapshotsHost_->dismiss();
  // Takes the focus back so that the next Escape goes to the sheet. A hidden sheet does not ask
  // for it.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
}

// The whole row is one button. Its amount and "Show" use the same fixed widths as a part row's
// amount and button, so the columns carry on through it.
QWidget* SystemDataSheet::moreRow(const std::vector<SystemDataPart>& further) {
  auto* row = new MoreRowButton;
  row->setMinimumHeight(46);
  const QString sentence = SystemDataWords::moreRowText(further);
  // The sentence is drawn by a child label, so the button needs it as a name of its own.
  row->setAccessibleName(sentence);
  // The top margin of 1 keeps the contents off the divider painted along the row's upper edge.
  QHBoxLayout* line = rowLine(row, 1, 0);
  line->addWidget(new MoreSquare, 0, Qt::AlignVCenter);
  // Wrapped in the room the row leaves: its whole width would widen the sheet.
  BMText* words = label(sentence, BMType::system(13.5), BMPalette::inkSecondary(), 2);
  words->setSizePolicy(QSizePolicy::Ignored, words->sizePolicy().verticalPolicy());
  line->addWidget(words, 1, Qt::AlignVCenter);
  auto* amount = label(text(formatByteCount(SystemDataWords::moreRowBytes(further))), BMType::system(13.5),
                       BMPalette::inkSecondary(), 1);
  amount->setMonospacedDigits(true);
  amount->setAlignment(Qt::AlignRight);
  amount->setFixedWidth(kSizeWidth);
  line->addWidget(amount, 0, Qt::AlignVCenter);
  auto* show = label(SystemDataWording::tr("Show \u203a"), BMType::system(13), BMPalette::accent(), 1);
  show->setAlignment(Qt::AlignRight);
  show->setFixedWidth(kShowWidth);
  line->addWidget(show, 0, Qt::AlignVCenter);
  // Comes after the labels have joined the layout, which makes them children of the row. Clicks on
  // them then go to the button.
  for (QWidget* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(row, &QAbstractButton::clicked, this, &SystemDataSheet::showAll);
  return row;
}

// Brings the sheet in line with the current breakdown. Without one it sets the title and summary,
// shows the measuring line and hides the bar; with one it updates the bar and makes new rows and
// footnotes.
void SystemDataSheet::rebuild() {
  const std::optional<SystemDataBreakdown> breakdown = follower_->breakdown();
  title_->setText(SystemDataWords::sheetTitle(breakdown));
  summary_->setText(SystemDataWords::sheetSummary(breakdown));
  measuring_->setVisible(!breakdown);

  // Deleting a widget also takes it out of the column, so the new ones do not pile up below the
  // old. The pointers are cleared because nothing replaces the widgets when there is no breakdown.
  delete parts_;
  delete footnotes_;
  parts_ = footnotes_ = nullptr;
  if (breakdown) {
    // A breakdown that names no parts still gets its rows and footnotes, but no bar.
    const bool hasBar = !breakdown->namedParts().empty();
    if (!bar_) {
      bar_ = new SystemDataStackedBar(*breakdown, 12);
      // Directly after the measuring line. Rows and footnotes are appended at the end, so the
      // order stays bar, rows, footnotes through later rebuilds.
      column_->insertWidget(column_->indexOf(measuring_) + 1, bar_);
    } else {
      bar_->setBreakdown(*breakdown);
    }
    bar_->setVisible(hasBar);

    parts_ = new QWidget;
    auto* list = new QVBoxLayout(parts_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // A breakdown without a total is split against 0.
    const SystemDataWords::Split split =
        SystemDataWords::splitParts(SystemDataWords::listableParts(*breakdown), breakdown->totalBytes.value_or(0));
    // With 5 parts shown and 3 further, the list has 5 rows and the more row; after showAll() it
    // has 8 rows and no more row.
    const bool moreRowShown = !split.further.empty() && !showsAll_;
    std::vector<SystemDataPart> listed = split.shown;
    // Appended at the end, so the rows already listed keep their places when the rest come in.
    if (showsAll_) listed.insert(listed.end(), split.further.begin(), split.further.end());
    // The action column is kept when a row has a button or the more row
    // its "Show", so the sizes line up.
    const bool showColumn = moreRowShown || std::any_of(listed.begin(), listed.end(), [this](const SystemDataPart& p) {
                              const std::optional<SystemDataWords::Action> a = SystemDataWords::action(p);
                              return a && isAvailable(*a, p);
                            });
    for (const SystemDataPart& part : listed) list->addWidget(partRow(part, showColumn));
    if (moreRowShown) list->addWidget(moreRow(split.further));
    column_->addWidget(parts_);

    footnotes_ = new QWidget;
    auto* notes = new QVBoxLayout(footnotes_);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(6);
    for (const SystemDataWords::Footnote& note : SystemDataWords::footnotes(*breakdown))
      notes->addWidget(label(note.text, BMType::system(12),
                             note.dim ? BMPalette::inkTertiary() : BMPalette::inkSecondary(), note.maxLines));
    column_->addWidget(footnotes_);
    // Shown now, not on a later turn: the sheet may be drawn before then.
    parts_->setVisible(true);
    // Hidden when there are no notes, as an empty widget would still cost the column its spacing
    // of 16.
    footnotes_->setVisible(notes->count() > 0);
  } else if (bar_) {
    // The bar is kept for the next breakdown rather than deleted.
    bar_->setVisible(false);
  }
  updateGeometry();
  // A sheet on screen inside a parent takes its new height at once, since the rows may have
  // changed it. Before it is shown its size is left alone.
  if (parentWidget() && isVisible()) resize(kWidth, sizeHint().height());
}

QSize SystemDataSheet::sizeHint() const {
  // Wrapped text makes the height depend on the width, so it is worked out for the fixed 700 when
  // the layout supports that.
  QLayout* lay = layout();
  return {kWidth, lay->hasHeightForWidth() ? lay->totalHeightForWidth(kWidth) : lay->sizeHint().height()};
}

// Asked on each showing and not just at construction, because the same sheet may come back after
// its measurement has gone stale.
void SystemDataSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  follower_->askForFreshMeasurement();
}

void SystemDataSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMSheetBackground::paint(painter, this, rect(), 20);
}

void SystemDataSheet::hideEvent(QHideEvent* event) {
  // Put away (not its window hidden): the review goes with it.
  if (isHidden()) closeSnapshots();
  QWidget::hideEvent(event);
}

// Escape is accepted even with no `onDismiss_`, so it does not travel on to the widgets behind the
// sheet. Other keys take their usual way.
void SystemDataSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onDismiss_) onDismiss_();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace bm
