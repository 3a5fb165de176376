// What an app keeps for its user in a snap or a Flatpak (saves, notes,
// worlds, the snap browser and mail profiles) is offered by no list: the
// real home walk, Large and old, both duplicates searches, the vault's check
// and the verdict of Findings and the space map, over a home that holds
// such data, each file with a backup copy in Downloads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "cleanup/CleanMode.h"
#include "reviews/ExactDuplicates.h"
#include "reviews/LargeOldFinder.h"
#include "reviews/ReviewsTestSupport.h"
#include "scan/ReviewHomeWalk.h"
#include "scan/Verdicts.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

using test::kMiB;

// Written two years ago and not opened since.
std::string oldFile(test::TempTree& tree, const std::string& relative, unsigned seed) {
  const std::string path = tree.file(relative, test::patterned(kMiB + 4096 * seed, seed));
  const timespec old{::time(nullptr) - 2 * 365 * 86'400, 0};
  const timespec times[2] = {old, old};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return path;
}

// Everything in a snap's own folders (only the Sweep takes the catalogue's
// caches there), and a Flatpak's but its cache.
bool keptByAnApp(const std::string& relative) {
  if (relative.starts_with("snap/")) return true;
  const size_t id = relative.find('/', std::string_view(".var/app/").size());
  return relative.starts_with(".var/app/") && relative.compare(id, 7, "/cache/") != 0;
}

TEST(KeptAppDataTest, NoListOffersWhatASnapOrAFlatpakKeeps) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  const std::shared_ptr<const PathPolicy> paths = test::pathsOf(home);
  // Whether a list may offer it: the copies of a Flatpak's cache are kept
  // but for one, the extra one.
  enum class Offer { never, always, oneOfTwo };
  struct File {
    const char* relative;
    unsigned seed;  // files of one seed are copies of each other
    Offer offer;
  };
  const File files[] = {
      // A snap's home and common folder, as apps use them.
      {"snap/mc-installer/common/.minecraft/saves/World/region/r.0.0.mca", 1, Offer::never},
      {"snap/notes-app/42/notes/ideas.md", 2, Offer::never},
      {"snap/notes-app/41/notes/ideas.md", 2, Offer::never},
      // The snap browser and mail profiles.
      {"snap/chromium/common/chromium/Default/Bookmarks", 3, Offer::never},
      {"snap/chromium/common/chromium/Default/Login Data", 4, Offer::never},
      {"snap/chromium/common/chromium/Default/Local Storage/leveldb/000003.log", 5, Offer::never},
      {"snap/thunderbird/common/.thunderbird/ab12.default/key4.db", 6, Offer::never},
      {"snap/thunderbird/common/.thunderbird/ab12.default/Mail/Local Folders/Archives", 7, Offer::never},
      // A Flatpak's folders other than its cache (the home walk leaves
      // hidden folders out; a picked folder reaches them).
      {".var/app/org.example.Game/data/saves/world.dat", 8, Offer::never},
      {".var/app/org.example.Game/.local/state/game/world.dat", 8, Offer::never},
      {".var/app/org.mozilla.Thunderbird/.thunderbird/cd34.default/Mail/Inbox", 9, Offer::never},
      {".var/app/org.example.Other/Inbox", 9, Offer::never},
      {"snap/notes-app/common/.cache/thumbnails/big.bin", 10, Offer::never},
      // A Flatpak's cache: still offered.
      {".var/app/org.example.Game/cache/shaders/big.bin", 11, Offer::oneOfTwo},
      {".var/app/org.example.Other/cache/big.bin", 11, Offer::oneOfTwo},
      // Not an app's.
      {"Projects/render.bin", 12, Offer::always},
  };
  std::vector<std::string> all;
  std::set<unsigned> backedUp;
  for (const File& file : files) {
    all.push_back(oldFile(tree, std::string("home/") + file.relative, file.seed));
    // A backup copy in Downloads makes every other copy an extra one.
    if (backedUp.insert(file.seed).second)
      all.push_back(oldFile(tree, "home/Downloads/backup/" + std::to_string(file.seed) + ".bin", file.seed));
  }
  tree.symlink("42", "home/snap/notes-app/current");

  const ReviewHomeWalk walk = ReviewHomeWalk::make(home, 60, {}, nullptr);
  // Large and old files, as they will be in three years: a fixture file
  // was just added.
  LargeOldOptions options;
  options.minimumBytes = kMiB;
  options.now = Date::fromSeconds(Date::now().secondsSince1970 + 3 * 365 * 86'400.0);
  const LargeOldReport largeOld = LargeOldFinder::findInWalk(*paths, walk, DistributionMode::direct, options, {}, {});
  const std::string configHome = paths->paths().xdgConfigHome();
  std::vector<DuplicateReport> duplicates = {
      ExactDuplicates::compare(DuplicateCandidates::fromHomeWalk(walk, configHome), DuplicateOptions{}, {}, {})};
  // A folder the user picks: where a snap's and a Flatpak's data lie.
  for (const char* picked : {"/snap", "/.var/app", ""})
    duplicates.push_back(
        ExactDuplicates::find(DuplicateScope{home + picked, home, configHome}, DuplicateOptions{}, {}, {}));

  // What every list shields: what the vault refuses to move.
  const VaultPolicy vault = VaultPolicy::defaultPolicy(paths);
  std::set<std::string> refused;
  for (const auto& [path, refusal] : vault.refusals(all, home)) refused.insert(path);

  std::set<std::string> offered;
  ASSERT_FALSE(largeOld.items.empty());
  for (const LargeOldItem& item : largeOld.items)
    if (!refused.contains(item.path)) offered.insert(item.path);
  for (const DuplicateReport& report : duplicates)
    for (const DuplicateGroup& group : ExactDuplicates::settleKeepers(report, refused, {}, {}).groups)
      for (const DuplicateFile& copy : group.extraCopies())
        if (copy.mayMove) offered.insert(copy.path);  // a held-back copy is counted, never offered

  const HomeContext context = HomeContext::of(paths);
  int onesOfTwo = 0;
  for (const File& file : files) {
    SCOPED_TRACE(file.relative);
    const std::string path = home + "/" + file.relative;
    const bool kept = keptByAnApp(file.relative);
    EXPECT_EQ(kept, file.offer == Offer::never);
    if (file.offer == Offer::oneOfTwo)
      onesOfTwo += offered.contains(path);
    else
      EXPECT_EQ(offered.contains(path), file.offer == Offer::always);
    EXPECT_EQ(refused.contains(path), kept);
    // Findings and the space map say so too.
    EXPECT_EQ(displayVerdict(path, false, std::nullopt, false, context) == BMVerdict::protectedItem, kept);
  }
  EXPECT_EQ(onesOfTwo, 1);
  // The snap's "current" link moves no more than its revision.
  EXPECT_TRUE(vault.denyReasonForPath(home + "/snap/notes-app/current"));
  // Nothing else of the home is offered either: not its own folders' copies.
  for (const std::string& path : offered) EXPECT_FALSE(keptByAnApp(path.substr(home.size() + 1))) << path;
}

}  // namespace
}  // namespace bm
