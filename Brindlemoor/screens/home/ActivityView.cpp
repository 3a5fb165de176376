/*
 * Keeps one feed of reclaims and noticed changes in step with the journal, the sources, the
 * preferences, the Trash and the Put Back queue. Each of these only asks for a rebuild through
 * scheduleRebuild; rebuildNow then replaces items_, heights_, newest_, now_ and skipped_ together
 * and reloads the list. The list pulls what it needs through five callbacks that index items_ and
 * heights_ unchecked, so the two must have equal length whenever it asks. Row actions never edit a
 * row: they change the preferences, the journal or notes_, and the next rebuild brings the result
 * back.
 */
#include "screens/home/ActivityView.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>
#include <unordered_map>

#include "disk/qt/ActivitySources.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMVirtualRows.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "screens/home/ActivityRows.h"
#include "screens/home/ActivityWords.h"
#include "sweep/SkippedTargets.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"
#include "vault/qt/TrashPresence.h"

namespace bm {
namespace {

// Shared by the list's kind callback and makeRow; bindRow casts by the same isEntry() test, so the
// three must agree.
enum RowKind { entryRow = 0, eventRow = 1 };

QWidget* emptyState() {
  auto* holder = new QWidget();
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 48, 0, 48);
  column->setSpacing(10);
  column->addWidget(
      new BMText(ActivityWords::tr("Nothing moved yet"), BMType::system(15, QFont::Bold), BMPalette::ink()), 0,
      Qt::AlignHCenter);
  auto* note =
      new BMText(ActivityWords::tr("When you reclaim space, every item is listed here with a way to put it back."),
                 BMType::footnote(), BMPalette::inkSecondary());
  note->setAlignment(Qt::AlignHCenter);
  column->addWidget(note);
  return holder;
}

// Runs while the page's members are being initialized, so a missing pool stops construction before
// any observer is registered.
TrashPresence* ownPresence(WorkerPool* workers, QObject* parent) {
  if (!workers) throw std::invalid_argument("The Activity page needs a worker pool or a Trash presence");
  return new TrashPresence({}, workers->runner(), parent);
}

}  // namespace

// The closure shares ownership of `paths` but holds the Trash, the center and the workers by
// reference, so those three must outlive every page that uses the environment. `presence` stays
// null, which makes the page create its own on `workers`.
ActivityView::Environment ActivityView::Environment::live(std::shared_ptr<const PathPolicy> paths, Trash& trash,
                                                          WorkCenter& center, WorkerPool& workers) {
  Environment env;
  env.putBack = [paths, &trash, &center, &workers](ReclaimJournal& journal, const Uuid& entry,
                                                   const std::optional<std::string>& group, PutBackDone done) {
    // The qualification is needed: inside this member function a plain putBack would name the
    // environment's own field.
    bm::putBack(journal, entry, group, std::move(done), center, trash, paths, workers);
  };
  env.workers = &workers;
  env.putBacks = &PutBackQueue::of(center);
  env.now = Date::now;
  env.trashFiles = paths->paths().trash + "/files";
  env.home = paths->home();
  return env;
}

// presence_ reads env_ and not the parameter, which has been moved from by then; this works
// because env_ is declared before presence_ in the class.
ActivityView::ActivityView(ReclaimJournal& journal, ActivitySources& sources, PreferenceStore& preferences,
                           QWidget* chart, std::function<void(BMSection)> onOpen, Environment environment,
                           QWidget* parent)
    : QWidget(parent),
      journal_(journal),
      sources_(sources),
      preferences_(preferences),
      onOpen_(std::move(onOpen)),
      env_(std::move(environment)),
      presence_(env_.presence ? env_.presence : ownPresence(env_.workers, this)),
      empty_(emptyState()),
      panel_(new BMPanel(14)),
      rows_(nullptr),
      trashSettle_(new QTimer(this)) {
  // rebuildNow calls the clock without a check, first at the end of this constructor, so an
  // environment without one gets the real time.
  if (!env_.now) env_.now = Date::now;
  rows_ = new BMVirtualRows({[this] { return static_cast<int>(items_.size()); },
                             [this](int index) { return items_[index].isEntry() ? entryRow : eventRow; },
                             [this](int index, int width) { return rowHeight(index, width); },
                             [this](int kind) { return makeRow(kind); },
                             [this](QWidget* row, int index) { bindRow(row, index); }});
  auto* panelColumn = new QVBoxLayout(panel_);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->addWidget(rows_);

  auto* title = new BMText(tr("Activity"), BMType::system(30, QFont::DemiBold), BMPalette::ink());
  title->setTracking(-0.6);
  title->setMonospacedDigits(true);
  auto* subtitle = new BMText(tr("Everything Brindlemoor moved to the Trash, and what changed on its own."),
                              BMType::system(14), BMPalette::inkSecondary());
  subtitle->setMaxLines(1);
  auto* header = new QWidget();
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(6);
  headerColumn->addWidget(title);
  headerColumn->addWidget(subtitle);

  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(30, 26, 30, 20);
  column->setSpacing(14);
  column->addWidget(header);
  if (chart) column->addWidget(chart);
  // The empty state and the panel both sit in the column for good; rebuildNow shows exactly one of
  // them. The stretch below takes the spare height, so a short feed stays at the top.
  column->addWidget(empty_);
  column->addWidget(panel_);
  column->addStretch(1);
  auto* scroll = new BMScroll(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  setAccessibleName(tr("Activity"));

  journalObserver_ = followJournalOnMainThread(journal_, this, [](ActivityView& view) { view.scheduleRebuild(); });
  // Other preference keys are ignored, so they cost no rebuild. This observer is also how
  // skipTargets and unskipTargets reach the screen, since neither touches skipped_ itself.
  preferenceObserver_ = preferences_.addObserver([guard = QPointer<ActivityView>(this)](const std::string& key) {
    if (guard && key == kSkippedTargetsKey) guard->scheduleRebuild();
  });
  connect(&sources_, &ActivitySources::changed, this, &ActivityView::scheduleRebuild);
  connect(presence_, &TrashPresence::changed, this, &ActivityView::scheduleRebuild);
  if (env_.putBacks) connect(env_.putBacks, &PutBackQueue::puttingBackChanged, this, &ActivityView::scheduleRebuild);
  // Starting a running timer begins its wait again, so a burst of changes in the Trash ends in one
  // look: changes at 0, 100 and 200 ms lead to a single refresh at 450 ms.
  trashSettle_->setSingleShot(true);
  trashSettle_->setInterval(250);
  connect(trashSettle_, &QTimer::timeout, this, [this] { presence_->refresh(entries(), true); });
  // Fills the feed before the constructor returns. titles_ is still empty here; the first
  // showEvent loads it and asks for another rebuild.
  rebuildNow();
}

// The two observers belong to objects the page only refers to, so they are removed by hand; the Qt
// connections end with the page.
ActivityView::~ActivityView() {
  journal_.removeObserver(journalObserver_);
  preferences_.removeObserver(preferenceObserver_);
}

// Copies the feed's entries in feed order, leaving out events. This is the list presence_ is asked
// to look at.
std::vector<JournalEntry> ActivityView::entries() const {
  std::vector<JournalEntry> withItems;
  for (const ActivityItem& item : items_)
    if (item.isEntry()) withItems.push_back(item.entry());
  return withItems;
}

void ActivityView::scheduleRebuild() {
  rebuildLater_.request();
}

void ActivityView::rebuildNow() {
  // This run covers whatever request is still waiting, so a direct call does not lead to a second
  // rebuild on the next turn.
  rebuildLater_.cancel();
  // One instant serves the whole rebuild, so the feed and each row's "Today" or "Yesterday" are
  // judged against the same time until the next one.
  now_ = env_.now();
  // Must precede the height keys below, because an event's state asks alreadySkipped, which reads
  // this set.
  skipped_ = loadSkippedTargets(preferences_);
  // Old heights are set aside by item id before items_ is replaced, since a new item at the front
  // shifts every index: the row at 0 may come back at 1 and still find its heights.
  std::unordered_map<std::string, RowHeights> measured;
  for (size_t i = 0; i < items_.size() && i < heights_.size(); ++i)
    measured.emplace(items_[i].id(), std::move(heights_[i]));
  items_ = makeActivityItems(journal_.entries(), sources_.folderSnapshots(), sources_.departedApps(), titles_, now_);
  // Takes the first entry that has items, which relies on the journal listing its newest entry
  // first. With no such entry newest_ stays empty and no row is tinted.
  newest_.reset();
  for (const JournalEntry& entry : journal_.entries())
    if (!entry.items.empty()) {
      newest_ = entry.id;
      break;
    }
  heights_.assign(items_.size(), {});
  for (size_t i = 0; i < items_.size(); ++i) {
    const int index = static_cast<int>(i);
    // The key comes from the new state. A row measured at widths 600 and 640 keeps both heights if
    // its key is the same as before; otherwise it starts with the new key and no heights, and is
    // measured when the list asks.
    QString key = heightKey(index);
    const auto found = measured.find(items_[i].id());
    if (found != measured.end() && found->second.key == key)
      heights_[i] = std::move(found->second);
    else
      heights_[i].key = std::move(key);
  }
  empty_->setVisible(items_.empty());
  panel_->setVisible(!items_.empty());
  // Comes after items_ and heights_ are complete, because the list's callbacks read both.
  rows_->reload();
  // Entries whose restored items changed are looked at again.
  presence_->refresh(entries(), false);
}

// An event without targets counts as not skipped, where the loop alone would say yes. One missing
// target is enough for no: with targets a and b and only a skipped, the result is false.
bool ActivityView::alreadySkipped(const ActivityEvent& event) const {
  if (event.targets.empty()) return false;
  for (const std::string& target : event.targets)
    if (!skipped_.count(target)) return false;
  return true;
}

// A row gets its content only from bindRow, and its actions hand over an entry id or targets
// instead of an index, so they still name the right item after the feed has shifted.
QWidget* ActivityView::makeRow(int kind) {
  if (kind == entryRow)
    return new ActivityEntryRow(
        [this](const Uuid& entry, const std::optional<std::string>& group) { startPutBack(entry, group); });
  ActivityEventRow::Actions actions;
  actions.review = [this] {
    if (onOpen_) onOpen_(BMSection::apps);
  };
  actions.skip = [this](const std::vector<std::string>& targets) { skipTargets(targets); };
  actions.unskip = [this](const std::vector<std::string>& targets) { unskipTargets(targets); };
  return new ActivityEventRow(std::move(actions));
}

namespace {

// A single row is both first and last; of three rows, index 0 is first and index 2 is last.
ActivityRowFrame frameOf(size_t index, size_t count, bool tinted) {
  return {index == 0, index + 1 == count, tinted};
}

}  // namespace

// With `drawn` false the tint and the date keep their defaults, so neither can influence a height
// or its key. What presence_ does not know yet reads as not in the Trash; its changed signal later
// brings a rebuild with the answer.
ActivityEntryRow::State ActivityView::entryState(int index, bool drawn) const {
  const JournalEntry& entry = items_[index].entry();
  ActivityEntryRow::State state;
  state.entry = entry;
  state.frame = frameOf(index, items_.size(), drawn && newest_ == entry.id);
  state.home = env_.home;
  state.stillInTrash = presence_->stillInTrash(entry).value_or(false);
  state.busy = env_.putBacks && env_.putBacks->isPuttingBack(entry.id);
  if (const auto found = notes_.find(entry.id); found != notes_.end()) state.note = found->second;
  if (drawn) state.dateText = ActivityWords::date(entry.date, now_);
  return state;
}

// The date is filled in even for measuring, unlike an entry's, because it is part of the detail
// line and can change how that line wraps.
ActivityEventRow::State ActivityView::eventState(int index) const {
  const ActivityEvent& event = items_[index].event();
  return {event, frameOf(index, items_.size(), false), alreadySkipped(event), ActivityWords::date(event.date, now_)};
}

// Builds the key from the same undrawn state that rowHeight measures; if the two differed, a
// cached height could outlive the content it was measured for.
QString ActivityView::heightKey(int index) const {
  return items_[index].isEntry() ? ActivityEntryRow::heightKey(entryState(index, false))
                                 : ActivityEventRow::heightKey(eventState(index));
}

void ActivityView::bindRow(QWidget* row, int index) {
  if (items_[index].isEntry())
    static_cast<ActivityEntryRow*>(row)->bind(entryState(index, true));
  else
    static_cast<ActivityEventRow*>(row)->bind(eventState(index));
}

// Fills the mutable cache as the list asks. New fonts make every measured height stale but leave
// the content as it was, so only the widths are cleared and the keys stay.
int ActivityView::rowHeight(int index, int width) const {
  const unsigned fonts = textLayoutCache::generation();
  if (fonts != heightFonts_) {
    for (RowHeights& row : heights_) row.byWidth.clear();
    heightFonts_ = fonts;
  }
  // Every change of a row's content goes through rebuildNow, which drops the
  // heights of rows whose key changed.
  RowHeights& row = heights_[index];
  if (const auto found = row.byWidth.find(width); found != row.byWidth.end()) return found->second;
  const int height = items_[index].isEntry() ? ActivityEntryRow::heightFor(entryState(index, false), width)
                                             : ActivityEventRow::heightFor(eventState(index), width);
  row.byWidth.emplace(width, height);
  return height;
}

// Does nothing when the environment cannot put back. The callback keeps its own copy of the
// entry's id, as the caller's reference may be gone when the job ends. A later outcome for the
// same entry replaces its note, and notes last as long as the page.
void ActivityView::startPutBack(const Uuid& entry, const std::optional<std::string>& group) {
  if (!env_.putBack) return;
  // The outcome is this page's; a page that is gone by then only leaves the
  // journal's own record.
  env_.putBack(journal_, entry, group, [guard = QPointer<ActivityView>(this), entry](const PutBackSummary& summary) {
    if (!guard) return;
    guard->notes_[entry] = putBackOutcomeLine(summary);
    guard->scheduleRebuild();
  });
}

std::optional<QString> ActivityView::note(const Uuid& entry) const {
  const auto found = notes_.find(entry);
  if (found == notes_.end()) return std::nullopt;
  return found->second;
}

// Starts from the saved set and not from skipped_, which is only as fresh as the last rebuild.
// Saved {a} with targets a and b becomes {a, b}.
void ActivityView::skipTargets(const std::vector<std::string>& targets) {
  std::set<std::string> skipped = loadSkippedTargets(preferences_);
  skipped.insert(targets.begin(), targets.end());
  saveSkippedTargets(skipped, preferences_);
}

void ActivityView::unskipTargets(const std::vector<std::string>& targets) {
  std::set<std::string> skipped = loadSkippedTargets(preferences_);
  for (const std::string& target : targets) skipped.erase(target);
  saveSkippedTargets(skipped, preferences_);
}

// The Trash is not watched while the page is hidden, so each show looks at it again. The watcher
// is made only if none exists, since a widget can get another show event without a hide between
// them.
void ActivityView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (titles_.empty()) {
    titles_ = catalogTitles();
    scheduleRebuild();
  }
  presence_->refresh(entries(), true);
  if (!env_.trashFiles.empty() && !trashWatcher_) {
    trashWatcher_ = new QFileSystemWatcher(this);
    trashWatcher_->addPath(QString::fromStdString(env_.trashFiles));
    // Picks start() without arguments, which keeps the 250 ms interval.
    connect(trashWatcher_, &QFileSystemWatcher::directoryChanged, trashSettle_, qOverload<>(&QTimer::start));
  }
}

// Deleting the watcher also ends its connection, and the null pointer lets the next showEvent make
// a new one. A wait in progress is dropped, because that show refreshes anyway.
void ActivityView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  delete trashWatcher_;
  trashWatcher_ = nullptr;
  trashSettle_->stop();
}

}  // namespace bm
