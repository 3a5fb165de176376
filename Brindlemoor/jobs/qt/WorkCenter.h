#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/BMSection.h"
#include "base/Uuid.h"
#include "platform/Date.h"
#include "platform/TaskbarEntry.h"

namespace bm {

class Notifier;

// The one place where long work shows: every long job starts here, reports
// its detail line and fraction, and ends with exactly one outcome (or is
// removed when abandoned). A finished job stays listed with its outcome line
// for 10 seconds. Main thread only.
class WorkCenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::vector<bm::WorkCenter::Job> jobs READ jobs NOTIFY jobsChanged)
  Q_PROPERTY(QString dockLabel READ dockLabel NOTIFY dockLabelChanged)
  Q_PROPERTY(bool askedToNotify READ askedToNotify NOTIFY askedToNotifyChanged)

 public:
  struct Job {
    // How a job ended, with its closing line (shown in place of the detail,
    // and the finish notification's body).
    struct Outcome {
      enum class Kind { done, stopped, failed };
      Kind kind = Kind::done;
      QString line;

      static Outcome done(QString line) { return {Kind::done, std::move(line)}; }
      static Outcome stopped(QString line) { return {Kind::stopped, std::move(line)}; }
      static Outcome failed(QString line) { return {Kind::failed, std::move(line)}; }
      bool operator==(const Outcome&) const = default;
    };

    Uuid id;
    QString title;
    std::optional<QString> context;
    QString detail;
    std::optional<double> fraction;  // 0...1; absent: indeterminate; 1 once finished
    Date startedAt;
    std::optional<BMSection> origin;  // the page the job card opens
    bool canStop = false;
    bool stopping = false;
    std::optional<Outcome> outcome;  // absent while running

    bool isRunning() const { return !outcome; }
    // "Under a minute left", "About 3 min left", "About 2 h left"; absent when
    // finished, indeterminate, at 2 % or less, or within the first 5 seconds.
    std::optional<QString> etaText() const;
    std::optional<QString> etaText(Date now) const;
    bool operator==(const Job&) const = default;
  };

  // What the work center needs of its surroundings; tests give their own.
  struct Environment {
    std::function<Date()> now;
    // Runs `task` on this thread after `delay`; dropped if the work center is
    // gone by then.
    std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> task)> schedule;
    std::function<bool()> isBrindlemoorApplication;
    std::function<bool()> applicationExists;
    std::function<bool()> isApplicationActive;
    std::function<Notifier&()> notifier;

    // The machine's clock and timers; no notifier (the app's context gives
    // the run's).
    static Environment live();
  };

  using StopHandler = std::function<void()>;
  // For update(): leave the fraction, make it indeterminate, or set a number.
  using FractionUpdate = std::optional<std::optional<double>>;
  static constexpr std::optional<double> indeterminate{};

  explicit WorkCenter(Environment environment = Environment::live(), QObject* parent = nullptr);
  ~WorkCenter() override;

  const std::vector<Job>& jobs() const { return jobs_; }
  QString dockLabel() const { return dockLabel_; }
  bool askedToNotify() const { return askedToNotify_; }

  std::vector<Job> runningJobs() const;
  // The first running job; else the last job (its outcome still shown).
  std::optional<Job> currentJob() const;

  Uuid start(const QString& title, const std::optional<QString>& context, const QString& detail,
             std::optional<BMSection> origin = std::nullopt, StopHandler stopHandler = {});
  void update(const Uuid& id, const std::optional<QString>& title = std::nullopt,
              const std::optional<QString>& detail = std::nullopt, FractionUpdate fraction = std::nullopt);
  void finish(const Uuid& id, const Job::Outcome& outcome);
  void stop(const Uuid& id);
  void dismiss(const Uuid& id);
  void remove(const Uuid& id);
  // Brings the badge in step with the running jobs: the label, and what the
  // taskbar shows (the one job's progress, else how many run), sent only
  // when that changed.
  void refreshDockBadge();
  // Where the badge shows from now on (the app hands the session bus's
  // launcher entry once it runs); it is shown the current badge at once.
  void setTaskbar(std::shared_ptr<TaskbarEntry> taskbar);
  void postFinishNotification(const Job& job);
  // 15 seconds after a job starts (scheduled by start): the one permission
  // step of a run, only while that job still runs.
  void requestNotificationsForLongJob(const Uuid& id);

 signals:
  void jobsChanged();
  void dockLabelChanged();
  void askedToNotifyChanged();

 private:
  Job* findJob(const Uuid& id);
  void setJobs(std::vector<Job> jobs);
  // Applies `change` to the job and notifies when it changed anything.
  void changeJob(const Uuid& id, const std::function<void(Job&)>& change);
  void setDockLabel(const QString& label);
  void assertOwnerThread() const;

  Environment env_;
  std::vector<Job> jobs_;
  std::unordered_map<Uuid, StopHandler> stops_;
  QString dockLabel_;  // null: no badge
  std::shared_ptr<TaskbarEntry> taskbar_;
  TaskbarEntry::Badge taskbarBadge_;  // what the taskbar was last given
  bool askedToNotify_ = false;
};

// Whether this process is the Brindlemoor application, by the application
// name it set (and not a test or tool linking the same code).
bool isBrindlemoorApplication();

}  // namespace bm
