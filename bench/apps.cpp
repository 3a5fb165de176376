// The apps side's speed targets, on a generated fixture:
//   orphan plan over 12 rule folders (5,000 entries, 500 candidates): <= 2 s,
//     <= 300 descriptors
//   a Downloads folder of 10,000 entries planned: <= 200 ms
//   a 50-item installer reclaim: <= 5 s
//
//   build/bench/bench/bench_apps [ROOT]
//
// ROOT (default /tmp/bm-bench-apps) is generated on first use. Each figure is
// the median of 7 warm runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "apps/AppScanner.h"
#include "apps/InstalledBundleCatalog.h"
#include "apps/InstallerService.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "fs/PathPolicy.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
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

std::string infoPlist(const std::string& identifier, const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>" +
         identifier + "</string><key>CFBundleName</key><string>" + name +
         "</string><key>CFBundleExecutable</key><string>run</string></dict></plist>\n";
}

// 300 bundles of about 40 files each; 10,000 entries in Downloads of which 50
// are installers of those apps (made before the apps, so the apps are newer);
// 12 rule folders holding 5,000 entries, 500 of them named after removed apps.
void makeFixture(const std::string& root) {
  struct stat st;
  if (::stat((root + "/.complete").c_str(), &st) == 0) return;
  std::printf("generating %s ...\n", root.c_str());
  const std::string home = root + "/home";
  for (int i = 0; i < 50; ++i) writeFile(home + "/Downloads/App" + std::to_string(i) + ".dmg", "", 4096);
  for (int i = 0; i < 9950; ++i) writeFile(home + "/Downloads/file-" + std::to_string(i) + ".txt", "x");
  for (int i = 0; i < 300; ++i) {
    const std::string bundle = root + "/Applications/App" + std::to_string(i) + ".app";
    writeFile(bundle + "/Contents/Info.plist",
              infoPlist("org.bench.app" + std::to_string(i), "App" + std::to_string(i)));
    writeFile(bundle + "/Contents/MacOS/run", "#!/bin/sh\n", 20000);
    for (int f = 0; f < 38; ++f)
      writeFile(bundle + "/Contents/Resources/r" + std::to_string(f / 10) + "/file" + std::to_string(f), "", 3000);
  }
  const char* folders[] = {"Application Support",
                           "Caches",
                           "Preferences",
                           "Preferences/ByHost",
                           "Containers",
                           "Saved Application State",
                           "HTTPStorages",
                           "WebKit",
                           "Cookies",
                           "Logs",
                           "Application Scripts",
                           "SyncedPreferences"};
  const char* suffixes[] = {"", "", ".plist", ".0123456789AB.plist", "", ".savedState", "", "", ".binarycookies",
                            "", "", ".plist"};
  int made = 0;
  for (int f = 0; f < 12; ++f) {
    const std::string folder = home + "/Library/" + folders[f];
    for (int i = 0; i < 417 && made < 5000; ++i, ++made) {
      const bool candidate = i < 42;  // 12 x 42 = 504 candidates
      const std::string name =
          (candidate ? "org.gone.tool" + std::to_string(i) : "plainname" + std::to_string(i)) + suffixes[f];
      if (suffixes[f][0] == '.' && std::string(suffixes[f]) != ".savedState")
        writeFile(folder + "/" + name, "", 2000);
      else
        writeFile(folder + "/" + name + "/data", "", 2000);
    }
  }
  // Old enough for the one-day rule.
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
  const std::string root = argc > 1 ? argv[1] : "/tmp/bm-bench-apps";
  makeFixture(root);
  const std::string home = root + "/home";
  bm::setUserHomePathForTesting(home);
  bm::AppFolders folders;
  folders.home = home;
  folders.downloads = home + "/Downloads";

  // Orphan plan.
  const bm::Date later = bm::Date::now().addingSeconds(3 * 86400);
  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths{home, home + "/.local/share/Trash"});
  const bm::OrphanLeftoverPlanner planner = bm::OrphanLeftoverPlanner::makeDefault(folders, paths, later);
  size_t groups = 0;
  const double orphans =
      medianSeconds(7, [&] { groups = planner.plan(bm::makeNonce(), std::nullopt, true, {}, {}).groups.size(); });
  const int orphanFds = peakDescriptors([&] { planner.plan(bm::makeNonce(), std::nullopt, true, {}, {}); });
  std::printf(
      "orphan plan (12 folders, 5,000 entries): %zu groups, median %.1f ms (target <= 2000), %d descriptors "
      "(target <= 300)\n",
      groups, orphans * 1000, orphanFds);

  // Downloads and the installer reclaim.
  bm::FreedesktopTrash trash(home + "/.local/share/Trash", [] { return std::vector<bm::MountEntry>{}; });
  bm::AppsEnvironment env;
  env.folders = folders;
  env.paths = paths;
  bm::ReclaimJournal journal(std::nullopt);
  env.journal = &journal;
  env.trash = &trash;
  env.now = [] { return bm::Date::now(); };
  const bm::InstallerService service(env);
  size_t items = 0;
  const double downloads = medianSeconds(7, [&] { items = service.lane().plan().items.size(); });
  std::printf("Downloads of 10,000 entries: %zu installers, median %.1f ms (target <= 200)\n", items, downloads * 1000);

  std::vector<double> reclaims;
  for (int run = 0; run < 3; ++run) {
    const bm::InstallerPlan plan = service.plan();
    const auto start = Clock::now();
    const auto moved = service.reclaim(plan.items, plan.planNonce, std::nullopt);
    reclaims.push_back(secondsSince(start));
    // Put the installers back for the next run.
    for (const bm::TrashListing& listing : trash.list()) trash.putBack(listing.trashedPath, listing.originalPath);
    if (moved.count != 50) std::printf("moved %lld of 50\n", static_cast<long long>(moved.count));
  }
  std::printf("50-item installer reclaim: median %.1f ms (target <= 5000)\n", median(reclaims) * 1000);
  return 0;
}
