#include "disk/qt/SystemDataCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <limits>

#include "disk/SystemDataMeasure.h"
#include "platform/PreferenceStore.h"

namespace bm {

SystemDataCenter::Environment SystemDataCenter::Environment::live() {
  Environment env;
  env.measure = [](const std::function<bool()>& isCancelled) {
    return SystemData::measure(isCancelled, SystemData::MeasureEnvironment::live());
  };
  env.runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
  env.now = Date::now;
  env.preferences = &PreferenceStore::shared();
  return env;
}

SystemDataCenter& SystemDataCenter::shared() {
  static SystemDataCenter* center = new SystemDataCenter(Environment::live());
  return *center;
}

SystemDataCenter::SystemDataCenter(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

SystemDataCenter::~SystemDataCenter() {
  stop();
}

void SystemDataCenter::refreshIfStale(double maxAge) {
  if (isMeasuring_) return;
  if (measurement_) {
    const double age = env_.now().secondsSince(measurement_->measuredAt);
    if (age >= 0 && age < maxAge) return;
  }
  const int64_t generation = ++generation_;
  emit generationChanged();
  setMeasuring(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);

  QPointer<SystemDataCenter> self(this);
  auto cancel = cancel_;
  auto measure = env_.measure;
  env_.runInBackground([self, cancel, measure, generation] {
    SystemDataMeasurement result = measure([cancel] { return cancel->load(); });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, cancel, generation, result = std::move(result)]() mutable {
          if (self) self->finishRun(generation, cancel->load(), std::move(result));
        },
        Qt::QueuedConnection);
  });
}

void SystemDataCenter::stop() {
  if (cancel_) cancel_->store(true);
}

void SystemDataCenter::finishRun(int64_t generation, bool cancelled, SystemDataMeasurement result) {
  // A newer run owns the measuring state.
  if (generation != generation_) return;
  if (!cancelled) {
    if (measurement_ != result) {
      measurement_ = std::move(result);
      emit measurementChanged();
    }
    if (env_.preferences) {
      const uint64_t outside = SystemData::outsideHomeSum(*measurement_);
      const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
      env_.preferences->setInt(lastOutsideHomeKey, static_cast<int64_t>(std::min(outside, largest)));
    }
  }
  cancel_.reset();
  setMeasuring(false);
}

void SystemDataCenter::setMeasuring(bool measuring) {
  if (isMeasuring_ == measuring) return;
  isMeasuring_ = measuring;
  emit isMeasuringChanged();
}

std::optional<SystemDataBreakdown> SystemDataCenter::breakdown(const SystemDataScanFacts& scan) const {
  return SystemData::breakdownFor(scan, measurement_);
}

uint64_t SystemDataCenter::outsideHomeBytes() const {
  if (measurement_) return SystemData::outsideHomeSum(*measurement_);
  if (!env_.preferences) return 0;
  if (std::optional<int64_t> stored = env_.preferences->intValue(lastOutsideHomeKey))
    return *stored > 0 ? static_cast<uint64_t>(*stored) : 0;
  // A number written with a fraction is a number too.
  std::optional<double> stored = env_.preferences->doubleValue(lastOutsideHomeKey);
  if (!stored || !(*stored > 0)) return 0;
  return *stored >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(*stored);
}

}  // namespace bm
