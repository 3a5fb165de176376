// The re-check of used installers right before they move reads the installed
// apps only when a Flatpak bundle needs them, at most once per run: 20
// AppImage installers moved with 10,000 desktop entries installed take within
// 2x of the same with 100.
//
//   build/bench/bench/bench_installer_recheck
//
// Each figure is the median of 5 runs, each on a fresh fixture home.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "apps/AppsTestSupport.h"
#include "apps/InstallerService.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

constexpr int kInstallers = 20;

// One run: `entries` desktop entries of other programs, and 20 AppImages
// installed from installers still in Downloads. Returns the seconds the move
// of the 20 took, or a negative figure when the plan was not as made.
double timeOneRun(int entries) {
  bm::test::LinuxAppsWorld world;
  for (int i = 0; i < entries; ++i)
    world.fixture.tree().file("system/usr/share/applications/noise" + std::to_string(i) + ".desktop",
                              "[Desktop Entry]\nType=Application\nName=Noise " + std::to_string(i) + "\nExec=noise" +
                                  std::to_string(i) + "\n");
  const double downloaded = bm::Date::now().secondsSince1970 - 2 * 86400;
  for (int i = 0; i < kInstallers; ++i) {
    const std::string name = "Tool" + std::to_string(i) + "-1.0.AppImage";
    const size_t bytes = 9000 + static_cast<size_t>(i);
    world.fixture.age(world.fixture.addInstaller(name, bytes), downloaded);
    world.linux.addAppImage({.file = name, .bytes = bytes});
  }
  bm::InstallerService service(world.linuxEnvironment());
  const bm::InstallerPlan plan = service.plan();
  if (plan.items.size() != static_cast<size_t>(kInstallers)) return -1;
  const Clock::time_point start = Clock::now();
  const bm::InstallerService::Reclaimed reclaimed = service.reclaim(plan.items, plan.planNonce, std::nullopt, nullptr);
  const double seconds = secondsSince(start);
  return reclaimed.count == kInstallers ? seconds : -1;
}

}  // namespace

int main() {
  double small = 0;
  for (int entries : {100, 10000}) {
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
      const double seconds = timeOneRun(entries);
      if (seconds < 0) {
        std::printf("%d entries: the fixture's 20 installers were not all planned and moved\n", entries);
        return 1;
      }
      runs.push_back(seconds);
    }
    const double figure = median(runs);
    std::printf("%6d desktop entries: %d installers re-checked and moved in %.3f s\n", entries, kInstallers, figure);
    if (entries == 100)
      small = figure;
    else
      std::printf("10,000 against 100 entries: %.2fx (target: within 2x)\n", small > 0 ? figure / small : 0.0);
  }
  return 0;
}
