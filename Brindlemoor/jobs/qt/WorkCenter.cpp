/*
 * Keeps the list of jobs shown to the user and derives the dock label, the taskbar badge and the
 * finish notification from it. A job enters with start(), changes through update() and leaves
 * through finish(), which dismisses it after a delay, or through remove(), which takes it out at
 * once. Changes to the list are announced by jobsChanged, whose observers may call back in, so
 * jobs are looked up again by id after a signal. Time, scheduling and application state come from
 * the Environment, which lets a caller replace them.
 */
#include "jobs/qt/WorkCenter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cmath>

#include "platform/Notifier.h"

namespace bm {
namespace {

constexpr std::chrono::seconds dismissDelay{10};
constexpr std::chrono::seconds notificationQuestionDelay{15};
// Shared by the time estimate and the finish notification; exactly this long still counts as
// short.
constexpr double longJobSeconds = 5;

}  // namespace

std::optional<QString> WorkCenter::Job::etaText() const {
  return etaText(Date::now());
}

std::optional<QString> WorkCenter::Job::etaText(Date now) const {
  if (outcome || !fraction) return std::nullopt;
  const double f = *fraction;
  // Near the start the estimate would swing too widely, and at 1 nothing is left to estimate.
  if (f <= 0.02 || f >= 1) return std::nullopt;
  const double elapsed = now.secondsSince(startedAt);
  if (elapsed <= longJobSeconds) return std::nullopt;
  // Assumes a steady pace: 30 s at a fraction of 0.25 gives 30 / 0.25 * 0.75 = 90 s, shown as 2
  // minutes since minutes round up.
  const double remaining = elapsed / f * (1 - f);
  if (remaining < 60) return WorkCenter::tr("Under a minute left");
  const double minutes = std::ceil(remaining / 60);
  if (minutes <= 89) return WorkCenter::tr("About %1 min left").arg(static_cast<qint64>(minutes));
  // Reached above 89 minutes: 5341 s rounds up to 90 minutes and shows as 1 h, while 5400 s is 1.5
  // hours and shows as 2 h.
  const double hours = std::round(remaining / 3600);  // halves away from zero
  return WorkCenter::tr("About %1 h left").arg(static_cast<qint64>(hours));
}

bool isBrindlemoorApplication() {
  return QCoreApplication::instance() && QCoreApplication::applicationName() == QStringLiteral("Brindlemoor");
}

WorkCenter::Environment WorkCenter::Environment::live() {
  Environment env;
  env.now = [] { return Date::now(); };
  env.schedule = [](std::chrono::milliseconds delay, QObject* context, std::function<void()> task) {
    QTimer::singleShot(delay, context, std::move(task));
  };
  env.isBrindlemoorApplication = [] { return bm::isBrindlemoorApplication(); };
  // False for a plain QCoreApplication. Code that needs a GUI asks this first.
  env.applicationExists = [] { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; };
  env.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  env.notifier = []() -> Notifier& { return Notifier::unavailable(); };
  return env;
}

WorkCenter::WorkCenter(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {}

WorkCenter::~WorkCenter() = default;

void WorkCenter::assertOwnerThread() const {
  // Checked only in builds with Qt's assertions on.
  Q_ASSERT_X(QThread::currentThread() == thread(), "WorkCenter", "used off the thread that owns it");
}

std::vector<WorkCenter::Job> WorkCenter::runningJobs() const {
  std::vector<Job> running;
  for (const Job& job : jobs_)
    if (job.isRunning()) running.push_back(job);
  return running;
}

std::optional<WorkCenter::Job> WorkCenter::currentJob() const {
  // The first running job in the list, which is the oldest since start() appends; with none
  // running, the last job.
  for (const Job& job : jobs_)
    if (job.isRunning()) return job;
  if (jobs_.empty()) return std::nullopt;
  return jobs_.back();
}

WorkCenter::Job* WorkCenter::findJob(const Uuid& id) {
  for (Job& job : jobs_)
    if (job.id == id) return &job;
  return nullptr;
}

void WorkCenter::changeJob(const Uuid& id, const std::function<void(Job&)>& change) {
  Job* job = findJob(id);
  if (!job) return;
  // Works on a copy so that a change that alters nothing sends no signal. The signal comes last,
  // as an observer may change the list and leave `job` dangling.
  Job changed = *job;
  change(changed);
  if (changed == *job) return;
  *job = std::move(changed);
  emit jobsChanged();
}

void WorkCenter::setJobs(std::vector<Job> jobs) {
  if (jobs == jobs_) return;
  jobs_ = std::move(jobs);
  emit jobsChanged();
}

Uuid WorkCenter::start(const QString& title, const std::optional<QString>& context, const QString& detail,
                       std::optional<BMSection> origin, StopHandler stopHandler) {
  assertOwnerThread();
  Job job;
  job.id = Uuid::random();
  job.title = title;
  job.context = context;
  job.detail = detail;
  job.startedAt = env_.now();
  job.origin = origin;
  // Without a handler the job cannot be stopped, and stop() returns early for it.
  job.canStop = static_cast<bool>(stopHandler);
  const Uuid id = job.id;
  jobs_.push_back(std::move(job));
  emit jobsChanged();
  if (stopHandler) stops_[id] = std::move(stopHandler);
  refreshDockBadge();
  if (!askedToNotify_ && env_.isBrindlemoorApplication()) {
    QPointer<WorkCenter> self(this);
    env_.schedule(notificationQuestionDelay, this, [self, id] {
      if (self) self->requestNotificationsForLongJob(id);
    });
  }
  return id;
}

void WorkCenter::update(const Uuid& id, const std::optional<QString>& title, const std::optional<QString>& detail,
                        FractionUpdate fraction) {
  assertOwnerThread();
  const Job* job = findJob(id);
  if (!job || job->outcome) return;
  // Each change is its own notification; an observer may change the list in
  // between, so the job is looked up again each time.
  if (title) changeJob(id, [&](Job& j) { j.title = *title; });
  if (detail) changeJob(id, [&](Job& j) { j.detail = *detail; });
  // Two levels: no update leaves the fraction alone, while an update without a value makes it
  // indeterminate.
  if (fraction) {
    std::optional<double> value = *fraction;
    // NaN needs its own test because it compares false with everything. It and -0.1 become 0, and
    // 1.2 becomes 1.
    if (value) value = std::isnan(*value) || *value < 0 ? 0.0 : std::min(*value, 1.0);
    changeJob(id, [&](Job& j) { j.fraction = value; });
  }
  refreshDockBadge();
}

void WorkCenter::finish(const Uuid& id, const Job::Outcome& outcome) {
  assertOwnerThread();
  const Job* job = findJob(id);
  if (!job || job->outcome) return;
  // The outcome goes in first: an observer that calls finish() or update() again from this signal
  // then finds the job ended and changes nothing.
  changeJob(id, [&](Job& j) { j.outcome = outcome; });
  changeJob(id, [](Job& j) { j.fraction = 1.0; });
  // Also frees whatever the handler captured.
  stops_.erase(id);
  refreshDockBadge();
  // Looked up again because an observer may have removed the job; then there is nothing to notify
  // about.
  if (const Job* finished = findJob(id)) postFinishNotification(*finished);
  QPointer<WorkCenter> self(this);
  env_.schedule(dismissDelay, this, [self, id] {
    if (self) self->dismiss(id);
  });
}

void WorkCenter::stop(const Uuid& id) {
  assertOwnerThread();
  const Job* job = findJob(id);
  // The stopping flag lets the handler run once per job. The job stays in the list as running
  // until its owner calls finish() or remove().
  if (!job || job->outcome || job->stopping) return;
  auto handler = stops_.find(id);
  if (handler == stops_.end()) return;
  // A copy: the handler may finish or remove the job, which drops the original.
  const StopHandler call = handler->second;
  changeJob(id, [](Job& j) { j.stopping = true; });
  changeJob(id, [](Job& j) { j.detail = tr("Stopping after this step…"); });
  call();
}

void WorkCenter::dismiss(const Uuid& id) {
  assertOwnerThread();
  std::vector<Job> kept;
  // A running job with this id is kept. Stop handlers need no care here, since finish() has
  // already erased this one's.
  for (const Job& job : jobs_)
    if (!(job.id == id && job.outcome)) kept.push_back(job);
  setJobs(std::move(kept));
  refreshDockBadge();
}

void WorkCenter::remove(const Uuid& id) {
  assertOwnerThread();
  std::vector<Job> kept;
  for (const Job& job : jobs_)
    if (job.id != id) kept.push_back(job);
  setJobs(std::move(kept));
  // A job removed while running never went through finish(), so its handler is dropped here.
  stops_.erase(id);
  refreshDockBadge();
}

void WorkCenter::refreshDockBadge() {
  const std::vector<Job> running = runningJobs();
  QString label;
  TaskbarEntry::Badge badge;
  if (running.size() == 1 && running.front().fraction) {
    // Rounded down, so 100% shows only at a full fraction. The badge gets the rounded value too:
    // 0.421 and 0.428 both give 0.42, and the second sends nothing.
    const auto percent = static_cast<qint64>(std::floor(*running.front().fraction * 100));
    label = QString::number(percent) + QStringLiteral("%");
    badge.progress = static_cast<double>(percent) / 100;
  } else if (!running.empty()) {
    label = QStringLiteral("…");
    badge.count = static_cast<int64_t>(running.size());
  }
  // Qt's == treats null and empty strings as equal, so nullness is compared separately.
  if (label != dockLabel_ || label.isNull() != dockLabel_.isNull()) setDockLabel(label);
  // The label "…" stands for any number of jobs; the taskbar counts them,
  // so a change of that number is sent too.
  if (badge == taskbarBadge_) return;
  // Remembered even when it cannot be shown, so that setTaskbar can send it to an entry attached
  // later.
  taskbarBadge_ = badge;
  if (taskbar_ && env_.applicationExists()) taskbar_->show(badge);
}

void WorkCenter::setTaskbar(std::shared_ptr<TaskbarEntry> taskbar) {
  taskbar_ = std::move(taskbar);
  if (taskbar_ && env_.applicationExists() && taskbarBadge_ != TaskbarEntry::Badge{}) taskbar_->show(taskbarBadge_);
}

void WorkCenter::setDockLabel(const QString& label) {
  dockLabel_ = label;
  emit dockLabelChanged();
}

void WorkCenter::requestNotificationsForLongJob(const Uuid& id) {
  const Job* job = findJob(id);
  if (!job || job->outcome) return;  // a job that ended within the delay never asks
  // Several jobs may have scheduled this before the flag was set; the first one still running sets
  // it and the others stop here.
  if (askedToNotify_) return;
  askedToNotify_ = true;
  emit askedToNotifyChanged();
  // The desktop's notification service asks the user nothing: whether it is
  // there is all there is to know, and posting checks that each time.
}

void WorkCenter::postFinishNotification(const Job& job) {
  // Nothing is posted while the application is active. Its existence is tested before its state,
  // which belongs to QGuiApplication.
  if (!job.outcome || !env_.isBrindlemoorApplication() || !env_.applicationExists() || env_.isApplicationActive())
    return;
  if (env_.now().secondsSince(job.startedAt) <= longJobSeconds) return;
  Notifier& notifier = env_.notifier();
  if (!notifier.available()) return;
  Notifier::Request request;
  request.identifier = "work-" + job.id.uuidString();
  request.title = job.title.toStdString();
  // The desktop notification has no subtitle: the context leads the body.
  request.body = job.context ? job.context->toStdString() + "\n" + job.outcome->line.toStdString()
                             : job.outcome->line.toStdString();
  notifier.post(request);
}

}  // namespace bm
