// What the screen benchmarks share: the event loop run and a drawing's time.
#pragma once

#include <QEventLoop>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "BenchTiming.h"

namespace bench {

// Runs the event loop for `seconds`, counting only what happens after the
// first quarter second (the screen settling into its state); returns the
// processor milliseconds a second it took (the calling thread's alone in
// `ownCpu` when given). `Counter` has `ignored` (the object whose events it
// leaves out) and `reset()`.
template <typename Counter>
double idleFor(Counter& counter, double seconds, double* ownCpu = nullptr) {
  QEventLoop loop;
  QTimer stop;
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
  counter.ignored = &stop;
  stop.start(250);
  loop.exec();
  counter.reset();
  const double cpu = processSeconds(), own = threadSeconds();
  stop.start(static_cast<int>(seconds * 1000));
  loop.exec();
  counter.ignored = nullptr;
  if (ownCpu) *ownCpu = (threadSeconds() - own) * 1e3 / seconds;
  return (processSeconds() - cpu) * 1e3 / seconds;
}

// "Class count, ..." of what the counter saw, by receiver.
template <typename Counter>
QString receiverList(const Counter& counter) {
  QStringList parts;
  for (auto it = counter.receivers.begin(); it != counter.receivers.end(); ++it)
    parts << it.key() + " " + QString::number(it.value());
  return parts.join(", ");
}

// The median milliseconds of `rounds` drawings of `widget` into one image,
// cleared first each round when `clear`.
inline double renderMedian(QWidget& widget, int rounds = 41, bool clear = false) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    if (clear) image.fill(Qt::transparent);
    const Clock::time_point start = Clock::now();
    widget.render(&image);
    times.push_back(secondsSince(start));
  }
  return median(times) * 1e3;
}

}  // namespace bench
