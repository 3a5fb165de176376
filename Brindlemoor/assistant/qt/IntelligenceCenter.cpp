/*
 * Connects the app to the chosen assistant program. It keeps the choice of provider and what was
 * found out about each one, and runs tasks by waiting for a probe, then for a slot of the gate,
 * then starting the program in a job. Explanations, answers and folder reviews are decoded and
 * checked against the facts that were sent and the places that may not be named, before a caller
 * sees them. Explanations are also cached, and callers with the same key share one run. Stop
 * requests may come from other threads; they are posted to the main thread, where the shared state
 * changes.
 */
#include "assistant/qt/IntelligenceCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <stdexcept>

#include "assistant/AnswerPlaces.h"
#include "assistant/AssistantTaskRun.h"
#include "assistant/AssistantText.h"
#include "assistant/IntelligenceGuard.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/BMJob.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/Home.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"

namespace bm {

// One run of an assistant on its way: waiting for a probe, for a slot of the
// gate, or running. Finished once, on the main thread.
struct IntelligenceCenter::Call {
  std::stop_token stop;
  std::function<void(TextResult)> done;
  std::optional<IntelligenceGate::Ticket> ticket;  // while it waits for a slot
  bool running = false;                            // holds a slot; its program runs
  bool finished = false;
  // Destroying a stop_callback waits for a callback that is running on another thread. This one
  // only posts a task, so the wait stays short.
  std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
  std::unique_ptr<BMJob> work;  // the program's run, once it holds a slot
};

// One explain run shared by every caller of its cache key.
struct IntelligenceCenter::ExplainFlight {
  struct Waiter {
    std::function<void(IntelligenceResult<Explanation>)> done;
    // Set once the waiter has left or been answered, so that its done is not called twice.
    bool gone = false;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
  };
  // The flight's own source and not a caller's, so one caller's stop does not end the run for the
  // others.
  std::stop_source stop;
  std::vector<std::shared_ptr<Waiter>> waiters;
};

namespace {

// An IntelligenceError passes through unchanged and keeps its kind; any other exception becomes a
// provider failure with a described reason.
IntelligenceError failureOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const IntelligenceError*>(&error)) return *own;
  return IntelligenceError::providerFailed(describeIntelligenceError(error));
}

// The figures of a review entry's texts that nothing measured matches.
bool quotesAnUnmeasuredSize(const std::string& text, const std::string& facts) {
  return !IntelligenceGuard::unmatchedFigures(text, facts).empty();
}

// Whether a text names a place the judge keeps from an assistant, or one
// outside the home; without a home's policy every text does.
bool namesARefusedPlace(const std::string& text, const std::shared_ptr<const PathPolicy>& paths) {
  return !paths || withoutRefusedPlaces(text, paths->home(), paths->protection()).leftOut;
}

}  // namespace

IntelligenceCenter::Environment IntelligenceCenter::Environment::system(std::shared_ptr<const PathPolicy> paths,
                                                                        PreferenceStore* preferences,
                                                                        WorkerPool& workers,
                                                                        std::optional<std::string> cacheFile) {
  Environment environment;
  environment.submit = workers.runner();
  environment.context = AssistantContext::system(std::move(paths));
  environment.preferences = preferences;
  environment.cacheFile = std::move(cacheFile);
  return environment;
}

IntelligenceCenter::IntelligenceCenter(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), cache_(environment_.cacheFile, environment_.now) {
  // Every job here is started through submit, so a missing one is refused at construction and not
  // at the first run.
  if (!environment_.submit) throw std::invalid_argument("The assistant was given nowhere to work.");
  if (PreferenceStore* preferences = environment_.preferences) {
    // Set directly, without a signal, since nothing can be connected to this object while it is
    // being constructed.
    if (auto stored = preferences->stringValue(providerKey)) provider_ = parseIntelligenceProvider(*stored);
    onboardingAnswered_ = preferences->boolValue(onboardingAnsweredKey).value_or(false);
  }
  cacheSaveTimer_.setSingleShot(true);
  connect(&cacheSaveTimer_, &QTimer::timeout, this, [this] { cache_.save(); });
  // Nothing is lost at quit: a pending save is written now.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { saveCacheNow(); });
}

IntelligenceCenter::~IntelligenceCenter() {
  saveCacheNow();
  // Explain runs listen to their flight's source, so the center has to stop them itself. Other
  // runs listen to the token their caller passed in.
  for (auto& [key, flight] : inflight_) flight->stop.request_stop();
}

// Puts a task off to the main thread's event loop. Methods that already know their outcome use it,
// so that a caller's done does not run before the method has returned.
void IntelligenceCenter::later(std::function<void()> task) {
  postToMainThread(QPointer<IntelligenceCenter>(this), std::move(task));
}

void IntelligenceCenter::setProvider(std::optional<IntelligenceProvider> provider) {
  if (provider_ == provider) return;
  // Read before the provider changes, because afterProbingMayHaveChanged compares the old value
  // with the new one.
  const bool before = probingAllowed();
  provider_ = provider;
  emit providerChanged();
  afterProbingMayHaveChanged(before);
}

void IntelligenceCenter::afterProbingMayHaveChanged(bool before) {
  if (probingAllowed() != before) emit probingAllowedChanged();
}

void IntelligenceCenter::setAskPresented(bool presented) {
  if (isAskPresented_ == presented) return;
  isAskPresented_ = presented;
  emit isAskPresentedChanged();
}

void IntelligenceCenter::setAskSeed(std::optional<std::string> seed) {
  if (askSeed_ == seed) return;
  askSeed_ = std::move(seed);
  emit askSeedChanged();
}

void IntelligenceCenter::setTestState(IntelligenceTestState state) {
  if (testState_ == state) return;
  testState_ = std::move(state);
  emit testStateChanged();
}

void IntelligenceCenter::setStatus(IntelligenceProvider provider, IntelligenceProviderStatus status) {
  statuses_[provider] = std::move(status);
  emit statusesChanged();
}

void IntelligenceCenter::chooseProvider(std::optional<IntelligenceProvider> provider) {
  // A test result belongs to the assistant that was tested, so switching clears it; choosing the
  // same one again keeps it.
  if (provider != provider_) setTestState(IntelligenceTestState::idle());
  setProvider(provider);
  if (PreferenceStore* preferences = environment_.preferences) {
    if (provider)
      preferences->setString(providerKey, std::string(rawValue(*provider)));
    else
      preferences->remove(providerKey);
  }
  // presentAsk refuses to open without a provider, and this closes what is already open when the
  // provider is taken away.
  if (!provider) setAskPresented(false);
}

void IntelligenceCenter::markOnboardingAnswered() {
  if (!onboardingAnswered_) {
    onboardingAnswered_ = true;
    emit onboardingAnsweredChanged();
  }
  if (PreferenceStore* preferences = environment_.preferences) preferences->setBool(onboardingAnsweredKey, true);
}

void IntelligenceCenter::presentAsk(std::optional<std::string> seed) {
  if (!provider_) return;
  // The seed goes first, so that whoever reacts to the presented signal already finds it.
  setAskSeed(std::move(seed));
  setAskPresented(true);
}

void IntelligenceCenter::allowProbing() {
  if (probingAllowedByUser_) return;
  const bool before = probingAllowed();
  probingAllowedByUser_ = true;
  afterProbingMayHaveChanged(before);
}

void IntelligenceCenter::refreshStatuses(bool force, std::function<void()> done) {
  auto remaining = std::make_shared<int>(0);
  auto finished = std::make_shared<std::function<void()>>(std::move(done));
  std::vector<IntelligenceProvider> toRefresh;
  for (IntelligenceProvider provider : allIntelligenceProviders()) {
    auto known = statuses_.find(provider);
    // A provider that was only located, not probed, is due for another look as soon as probing is
    // allowed.
    const bool stale = presenceOnly_.contains(provider) && probingAllowed();
    // Without force, a provider that is already being checked is skipped as well, since its phase
    // is no longer unknown. A second call during a check can therefore report done before that
    // check ends.
    if (!force && !stale && known != statuses_.end() &&
        known->second.phase != IntelligenceProviderStatus::Phase::unknown)
      continue;
    // Starts from the known status, so its other details stay in place while the phase says
    // checking.
    IntelligenceProviderStatus checking = known != statuses_.end() ? known->second : IntelligenceProviderStatus{};
    checking.phase = IntelligenceProviderStatus::Phase::checking;
    setStatus(provider, checking);
    toRefresh.push_back(provider);
  }
  *remaining = static_cast<int>(toRefresh.size());
  if (toRefresh.empty()) {
    // Posted, so that done comes after this method returns even when there was nothing to look at.
    if (*finished) later(*finished);
    return;
  }
  for (IntelligenceProvider provider : toRefresh)
    refresh(provider, [remaining, finished] {
      // The count was set in full before the first refresh began. With three providers, the first
      // two callbacks bring it to 2 and 1, and the third calls done, in whatever order they end.
      if (--*remaining == 0 && *finished) (*finished)();
    });
}

// Looks at one provider, with at most one look under way for each: while an entry in refreshing_
// exists, further callers only add their callback to it.
void IntelligenceCenter::refresh(IntelligenceProvider provider, std::function<void()> done) {
  auto [waiting, first] = refreshing_.try_emplace(provider);
  if (done) waiting->second.push_back(std::move(done));
  if (!first) return;
  // Fixed now and used again for the result, so the outcome is read as the kind of look that was
  // made even if the permission changes meanwhile.
  const bool probe = probingAllowed();
  // What was found: the program's probe, or only where it lies.
  using Found = std::pair<std::optional<IntelligenceProbe>, std::optional<std::string>>;
  std::unique_ptr<BMJob>& job = probing_[provider];
  if (!job) job = std::make_unique<BMJob>(this, environment_.submit);
  job->start<Found>(
      [provider, probe, context = environment_.context](const BMJob::Context&) -> Found {
        if (probe) return {probeProvider(provider, context), std::nullopt};
        return {std::nullopt, findProviderProgram(provider, context)};
      },
      // A look that failed outright found nothing.
      [this, provider, probe](BMJob::Result<Found> result) {
        auto [found, present] = result.value.value_or(Found{});
        if (probe) {
          // A probe replaces everything known about the provider. If it found nothing, the old
          // probe goes too, and withProbe then reports the provider as not installed.
          presenceOnly_.erase(provider);
          if (found)
            probes_[provider] = *found;
          else
            probes_.erase(provider);
          setStatus(provider, IntelligenceProviderStatus::fromProbe(found));
        } else {
          // Remembered so that refreshStatuses looks again once probing is allowed; an earlier
          // probe is left as it is.
          presenceOnly_.insert(provider);
          IntelligenceProviderStatus status = IntelligenceProviderStatus::fromProbe(std::nullopt);
          if (present)
            status = {IntelligenceProviderStatus::Phase::installed, shownText(*present), std::nullopt,
                      IntelligenceLogin::unknown()};
          setStatus(provider, status);
        }
        // Taken out and erased before any waiter runs, so that a waiter calling refresh() again
        // starts a new look and does not add to the list being walked.
        auto waiters = std::move(refreshing_[provider]);
        refreshing_.erase(provider);
        for (auto& waiter : waiters) waiter();
      });
}

void IntelligenceCenter::withProbe(IntelligenceProvider provider, const std::shared_ptr<Call>& call,
                                   std::function<void(const IntelligenceProbe&)> next) {
  auto known = probes_.find(provider);
  // Only a complete probe is used straight away. An incomplete one causes a new look, after which
  // next gets whatever probe there is, complete or not.
  if (known != probes_.end() && known->second.complete) {
    next(known->second);
    return;
  }
  refresh(provider, [this, provider, call, next = std::move(next)] {
    // The call may have been stopped and ended while the look was under way.
    if (call->finished) return;
    auto found = probes_.find(provider);
    if (found == probes_.end()) {
      finish(call, {std::nullopt, IntelligenceError::notInstalled(std::string(displayName(provider)))});
      return;
    }
    next(found->second);
  });
}

void IntelligenceCenter::run(const IntelligenceTask& task, IntelligenceProvider provider, std::stop_token stop,
                             std::function<void(TextResult)> done) {
  auto call = std::make_shared<Call>();
  call->stop = stop;
  call->done = std::move(done);
  // The call owns its stop callback, so a strong pointer inside that callback would keep the call
  // alive through itself.
  std::weak_ptr<Call> weak = call;
  // Any thread may ask for the stop: the call is ended on the main thread,
  // unless the center is gone by then.
  call->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
      stop, [self = QPointer<IntelligenceCenter>(this), weak] {
        postToMainThread(self, [self, weak] {
          if (auto stopped = weak.lock()) self->callStopped(stopped);
        });
      });
  if (stop.stop_requested()) {
    // Stopped before it began: nothing but this keeps the call, so the stop
    // callback's own hop would find it gone.
    later([this, call] { callStopped(call); });
    return;
  }
  withProbe(provider, call, [this, call, task, provider](const IntelligenceProbe& probe) {
    const auto ticket = gate_.acquire([this, call, task, provider, probe] {
      // A granted ticket is spent, so callStopped must not find it and try to cancel it.
      call->ticket.reset();
      if (call->finished || call->stop.stop_requested()) {
        // The slot was granted but no program will run, so it has to be given back here; otherwise
        // the gate would count it as taken for good.
        gate_.release();
        finish(call, {std::nullopt, IntelligenceError::cancelled()});
        return;
      }
      startRun(call, task, provider, probe);
    });
    // A free slot was granted within acquire(): nothing waits.
    if (!call->running && !call->finished) call->ticket = ticket;
  });
}

void IntelligenceCenter::startRun(const std::shared_ptr<Call>& call, IntelligenceTask task,
                                  IntelligenceProvider provider, IntelligenceProbe probe) {
  call->running = true;
  call->work = std::make_unique<BMJob>(this, environment_.submit);
  call->work->start<TextResult>(
      [task = std::move(task), provider, probe = std::move(probe), context = environment_.context,
       stop = call->stop](const BMJob::Context&) {
        TextResult result;
        // Caught on the worker, where the exception's type is still known, so that failureOf can
        // keep an IntelligenceError's kind. The job's own error below is plain text.
        try {
          result.value = runAssistantTask(task, provider, probe, context, stop);
        } catch (const std::exception& error) {
          result.error = failureOf(error);
        }
        return result;
      },
      [this, call](BMJob::Result<TextResult> result) {
        // Released before the call finishes, so that a run started from within done can already
        // have this slot.
        gate_.release();
        finish(call, result.value ? std::move(*result.value)
                                  : TextResult{std::nullopt, IntelligenceError::providerFailed(result.error)});
      });
}

void IntelligenceCenter::callStopped(const std::shared_ptr<Call>& call) {
  // A running call's program is stopped through the same token; the call
  // ends, as cancelled, once the program has ended.
  if (call->finished || call->running) return;
  // A call waiting for a slot leaves the gate's queue. One still waiting for its probe has no
  // ticket, and marking it finished is enough, since withProbe checks for that.
  if (call->ticket) {
    gate_.cancel(*call->ticket);
    call->ticket.reset();
  }
  finish(call, {std::nullopt, IntelligenceError::cancelled()});
}

void IntelligenceCenter::finish(const std::shared_ptr<Call>& call, TextResult result) {
  if (call->finished) return;
  // Set before done runs, so that a stop or a second finish set off from within it finds the call
  // ended and returns.
  call->finished = true;
  call->onStop.reset();
  auto done = std::move(call->done);
  if (done) done(std::move(result));
}

void IntelligenceCenter::explain(const ExplainRequest& request, std::stop_token stop,
                                 std::function<void(IntelligenceResult<Explanation>)> done) {
  using Result = IntelligenceResult<Explanation>;
  // Refers to the done parameter and copies it into the posted task, so it can be used only until
  // done is moved into a waiter below.
  auto fail = [this, &done](IntelligenceError error) {
    later([done, error = std::move(error)] { done(Result{std::nullopt, error}); });
  };
  if (!provider_) return fail(IntelligenceError::notConnected());
  const IntelligenceProvider provider = *provider_;
  std::optional<IntelligenceFacts::Explain> facts;
  // Without a home's policy nothing may be named.
  if (!environment_.context.paths) return fail(IntelligenceError::protectedLocation());
  try {
    // Building the facts can itself refuse the request by throwing, and the caller is then told
    // that error.
    facts.emplace(request, *environment_.context.paths);
  } catch (const IntelligenceError& error) {
    return fail(error);
  }
  const std::string factsText = encodeExplainFactsJSON(*facts);
  // The provider is part of the key, so after a switch the old assistant's sentence is not shown
  // as the new one's.
  const std::string key = explainCacheKey(request, provider);
  // A cached sentence is checked against today's facts: one that quotes a
  // size they no longer hold is a miss.
  if (auto cached = cache_.sentence(key)) {
    if (IntelligenceGuard::unmatchedFigures(*cached, factsText).empty()) {
      later([done, sentence = *cached, provider] { done(Result{Explanation{sentence, provider}, std::nullopt}); });
      return;
    }
    cache_.remove(key);
  }

  // Looking up an unknown key yields a null flight, which marks this caller as the one that starts
  // the run. A second caller with the same key finds the flight and only adds its waiter.
  auto flight = inflight_[key];
  const bool starts = flight == nullptr;
  if (starts) flight = inflight_[key] = std::make_shared<ExplainFlight>();
  auto waiter = std::make_shared<ExplainFlight::Waiter>();
  waiter->done = std::move(done);
  flight->waiters.push_back(waiter);
  // Weak for the same reason as in run(): the waiter owns the callback that refers to it.
  std::weak_ptr<ExplainFlight::Waiter> weakWaiter = waiter;
  std::weak_ptr<ExplainFlight> weakFlight = flight;
  // A caller that stops leaves; the run stops only when its last caller left.
  waiter->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
      stop, [self = QPointer<IntelligenceCenter>(this), weakWaiter, weakFlight] {
        postToMainThread(self, [weakWaiter, weakFlight] {
          auto left = weakWaiter.lock();
          auto shared = weakFlight.lock();
          if (!left || !shared || left->gone) return;
          left->gone = true;
          auto leftDone = std::move(left->done);
          left->onStop.reset();
          bool anyoneLeft = false;
          for (const auto& other : shared->waiters) anyoneLeft = anyoneLeft || !other->gone;
          if (!anyoneLeft) shared->stop.request_stop();
          if (leftDone) leftDone(Result{std::nullopt, IntelligenceError::cancelled()});
        });
      });
  if (!starts) return;
  // The run gets the flight's token, so the stop of the caller that happened to start it reaches
  // the program only when no other caller is left.
  run(IntelligenceTask::explain(factsText), provider, flight->stop.get_token(),
      [this, key, provider, factsText](TextResult result) { explanationArrived(key, provider, factsText, result); });
}

void IntelligenceCenter::explanationArrived(const std::string& key, IntelligenceProvider provider,
                                            const std::string& facts, const TextResult& text) {
  IntelligenceResult<Explanation> result;
  try {
    // The run's own error is thrown so that it meets the decoding and checking failures in one
    // catch, and every waiter hears about them in the same way.
    if (!text.ok()) throw *text.error;
    std::string sentence = decodeSentenceAnswer(*text.value, provider, sentenceLimit);
    auto unmatched = IntelligenceGuard::unmatchedFigures(sentence, facts);
    if (!unmatched.empty()) throw IntelligenceError::unverifiedFigures(std::move(unmatched));
    if (namesARefusedPlace(sentence, environment_.context.paths)) throw IntelligenceError::protectedLocation();
    result.value = Explanation{std::move(sentence), provider};
  } catch (const IntelligenceError& error) {
    result.error = error;
  }
  auto found = inflight_.find(key);
  if (found == inflight_.end()) return;
  auto flight = found->second;
  // Removed before the waiters are told, so that one asking again for the same key does not join a
  // flight that has already ended.
  inflight_.erase(found);
  // Only a sentence that passed all the checks above is stored, and before the waiters run, so a
  // repeated request can find it.
  if (result.ok() && cache_.store(result.value->sentence, key)) scheduleCacheSave();
  for (const auto& waiter : flight->waiters) {
    if (waiter->gone) continue;
    // Marked before done is called: a stop that was already posted for this waiter then finds it
    // gone and does nothing.
    waiter->gone = true;
    waiter->onStop.reset();
    if (waiter->done) waiter->done(result);
  }
}

void IntelligenceCenter::ask(const std::string& question, const IntelligenceFacts::Ask& facts, std::stop_token stop,
                             std::function<void(IntelligenceResult<AskAnswer>)> done) {
  using Result = IntelligenceResult<AskAnswer>;
  if (!provider_) {
    later([done] { done(Result{std::nullopt, IntelligenceError::notConnected()}); });
    return;
  }
  const IntelligenceProvider provider = *provider_;
  IntelligenceTask task = IntelligenceTask::ask(question, facts);
  run(task, provider, stop,
      [provider, factsText = task.facts, done, paths = environment_.context.paths](TextResult text) {
        Result result;
        try {
          if (!text.ok()) throw *text.error;
          AskAnswer answer = decodeAskAnswer(*text.value, provider);
          auto unmatched = IntelligenceGuard::unmatchedFigures(answer.answer, factsText);
          // One unmatched figure rejects the whole answer, while a refused place further down is
          // only cut out of the text and noted in leftOutPlaces.
          if (!unmatched.empty()) throw IntelligenceError::unverifiedFigures(std::move(unmatched));
          // A place Brindlemoor keeps safe, or one outside the home, is never shown as advice.
          if (!paths) throw IntelligenceError::protectedLocation();
          AnswerPlaces kept = withoutRefusedPlaces(answer.answer, paths->home(), paths->protection());
          answer.answer = std::move(kept.kept);
          answer.leftOutPlaces = kept.leftOut;
          result.value = std::move(answer);
        } catch (const IntelligenceError& error) {
          result.error = error;
        }
        done(std::move(result));
      });
}

void IntelligenceCenter::reviewFolder(const FolderReviewFacts& facts, std::stop_token stop,
                                      std::function<void(IntelligenceResult<FolderReviewAnswer>)> done) {
  using Result = IntelligenceResult<FolderReviewAnswer>;
  if (!provider_) {
    later([done] { done(Result{std::nullopt, IntelligenceError::notConnected()}); });
    return;
  }
  const IntelligenceProvider provider = *provider_;
  IntelligenceTask task = IntelligenceTask::review(facts);
  run(task, provider, stop,
      [provider, factsText = task.facts, done, paths = environment_.context.paths](TextResult text) {
        Result result;
        try {
          if (!text.ok()) throw *text.error;
          FolderReviewAnswer answer = decodeReviewAnswer(*text.value, provider);
          // An entry that quotes a size nobody measured is left out, not the
          // whole answer.
          std::erase_if(answer.suggestions, [&](const FolderReviewAnswer::Suggestion& s) {
            // Joined so that one pass covers all three texts; a problem in any of them drops the
            // suggestion.
            const std::string words = s.title + " " + s.reason + " " + s.comesBack;
            return quotesAnUnmeasuredSize(words, factsText) || namesARefusedPlace(words, paths);
          });
          std::erase_if(answer.keep,
                        [&](const FolderReviewAnswer::Keep& k) { return quotesAnUnmeasuredSize(k.reason, factsText); });
          result.value = std::move(answer);
        } catch (const IntelligenceError& error) {
          result.error = error;
        }
        done(std::move(result));
      });
}

void IntelligenceCenter::testConnection(std::stop_token stop) {
  // Raised even when there is no provider, so that the reply of an older test cannot overwrite the
  // failure set below.
  const uint64_t generation = ++testGeneration_;
  if (!provider_) {
    setTestState(IntelligenceTestState::failed(IntelligenceError::notConnected().description()));
    return;
  }
  const IntelligenceProvider provider = *provider_;
  setTestState(IntelligenceTestState::testing());
  // Taken before run(), so the seconds shown include any wait for a probe or a slot.
  const auto start = std::chrono::steady_clock::now();
  run(IntelligenceTask::connectionTest(), provider, stop, [this, provider, start, generation](TextResult text) {
    std::optional<IntelligenceError> failure = text.error;
    if (text.ok()) {
      try {
        // Called only for its exception: a reply that cannot be decoded fails the test, and the
        // sentence itself is not needed.
        decodeSentenceAnswer(*text.value, provider, sentenceLimit);
      } catch (const IntelligenceError& error) {
        failure = error;
      }
    }
    // A test whose assistant was switched meanwhile, or that a newer test
    // replaced, leaves the state alone.
    if (provider_ != provider || generation != testGeneration_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    setTestState(failure ? IntelligenceTestState::failed(failure->description())
                         : IntelligenceTestState::passed(seconds));
  });
}

void IntelligenceCenter::scheduleCacheSave() {
  // A running timer is not restarted, so frequent stores cannot keep putting the save off. With a
  // delay of 2 seconds, stores at 0 and 1.5 are both saved at 2.
  if (!cacheSaveTimer_.isActive()) cacheSaveTimer_.start(environment_.cacheSaveDelay);
}

void IntelligenceCenter::saveCacheNow() {
  // An active timer means that a stored sentence still waits for its save; stopping it keeps that
  // save from happening twice.
  if (cacheSaveTimer_.isActive()) {
    cacheSaveTimer_.stop();
    cache_.save();
  }
  cache_.flush();
}

}  // namespace bm
