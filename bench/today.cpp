// How fast the Today page repaints, and whether it works while idle.
//
//   QT_QPA_PLATFORM=offscreen bench_today [IDLE_SECONDS]   (default 2)
//
// The page at 1000 x 820 over each of its snapshot states (first start,
// measuring, results, confirm, sweeping, done), each figure printed beside
// its target:
//   repaint   one full drawing pass of the page and all its parts     <= 8 ms
//             (median of 41 passes per state)
//   idle      paints and timer ticks over IDLE_SECONDS with the page    0
//             shown in a state where nothing runs, and in every state
//             with the page hidden; running states only print theirs,
//             with the processor time they cost (ms a second)
// Exits 1 when a figure misses its target.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchEvents.h"
#include "BenchTiming.h"
#include "screens/today/TodayView.h"
#include "tour/TodayTour.h"

namespace {

using bench::Clock;
using bench::idleFor;
using bench::median;
using bench::receiverList;
using bench::secondsSince;

// Counts the paints and timer ticks the event loop delivers, by receiver.
class EventCounter : public QObject {
 public:
  int paints = 0;
  int timers = 0;
  QMap<QString, int> receivers;
  QObject* ignored = nullptr;  // the benchmark's own timer

  void reset() {
    paints = timers = 0;
    receivers.clear();
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (receiver != ignored && (type == QEvent::Paint || type == QEvent::Timer || type == QEvent::UpdateRequest)) {
      if (type == QEvent::Paint) ++paints;
      if (type == QEvent::Timer) ++timers;
      ++receivers[QString::fromLatin1(receiver->metaObject()->className())];
    }
    return false;
  }
};

// States in which nothing on the page runs: the page must not move at all.
bool idleState(const QString& state) {
  return state != "measuring" && state != "sweeping";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  bool allMet = true;

  bm::TodayInputs inputs;
  bm::TodayView view(inputs);
  view.resize(1000, 820);
  view.show();
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);

  EventCounter counter;
  app.installEventFilter(&counter);

  std::printf("%-12s %10s %8s   %s\n", "state", "repaint", "", "idle over the loop (shown; hidden)");
  for (const QString& state : bm::todayTourStates()) {
    view.show();
    view.showFacts(bm::todayTourFacts(state));
    if (state == "confirm") view.reclaimPressed();
    QCoreApplication::processEvents();

    std::vector<double> times;
    for (int round = 0; round < 41; ++round) {
      const Clock::time_point start = Clock::now();
      view.render(&image);
      times.push_back(secondsSince(start));
    }
    const double repaint = median(times) * 1e3;
    const bool repaintMet = repaint <= 8;

    const double shownCpu = idleFor(counter, idleSeconds);
    const int shownPaints = counter.paints, shownTimers = counter.timers;
    const QString shownReceivers = receiverList(counter);
    view.hide();
    idleFor(counter, idleSeconds);
    const int hiddenPaints = counter.paints, hiddenTimers = counter.timers;
    const QString hiddenReceivers = receiverList(counter);
    if (state == "confirm") view.cancelConfirm();

    const bool idleMet =
        (!idleState(state) || (shownPaints == 0 && shownTimers == 0)) && hiddenPaints == 0 && hiddenTimers == 0;
    std::printf("%-12s %7.3f ms %8s   shown %d paints %d ticks %.1f ms/s; hidden %d paints %d ticks   %s\n",
                qPrintable(state), repaint, repaintMet ? "met" : "MISSED", shownPaints, shownTimers, shownCpu,
                hiddenPaints, hiddenTimers,
                idleMet ? (idleState(state) ? "met" : "met (running: shown not judged)") : "MISSED");
    if (!shownReceivers.isEmpty()) std::printf("             shown: %s\n", qPrintable(shownReceivers));
    if (!hiddenReceivers.isEmpty()) std::printf("             hidden: %s\n", qPrintable(hiddenReceivers));
    allMet &= repaintMet && idleMet;
  }
  std::printf("targets: repaint <= 8 ms; idle: no paints or ticks (0 / 0)\n");
  return allMet ? 0 : 1;
}
