#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include "base/BMSection.h"
#include "base/Uuid.h"
#include "jobs/JobFailure.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/qt/MainThread.h"

namespace bm {

class WorkerPool;

// The work center row a job keeps while it runs, and the lines it ends with.
struct BMJobRow {
  QString title;
  std::optional<QString> context;
  QString detail;
  std::optional<BMSection> origin;
  bool canStop = true;
  QString doneLine;
  QString stoppedLine;
  // Empty: the text of what the work threw.
  QString failedLine;
  // The landing ends the row with finishRow() (its lines read the result);
  // otherwise the row ends with the lines above as the result lands.
  bool endsOnLanding = false;
};

// One kind of background job: the work runs on the app's worker pool (or
// the runner a test hands in) with a stop of its own; it may report progress,
// which reaches the main thread one hop at a time, latest value winning; its
// result record lands on the main thread while the owner lives. Each start
// and abandon() makes a new generation, and a result or progress of an older
// generation is dropped. Optionally the job shows as a row of the
// work center, which ends with the run's outcome. Main thread only, except
// the Context handed to the work.
class BMJob {
 public:
  using Runner = std::function<void(std::function<void()>)>;

  struct Progress {
    std::optional<double> fraction;  // 0...1; absent: indeterminate
    std::optional<QString> detail;   // absent: leave the row's detail
  };

 private:
  struct State {
    explicit State(Runner runner) : runner(std::move(runner)) {}
    const Runner runner;
    std::atomic<uint64_t> generation{0};
    std::mutex mutex;
    std::optional<std::pair<uint64_t, Progress>> pending;  // not yet carried over, with its run
    bool hopInFlight = false;
    // The composite run of the current generation (main thread only): its
    // sub-jobs not landed yet, and its end.
    int openSubjobs = 0;
    std::function<void()> endComposite;
  };

 public:
  // What the work sees of its job (any thread).
  class Context {
   public:
    const std::stop_token& stop() const { return stop_; }
    bool stopRequested() const { return stop_.stop_requested(); }
    // Whether a newer run or abandon() made this run's result go unheard.
    bool stale() const { return state_->generation.load() != generation_; }
    // Queues `progress` for the main thread; while a hop is on its way only
    // the latest value is kept.
    void progress(Progress progress) const;
    // Runs `task` on the main thread while the owner lives and this run is
    // current (for progress of a shape of its own).
    template <class Task>
    void onMainThread(Task&& task) const {
      postToMainThread(owner_, [state = state_, generation = generation_, task = std::forward<Task>(task)]() mutable {
        if (state->generation.load() == generation) task();
      });
    }
    // Adds a sub-job to this composite run (main thread): `work` runs on
    // the job's runner; its value, or the text of what it threw (the record
    // of it, for a `land` that takes a JobFailure), reaches `land` on the
    // main thread while the run is current. `land` may add the next
    // sub-job; the run ends once the last one has landed.
    template <class Value, class Land>
    void subjob(std::function<Value()> work, Land land) const {
      ++state_->openSubjobs;
      state_->runner([run = *this, work = std::move(work), land = std::move(land)]() mutable {
        Outcome<Value> outcome = BMJob::outcomeOf<Value>(work);
        if (run.stale()) return;
        run.onMainThread([run, outcome = std::move(outcome), land = std::move(land)]() mutable {
          if constexpr (std::is_invocable_v<Land&, std::optional<Value>, std::string>)
            land(std::move(outcome.value), std::move(outcome.error));
          else
            land(std::move(outcome.value), outcome.failure.value_or(JobFailure{}));
          run.subjobEnded();
        });
      });
    }

   private:
    friend class BMJob;
    // Main thread: one sub-job (or the composite's begin) is over.
    void subjobEnded() const;
    Context(std::shared_ptr<State> state, uint64_t generation, std::stop_token stop, QPointer<QObject> owner,
            std::function<void(uint64_t, Progress)> land)
        : state_(std::move(state)),
          generation_(generation),
          stop_(std::move(stop)),
          owner_(std::move(owner)),
          land_(std::move(land)) {}
    std::shared_ptr<State> state_;
    uint64_t generation_;
    std::stop_token stop_;
    QPointer<QObject> owner_;
    std::function<void(uint64_t, Progress)> land_;
  };

  // How a run ended: its value, or what it threw, and whether it was asked
  // to stop (a stopped run's value is whatever it had by then).
  template <class Value>
  struct Result {
    std::optional<Value> value;
    std::string error;
    bool stopped = false;
    uint64_t generation = 0;
  };

  // `owner` receives the landings: none once it is gone. `runner` starts the
  // work (required: throws std::invalid_argument without one).
  BMJob(QObject* owner, Runner runner);
  BMJob(QObject* owner, WorkerPool& pool);
  // A job whose runs are only followed (follow()): its work is another
  // component's run, which reaches the pool through that component.
  explicit BMJob(QObject* owner);
  ~BMJob();
  BMJob(const BMJob&) = delete;
  BMJob& operator=(const BMJob&) = delete;

  // The run shows in `center` as `row` from its start until it lands; a
  // stop asked for in the work center stops the run.
  void showIn(WorkCenter* center, BMJobRow row);
  // Called on the main thread with each current progress value.
  void onProgress(std::function<void(const Progress&)> react) { onProgress_ = std::move(react); }

  // Starts `work` and abandons the run before; `land` gets its result on
  // the main thread unless a newer generation began. Returns the generation.
  template <class Value>
  uint64_t start(std::function<Value(const Context&)> work, std::function<void(Result<Value>)> land) {
    const uint64_t generation = begin();
    state_->runner([this, context = makeContext(generation), work = std::move(work), land = std::move(land)]() mutable {
      Result<Value> result;
      result.generation = context.generation_;
      Outcome<Value> outcome = outcomeOf<Value>([&] { return work(context); });
      result.value = std::move(outcome.value);
      result.error = std::move(outcome.error);
      result.stopped = context.stopRequested();
      if (context.stale()) return;
      // The generation is read through the state first: a job destroyed
      // meanwhile moved it on, so `this` is used only while it lives.
      postToMainThread(
          context.owner_, [this, state = context.state_, result = std::move(result), land = std::move(land)]() mutable {
            if (state->generation.load() != result.generation) return;
            running_ = false;
            if (!row_ || !row_->endsOnLanding)
              endRow(result.stopped, result.value ? QString() : QString::fromStdString(result.error), !result.value);
            land(std::move(result));
          });
    });
    return generation;
  }

  // Like start(), for work that ends by itself later on the main thread (a
  // call of another component): `kickOff` starts it here, with the run's
  // context, and hands `finish` the value once. A value of an older
  // generation, or one that comes after the owner is gone, is dropped.
  template <class Value>
  uint64_t follow(std::function<void(const Context&, std::function<void(Value)> finish)> kickOff,
                  std::function<void(Result<Value>)> land) {
    const uint64_t generation = this->begin();
    const Context run = makeContext(generation);
    std::function<void(Value)> finish = [this, state = state_, generation, stop = stop_.get_token(), owner = owner_,
                                         land = std::move(land)](Value value) {
      if (!owner || state->generation.load() != generation) return;
      running_ = false;
      Result<Value> result{std::move(value), {}, stop.stop_requested(), generation};
      endRow(result.stopped, {}, false);
      land(std::move(result));
    };
    kickOff(run, std::move(finish));
    return generation;
  }

  // Starts a run made of sub-jobs and abandons the run before: `begin`
  // adds the first ones here (Context::subjob), side by side; a sub-job's
  // landing may add the next, one after another. stop() stops the run and
  // every sub-job (they share its stop token); the run has one row. It ends
  // once its last sub-job has landed (at once when `begin` adds none): `land`
  // gets whether it was stopped. Returns the generation.
  uint64_t startComposite(std::function<void(const Context&)> begin, std::function<void(Result<bool>)> land);

  // How work ran here: its value, or the text of what it threw and the
  // record of it.
  template <class Value>
  struct Outcome {
    std::optional<Value> value;
    std::string error;
    std::optional<JobFailure> failure;
  };

  template <class Value, class Work>
  static Outcome<Value> outcomeOf(Work&& work) {
    try {
      return {work(), {}, {}};
    } catch (const std::exception& thrown) {
      return {std::nullopt, thrown.what(), JobFailure::of(std::current_exception())};
    } catch (...) {
      return {std::nullopt, "Unknown error", JobFailure::of(std::current_exception())};
    }
  }

  // Asks the run to stop; its result still lands, marked stopped.
  void stop();
  // Stops the run and drops its result and progress (a new generation).
  void abandon();

  uint64_t generation() const { return state_->generation.load(); }
  bool isCurrent(uint64_t generation) const { return generation == state_->generation.load(); }
  bool isRunning() const { return running_; }
  // The run's row in the work center, while it has one.
  const std::optional<Uuid>& rowID() const { return rowID_; }
  // Ends the row of a run whose landing ends it, with `outcome` (and
  // `title`, when given).
  void finishRow(const WorkCenter::Job::Outcome& outcome, const std::optional<QString>& title = std::nullopt);
  // Takes the run's row out of the work center unended (a step whose next
  // step has a row of its own).
  void dropRow();

 private:
  uint64_t begin();
  Context makeContext(uint64_t generation);
  void landProgress(uint64_t generation, Progress progress);
  void endRow(bool stopped, const QString& error, bool failed);

  QPointer<QObject> owner_;
  std::shared_ptr<State> state_;
  std::stop_source stop_;
  bool running_ = false;
  QPointer<WorkCenter> center_;
  std::optional<BMJobRow> row_;
  std::optional<Uuid> rowID_;
  std::function<void(const Progress&)> onProgress_;
};

}  // namespace bm
