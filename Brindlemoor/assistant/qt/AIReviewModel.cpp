/*
 * Holds what the review model knows about reviewed folders and works out what screens show from
 * it. Each change to a folder's state goes through writeState, which discards the derived lists,
 * notifies, then drops ticks that no longer fit. The lists are rebuilt on the next read, and
 * totals, selections and confirmation lines are computed from them on demand. Ticks are kept as
 * suggestion ids, with the paths each was given on beside them, so a changed suggestion loses its
 * tick. For a move, selectedPaths says what to plan and confirmTrashItems checks the plan against
 * the ticks.
 */
#include "assistant/qt/AIReviewModel.h"

#include <QPointer>
#include <algorithm>
#include <stdexcept>

#include "assistant/qt/IntelligenceCenter.h"
#include "base/HomePath.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/NumberText.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {

// The lists derived from the states, built on first use after a change.
struct AIReviewModel::Derived {
  // Largest suggested total first; folders with equal totals stay in path order, because states_
  // is a map keyed by root.
  std::vector<FolderResult> results;
  // Copied from the sorted results, so suggestions of equal size keep the order of their folders.
  std::vector<VerifiedSuggestion> suggestions;
};

namespace {

// Without a root every suggestion passes. The comparison is exact: a suggestion from a review of a
// sub-folder does not belong to its parent's root.
bool inRoot(const VerifiedSuggestion& suggestion, const std::optional<std::string>& root) {
  return !root || suggestion.root == *root;
}

}  // namespace

// These words are what setMode stores and parseAIReviewMode reads back. Changing one here alone
// would make a stored choice read as no choice.
std::string_view rawValue(AIReviewMode mode) {
  return mode == AIReviewMode::automatic ? "automatic" : "onRequest";
}

std::optional<AIReviewMode> parseAIReviewMode(std::string_view text) {
  if (text == "automatic") return AIReviewMode::automatic;
  if (text == "onRequest") return AIReviewMode::onRequest;
  return std::nullopt;
}

// Saturates rather than wraps, since results() sorts by this total and a wrapped sum would put a
// huge folder near the end.
uint64_t AIFolderResult::suggestedBytes() const {
  uint64_t total = 0;
  for (const VerifiedSuggestion& suggestion : suggestions) total = saturatingAdd(total, suggestion.bytes);
  return total;
}

// Leaves `now` unset; the constructor fills it with Date::now.
AIReviewModel::Environment AIReviewModel::Environment::system(IntelligenceCenter& center, PreferenceStore* defaults,
                                                              std::shared_ptr<const PathPolicy> paths,
                                                              WorkerPool& workers) {
  Environment environment;
  environment.submit = workers.runner();
  environment.center = &center;
  environment.defaults = defaults;
  environment.paths = paths;
  // Captures its own shared pointer to the policy, so a walk on a worker does not depend on the
  // model for it. This copy must be taken before `paths` is moved into the planner below.
  environment.measure = [paths](const std::string& path, std::chrono::system_clock::time_point deadline,
                                std::stop_token stop) { return collectReviewTree(*paths, path, deadline, stop); };
  environment.plan = defaultSuggestionPlanner(std::move(paths));
  environment.catalogue = [](DistributionMode distribution) { return catalogTargets(distribution); };
  return environment;
}

// Fails at construction rather than at first use, because home(), center() and paths() dereference
// these pointers unchecked. A missing clock gets a default instead.
AIReviewModel::AIReviewModel(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {
  if (!env_.paths) throw std::invalid_argument("The assistant's review was given no path policy.");
  if (!env_.center) throw std::invalid_argument("The assistant's review was given no assistant.");
  if (!env_.submit) throw std::invalid_argument("The assistant's review was given nowhere to work.");
  if (!env_.now) env_.now = Date::now;
}

const std::string& AIReviewModel::home() const {
  return env_.paths->home();
}

IntelligenceCenter& AIReviewModel::center() const {
  return *env_.center;
}

// Passes a QPointer, which turns null when the model is destroyed, instead of a bare pointer that
// would dangle while the task waits.
void AIReviewModel::later(std::function<void()> task) {
  postToMainThread(QPointer<AIReviewModel>(this), std::move(task));
}

// --- Stored properties ---------------------------------------------------

void AIReviewModel::setConsentRequest(std::optional<ConsentRequest> request) {
  assignNotifying(this, consentRequest_, std::move(request), &AIReviewModel::consentRequestChanged);
}

void AIReviewModel::setShowingFacts(std::optional<FolderResult> result) {
  assignNotifying(this, showingFacts_, std::move(result), &AIReviewModel::showingFactsChanged);
}

void AIReviewModel::setMoveInProgress(bool moving) {
  assignNotifying(this, moveInProgress_, moving, &AIReviewModel::moveInProgressChanged);
}

void AIReviewModel::setMovedWithSweep(bool withSweep) {
  assignNotifying(this, movedWithSweep_, withSweep, &AIReviewModel::movedWithSweepChanged);
}

// The reclaim is set before the progress flag, so a listener to moveInProgressChanged can already
// read whose move began. resetMoveState goes the other way round and clears the reclaim last.
void AIReviewModel::beginMove(Uuid reclaim) {
  assignNotifying(this, moveReclaim_, std::optional<Uuid>(reclaim), &AIReviewModel::moveReclaimChanged);
  setMovedWithSweep(false);
  setMoveInProgress(true);
}

void AIReviewModel::resetMoveState() {
  setMoveInProgress(false);
  setMovedWithSweep(false);
  assignNotifying(this, moveReclaim_, std::optional<Uuid>(), &AIReviewModel::moveReclaimChanged);
}

// No store, no stored value and an unknown word all read as no choice made.
std::optional<AIReviewModel::Mode> AIReviewModel::mode() const {
  if (!env_.defaults) return std::nullopt;
  const std::optional<std::string> stored = env_.defaults->stringValue(modeKey);
  return stored ? parseAIReviewMode(*stored) : std::nullopt;
}

// The revision goes up on every call, even with no store or an unchanged mode, so whoever follows
// it reads the mode again.
void AIReviewModel::setMode(std::optional<Mode> mode) {
  if (env_.defaults) {
    if (mode)
      env_.defaults->setString(modeKey, std::string(rawValue(*mode)));
    else
      env_.defaults->remove(modeKey);
  }
  ++modeRevision_;
  emit modeRevisionChanged();
}

// --- States and what derives from them -----------------------------------

void AIReviewModel::writeState(const std::string& root, std::optional<State> state) {
  // An empty `state` forgets the folder altogether.
  if (state)
    states_[root] = std::move(*state);
  else
    states_.erase(root);
  // Must come before the signal: a listener that calls results() would otherwise get the lists of
  // the old states.
  derived_.reset();
  emit statesChanged();
  pruneSelection();
}

// The returned reference holds until the next writeState, which drops the lists; copy what must
// outlive a state change.
const std::vector<AIReviewModel::FolderResult>& AIReviewModel::results() const {
  if (!derived_) {
    auto derived = std::make_shared<Derived>();
    for (const auto& [root, state] : states_)
      if (state.kind == State::Kind::done && state.result) derived->results.push_back(*state.result);
    std::stable_sort(
        derived->results.begin(), derived->results.end(),
        [](const FolderResult& a, const FolderResult& b) { return a.suggestedBytes() > b.suggestedBytes(); });
    for (const FolderResult& result : derived->results)
      derived->suggestions.insert(derived->suggestions.end(), result.suggestions.begin(), result.suggestions.end());
    // Sorts across folders. If folder A suggests 5 and 3 and folder B suggests 6, the results run
    // A (8), B (6), but the suggestions run 6, 5, 3.
    std::stable_sort(derived->suggestions.begin(), derived->suggestions.end(),
                     [](const VerifiedSuggestion& a, const VerifiedSuggestion& b) { return a.bytes > b.bytes; });
    derived_ = std::move(derived);
  }
  return derived_->results;
}

const std::vector<VerifiedSuggestion>& AIReviewModel::allSuggestions() const {
  // Called for its side effect: it fills derived_, which is null after a state change.
  results();
  return derived_->suggestions;
}

std::vector<VerifiedSuggestion> AIReviewModel::movableSuggestions(const std::optional<std::string>& root) const {
  std::vector<VerifiedSuggestion> movable;
  for (const VerifiedSuggestion& suggestion : allSuggestions())
    if (suggestion.isMovable() && inRoot(suggestion, root)) movable.push_back(suggestion);
  return movable;
}

std::vector<VerifiedSuggestion> AIReviewModel::selectedSuggestions(const std::optional<std::string>& root) const {
  std::vector<VerifiedSuggestion> selected;
  for (const VerifiedSuggestion& suggestion : allSuggestions())
    if (suggestion.isMovable() && inRoot(suggestion, root) && selection_.contains(suggestion.id()))
      selected.push_back(suggestion);
  return selected;
}

std::vector<std::string> AIReviewModel::selectedPaths() const {
  return outermostPaths(suggestionPaths(selectedSuggestions()));
}

uint64_t AIReviewModel::selectedBytes() const {
  uint64_t total = 0;
  for (const VerifiedSuggestion& suggestion : selectedSuggestions()) total = saturatingAdd(total, suggestion.bytes);
  return total;
}

uint64_t AIReviewModel::movableBytes() const {
  uint64_t total = 0;
  for (const VerifiedSuggestion& suggestion : movableSuggestions()) total = saturatingAdd(total, suggestion.bytes);
  return total;
}

std::set<std::string> AIReviewModel::suggestedPaths() const {
  std::set<std::string> paths;
  for (const VerifiedSuggestion& suggestion : movableSuggestions())
    paths.insert(suggestion.paths.begin(), suggestion.paths.end());
  return paths;
}

// A running or failed folder gives nothing, the same as a folder never reviewed; state() tells
// them apart.
std::optional<AIReviewModel::FolderResult> AIReviewModel::result(const std::string& root) const {
  auto found = states_.find(root);
  if (found == states_.end() || found->second.kind != State::Kind::done) return std::nullopt;
  return found->second.result;
}

std::optional<AIReviewModel::State> AIReviewModel::state(const std::string& root) const {
  auto found = states_.find(root);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

// --- Selection ----------------------------------------------------------

AITickState AIReviewModel::selectionState(const std::optional<std::string>& root) const {
  size_t movable = 0;
  size_t ticked = 0;
  for (const VerifiedSuggestion& suggestion : allSuggestions()) {
    if (!suggestion.isMovable() || !inRoot(suggestion, root)) continue;
    ++movable;
    if (selection_.contains(suggestion.id())) ++ticked;
  }
  // The zero test has to come first: with nothing movable, 0 < 0 is false and the line below would
  // answer `all`. With 3 movable and 2 ticked the answer is `some`.
  if (movable == 0 || ticked == 0) return AITickState::none;
  return ticked < movable ? AITickState::some : AITickState::all;
}

// `always` makes ticking notify even when the set stays the same, as when everything is ticked
// twice; pruning passes false and stays silent then. Paths of ids outside the new set are dropped
// first, so tickedPaths_ holds no entry for an unticked suggestion.
void AIReviewModel::setSelection(std::set<std::string> selection, bool always) {
  std::erase_if(tickedPaths_, [&](const auto& entry) { return !selection.contains(entry.first); });
  if (selection == selection_) {
    if (always) emit selectionChanged();
    return;
  }
  selection_ = std::move(selection);
  emit selectionChanged();
}

void AIReviewModel::toggleSuggestion(const VerifiedSuggestion& suggestion) {
  if (!suggestion.isMovable()) return;
  std::set<std::string> selection = selection_;
  const std::string id = suggestion.id();
  // erase returns 0 when the id was not ticked, so this one call both unticks and tells whether to
  // tick. The paths are recorded before setSelection, which keeps them because the id is in the
  // new set.
  if (selection.erase(id) == 0) {
    selection.insert(id);
    tickedPaths_[id] = suggestion.paths;
  }
  setSelection(std::move(selection), true);
}

void AIReviewModel::setAllSelected(bool selected, const std::optional<std::string>& root) {
  // Works on a copy, since setSelection compares the new set with selection_. Ticks outside `root`
  // are carried over untouched.
  std::set<std::string> selection = selection_;
  for (const VerifiedSuggestion& suggestion : movableSuggestions(root)) {
    if (selected) {
      selection.insert(suggestion.id());
      // Also refreshes the paths of a suggestion that was ticked already.
      tickedPaths_[suggestion.id()] = suggestion.paths;
    } else {
      selection.erase(suggestion.id());
    }
  }
  setSelection(std::move(selection), true);
}

// Rebuilds the ticks from the current suggestions, so ids that vanished or became blocked fall
// away. The path lists must be equal, order included: a tick given on /a and /b is lost when a new
// review puts /a, /b and /c under the same id, as the user never agreed to /c.
void AIReviewModel::pruneSelection() {
  std::set<std::string> kept;
  for (const VerifiedSuggestion& suggestion : allSuggestions()) {
    if (!suggestion.isMovable() || !selection_.contains(suggestion.id())) continue;
    auto ticked = tickedPaths_.find(suggestion.id());
    if (ticked != tickedPaths_.end() && ticked->second == suggestion.paths) kept.insert(suggestion.id());
  }
  setSelection(std::move(kept), false);
}

// --- Catalogue and confirmation ----------------------------------------

std::shared_ptr<const CatalogIndex> AIReviewModel::sharedCatalogIndex(DistributionMode distribution) {
  // One index is kept, for the distribution asked last; alternating between two rebuilds it each
  // time. Callers that hold the shared pointer keep their index after it is replaced.
  if (!catalogCache_ || catalogCache_->first != distribution) {
    const auto targets = env_.catalogue ? env_.catalogue(distribution) : std::vector<Target>{};
    catalogCache_.emplace(distribution,
                          std::make_shared<const CatalogIndex>(CatalogIndex::build(*env_.paths, targets)));
  }
  return catalogCache_->second;
}

// The reference may dangle once another distribution is asked for; work that outlasts this call
// should hold sharedCatalogIndex's pointer.
const CatalogIndex& AIReviewModel::catalogIndex(DistributionMode distribution) {
  return *sharedCatalogIndex(distribution);
}

namespace {

// The deepest folder that holds every one of `paths`.
std::string folderHoldingAllOf(const std::vector<std::string>& paths) {
  // Needs at least one path, and absolute ones. Starts at the first path's parent and cuts a
  // component until each path lies below it. For /h/a/x/1 and /h/a/xy/2 it starts with /h/a/x; the
  // second path has that prefix but no slash after it, so the result is /h/a.
  std::string common = paths.front().substr(0, paths.front().rfind('/'));
  for (const std::string& path : paths)
    while (!common.empty() && !(path.starts_with(common) && path.size() > common.size() && path[common.size()] == '/'))
      common.erase(common.rfind('/'));
  return common.empty() ? "/" : common;
}

}  // namespace

std::optional<std::vector<AIConfirmLine>> AIReviewModel::confirmTrashItems(
    const std::vector<VaultPlanItem>& candidates) const {
  const std::vector<VerifiedSuggestion> selected = selectedSuggestions();
  if (selected.empty() || candidates.empty()) return std::nullopt;
  std::vector<AIConfirmLine> lines;
  size_t matches = 0;
  for (const VerifiedSuggestion& suggestion : selected) {
    // Candidates are matched by exact path: an item requested as a parent or child of a suggested
    // path does not count.
    const std::set<std::string> paths(suggestion.paths.begin(), suggestion.paths.end());
    uint64_t bytes = 0;
    std::vector<std::string> moving;
    for (const VaultPlanItem& candidate : candidates) {
      if (!paths.contains(candidate.requestedPath)) continue;
      moving.push_back(candidate.requestedPath);
      // Sizes come from the plan's items, not from the suggestion, so a line shows what this plan
      // would move.
      bytes = saturatingAdd(bytes, candidate.physicalBytes);
    }
    const size_t count = moving.size();
    // A ticked suggestion with no item in the plan gets no line and does not by itself void the
    // confirmation.
    if (count == 0) continue;
    matches += count;
    // The assistant's title and where it lies: the title alone names nothing on disk.
    const std::string& home = env_.paths->home();
    const QString title = QString::fromStdString(suggestion.title);
    // One file is shown by its own path, several by their number and common folder. The values go
    // into a single arg call, which substitutes in one pass, so a "%2" inside the assistant's
    // title stays plain text.
    const std::string name =
        count == 1 ? tr("%1 \u00b7 %2")
                         .arg(title, QString::fromStdString(abbreviatedHomePath(moving.front(), home)))
                         .toStdString()
                   : tr("%1 \u00b7 %2 files in %3")
                         .arg(title, QString::fromStdString(numberText::grouped(static_cast<int64_t>(count))),
                              QString::fromStdString(abbreviatedHomePath(folderHoldingAllOf(moving), home)))
                         .toStdString();
    lines.push_back({Uuid::random(), name, bytes});
  }
  // With 3 candidates of which the ticks match 2, the counts differ and no lines are given, rather
  // than a confirmation that leaves an item unnamed.
  if (matches != candidates.size()) return std::nullopt;
  return lines;
}

// Names the provider the center has at the time of the call, not the one recorded in each result.
std::string AIReviewModel::confirmationNote() const {
  return tr("Suggested by %1, checked by Brindlemoor, ticked by you. Each file is checked again as it moves, and "
            "everything can go back from Activity.")
      .arg(QString::fromStdString(std::string(assistantName(center().provider()))))
      .toStdString();
}

}  // namespace bm
