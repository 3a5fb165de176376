#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataMeasurement.h"
#include "disk/SystemDataScanFacts.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"

namespace bm {

class PathPolicy;
class PreferenceStore;

// The one place where System Data is measured: walks the system locations
// on a worker when asked and the last measurement is too old, keeps the
// result and its time across launches (shown at once at the next start, and
// measured again only once it is too old), and builds the breakdown the
// card, the sheet and the Ask palette show.
//
// Lives on the main thread; properties notify only when they change. A run
// publishes only while it is the newest (its generation) and was not stopped.
class SystemDataCenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<bm::SystemDataMeasurement> measurement READ measurement NOTIFY measurementChanged)
  Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY isMeasuringChanged)
  Q_PROPERTY(int64_t generation READ generation NOTIFY generationChanged)

 public:
  static constexpr const char* lastOutsideHomeKey = "bm.systemData.lastOutsideHome";
  static constexpr const char* lastMeasurementKey = "bm.systemData.lastMeasurement";
  // Every caller asks for a measurement no older than this.
  static constexpr double maxAgeSeconds = 600;

  // What the center needs of its surroundings; tests give their own.
  struct Environment {
    // Blocking; called on a worker with the run's stop test.
    std::function<SystemDataMeasurement(const std::stop_token& stop)> measure;
    // Runs blocking work off the main thread (the live one: on the worker
    // pool's low-priority lane, so a measurement never competes with the
    // window).
    BMJob::Runner runInBackground;
    std::function<Date()> now;
    PreferenceStore* preferences = nullptr;

    // Measures the system around the home folder of `paths`, by its rules,
    // on `workers`; the last measurement is kept in `preferences`.
    static Environment live(std::shared_ptr<const PathPolicy> paths, PreferenceStore& preferences, WorkerPool& workers);
  };

  // Holds the measurement an earlier launch kept, when there is one.
  explicit SystemDataCenter(Environment environment, QObject* parent = nullptr);

  const std::optional<SystemDataMeasurement>& measurement() const { return measurement_; }
  bool isMeasuring() const { return isMeasuring_; }
  int64_t generation() const { return static_cast<int64_t>(job_.generation()); }

  // Starts a measurement unless one runs or the held one is younger than
  // `maxAge` seconds (one dated in the future is too old). Returns at once.
  void refreshIfStale(double maxAge = maxAgeSeconds);
  // Stops the running measurement: it publishes nothing and the measuring
  // state ends when it returns.
  void stop();

  // The breakdown of the held measurement over the scan's facts; nothing
  // without a storage report or with a capacity of 0.
  std::optional<SystemDataBreakdown> breakdown(const SystemDataScanFacts& scan) const;
  // What lies outside the home folder besides the apps, for the storage
  // bar: the held measurement's, else the one an earlier launch saved, else
  // 0.
  uint64_t outsideHomeBytes() const;
  // The apps' files outside the home folder, the bar's Apps: the held
  // measurement's; 0 without one, or with one from before apps were
  // measured (its places still hold them).
  uint64_t applicationsBytes() const;
  // What the held measurement counts inside the home folder (a swap file
  // Linux uses there), which the bar's Home leaves out; 0 without one.
  uint64_t systemInHomeBytes() const;

 signals:
  void measurementChanged();
  void isMeasuringChanged();
  void generationChanged();

 private:
  void finishRun(bool cancelled, std::optional<SystemDataMeasurement> result);
  void setMeasuring(bool measuring);

  Environment env_;
  std::optional<SystemDataMeasurement> measurement_;
  bool isMeasuring_ = false;
  BMJob job_;
};

}  // namespace bm

Q_DECLARE_METATYPE(std::optional<bm::SystemDataMeasurement>)
