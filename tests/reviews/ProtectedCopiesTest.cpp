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

// A snap's and a Flatpak's own settings and data folders stand for
// ~/.config and ~/.local/share: a copy there (a live database among them) is
// never an extra copy, while the caches beside them and a copy elsewhere are.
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
      {"snap/signal-desktop/common/.cache/Signal/blob.bin", true},
      {"snap/signal-desktop/725/notes.bin", true},
      {"snap/signal-desktop/725/.configs/x.bin", true},
      {".var/app/org.signal.Signal/configs/x.bin", true},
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

}  // namespace
}  // namespace bm
