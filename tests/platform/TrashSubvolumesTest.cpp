// The home's Trash on a real btrfs, made in a loop image and mounted in a
// mount namespace of the test's own. Needs root, loop devices and
// btrfs-progs; skipped elsewhere.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

bool checked(bool holds, const std::string& what) {
  if (!holds) std::fprintf(stderr, "failed: %s\n", what.c_str());
  return holds;
}

// A subvolume is no mount: its root renames into the home Trash, whatever
// subvolume holds it, and a folder holding one moves with it. What lies in
// another subvolume than the Trash (a ~/.cache kept out of snapshots) stays
// with that reason, and no Trash is made at the top of the disk for it. A
// bind mount stays as the mount point it is, never with a bare "busy".
TEST(TrashSubvolumesTest, SubvolumesMoveWhereARenameReachesTheTrashAndMountsStay) {
  test::TempTree tree;
  const std::string image = tree.path("btrfs.img");
  const std::string disk = tree.dir("disk");
  const std::string home = disk + "/home/ada";
  const std::string trashFolder = home + "/.local/share/Trash";
  const int passed = test::runOnLoopBtrfs(image, disk, [&] {
    bool ok = true;
    const auto file = [&](const std::string& relative) { return tree.sizedFile("disk/home/ada/" + relative, 65536); };
    for (const char* folder : {".npm/_cacache", "Projects", "bound"}) tree.dir(std::string("disk/home/ada/") + folder);
    for (const char* subvolume : {"VMs", ".cache", ".cache/mesa_shader_cache", ".npm/_cacache/index-v5"})
      ok &= checked(test::makeSubvolume(home + "/" + subvolume), std::string("making the subvolume ") + subvolume);
    if (!ok) return false;
    file("VMs/disk.img");
    const std::string thumbnail = file(".cache/thumbnails/normal/a.png");
    file(".cache/mesa_shader_cache/index");
    file(".npm/_cacache/index-v5/entry");
    const std::string work = file("Projects/work");
    ok &= checked(::mount((home + "/Projects").c_str(), (home + "/bound").c_str(), nullptr, MS_BIND, nullptr) == 0,
                  "bind-mounting Projects");
    if (!ok) return false;

    FreedesktopTrash trash(trashFolder, currentMounts, ::getuid(), home);
    const std::vector<TrashMoveOutcome> outcomes = trash.trashItems(
        std::vector<std::string>{home + "/VMs", home + "/.cache/mesa_shader_cache", home + "/.npm/_cacache",
                                 home + "/.cache/thumbnails", home + "/bound"});
    if (!checked(outcomes.size() == 5, "five outcomes")) return false;
    const auto step = [](const TrashMoveOutcome& outcome) {
      return outcome.failure ? static_cast<int>(outcome.failure->step) : -1;
    };
    ok &= checked(outcomes[0].trashedPath == trashFolder + "/files/VMs",
                  "the subvolume ~/VMs moves (step " + std::to_string(step(outcomes[0])) + ")");
    ok &= checked(outcomes[1].trashedPath == trashFolder + "/files/mesa_shader_cache",
                  "a subvolume in another subvolume moves (step " + std::to_string(step(outcomes[1])) + ")");
    ok &= checked(outcomes[2].trashedPath == trashFolder + "/files/_cacache",
                  "a folder holding a subvolume moves (step " + std::to_string(step(outcomes[2])) + ")");
    ok &= checked(test::pathExists(trashFolder + "/files/VMs/disk.img") &&
                      test::pathExists(trashFolder + "/files/_cacache/index-v5/entry"),
                  "what they hold went with them");
    ok &=
        checked(!outcomes[3].trashedPath && outcomes[3].failure &&
                    outcomes[3].failure->step == TrashStep::otherSubvolume && outcomes[3].failure->place == trashFolder,
                "what lies in another subvolume stays, said so (step " + std::to_string(step(outcomes[3])) + ")");
    ok &= checked(test::pathExists(thumbnail), "the thumbnail stays");
    ok &= checked(!test::pathExists(disk + "/.Trash-" + std::to_string(::getuid())) &&
                      !test::pathExists(home + "/.cache/.Trash-" + std::to_string(::getuid())),
                  "no Trash is made at the top of the disk or in the subvolume");
    ok &= checked(!outcomes[4].trashedPath && outcomes[4].failure && outcomes[4].failure->step == TrashStep::mountPoint,
                  "the bind mount stays as a mount point (step " + std::to_string(step(outcomes[4])) + ")");
    ok &= checked(test::pathExists(work) && test::pathExists(home + "/bound/work"), "the bound folder stays");

    // The Trash counts what the subvolumes hold and gives all of it back.
    const std::optional<uint64_t> measured = trash.measure();
    ok &= checked(measured && *measured >= 3 * 65536, "the Trash counts the subvolumes' files");
    const std::vector<TrashEmptyError> left = trash.empty({}).errors;
    ok &= checked(left.empty(), "emptying leaves nothing behind");
    ok &= checked(!test::pathExists(trashFolder + "/files/VMs"), "the subvolume was emptied");
    return ok;
  });
  if (passed < 0) GTEST_SKIP() << "cannot make and mount a loop btrfs here";
  EXPECT_EQ(passed, 1) << "see the child's messages above";
}

}  // namespace
}  // namespace bm
