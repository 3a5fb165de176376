// The apps side's speed targets, on a generated Linux home:
//   orphan plan over the 7 leftover folders (5,000 entries, 500 candidates of
//     275 removed apps): <= 2 s, <= 300 descriptors
//   a Downloads folder of 10,000 entries planned: <= 200 ms
//   a 50-item installer reclaim: <= 5 s
//
//   build/bench/bench/bench_apps [ROOT]
//
// ROOT (default /tmp/bm-bench-apps-linux) is generated on first use. Each
// figure is the median of 7 warm runs. Exits 1 when a plan does not find
// what the fixture holds, so no figure times empty work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "apps/InstallerService.h"
#include "apps/LinuxApps.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/SeenApps.h"
#include "fs/PathPolicy.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "vault/Nonce.h"
#include "vault/ReclaimJournal.h"

namespace {

using bench::Clock;
using bench::median;
using bench::peakDescriptors;
using bench::secondsSince;

void writeFile(const std::string& path, const std::string& text, size_t extraBytes = 0) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, text.data(), text.size());
  std::string filler(extraBytes, 'x');
  (void)!::write(fd, filler.data(), filler.size());
  ::close(fd);
}

constexpr int kInstallers = 50;
constexpr int kGoneFlatpaks = 200;  // a ~/.var/app folder each
constexpr int kGoneAppImages = 75;  // a settings, data, cache and state folder each
constexpr int kLeftoverEntries = kGoneFlatpaks + 4 * kGoneAppImages;
constexpr int kRuleEntries = 5000;

std::string goneAppImage(int i) {
  return "GoneTool" + std::to_string(i);
}

// 50 AppImages in ~/Applications, each installed from a same-named copy
// still in Downloads (10,000 entries); 200 Flatpak folders in ~/.var/app
// with no Flatpak installed; 75 AppImages Brindlemoor saw (seen-apps.json)
// that are gone, with their folders under the XDG folders; the 7 leftover
// folders hold 5,000 entries in all, the rest named after nothing.
void makeFixture(const std::string& root) {
  struct stat st;
  if (::stat((root + "/.complete").c_str(), &st) == 0) return;
  std::printf("generating %s ...\n", root.c_str());
  const std::string home = root + "/home";
  for (int i = 0; i < kInstallers; ++i) {
    const std::string name = "/Tool" + std::to_string(i) + "-1.0.AppImage";
    writeFile(home + "/Downloads" + name, "", 40000 + static_cast<size_t>(i));
    // Downloaded two days before: past the one-day rule, and before it was installed.
    const timespec downloaded[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ::utimensat(AT_FDCWD, (home + "/Downloads" + name).c_str(), downloaded, 0);
    writeFile(home + "/Applications" + name, "", 40000 + static_cast<size_t>(i));
    ::chmod((home + "/Applications" + name).c_str(), 0755);
  }
  for (int i = kInstallers; i < 10000; ++i) writeFile(home + "/Downloads/file-" + std::to_string(i) + ".txt", "x");

  const std::string folders[] = {"/.var/app",
                                 "/.config",
                                 "/.local/share",
                                 "/.cache",
                                 "/.local/state",
                                 "/.config/autostart",
                                 "/.local/share/applications"};
  int made = 0;
  for (int i = 0; i < kGoneFlatpaks; ++i, ++made)
    writeFile(home + "/.var/app/org.gone.Tool" + std::to_string(i) + "/data/state.db", "", 2000);
  std::vector<bm::SeenApp> seen;
  for (int i = 0; i < kGoneAppImages; ++i) {
    const std::string name = goneAppImage(i);
    seen.push_back({bm::appImageIdentifier(name + ".AppImage").value_or(name),
                    name,
                    {name},
                    home + "/Applications/" + name + ".AppImage",
                    bm::Date::fromSeconds(1000)});
    for (int f = 1; f <= 4; ++f, ++made) writeFile(home + folders[f] + "/" + name + "/data", "", 2000);
  }
  for (int i = 0; made < kRuleEntries; ++i) {
    const std::string& folder = folders[static_cast<size_t>(i) % std::size(folders)];
    const bool entryFolder = folder.ends_with("autostart") || folder.ends_with("applications");
    const std::string name = "plainname" + std::to_string(i) + (entryFolder ? ".desktop" : "");
    writeFile(home + folder + "/" + name + (entryFolder ? "" : "/data"), "", 2000);
    ++made;
  }
  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::forFixture(home));
  writeFile(bm::SeenApps::pathFor(*paths), bm::encodeSeenApps(seen));
  std::filesystem::create_directories(root + "/system");
  writeFile(root + "/.complete", "");
}

template <class Work>
double medianSeconds(int runs, Work work) {
  work();  // warm
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    work();
    times.push_back(secondsSince(start));
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "/tmp/bm-bench-apps-linux";
  makeFixture(root);
  const std::string home = root + "/home";
  bm::AppFolders folders = bm::AppFolders::linuxDefaults(home, root + "/system");
  folders.downloads = home + "/Downloads";
  bool asGenerated = true;

  // Orphan plan.
  const bm::Date later = bm::Date::now().addingSeconds(3 * 86400);
  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths::forFixture(home));
  const bm::OrphanLeftoverPlanner planner = bm::OrphanLeftoverPlanner::makeDefault(folders, paths, later);
  size_t groups = 0;
  size_t entries = 0;
  const double orphans = medianSeconds(7, [&] {
    const bm::OrphanLeftoverPlan plan = planner.plan(bm::makeNonce(), std::nullopt, true, {}, {});
    groups = plan.groups.size();
    entries = 0;
    for (const bm::OrphanLeftoverGroup& group : plan.groups) entries += group.entries.size();
  });
  const int orphanFds = peakDescriptors([&] { planner.plan(bm::makeNonce(), std::nullopt, true, {}, {}); });
  std::printf(
      "orphan plan (7 folders, 5,000 entries): %zu groups of %zu entries, median %.1f ms (target <= 2000), %d "
      "descriptors (target <= 300)\n",
      groups, entries, orphans * 1000, orphanFds);
  if (groups != static_cast<size_t>(kGoneFlatpaks + kGoneAppImages) ||
      entries != static_cast<size_t>(kLeftoverEntries)) {
    std::printf("the fixture holds %d removed apps' %d entries\n", kGoneFlatpaks + kGoneAppImages, kLeftoverEntries);
    asGenerated = false;
  }

  // Downloads and the installer reclaim.
  bm::FreedesktopTrash trash(home + "/.local/share/Trash", [] { return std::vector<bm::MountEntry>{}; });
  bm::AppsEnvironment env;
  env.folders = folders;
  env.paths = paths;
  bm::ReclaimJournal journal(std::nullopt);
  env.journal = &journal;
  env.trash = &trash;
  env.now = [later] { return later; };
  const bm::InstallerService service(env);
  size_t items = 0;
  const double downloads = medianSeconds(7, [&] { items = service.lane().plan().items.size(); });
  std::printf("Downloads of 10,000 entries: %zu installers, median %.1f ms (target <= 200)\n", items, downloads * 1000);
  if (items != static_cast<size_t>(kInstallers)) asGenerated = false;

  std::vector<double> reclaims;
  for (int run = 0; run < 3; ++run) {
    const bm::InstallerPlan plan = service.plan();
    const auto start = Clock::now();
    const auto moved = service.reclaim(plan.items, plan.planNonce, std::nullopt);
    reclaims.push_back(secondsSince(start));
    // Put the installers back for the next run.
    for (const bm::TrashListing& listing : trash.list()) {
      if (std::rename(listing.trashedPath.c_str(), listing.originalPath.c_str()) == 0)
        trash.removeInfoFor(listing.trashedPath);
    }
    if (moved.count != kInstallers) {
      std::printf("moved %lld of %d\n", static_cast<long long>(moved.count), kInstallers);
      asGenerated = false;
    }
  }
  std::printf("50-item installer reclaim: median %.1f ms (target <= 5000)\n", median(reclaims) * 1000);
  return asGenerated ? 0 : 1;
}
