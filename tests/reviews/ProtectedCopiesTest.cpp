#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "reviews/DuplicateComparer.h"
#include "reviews/ExactDuplicates.h"
#include "reviews/ReviewsTestSupport.h"
#include "support/FixturePaths.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

using test::kMiB;

// What a snap or a Flatpak keeps stands for ~/.config and ~/.local/share: a
// copy there (a live database among them, notes right in a snap's own
// folder, its cache: the Sweep takes the catalogue's caches there) is never
// an extra copy, while a Flatpak's cache beside them and a copy elsewhere
// are.
TEST(ProtectedCopiesTest, AppDataInsideSnapsAndFlatpaksIsNeverAnExtraCopy) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  struct Case {
    const char* relative;
    bool offered;
  };
  const Case cases[] = {
      {".config/Signal/sql/db.sqlite", false},
      {"snap/signal-desktop/725/.config/Signal/sql/db.sqlite", false},
      {"snap/signal-desktop/718/.config/Signal/sql/db.sqlite", false},
      {"snap/signal-desktop/common/.config/Signal/state.bin", false},
      {"snap/signal-desktop/725/.local/share/Signal/attachments.bin", false},
      {"snap/signal-desktop/common/.local/share/Signal/blob.bin", false},
      {"snap/signal-desktop/x1/.config/Signal/local-build.bin", false},
      {"snap/Signal-Desktop/725/.CONFIG/Signal/upper.bin", false},
      {".var/app/org.signal.Signal/config/Signal/sql/db.sqlite", false},
      {".var/app/org.signal.Signal/data/Signal/blob.bin", false},
      {".var/app/org.signal.Signal/cache/Signal/blob.bin", true},
      {"snap/signal-desktop/common/.cache/Signal/blob.bin", false},
      {"snap/signal-desktop/725/notes.bin", false},
      {"snap/signal-desktop/725/.configs/x.bin", false},
      {".var/app/org.signal.Signal/configs/x.bin", false},
      {"Projects/copy.bin", true},
      {"Old laptop/copy.bin", true},
  };
  const std::string bytes = test::patterned(kMiB + 4096, 7);
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(tree.file(std::string("home/") + c.relative, bytes));

  DuplicateComparer comparer;
  comparer.candidates = test::candidatesOf(paths, home);
  const DuplicateReport found = comparer.run();
  ASSERT_EQ(found.groups.size(), 1u);
  ASSERT_EQ(found.groups[0].files.size(), paths.size());

  // What a duplicates review shields: what the vault refuses.
  const VaultPolicy vault = VaultPolicy::defaultPolicy(test::pathsOf(home));
  std::set<std::string> staying;
  for (const auto& [path, refusal] : vault.refusals(paths, home)) staying.insert(path);
  const DuplicateReport settled = ExactDuplicates::settleKeepers(found, staying, {}, {});
  ASSERT_EQ(settled.groups.size(), 1u);
  std::set<std::string> extra;
  for (const DuplicateFile& copy : settled.groups[0].extraCopies())
    if (copy.mayMove) extra.insert(copy.path);
  for (const Case& c : cases) EXPECT_EQ(extra.contains(home + "/" + c.relative), c.offered) << c.relative;
}

// A picked folder's duplicates review never looks into the browser and mail
// profiles inside a snap or a Flatpak: their passwords and mail are not read
// to be compared.
TEST(ProtectedCopiesTest, APickedFolderLeavesTheProfilesInSnapsAndFlatpaksOut) {
  const std::string home = "/home/ann";
  for (const char* picked : {"/snap", "/.var/app", ""}) {
    const ReviewScope scope = DuplicateScope{home + picked, home}.reviewScope();
    for (const char* profile :
         {"/snap/chromium/common/chromium/Default", "/snap/thunderbird/common/.thunderbird/ab.default",
          "/snap/opera/123/.config/opera", "/.var/app/org.mozilla.Thunderbird/.thunderbird/cd.default",
          "/.var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium/Default"})
      if (std::string_view(profile).starts_with(picked)) {
        EXPECT_EQ(scope.classify(home + profile), ReviewScope::Placement::outside) << picked << " " << profile;
      }
    EXPECT_EQ(scope.classify(home + "/snap/notes/common/notes"), ReviewScope::Placement::inside) << picked;
  }
}

}  // namespace
}  // namespace bm
