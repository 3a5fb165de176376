/*
 * Builds the card for one group of identical files, with a row for each copy, and keeps both in
 * step with the review model. Rows refer to the group stored in the card and read ticks,
 * protection and stage from the model. Whether a row has a selector or a shared mark, a pill or a
 * note, is settled in its constructor; refresh() then updates ticks, notes and the select-all in
 * place. A click goes from the row's selector to the session, and shows once refresh() runs on the
 * card.
 */
#include "screens/reviews/DuplicateGroupCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/HomePath.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMDivider.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "screens/reviews/ReviewWords.h"
#include "vault/qt/RefusalWords.h"

namespace bm {
namespace {

// "Suggested keep": accent text on an accent wash capsule.
class KeepPill : public QWidget {
 public:
  // The width follows the text plus 8 on either side, while the height is pinned to 18; the fixed
  // policy keeps a layout from stretching the capsule.
  explicit KeepPill(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    auto* text =
        new BMText(ReviewWords::tr("Suggested keep"), BMType::system(11, QFont::DemiBold), BMPalette::accent(), this);
    text->setMaxLines(1);
    text->setIdealWidth(true);
    row->addWidget(text);
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  // Qt paints a parent before its children, so the wash lands beneath the text. The colour is
  // resolved for this widget at each paint, not stored.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect()), BMPalette::accentWash().in(this));
  }
};

// Outside the browsing stage the rows and the select-all offer no choice, so the callers below
// test this before asking what can be selected.
bool isBrowsing(const DuplicatesReviewModel& model) {
  return model.session().stage() == VaultReviewSession::Stage::browsing;
}

}  // namespace

// The base class is initialised first, so the title is read from `group` before the member
// initialiser moves it away. From the body on, only `group_` holds the files.
DuplicateGroupCard::DuplicateGroupCard(DuplicatesReviewModel& model, DuplicateGroup group, QWidget* parent)
    : ReviewSection(QString::fromStdString(group.fileName()), true, parent), model_(model), group_(std::move(group)) {
  setTrailing(trailingText(group_));
  if (const QString why = whyNothingCanGo(group_); !why.isEmpty()) {
    auto* holder = new QWidget(this);
    auto* inset = new QHBoxLayout(holder);
    inset->setContentsMargins(14, 9, 14, 0);
    inset->addWidget(new BMText(why, BMType::caption(), BMPalette::inkSecondary(), holder));
    rows()->addWidget(holder);
  }
  for (size_t i = 0; i < group_.files.size(); ++i) {
    // The divider goes before each row but the first, so three copies get two dividers and none
    // trails at the end.
    if (i > 0) rows()->addWidget(new BMDivider(14, 14, this));
    // The row keeps a reference to the group, so it must be given the member `group_`, which lives
    // as long as the card, and not the constructor's parameter.
    auto* row = new DuplicateCopyRow(model_, group_, group_.files[i], this);
    rows()->addWidget(row);
    rows_.push_back(row);
  }
  // The rows' constructors set no ticks or notes. This first call does, and it can't return early
  // because `shown_` is still false.
  refresh();
}

QString DuplicateGroupCard::trailingText(const DuplicateGroup& group) {
  // The copies are identical, so the first one's size on disk stands for each; an empty group
  // reads as 0 instead of touching front().
  const uint64_t each = group.files.empty() ? 0 : group.files.front().physicalBytes;
  if (group.extraCopies().empty())
    return tr("%1 copies · %2 each · nothing can go").arg(group.files.size()).arg(byteText(each));
  return tr("%1 copies · %2 each · %3 extra").arg(group.files.size()).arg(byteText(each), byteText(group.extraBytes()));
}

QString DuplicateGroupCard::whyNothingCanGo(const DuplicateGroup& group) {
  const std::vector<DuplicateFile> extras = group.extraCopies();
  // One extra copy that may move is enough for no explanation. An empty group also leaves here,
  // which keeps the front() below valid.
  if (group.files.empty() ||
      std::any_of(extras.begin(), extras.end(), [](const DuplicateFile& file) { return file.mayMove; }))
    return {};
  // Installers already used go with the Sweep, though not from here.
  const auto installers = static_cast<int>(std::count_if(
      extras.begin(), extras.end(), [](const DuplicateFile& file) { return file.usedInstallerOf.has_value(); }));
  // Without the test for more than zero, a group with no extras would compare 0 with 0 and count
  // as all installers. With three extras of which two are used installers, this is false and the
  // mixed wording is chosen.
  const bool allInstallers = installers > 0 && installers == static_cast<int>(extras.size());
  const bool noneMayMove =
      std::none_of(group.files.begin(), group.files.end(), [](const DuplicateFile& file) { return file.mayMove; });
  // Takes in the first copy as well as the extras. If that one may move, or an installer is
  // present, the reason is worded around the copy that stays.
  if (noneMayMove && installers == 0) return tr("Brindlemoor moves none of these copies, so nothing here can go.");
  const DuplicateFile& keep = group.files.front();
  const QString program = keep.startedBy ? QString::fromStdString(keep.startedBy->name) : QString();
  if (keep.startedBy && keep.startedBy->kind == ProgramUse::Kind::menuEntry) {
    if (allInstallers)
      return ReviewWords::tr(
                 "The copy the menu entry “%1” starts stays, and the Sweep moves the other(s) as installer(s) already "
                 "used.",
                 nullptr, installers)
          .arg(program);
    if (installers > 0)
      return tr("The copy the menu entry “%1” starts stays; the Sweep moves the installers already used, and none "
                "of the others can go.")
          .arg(program);
    return tr("The copy the menu entry “%1” starts stays, and none of the others can go.").arg(program);
  }
  // Menu entries have returned by now, so a program that is still set gets the command wording.
  if (keep.startedBy) {
    if (allInstallers)
      return ReviewWords::tr(
                 "The copy the command “%1” runs stays, and the Sweep moves the other(s) as installer(s) already used.",
                 nullptr, installers)
          .arg(program);
    if (installers > 0)
      return tr("The copy the command “%1” runs stays; the Sweep moves the installers already used, and none of "
                "the others can go.")
          .arg(program);
    return tr("The copy the command “%1” runs stays, and none of the others can go.").arg(program);
  }
  if (allInstallers)
    return ReviewWords::tr("One copy always stays, and the Sweep moves the other(s) as installer(s) already used.",
                           nullptr, installers);
  if (installers > 0)
    return tr("One copy always stays; the Sweep moves the installers already used, and none of the others can go.");
  return tr("One copy always stays, and none of the others can go.");
}

// Compares the ticks and the stage with what was last shown and returns if both match, which keeps
// a tick in one group from updating all the other cards. A change in protection alone isn't
// noticed here and needs a new card.
void DuplicateGroupCard::refresh() {
  std::vector<bool> ticks;
  // One flag per file, in the group's order: three copies with the second ticked give false, true,
  // false.
  for (const DuplicateFile& file : group_.files) ticks.push_back(model_.session().selection().count(file.path) > 0);
  const bool browsing = isBrowsing(model_);
  if (shown_ && ticks == shownTicks_ && browsing == shownBrowsing_) return;
  shown_ = true;
  shownTicks_ = std::move(ticks);
  shownBrowsing_ = browsing;
  const std::vector<std::string> paths = model_.selectablePaths(group_);
  // Stays unset when no path can be selected or the stage isn't browsing, so the section is given
  // no tick state to show.
  std::optional<BMTicked> state;
  if (!paths.empty() && isBrowsing(model_)) state = toBMTicked(model_.tickState(paths));
  setSelectAll(state, [this](bool select) { model_.setSelection(select, {group_}); });
  for (DuplicateCopyRow* row : rows_) row->refresh();
}

DuplicateCopyRow::DuplicateCopyRow(DuplicatesReviewModel& model, const DuplicateGroup& group, DuplicateFile file,
                                   QWidget* parent)
    : ReviewRowFrame(BMPalette::accentWashFaint(), parent), model_(model), group_(group), file_(std::move(file)) {
  const auto protection = model_.protection().find(file_.path);
  // An installer already used is the Sweep's to move, never one this
  // review shields: it says so instead of a Protected pill.
  const bool isProtected = protection != model_.protection().end() && !file_.usedInstallerOf;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(12);
  // A protected copy gets a selector even if it shares its space, so that the selector can show
  // the protected state. The mark is left for unprotected shared copies, and `selector_` then
  // stays null.
  if (!file_.isShared() || isProtected) {
    selector_ = new ReviewSelector([this] { model_.session().toggle(file_.path); }, this);
    row->addWidget(selector_);
  } else {
    auto* mark = new BMSymbolView("square.on.square", 11, QFont::Normal, BMPalette::inkTertiary(), this);
    mark->setFixedWidth(18);
    mark->setToolTip(tr("Shares its space with another name, so removing it alone frees nothing"));
    row->addWidget(mark);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  auto* path = new BMText(QString::fromStdString(abbreviatedHomePath(file_.path, model_.scope().home)),
                          BMType::mono(12.5), BMPalette::ink(), this);
  // Cutting in the middle keeps both the leading folders and the file name readable.
  path->setMaxLines(1);
  path->setTruncation(BMText::Truncation::middle);
  line->addWidget(path, 1);
  if (file_.path == group_.suggestedKeep) line->addWidget(new KeepPill(this));
  column->addLayout(line);
  // `isProtected` implies the lookup found an entry, so `protection->second` may be read here.
  // This branch leaves `note_` null, which refresh() has to allow for.
  if (isProtected) {
    auto* pill = new ReviewProtectedPill(RefusalWords::sentence(protection->second), this);
    column->addWidget(pill, 0, Qt::AlignLeft);
  } else {
    note_ = new BMText({}, BMType::caption(), BMPalette::inkTertiary(), this);
    note_->setMaxLines(1);
    column->addWidget(note_);
  }
  // The stretch gives the spare width to this column, which pushes the date and the reveal button
  // to the far edge.
  row->addLayout(column, 1);
  auto* added = new BMText(tr("Added %1").arg(monthYearText(file_.born.secondsSince1970)), BMType::footnote(),
                           BMPalette::inkSecondary(), this);
  added->setMaxLines(1);
  added->setIdealWidth(true);
  row->addWidget(added);
  row->addWidget(makeRevealButton(
      isProtected, [this] { revealInFileManager(this, {file_.path}); }, this));
  // The visible path is abbreviated and may be cut, so assistive tools get the full one.
  setAccessibleName(QString::fromStdString(file_.path));
}

// The first matching case wins, so the order matters: a suggested keep that also shares its space
// gets the note about sharing, not the one about being kept.
QString DuplicateCopyRow::noteText(const DuplicatesReviewModel& model, const DuplicateGroup& group,
                                   const DuplicateFile& file) {
  if (file.usedInstallerOf)
    return tr("%1 is installed \u2014 the Sweep moves this installer")
        .arg(QString::fromStdString(*file.usedInstallerOf));
  if (!file.sharedWith.empty()) {
    const auto others = static_cast<int>(file.sharedWith.size());
    return ReviewWords::tr("Shares its space with %n other name(s) (a clone or hard link) — nothing to free here",
                           nullptr, others);
  }
  // Reached when the copy counts as shared but no other names are listed, so the text gives no
  // count.
  if (file.isShared()) return tr("Its blocks are shared with a reflinked copy — nothing to free here");
  if (file.path == group.suggestedKeep) {
    if (file.startedBy && file.startedBy->kind == ProgramUse::Kind::menuEntry)
      return tr("The menu entry “%1” starts this copy, so it stays").arg(QString::fromStdString(file.startedBy->name));
    if (file.startedBy)
      return tr("The command “%1” runs this copy, so it stays").arg(QString::fromStdString(file.startedBy->name));
    return tr("Oldest copy in your own folders");
  }
  const bool ticked = model.session().selection().count(file.path) > 0;
  const bool selectable = isBrowsing(model) && model.canSelect(file, group);
  // Limited to browsing, since in other stages nothing is selectable and the sentence would appear
  // under unticked copies for the wrong reason. With three copies and two ticked, the third gets
  // it if canSelect() refuses it.
  if (!selectable && !ticked && isBrowsing(model)) return tr("The last copy in a group always stays");
  return {};
}

void DuplicateCopyRow::refresh() {
  const bool ticked = model_.session().selection().count(file_.path) > 0;
  setWashed(ticked);
  if (selector_)
    selector_->setState(ticked, isBrowsing(model_) && model_.canSelect(file_, group_),
                        model_.protection().count(file_.path) > 0 && !file_.usedInstallerOf);
  if (note_) {
    const QString text = noteText(model_, group_, file_);
    note_->setText(text);
    // An empty note is hidden so that it takes no line or spacing under the path.
    note_->setVisible(!text.isEmpty());
  }
}

}  // namespace bm
