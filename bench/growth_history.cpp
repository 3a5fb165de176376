// The growth history's costs against their targets, printed side by side:
// forecast over 2,880 readings, week growth, sparkline, growth.json of 90
// days of readings (8,640) and 90 snapshots of 600 folders (first load, the
// main thread's share of a recorded reading and of an added snapshot, the
// encoding done off it), the chart model and the chart painted at 2× scale.
// Usage: bench_growth_history [WORK_DIR]   (default /tmp/bm-bench-growth)
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchTiming.h"
#include "disk/FreeSpaceChartModel.h"
#include "disk/GrowthForecast.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/GrowthHistoryRules.h"
#include "disk/GrowthMath.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMType.h"
#include "platform/PreferenceStore.h"
#include "screens/growth/FreeSpaceChart.h"

namespace {

using namespace bm;

constexpr double day = 86400;
constexpr double gibibyte = 1073741824.0;
// A fixed present, not the machine's clock, so that each run builds the same readings and
// snapshots.
constexpr double now = 1741964400;

// Runs from the oldest reading to the present, both ends included, so 30 days at 900 s give 2,881
// samples. The cast to unsigned needs a positive free size, which the downward slope of 1.1 GiB a
// day from 200 GiB allows up to about 181 days.
std::vector<GrowthSample> readings(double days) {
  std::vector<GrowthSample> samples;
  for (double ago = days * day; ago >= 0; ago -= 900) {
    // The second term is repeatable noise: the remainder less 6 lies between -6 and 6, so it adds
    // at most 0.2 GiB either way. At the end of 90 days the slope has taken 99 GiB, which leaves
    // about 101 GiB free.
    const double free = 200 * gibibyte - 1.1 * gibibyte * (days * day - ago) / day +
                        0.2 * gibibyte * ((static_cast<int>(ago / 900) * 7919) % 13 - 6) / 6;
    samples.push_back(GrowthSample(Date{now - ago}, static_cast<uint64_t>(free), static_cast<uint64_t>(free),
                                   1000 * static_cast<uint64_t>(gibibyte)));
  }
  return samples;
}

// One snapshot a day, oldest first, over the same 600 paths. Names repeat across projects and only
// the path tells folders apart: f = 7 is node_modules-1 in project-1.
std::vector<FolderSnapshot> snapshots() {
  std::vector<FolderSnapshot> all;
  for (int d = 89; d >= 0; --d) {
    // Half a second earlier than the reading of the same day, so no snapshot shares its date with
    // a reading.
    FolderSnapshot snapshot{Date{now - d * day - 0.5}, FolderSnapshot::Source::scan, {}};
    for (int f = 0; f < 600; ++f) {
      const std::string path =
          "/home/ada/Projects/project-" + std::to_string(f / 6) + "/node_modules-" + std::to_string(f % 6);
      // Each folder gains 3 MiB a day: folder 0 goes from 300 MiB in the first snapshot to 567 MiB
      // in the last.
      snapshot.folders.emplace_back("node_modules-" + std::to_string(f % 6), std::nullopt, path,
                                    static_cast<uint64_t>((300 + f + (89 - d) * 3) * 1048576.0));
    }
    all.push_back(std::move(snapshot));
  }
  return all;
}

// The calling thread's processor time, so that other load on the machine
// does not count.
double threadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Counts only what the work costs on the calling thread; anything it hands to another thread is
// left out.
template <typename Work>
double medianMs(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = threadMs();
    work();
    times.push_back(threadMs() - start);
  }
  return bench::median(times);
}

// A missed target is only printed; it does not change the exit status.
void report(const char* what, double ms, double targetMs) {
  std::printf("%-52s %9.3f ms   target %6.1f ms   %s\n", what, ms, targetMs, ms <= targetMs ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already chosen in the environment. This has to come
  // before QApplication, which reads the variable when it is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  loadAppFonts();
  const std::string work = argc > 1 ? argv[1] : "/tmp/bm-bench-growth";
  // Everything in the work folder is erased here and again at the end, so the argument must name a
  // folder that holds nothing else.
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);

  const auto ninety = readings(90);
  const auto thirty = readings(30);
  const auto folders = snapshots();
  std::printf("processor time of the measuring thread, median of several runs\n");
  std::printf("%zu readings, %zu snapshots of %zu folders\n", ninety.size(), folders.size(), folders[0].folders.size());

  // Storing each result in a volatile keeps the compiler from dropping the measured calls.
  volatile size_t sink = 0;
  report("forecast over 2,880 readings",
         medianMs(50, [&] { sink = computeForecastStatus(thirty, Date{now}, lowSpaceThreshold).value.index(); }), 1);
  report("week growth (8,640 readings, 90 x 600 folders)",
         medianMs(50, [&] { sink = computeWeekGrowth(ninety, folders, Date{now})->contributors.size(); }), 1);
  report("sparkline (8,640 readings, 8 buckets)",
         medianMs(50, [&] { sink = GrowthMath::sparklinePoints(ninety, Date{now - 7 * day}, Date{now}, 8).size(); }),
         0.5);

  std::string encoded;
  const double encodeMs = medianMs(5, [&] { encoded = encodeGrowthHistory(ninety, folders); });
  std::printf("growth.json: %.1f MB, encoded in %.1f ms and decoded in %.1f ms off the main thread\n",
              encoded.size() / 1e6, encodeMs,
              medianMs(5, [&] { sink = decodeGrowthHistory(encoded)->samples.size(); }));
  const std::string path = work + "/growth.json";
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fwrite(encoded.data(), 1, encoded.size(), file);
    std::fclose(file);
  }

  // The environment's functions hold this by reference, so it must outlive the history; advancing
  // it moves the history's present.
  std::atomic<double> clock{now};
  WorkerPool workers;
  GrowthHistory::Environment env;
  env.now = [&] { return Date{clock.load()}; };
  // A made-up volume of 100 GiB free in 1,000, so the figures do not depend on the real disk.
  env.readVolume = [&](Date date) {
    return std::optional<GrowthReading>(
        GrowthReading{GrowthSample(date, 100 * gibibyte, 100 * gibibyte, 1000 * gibibyte), "Data"});
  };
  env.runInBackground = workers.runner();

  // growth.json is read and decoded on a worker; the main thread builds the
  // history and takes the decoded lists over.
  std::unique_ptr<GrowthHistory> history;
  std::vector<double> loads;
  for (int i = 0; i < 5; ++i) {
    // The previous history is destroyed before the clock starts, so its teardown is not counted.
    history.reset();
    double mainThread = threadMs();
    history = std::make_unique<GrowthHistory>(path, env);
    mainThread = threadMs() - mainThread;
    while (!history->isLoaded()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const double start = threadMs();
      QCoreApplication::processEvents();
      // Each pass of the event loop is added to the constructor's cost, while the sleep falls
      // outside the measured span.
      mainThread += threadMs() - start;
    }
    loads.push_back(mainThread);
  }
  report("first load, main thread's share", bench::median(loads), 100);

  // A recorded reading: record, refresh and hand the save over, on the main thread.
  std::vector<double> landings;
  for (int i = 0; i < 20; ++i) {
    // Steps by 900 s, the spacing of the generated readings, so each new one is later than those
    // in the file.
    clock = clock + 900;
    history->takeReading();
    while (history->isReading()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const double start = threadMs();
      QCoreApplication::processEvents();
      // Only the pass in which the reading finishes is kept; idle passes would pull the median
      // towards zero. The call to takeReading is not part of the figure.
      if (!history->isReading()) landings.push_back(threadMs() - start);
    }
  }
  report("recorded reading, main thread (record+refresh+save)", bench::median(landings), 5);
  // Snapshots come minutes apart, after scans and Sweeps: no save is in
  // flight then. With one in flight the list is copied first (worst case).
  for (bool saveInFlight : {false, true}) {
    std::vector<double> merges;
    for (int i = 0; i < 10; ++i) {
      if (!saveInFlight) history->flushSaves();
      clock = clock + 900;
      // The copy is made before timing starts. It repeats the newest snapshot's 600 folders under
      // a later date.
      FolderSnapshot snapshot = folders.back();
      snapshot.date = Date{clock.load()};
      const double start = threadMs();
      history->addSnapshot(snapshot);
      merges.push_back(threadMs() - start);
    }
    report(saveInFlight ? "added snapshot, main thread, while a save runs"
                        : "added snapshot, main thread (merge+refresh+save)",
           bench::median(merges), 5);
  }
  history->flushSaves();

  // Kept in the work folder, apart from the user's own preferences.
  PreferenceStore preferences(work + "/preferences.json");
  FreeSpaceChart chart(*history, Date{clock.load()}, preferences);
  renderContext::set(&chart, {BMScheme::light, false, false, true});
  chart.resize(640, 240);
  report("chart model (30-day window of 8,640 readings)",
         medianMs(50,
                  [&] {
                    sink = FreeSpaceChartModel::make(history->samples(FreeSpaceChartModel::window, Date{clock.load()}),
                                                     history->forecastStatus(), Date{clock.load()})
                               .segments.size();
                  }),
         2);
  size_t plotted = 0;
  for (const auto& segment : chart.model().segments) plotted += segment.size();
  // 1280 by 480 pixels at a ratio of 2 is 640 by 240 in logical units, the size given to the
  // chart.
  QImage image(1280, 480, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  report(("chart painted at 2x (" + std::to_string(plotted) + " plotted points)").c_str(),
         medianMs(30,
                  [&] {
                    // Clearing the previous frame is part of the measured time.
                    image.fill(Qt::transparent);
                    chart.render(&image);
                  }),
         8);
  // The preferences are flushed and the history destroyed before the folder their files lie in is
  // deleted.
  preferences.flush();
  history.reset();
  std::filesystem::remove_all(work);
  return sink == 12345 ? 1 : 0;
}
