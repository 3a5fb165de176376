#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/FolderReviewRun.h"
#include "assistant/FolderReviewVerification.h"
#include "assistant/IntelligenceProvider.h"
#include "assistant/ReviewableFolders.h"
#include "base/Uuid.h"
#include "cleanup/CleanMode.h"
#include "cleanup/Target.h"
#include "platform/Date.h"
#include "scan/CatalogIndex.h"
#include "scan/SpaceNode.h"
#include "vault/JournalEntry.h"
#include "vault/VaultPlanItem.h"

namespace bm {

class IntelligenceCenter;
class PathPolicy;
class PreferenceStore;
class WorkerPool;

// When the assistant reviews big folders: after every full scan, or only
// when the user asks for one folder.
enum class AIReviewMode { automatic, onRequest };
std::string_view rawValue(AIReviewMode mode);
std::optional<AIReviewMode> parseAIReviewMode(std::string_view text);

// One reviewed folder.
struct AIFolderResult {
  std::string root;  // the folder the review was asked for
  uint64_t rootBytes = 0;
  Date reviewedAt;
  IntelligenceProvider provider = IntelligenceProvider::claudeCode;
  std::vector<VerifiedSuggestion> suggestions;  // movable first, each part largest first
  std::vector<KeptEntry> kept;
  int64_t leftOutSuggestions = 0;  // the assistant's suggestions that did not pass the checks
  int64_t sparseFiles = 0;
  uint64_t sparseApparentBytes = 0;
  uint64_t sparseDiskBytes = 0;
  std::string sentFacts;  // the facts as sent, laid out for reading

  // Every suggestion's bytes, blocked ones included.
  uint64_t suggestedBytes() const;
  bool operator==(const AIFolderResult&) const = default;
};

struct AIReviewState {
  enum class Kind { running, done, failed };
  Kind kind = Kind::running;
  std::optional<AIFolderResult> result;  // done
  std::string message;                   // failed: the sentence the user sees

  static AIReviewState running() { return {}; }
  static AIReviewState done(AIFolderResult result) { return {Kind::done, std::move(result), {}}; }
  static AIReviewState failed(std::string message) { return {Kind::failed, std::nullopt, std::move(message)}; }
  bool operator==(const AIReviewState&) const = default;
};
using AIReviewStates = std::map<std::string, AIReviewState>;

// A review waiting for the user's consent: one folder, or the automatic run.
struct AIConsentRequest {
  enum class Kind { folder, automatic };
  Kind kind = Kind::automatic;
  std::string path;  // folder

  static AIConsentRequest folder(std::string path) { return {Kind::folder, std::move(path)}; }
  static AIConsentRequest automatic() { return {}; }
  // The folder's path, or "auto".
  std::string id() const { return kind == Kind::folder ? path : "auto"; }
  bool operator==(const AIConsentRequest&) const = default;
};

// How many of a set of movable suggestions are ticked.
enum class AITickState { none, some, all };

// One line of the Trash confirmation for ticked suggestions.
struct AIConfirmLine {
  Uuid id;
  std::string name;
  uint64_t bytes = 0;
  bool operator==(const AIConfirmLine&) const = default;
};

// The assistant's review of big folders: each folder's state (running, done
// with verified suggestions, failed), the ticked suggestions, a pending
// consent question, the automatic run's progress, the review mode and the
// flags of a move of ticked suggestions. The app's context holds the one that
// serves every screen; nothing here moves a file: ticked suggestions move through the
// scan model's vault-checked reclaim (selectedPaths), and the moved paths
// come back through dropMovedPaths.
//
// Lives on the main thread; properties notify only on change, except that
// every write of `states` notifies, and ticking notifies on every call. The
// measuring walk, the entries and facts, the verification and the vault's
// plan run on workers; a review writes its state once when it ends, and only
// while it is the newest run of its folder. At most three reviews run at
// once (the assistant's own gate lets two of them ask at a time); more wait
// their turn, shown as running.
class AIReviewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::AIReviewStates states READ states NOTIFY statesChanged)
  Q_PROPERTY(std::set<std::string> selection READ selection NOTIFY selectionChanged)
  Q_PROPERTY(std::optional<bm::AIConsentRequest> consentRequest READ consentRequest WRITE setConsentRequest NOTIFY
                 consentRequestChanged)
  Q_PROPERTY(
      std::optional<bm::AIFolderResult> showingFacts READ showingFacts WRITE setShowingFacts NOTIFY showingFactsChanged)
  Q_PROPERTY(bool isAutomaticRunning READ isAutomaticRunning NOTIFY isAutomaticRunningChanged)
  Q_PROPERTY(int64_t automaticTotal READ automaticTotal NOTIFY automaticTotalChanged)
  Q_PROPERTY(int64_t automaticDone READ automaticDone NOTIFY automaticDoneChanged)
  Q_PROPERTY(std::optional<bm::Date> automaticFinishedAt READ automaticFinishedAt NOTIFY automaticFinishedAtChanged)
  Q_PROPERTY(int64_t modeRevision READ modeRevision NOTIFY modeRevisionChanged)
  Q_PROPERTY(bool moveInProgress READ moveInProgress WRITE setMoveInProgress NOTIFY moveInProgressChanged)
  Q_PROPERTY(bool movedWithSweep READ movedWithSweep WRITE setMovedWithSweep NOTIFY movedWithSweepChanged)

 public:
  using Mode = AIReviewMode;
  using State = AIReviewState;
  using FolderResult = AIFolderResult;
  using ConsentRequest = AIConsentRequest;

  static constexpr const char* modeKey = "bm.ai.review.mode";
  static constexpr int maxConcurrentReviews = 3;

  // What the model needs of its surroundings; tests give their own.
  struct Environment {
    IntelligenceCenter* center = nullptr;  // required
    PreferenceStore* defaults = nullptr;   // nothing: the mode is never stored
    // The home's path policy: what may be reviewed and named; required.
    std::shared_ptr<const PathPolicy> paths;
    // Blocking; on a worker.
    std::function<InventoryNode(const std::string& path, std::chrono::system_clock::time_point deadline,
                                std::stop_token stop)>
        measure;
    SuggestionPlanner plan;  // blocking; on a worker
    std::function<std::vector<Target>(DistributionMode)> catalogue;
    std::function<void(std::function<void()>)> submit;  // runs blocking work off the main thread; required
    std::function<Date()> now;                          // called on workers too
    std::chrono::seconds reviewTimeLimit = kReviewTimeLimit;
    // A folder this big is reviewed after a scan.
    uint64_t bigFolderBytes = kAutomaticReviewThreshold;

    // The real machine, for the home of `paths`, asking `center`, working on
    // `workers`; the mode kept in `defaults` (nothing: never stored).
    static Environment system(IntelligenceCenter& center, PreferenceStore* defaults,
                              std::shared_ptr<const PathPolicy> paths, WorkerPool& workers);
  };

  explicit AIReviewModel(Environment environment, QObject* parent = nullptr);
  ~AIReviewModel() override;

  // The home folder paths are shown against, and its path policy.
  const std::string& home() const;
  const PathPolicy& paths() const { return *env_.paths; }
  uint64_t bigFolderBytes() const { return env_.bigFolderBytes; }

  // Stored properties.
  const AIReviewStates& states() const { return states_; }
  const std::set<std::string>& selection() const { return selection_; }
  const std::optional<ConsentRequest>& consentRequest() const { return consentRequest_; }
  void setConsentRequest(std::optional<ConsentRequest> request);
  const std::optional<FolderResult>& showingFacts() const { return showingFacts_; }
  void setShowingFacts(std::optional<FolderResult> result);
  bool isAutomaticRunning() const { return isAutomaticRunning_; }
  int64_t automaticTotal() const { return automaticTotal_; }
  int64_t automaticDone() const { return automaticDone_; }
  const std::optional<Date>& automaticFinishedAt() const { return automaticFinishedAt_; }
  int64_t modeRevision() const { return modeRevision_; }
  bool moveInProgress() const { return moveInProgress_; }
  void setMoveInProgress(bool moving);
  bool movedWithSweep() const { return movedWithSweep_; }
  void setMovedWithSweep(bool withSweep);
  // The reclaim carrying the move of ticked suggestions: the scan model's
  // planning generation when the move began. Only that reclaim's progress is
  // the move's; a later reclaim through the same scan model is someone else's.
  const std::optional<Uuid>& moveReclaim() const { return moveReclaim_; }
  // A move of the ticked suggestions began as the reclaim planned under
  // `reclaim`: sets moveInProgress, clears movedWithSweep.
  void beginMove(Uuid reclaim);

  // The stored mode; nothing until the user chose (follow modeRevision).
  std::optional<Mode> mode() const;
  void setMode(std::optional<Mode> mode);

  // Derived, recomputed when the states change.
  // Done results, the largest suggested total first.
  const std::vector<FolderResult>& results() const;
  // The suggestions of all results, largest first.
  const std::vector<VerifiedSuggestion>& allSuggestions() const;
  // Those that may move; of one folder, or of all (nothing).
  std::vector<VerifiedSuggestion> movableSuggestions(const std::optional<std::string>& root = std::nullopt) const;
  // The ticked movable suggestions; of one folder, or of all.
  std::vector<VerifiedSuggestion> selectedSuggestions(const std::optional<std::string>& root = std::nullopt) const;
  // The ticked suggestions' paths, each once and none inside another: what
  // a move of the ticked suggestions plans.
  std::vector<std::string> selectedPaths() const;
  uint64_t selectedBytes() const;
  uint64_t movableBytes() const;
  // Every path of every movable suggestion (the space map marks them).
  std::set<std::string> suggestedPaths() const;
  std::optional<FolderResult> result(const std::string& root) const;
  std::optional<State> state(const std::string& root) const;
  AITickState selectionState(const std::optional<std::string>& root = std::nullopt) const;

  // Ticking. A blocked suggestion is never ticked.
  void toggleSuggestion(const VerifiedSuggestion& suggestion);
  void setAllSelected(bool selected, const std::optional<std::string>& root = std::nullopt);
  void resetMoveState();

  // The catalogue index of a distribution, built once until another is asked.
  const CatalogIndex& catalogIndex(DistributionMode distribution);

  // The confirmation lines of the ticked suggestions over the plan's items;
  // nothing when they do not account for every item.
  std::optional<std::vector<AIConfirmLine>> confirmTrashItems(const std::vector<VaultPlanItem>& candidates) const;
  // "Suggested by …, checked by Brindlemoor, ticked by you. …"
  std::string confirmationNote() const;

  // Runs.
  // Reviews one folder, unless no assistant is chosen or it is under way.
  void reviewFolder(const std::string& path, DistributionMode distribution);
  // With the mode automatic: reviews the tree's big folders, three at a
  // time, largest first; a folder under way is left to its review.
  void reviewBigFoldersAfterScan(const SpaceNode& root, DistributionMode distribution);
  void clearAutomaticProgress();
  // No further folder starts; those asking now are stopped.
  void cancelAutomaticReview();
  // Removes the suggestions with a path that moved (or lies in one that
  // moved), and their ticks; each is kept aside until what took it is back.
  void dropMovedPaths(const std::set<std::string>& movedPaths);
  // Offers again, unticked and in their old place, the suggestions whose
  // moved paths the journal (newest entry first) says were all put back.
  // A new review of the folder forgets what its old result set aside.
  void offerAgainWhatCameBack(const std::vector<JournalEntry>& entries);

  // Still renderings and view tests: shows a folder's state without
  // reviewing it.
  void showForPreview(const std::string& root, State state) { writeState(root, std::move(state)); }

  // Reviews holding a slot now (tests).
  int activeReviews() const { return active_; }

 signals:
  void statesChanged();
  void selectionChanged();
  void consentRequestChanged();
  void showingFactsChanged();
  void isAutomaticRunningChanged();
  void automaticTotalChanged();
  void automaticDoneChanged();
  void automaticFinishedAtChanged();
  void modeRevisionChanged();
  void moveInProgressChanged();
  void movedWithSweepChanged();
  void moveReclaimChanged();

 private:
  struct Job;
  struct AutomaticRun;
  struct Derived;

  IntelligenceCenter& center() const;
  std::shared_ptr<const CatalogIndex> sharedCatalogIndex(DistributionMode distribution);
  bool isUnderWay(const std::string& root) const;
  void writeState(const std::string& root, std::optional<State> state);
  void setSelection(std::set<std::string> selection, bool always);
  void pruneSelection();
  void later(std::function<void()> task);

  void startReview(const std::string& root, std::shared_ptr<const CatalogIndex> index, std::stop_token callStop,
                   std::function<void()> onEnd);
  void pump();
  void measure(const std::shared_ptr<Job>& job);
  void measured(const std::shared_ptr<Job>& job, std::optional<PreparedFolderReview> prepared,
                const std::string& failure);
  void check(const std::shared_ptr<Job>& job, std::shared_ptr<const PreparedFolderReview> prepared, FolderResult result,
             FolderReviewAnswer answer);
  bool isNewest(const Job& job) const;
  void publish(const Job& job, State state);
  void finish(const std::shared_ptr<Job>& job);

  void addAutomaticChildren(const std::shared_ptr<AutomaticRun>& run);
  void automaticChildEnded(const std::shared_ptr<AutomaticRun>& run);

  Environment env_;
  std::stop_source lifetime_;  // stops every walk and call when the model goes

  // Stored properties.
  AIReviewStates states_;
  std::set<std::string> selection_;
  std::optional<ConsentRequest> consentRequest_;
  std::optional<FolderResult> showingFacts_;
  bool isAutomaticRunning_ = false;
  int64_t automaticTotal_ = 0;
  int64_t automaticDone_ = 0;
  std::optional<Date> automaticFinishedAt_;
  int64_t modeRevision_ = 0;
  bool moveInProgress_ = false;
  bool movedWithSweep_ = false;
  std::optional<Uuid> moveReclaim_;
  std::optional<std::pair<DistributionMode, std::shared_ptr<const CatalogIndex>>> catalogCache_;

  // Ticks and the paths they were given on: a tick lasts only while its
  // suggestion moves the same paths.
  std::map<std::string, std::vector<std::string>> tickedPaths_;
  mutable std::shared_ptr<Derived> derived_;

  // Suggestions a move took, by folder: the result's list before anything
  // was taken, and the moved paths that took each (by entry id).
  struct SetAside {
    std::vector<VerifiedSuggestion> offered;
    std::map<std::string, std::set<std::string>> takenBy;
  };
  std::map<std::string, SetAside> setAside_;

  // Runs.
  std::map<std::string, uint64_t> newestRun_;  // per folder
  uint64_t lastRun_ = 0;
  std::deque<std::shared_ptr<Job>> waiting_;
  int active_ = 0;
  std::shared_ptr<AutomaticRun> automatic_;    // the run a cancel stops
  std::weak_ptr<AutomaticRun> progressOwner_;  // the run whose progress shows
};

}  // namespace bm

Q_DECLARE_METATYPE(std::optional<bm::AIConsentRequest>)
Q_DECLARE_METATYPE(std::optional<bm::AIFolderResult>)
