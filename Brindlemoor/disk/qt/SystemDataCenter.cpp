/*
 * Holds one measurement in memory and in the preferences and answers the size queries from it. The
 * constructor restores the stored one, refreshIfStale starts a background job when it is too old,
 * and finishRun takes the job's result, announces a change and writes it back. isMeasuring_ rises
 * before the job starts and falls at the end of finishRun, and while it is up no second run
 * begins.
 */
#include "disk/qt/SystemDataCenter.h"

#include <limits>

#include "disk/SystemDataMeasure.h"
#include "disk/SystemDataStored.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/PreferenceStore.h"

namespace bm {

SystemDataCenter::Environment SystemDataCenter::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                                  PreferenceStore& preferences, WorkerPool& workers) {
  Environment env;
  env.measure = [paths = std::move(paths)](const std::stop_token& stop) {
    return SystemData::measure(stop, SystemData::MeasureEnvironment::live(paths));
  };
  // The pool's lane whose threads stay at background priority.
  env.runInBackground = workers.lowPriorityRunner();
  env.now = Date::now;
  env.preferences = &preferences;
  return env;
}

// job_ takes its runner from env_, since `environment` is already moved from; env_ must stay
// declared before job_.
SystemDataCenter::SystemDataCenter(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), job_(this, env_.runInBackground) {
  if (!env_.preferences) return;
  if (std::optional<std::string> stored = env_.preferences->dataValue(lastMeasurementKey))
    measurement_ = SystemData::decodeMeasurement(*stored);
}

void SystemDataCenter::refreshIfStale(double maxAge) {
  if (isMeasuring_) return;
  if (measurement_) {
    const double age = env_.now().secondsSince(measurement_->measuredAt);
    // With a maxAge of 600, an age of 599 returns here, while 600 or a negative age measures
    // again.
    if (age >= 0 && age < maxAge) return;
  }
  setMeasuring(true);
  job_.start<SystemDataMeasurement>(
      [measure = env_.measure](const BMJob::Context& context) { return measure(context.stop()); },
      [this](BMJob::Result<SystemDataMeasurement> result) {
        // A run without a value counts as cancelled too, so finishRun dereferences the result only
        // when there is one.
        finishRun(result.stopped || !result.value, std::move(result.value));
      });
  emit generationChanged();
}

void SystemDataCenter::stop() {
  job_.stop();
}

void SystemDataCenter::finishRun(bool cancelled, std::optional<SystemDataMeasurement> result) {
  if (!cancelled) {
    if (measurement_ != *result) {
      measurement_ = std::move(*result);
      emit measurementChanged();
    }
    if (env_.preferences) {
      const uint64_t outside = SystemData::outsideHomeSum(*measurement_);
      // The preference is a signed number, so a sum above 2^63 - 1 is stored as that limit instead
      // of turning negative.
      const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
      env_.preferences->setInt(lastOutsideHomeKey, static_cast<int64_t>(std::min(outside, largest)));
      env_.preferences->setData(lastMeasurementKey, SystemData::encodeMeasurement(*measurement_));
    }
  }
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

uint64_t SystemDataCenter::applicationsBytes() const {
  return measurement_ ? measurement_->applicationsBytes.value_or(0) : 0;
}

uint64_t SystemDataCenter::systemInHomeBytes() const {
  return measurement_ ? measurement_->systemInHomeBytes : 0;
}

uint64_t SystemDataCenter::outsideHomeBytes() const {
  if (measurement_) return SystemData::outsideHomeSum(*measurement_);
  if (!env_.preferences) return 0;
  if (std::optional<int64_t> stored = env_.preferences->intValue(lastOutsideHomeKey))
    return *stored > 0 ? static_cast<uint64_t>(*stored) : 0;
  // A number written with a fraction is a number too.
  std::optional<double> stored = env_.preferences->doubleValue(lastOutsideHomeKey);
  // Written as a negated test so that NaN yields 0 as well.
  if (!stored || !(*stored > 0)) return 0;
  // Converting a double beyond the uint64_t range is undefined, so values from 1.8e19, just below
  // 2^64, give the maximum; 1536.7 gives 1536.
  return *stored >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(*stored);
}

}  // namespace bm
