#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/AnswerDecoding.h"
#include "assistant/AssistantContext.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/IntelligenceCache.h"
#include "assistant/IntelligenceError.h"
#include "assistant/IntelligenceFacts.h"
#include "assistant/IntelligenceGate.h"
#include "assistant/IntelligenceProviderStatus.h"
#include "assistant/IntelligenceTask.h"
#include "assistant/ProviderProbe.h"
#include "platform/Date.h"

namespace bm {

class BMJob;
class PathPolicy;
class PreferenceStore;
class WorkerPool;

// The outcome of one assistant call: a value, or the failure whose what()
// is the sentence the user sees.
template <typename T>
struct IntelligenceResult {
  std::optional<T> value;
  std::optional<IntelligenceError> error;
  bool ok() const { return value.has_value(); }
};

// The one place that knows about the optional assistant: the chosen
// assistant (none: the feature is off), what was found about each installed
// one, the connection test, the Ask overlay, the first-run question, the
// explanation cache, the explain calls in flight and the two-slot gate; and
// it carries out every assistant call.
//
// Lives on the main thread; every property changes there and notifies only
// when its value changes (statuses notify on every entry stored). Probes and
// runs of the assistants' programs happen on workers; their outcomes land
// back on the main thread, and completions are always called there, never
// from within the call that started them. A call is stopped through its
// std::stop_token.
//
// Nothing runs the user's login shell or an assistant program before the
// user opted in (an assistant is chosen, or the assistant's settings or
// onboarding step was opened: allowProbing); until then a status refresh is
// a file test of the search folders.
class IntelligenceCenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<bm::IntelligenceProvider> provider READ provider WRITE setProvider NOTIFY providerChanged)
  Q_PROPERTY(bm::IntelligenceStatuses statuses READ statuses NOTIFY statusesChanged)
  Q_PROPERTY(bm::IntelligenceTestState testState READ testState NOTIFY testStateChanged)
  Q_PROPERTY(bool isAskPresented READ isAskPresented WRITE setAskPresented NOTIFY isAskPresentedChanged)
  Q_PROPERTY(std::optional<std::string> askSeed READ askSeed WRITE setAskSeed NOTIFY askSeedChanged)
  Q_PROPERTY(bool onboardingAnswered READ onboardingAnswered NOTIFY onboardingAnsweredChanged)
  Q_PROPERTY(bool probingAllowed READ probingAllowed NOTIFY probingAllowedChanged)

 public:
  static constexpr const char* providerKey = "bm.intelligence.provider";
  static constexpr const char* onboardingAnsweredKey = "bm.intelligence.onboardingAnswered";
  static constexpr size_t sentenceLimit = 600;

  // What the center needs of its surroundings; tests give their own.
  struct Environment {
    AssistantContext context;
    // Preferences read and written; nothing: the center persists nothing.
    PreferenceStore* preferences = nullptr;
    std::optional<std::string> cacheFile;  // nothing: the cache lives in memory
    // Runs blocking work (a probe, an assistant run) off the main thread; required.
    std::function<void(std::function<void()>)> submit;
    std::function<Date()> now = Date::now;
    std::chrono::milliseconds cacheSaveDelay{2000};

    // The real machine, for the home of `paths`, working on `workers`,
    // persisting in `preferences` and `cacheFile` (nothing: not kept).
    static Environment system(std::shared_ptr<const PathPolicy> paths, PreferenceStore* preferences,
                              WorkerPool& workers, std::optional<std::string> cacheFile);
  };

  explicit IntelligenceCenter(Environment environment, QObject* parent = nullptr);
  ~IntelligenceCenter() override;

  bool persisting() const { return environment_.preferences != nullptr; }
  // The machine the center asks about: its home folder, user, runner.
  const AssistantContext& context() const { return environment_.context; }

  std::optional<IntelligenceProvider> provider() const { return provider_; }
  // Changes the choice in memory only (screens bind to it).
  void setProvider(std::optional<IntelligenceProvider> provider);
  const IntelligenceStatuses& statuses() const { return statuses_; }
  const IntelligenceTestState& testState() const { return testState_; }
  bool isAskPresented() const { return isAskPresented_; }
  void setAskPresented(bool presented);
  const std::optional<std::string>& askSeed() const { return askSeed_; }
  void setAskSeed(std::optional<std::string> seed);
  bool onboardingAnswered() const { return onboardingAnswered_; }
  bool probingAllowed() const { return provider_.has_value() || probingAllowedByUser_; }
  // The last probe of each assistant whose program was found.
  const std::map<IntelligenceProvider, IntelligenceProbe>& probes() const { return probes_; }
  IntelligenceCache& cache() { return cache_; }
  const IntelligenceGate& gate() const { return gate_; }
  size_t explainsInFlight() const { return inflight_.size(); }

  // Chooses the assistant (none: off) and stores the choice; another choice
  // resets the connection test, none closes the Ask overlay.
  void chooseProvider(std::optional<IntelligenceProvider> provider);
  void markOnboardingAnswered();
  // Opens the Ask overlay with an optional first question, while an
  // assistant is chosen.
  void presentAsk(std::optional<std::string> seed);
  // The user opened the assistant's settings or onboarding step: from now on
  // the assistants' programs may be asked about themselves.
  void allowProbing();

  // Finds out about both assistants (skipping those already known unless
  // `force`); `done` once every result is stored.
  void refreshStatuses(bool force, std::function<void()> done = {});
  // Probes one assistant; calls that arrive while its probe runs share it.
  void refresh(IntelligenceProvider provider, std::function<void()> done = {});

  // The assistant calls. Each completes on the main thread.
  void explain(const ExplainRequest& request, std::stop_token stop,
               std::function<void(IntelligenceResult<Explanation>)> done);
  void ask(const std::string& question, const IntelligenceFacts::Ask& facts, std::stop_token stop,
           std::function<void(IntelligenceResult<AskAnswer>)> done);
  void reviewFolder(const FolderReviewFacts& facts, std::stop_token stop,
                    std::function<void(IntelligenceResult<FolderReviewAnswer>)> done);
  // The outcome lands in testState.
  void testConnection(std::stop_token stop = {});

  // Still renderings and view tests: statuses and a test outcome as a look
  // at the programs would leave them, without running anything.
  void showStatusesForPreview(const IntelligenceStatuses& statuses) {
    for (const auto& [provider, status] : statuses) setStatus(provider, status);
  }
  void showTestStateForPreview(IntelligenceTestState state) { setTestState(std::move(state)); }

 signals:
  void providerChanged();
  void statusesChanged();
  void testStateChanged();
  void isAskPresentedChanged();
  void askSeedChanged();
  void onboardingAnsweredChanged();
  void probingAllowedChanged();

 private:
  struct Call;
  struct ExplainFlight;
  using TextResult = IntelligenceResult<std::string>;

  void setTestState(IntelligenceTestState state);
  void setStatus(IntelligenceProvider provider, IntelligenceProviderStatus status);
  void afterProbingMayHaveChanged(bool before);

  // Runs `task` with the provider's program: its probe (made when there is
  // none or the last was cut short), a slot of the gate, the run on a worker.
  void run(const IntelligenceTask& task, IntelligenceProvider provider, std::stop_token stop,
           std::function<void(TextResult)> done);
  void withProbe(IntelligenceProvider provider, const std::shared_ptr<Call>& call,
                 std::function<void(const IntelligenceProbe&)> next);
  void startRun(const std::shared_ptr<Call>& call, IntelligenceTask task, IntelligenceProvider provider,
                IntelligenceProbe probe);
  void callStopped(const std::shared_ptr<Call>& call);
  void finish(const std::shared_ptr<Call>& call, TextResult result);
  void explanationArrived(const std::string& key, IntelligenceProvider provider, const std::string& facts,
                          const TextResult& result);
  void scheduleCacheSave();
  void saveCacheNow();

  // Runs on the main thread later, unless this center is gone by then.
  void later(std::function<void()> task);

  Environment environment_;
  std::optional<IntelligenceProvider> provider_;
  IntelligenceStatuses statuses_;
  IntelligenceTestState testState_;
  bool isAskPresented_ = false;
  std::optional<std::string> askSeed_;
  bool onboardingAnswered_ = false;
  bool probingAllowedByUser_ = false;
  std::map<IntelligenceProvider, IntelligenceProbe> probes_;
  // Statuses that come from a file test only: probed once probing is allowed.
  std::set<IntelligenceProvider> presenceOnly_;
  std::map<IntelligenceProvider, std::vector<std::function<void()>>> refreshing_;
  std::map<IntelligenceProvider, std::unique_ptr<BMJob>> probing_;  // a look at each program, one at a time
  IntelligenceCache cache_;
  std::map<std::string, std::shared_ptr<ExplainFlight>> inflight_;
  IntelligenceGate gate_;
  QTimer cacheSaveTimer_;
  uint64_t testGeneration_ = 0;
};

}  // namespace bm
