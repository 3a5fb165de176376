// The Sweep on a real btrfs home, made in a loop image and mounted in a mount
// namespace of the test's own. Needs root, loop devices and btrfs-progs;
// skipped elsewhere.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleaningService.h"
#include "cleanup/CleanupHomeFixture.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/ScopedMount.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

// Prints the failed expectation and hands the result back, so that the body can fold it into one
// bool. The body runs in a child process, where a failed gtest assertion would not reach the
// parent's report.
bool checked(bool holds, const std::string& what) {
  if (!holds) std::fprintf(stderr, "failed: %s\n", what.c_str());
  return holds;
}

class SweepSubvolumesTest : public test::CleanupHomeFixture {};

// A cache folder that is a subvolume, or holds one, is measured whole and
// moves whole; what lies in another subvolume than the Trash (~/.cache kept
// out of snapshots) is neither counted nor planned, and says why, so the
// Sweep never offers what cannot move.
TEST_F(SweepSubvolumesTest, TheSweepOffersWhatARenameTakesToTheTrashAndNothingElse) {
  const std::string image = tree.path("btrfs.img");
  const std::string disk = tree.dir("disk");
  const std::string ada = disk + "/home/ada";
  // The result has three outcomes: negative when the loop file system could not be set up, 1 when
  // the body returned true, anything else a failure.
  const int passed = test::runOnLoopBtrfs(image, disk, [&] {
    bool ok = true;
    // Takes a path relative to Ada's home and writes 64 KiB there. `tree` wants paths below its
    // own root, hence the "disk/home/ada/" prefix where `ada` is absolute.
    const auto file = [&](const std::string& relative) { return tree.sizedFile("disk/home/ada/" + relative, 65536); };
    tree.dir("disk/home/ada/.npm/_cacache");
    // The order matters: .cache has to be a subvolume before another is made inside it, and
    // .npm/_cacache, a plain folder, had to exist before index-v5.
    for (const char* subvolume : {".cache", ".cache/mesa_shader_cache", ".npm/_cacache/index-v5"})
      ok &= checked(test::makeSubvolume(ada + "/" + subvolume), std::string("making the subvolume ") + subvolume);
    // Without all three subvolumes the checks below would be looking at plain folders.
    if (!ok) return false;
    const std::string thumbnail = file(".cache/thumbnails/normal/a.png");
    const std::string shader = file(".cache/mesa_shader_cache/index");
    const std::string own = file(".npm/_cacache/content");
    const std::string inner = file(".npm/_cacache/index-v5/entry");
    const auto bytes = [](const std::string& path) { return statPath(path)->allocatedBytes(); };

    const auto paths = std::make_shared<const PathPolicy>(HomePaths::forFixture(ada));
    const std::vector<Target> targets = {
        target("t", {spec("thumbnails", "~/.cache/thumbnails"), spec("mesa", "~/.cache/mesa_shader_cache"),
                     spec("npm", "~/.npm/_cacache")})};

    test::RecordingCallback measuring;
    const ScanResult measured = measureCatalogTargets(*paths, targets, measuring);
    // thumbnails is a plain folder inside the .cache subvolume, so a rename to the Trash would
    // cross subvolumes and it counts 0. mesa_shader_cache is a subvolume itself, which btrfs can
    // rename across that border. npm adds up two files, one of them inside the nested index-v5.
    ok &= checked(measured.perPathBytes == std::vector<PathSize>{{"t", "thumbnails", 0},
                                                                 {"t", "mesa", bytes(shader)},
                                                                 {"t", "npm", bytes(own) + bytes(inner)}},
                  "the measure counts what can move, whole");
    // Comparing the whole list also shows that mesa and npm raise no warning.
    ok &= checked(measured.warnings == std::vector<std::string>{"Skipped " + ada +
                                                                "/.cache/thumbnails: it is in another subvolume "
                                                                "than the Trash"},
                  "and says what it left out");
    for (const std::string& warning : measured.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

    test::RecordingCallback planning;
    const CleanPlan plan = buildCleanPlan(*paths, targets, planning);
    std::vector<std::string> items;
    for (const CleanPath& item : plan.paths) items.push_back(item.url);
    // The comparison includes order: the plan follows the order of the target's paths, with
    // thumbnails missing.
    ok &= checked(items == std::vector<std::string>{ada + "/.cache/mesa_shader_cache", ada + "/.npm/_cacache"},
                  "the plan holds what the measure counted");
    ok &= checked(plan.errors == std::vector<CleanError>{{ada + "/.cache/thumbnails",
                                                          "Kept in place: it is in another subvolume than the Trash"}},
                  "and keeps the rest with its reason");
    for (const CleanError& error : plan.errors)
      std::fprintf(stderr, "kept: %s: %s\n", error.path.c_str(), error.message.c_str());

    // The vault lets a folder holding a subvolume go, as its rename takes it.
    const VaultPolicy vault(paths, {}, VCSIgnoreCheck{});
    // This asks about ~/.npm, one level above the planned folder, with index-v5 two levels below
    // it.
    ok &= checked(!vault.checkPath(ada + "/.npm", {ada}, "n", nullptr).denied, "the vault lets ~/.npm go");

    // Worked out before the clean, because afterwards these files are no longer at their paths to
    // be measured. The thumbnail is left out of the sum.
    const uint64_t movable = bytes(shader) + bytes(own) + bytes(inner);
    // Declared before the service, which is given its address and so must not outlive it.
    FreedesktopTrash trash(paths->paths().trash, currentMounts, ::getuid(), ada);
    CleaningService service(liveCleaningEngine(paths), &trash);
    const CleanResult cleaned = service.clean(
        targets, {}, [] { return true; }, [](const ProgressEvent&) {});
    ok &= checked(cleaned.bytesRemoved == movable, "the reclaim moves it all");
    ok &= checked(!test::pathExists(ada + "/.cache/mesa_shader_cache") && !test::pathExists(ada + "/.npm/_cacache"),
                  "nothing of it is left");
    ok &= checked(test::pathExists(thumbnail), "the thumbnail stays");
    for (const CleanError& error : cleaned.errors)
      std::fprintf(stderr, "reclaim: %s: %s\n", error.path.c_str(), error.message.c_str());
    // Each check is folded in with &=, so one failure doesn't stop the later ones and the child's
    // output names them all.
    return ok;
  });
  if (passed < 0) GTEST_SKIP() << "cannot make and mount a loop btrfs here";
  EXPECT_EQ(passed, 1) << "see the child's messages above";
}

}  // namespace
}  // namespace bm
