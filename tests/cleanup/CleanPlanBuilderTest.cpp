#include <gtest/gtest.h>

#include "cleanup/CleanPlanBuilder.h"

namespace bm {
namespace {

CleanPath item(std::string url, std::string target = "t") {
  return CleanPath::measured(url, 1, 0, 0, target);
}

TEST(CleanPlanBuilderTest, PruneKeepsTheShallowestAndTheFirstPlannedOfEqualPaths) {
  const std::vector<CleanPath> pruned = orderAndPrune({item("/h/c/b/x"), item("/h/C/b"), item("/h/c/b", "second"),
                                                       item("/h/c/a"), item("/h/c/bb"), item("/h/c/a", "again")});
  std::vector<std::string> urls;
  for (const CleanPath& p : pruned) urls.push_back(p.url);
  // "/h/C/b" sorts before "/h/c/b" and is kept; the other spelling is inside it.
  EXPECT_EQ(urls, (std::vector<std::string>{"/h/C/b", "/h/c/a", "/h/c/bb"}));
  EXPECT_EQ(pruned[1].targetID, "t");
}

TEST(CleanPlanBuilderTest, PlanTotalsSaturate) {
  CleanPlan plan = CleanPlan::summed(
      {CleanPath::measured("/a", UINT64_MAX, 0, 0, std::nullopt), CleanPath::measured("/b", 5, 0, 0, std::nullopt)},
      {});
  EXPECT_EQ(plan.plannedFreeableBytes, UINT64_MAX);
  EXPECT_EQ(plan.physicalTotal(), UINT64_MAX);
}

}  // namespace
}  // namespace bm

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "base/CleanerError.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanupHomeFixture.h"
#include "fs/FsTestHelpers.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

class CleanPlanFixture : public test::CleanupHomeFixture {
 protected:
  static uint64_t allocated(const std::string& path) { return statPath(path)->blocks * 512; }

  std::vector<std::string> urls(const CleanPlan& plan) const {
    std::vector<std::string> out;
    for (const CleanPath& p : plan.paths) out.push_back(p.url.substr(home.size()));
    return out;
  }

  CleanPlan plan(const std::vector<Target>& targets) {
    callback.events.clear();
    return buildCleanPlan(policy(), targets, callback, *clones);
  }
  // Where the plans read clone information.
  CloneAttributeReader* clones = &CloneAttributeReader::live();

  // Plans as a user who is not root (refused permissions need one) and
  // compares the items, below the home folder, and the errors; a plan that
  // differs is printed.
  std::string why;
  bool plansUnprivileged(const std::vector<Target>& targets, const std::vector<std::string>& items,
                         const std::vector<CleanError>& errors) {
    return test::runUnprivileged(
        [&] {
          test::RecordingCallback quiet;
          const CleanPlan result = buildCleanPlan(policy(), targets, quiet);
          const bool ok = result.errors == errors && urls(result) == items;
          if (!ok) {
            for (const CleanPath& p : result.paths) std::fprintf(stderr, "item %s\n", p.url.c_str());
            for (const CleanError& e : result.errors)
              std::fprintf(stderr, "%s: %s\n", e.path.c_str(), e.message.c_str());
          }
          return ok;
        },
        &why);
  }

  test::RecordingCallback callback;
};

TEST_F(CleanPlanFixture, PreservedRootBecomesItsEntriesAndLeavesWhatMustStay) {
  const std::string big = file(".gradle/caches/big.bin", 20000);
  const std::string whole = file(".gradle/caches/modules-2/files/a", 8192);
  file(".gradle/caches/credentials.properties", 100);  // a secret-looking name stays, silently
  const std::string data = file(".gradle/caches/mixed/data/x", 4096);
  file(".gradle/caches/mixed/keep.lock", 10);  // excluded: its folder cannot move whole
  const std::string precious = file("Documents/precious.txt", 100);
  tree.symlink(home + "/Documents", "home/.gradle/caches/link");

  const CleanPlan result = plan({target("gradle", {spec("g", "~/.gradle/caches", std::nullopt, {"*.lock"})})});

  EXPECT_EQ(urls(result), (std::vector<std::string>{"/.gradle/caches/big.bin", "/.gradle/caches/mixed/data",
                                                    "/.gradle/caches/modules-2"}));
  // The scope test before the inspection is what refuses the link.
  const std::string link = home + "/.gradle/caches/link";
  EXPECT_EQ(result.errors, (std::vector<CleanError>{{link, "Symlinks are not allowed: " + link}}));
  const FileStatus bigStatus = *statPath(big);
  EXPECT_EQ(result.paths[0],
            (CleanPath{big, allocated(big), allocated(big), bigStatus.device, bigStatus.inode, std::string("gradle")}));
  EXPECT_EQ(result.paths[1].physicalBytes, allocated(data));
  EXPECT_EQ(result.paths[2].physicalBytes, allocated(whole));
  EXPECT_EQ(result.paths[2].ino, statPath(home + "/.gradle/caches/modules-2")->inode);
  EXPECT_EQ(result.plannedFreeableBytes, allocated(big) + allocated(data) + allocated(whole));
  EXPECT_TRUE(test::pathExists(precious));

  const std::string root = home + "/.gradle/caches";
  std::vector<ProgressEvent> expected = {
      {Phase::cleaning, 0, root, 0, 0, ProgressKind::progress, ProgressStep::checking},
      {Phase::cleaning, 0.5, big, 0, 0, ProgressKind::progress, ProgressStep::measuringFreeable},
      {Phase::cleaning, 0.5 + 0.5 / 3, root + "/mixed/data", 0, 0, ProgressKind::progress,
       ProgressStep::measuringFreeable},
      {Phase::cleaning, 0.5 + 1.0 / 3, root + "/modules-2", 0, 0, ProgressKind::progress,
       ProgressStep::measuringFreeable},
      {Phase::cleaning, 1.0, std::nullopt, result.plannedFreeableBytes, 0, ProgressKind::finished,
       ProgressStep::checking},
  };
  EXPECT_EQ(callback.events, expected);
}

// Told before a clean, without measuring what the items free: the same items.
TEST_F(CleanPlanFixture, TheItemsAloneAreThePlansItems) {
  file(".gradle/caches/big.bin", 20000);
  file(".gradle/caches/modules-2/files/a", 8192);
  file(".gradle/caches/mixed/data/x", 4096);
  file(".gradle/caches/mixed/keep.lock", 10);
  const std::vector<Target> targets = {target("gradle", {spec("g", "~/.gradle/caches", std::nullopt, {"*.lock"})})};
  test::RecordingCallback quiet;
  const CleanPlan items = buildCleanPlanItems(policy(), targets, quiet);
  EXPECT_EQ(urls(items), urls(plan(targets)));
  EXPECT_EQ(items.plannedFreeableBytes, items.physicalTotal());
}

TEST_F(CleanPlanFixture, RootThatSplitsTooFarStaysWhole) {
  struct Case {
    bool preserved;
    int entries;
    bool split;
  } cases[] = {{true, 2000, false}, {true, 2001, true}, {false, 500, false}, {false, 501, true}};
  for (const Case& c : cases) {
    const std::string folder = ".cache/split" + std::to_string(c.entries) + (c.preserved ? "/Caches" : "/many");
    for (int i = 0; i < c.entries; ++i) tree.file("home/" + folder + "/f" + std::to_string(i));
    if (!c.preserved) tree.file("home/" + folder + "/keep");  // so the root cannot move whole
    const CleanPlan result = plan({target("t", {spec("p", "~/" + folder, std::nullopt, {"keep"})})});
    const std::string limit = c.preserved ? "2000" : "500";
    if (c.split) {
      EXPECT_TRUE(result.paths.empty()) << folder;
      EXPECT_EQ(result.errors, (std::vector<CleanError>{{home + "/" + folder,
                                                         "Kept in place: it would split into "
                                                         "more than " +
                                                             limit + " separate Trash items"}}));
    } else {
      EXPECT_EQ(result.paths.size(), static_cast<size_t>(c.entries)) << folder;
      EXPECT_TRUE(result.errors.empty()) << folder;
    }
  }
}

// A multiply-linked file counts once in the plan; sightings of an inspection
// that did not become an item, and of a candidate that split too far, are
// forgotten, exactly as if each had worked on a copy of the ledger.
TEST_F(CleanPlanFixture, HardLinksCountOnceAndRejectedSightingsAreForgotten) {
  const std::string l = file(".cache/one/L", 8192);
  tree.hardlink("home/.cache/one/L", "home/.cache/one/sub/L2");
  file(".cache/one/keep", 10);
  for (int i = 0; i < 500; ++i) tree.file("home/.cache/two/f" + std::to_string(i));
  const std::string m = file(".cache/two/M", 4096);
  file(".cache/two/keep", 10);
  tree.hardlink("home/.cache/two/M", "home/.cache/three/M2");
  const std::string other = file(".cache/three/other", 8192);

  const CleanPlan result = plan({target("one", {spec("1", "~/.cache/one", std::nullopt, {"keep"})}),
                                 target("two", {spec("2", "~/.cache/two", std::nullopt, {"keep"})}),
                                 target("three", {spec("3", "~/.cache/three")})});

  // "one" could not move whole: its walk sighted L, but L still counts in full
  // as the first item, and its second link inside "sub" counts nothing.
  EXPECT_EQ(urls(result), (std::vector<std::string>{"/.cache/one/L", "/.cache/one/sub", "/.cache/three"}));
  ASSERT_EQ(result.paths.size(), 3u);
  EXPECT_EQ(result.paths[0].physicalBytes, allocated(l));
  EXPECT_EQ(result.paths[1].physicalBytes, 0u);
  // "two" split into 501 items and stayed; its sighting of M is forgotten, so
  // M2 counts in full in "three".
  EXPECT_EQ(result.paths[2].physicalBytes, allocated(m) + allocated(other));
  EXPECT_EQ(result.errors,
            (std::vector<CleanError>{
                {home + "/.cache/two", "Kept in place: it would split into more than 500 separate Trash items"}}));
  // Alone, neither link of L frees anything; together they do. M's other link
  // stays behind, so M2 frees nothing.
  EXPECT_EQ(result.paths[0].freeableBytes, 0u);
  EXPECT_EQ(result.paths[1].freeableBytes, 0u);
  EXPECT_EQ(result.paths[2].freeableBytes, allocated(other));
  EXPECT_EQ(result.plannedFreeableBytes, allocated(l) + allocated(other));
}

// Reports every "clone-*" file as a member of one clone group of two, and
// "solo" as one of a group whose other member lies outside the plan.
class FakeClones : public CloneAttributeReader {
 public:
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus&) override {
    if (name.rfind("clone-", 0) == 0) return CloneInfo{0, 42, 2};
    if (name == "solo") return CloneInfo{0, 43, 2};
    return std::nullopt;
  }
};

TEST_F(CleanPlanFixture, ClonesCountTheirSharedBlocksOnlyWhenTheWholeGroupGoes) {
  const std::string a = file(".cache/c/cache/clone-a", 8192);
  const std::string b = file(".cache/c/cache/clone-b", 8192);
  const std::string solo = file(".cache/c/cache/solo", 8192);
  FakeClones fake;
  clones = &fake;

  const CleanPlan result = plan({target("c", {spec("c", "~/.cache/c/cache")})});

  ASSERT_EQ(result.paths.size(), 3u);
  for (const CleanPath& item : result.paths) {
    EXPECT_EQ(item.freeableBytes, 0u) << item.url;
    EXPECT_GT(item.physicalBytes, 0u) << item.url;
  }
  EXPECT_EQ(result.plannedFreeableBytes, allocated(a));
  EXPECT_EQ(result.physicalTotal(), allocated(a) + allocated(b) + allocated(solo));
}

TEST_F(CleanPlanFixture, FractionsFollowCandidatesThenItems) {
  for (const char* name : {"a", "b", "c", "d"}) dir(std::string(".cache/") + name + "/cache");
  file(".cache/b/cache/x");
  file(".cache/d/cache/y");
  std::vector<PathSpec> specs;
  for (const char* name : {"a", "b", "c", "d"}) specs.push_back(spec(name, std::string("~/.cache/") + name + "/cache"));

  const CleanPlan result = plan({target("t", specs)});

  ASSERT_EQ(result.paths.size(), 2u);
  std::vector<double> fractions;
  for (const ProgressEvent& e : callback.events) fractions.push_back(e.fraction);
  EXPECT_EQ(fractions, (std::vector<double>{0, 0.125, 0.25, 0.375, 0.5, 0.75, 1.0}));
}

TEST_F(CleanPlanFixture, EmptyPlanReportsOnlyTheCompletion) {
  Target vanished = target("t", {spec("p", "~/.cache/nothing-here")});
  const CleanPlan result = plan({vanished});
  EXPECT_EQ(result, (CleanPlan{{}, {}, 0}));
  EXPECT_EQ(callback.events, (std::vector<ProgressEvent>{{Phase::cleaning, 1.0, std::nullopt, 0, 0,
                                                          ProgressKind::finished, ProgressStep::checking}}));
  EXPECT_EQ(plan({}), (CleanPlan{{}, {}, 0}));
}

TEST_F(CleanPlanFixture, RefusedScopeIsAnErrorAndCancellationThrows) {
  file("notes/a.txt", 100);
  file(".cache/pip/b", 100);
  const CleanPlan result = plan({target("t", {spec("p", "~/notes")})});
  EXPECT_TRUE(result.paths.empty());
  EXPECT_EQ(result.errors,
            (std::vector<CleanError>{{home + "/notes", "Path is not a recognized cache: " + home + "/notes"}}));

  callback.cancelAfter(1);  // after the first "Checking caches"
  try {
    plan({target("t", {spec("p", "~/.cache/pip")})});
    ADD_FAILURE() << "not cancelled";
  } catch (const CleanerError& error) {
    EXPECT_TRUE(error.isCancellation());
  }
}

// Below a root that cannot move whole, an entry on another volume stays, and
// a folder eight levels down that still cannot move whole is not opened.
TEST_F(CleanPlanFixture, EntriesThatCannotMoveWholeStayWithTheirReason) {
  std::string deepest = ".cache/deep";
  for (const char* level : {"a", "b", "c", "d", "e", "f", "g", "h"}) deepest += std::string("/") + level;
  file(deepest + "/held.lock", 10);
  file(deepest + "/y", 4096);
  const std::string x = file(".cache/vol/x", 4096);
  const std::string mountPoint = dir(".cache/vol/mnt");
  test::ScopedTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  tree.file("home/.cache/vol/mnt/on-the-other-volume", "data");

  const CleanPlan result =
      plan({target("t", {spec("deep", "~/.cache/deep", std::nullopt, {"*.lock"}), spec("vol", "~/.cache/vol")})});

  EXPECT_EQ(urls(result), (std::vector<std::string>{"/.cache/vol/x"}));
  EXPECT_EQ(result.errors, (std::vector<CleanError>{
                               {home + "/" + deepest, "Kept in place: it contains protected or unreadable entries"},
                               {mountPoint, "Kept in place: it is on another volume"}}));
}

// A folder bind-mounted into a cache keeps its source's device; it still stays
// in place, and the cache folder holding it does not move whole.
TEST_F(CleanPlanFixture, ABindMountInsideACacheStaysInPlace) {
  const std::string source = dir("Projects");
  file("Projects/work", 8192);
  const std::string x = file(".cache/bind/x", 4096);
  const std::string mountPoint = dir(".cache/bind/bound");
  test::ScopedBindMount bind(source, mountPoint);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();

  const CleanPlan result = plan({target("t", {spec("bind", "~/.cache/bind")})});

  EXPECT_EQ(urls(result), (std::vector<std::string>{"/.cache/bind/x"}));
  EXPECT_EQ(result.errors, (std::vector<CleanError>{{mountPoint, "Kept in place: it is on another volume"}}));
}

// A cache root that is itself a mount point, of another file system or a
// bind mount of the same: the measure skips it, and the plan, which must
// hold only what the measure counted, leaves it in place too, naming it.
TEST_F(CleanPlanFixture, ACacheRootThatIsAMountPointIsNeitherMeasuredNorPlanned) {
  const std::string source = dir("Projects");
  file("Projects/work", 8192);
  const std::string beside = file(".cache/pip/wheel", 4096);
  const std::string tmpfsRoot = dir(".cache/fontconfig");
  const std::string bindRoot = dir(".cache/mesa_shader_cache");
  test::ScopedTmpfs tmpfs(tmpfsRoot);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  test::ScopedBindMount bind(source, bindRoot);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();
  file(".cache/fontconfig/cache-7", 8192);
  const std::vector<Target> targets = {
      target("t", {spec("fontconfig", "~/.cache/fontconfig"), spec("mesa", "~/.cache/mesa_shader_cache"),
                   spec("pip", "~/.cache/pip")})};

  test::RecordingCallback measuring;
  const ScanResult measured = measureCatalogTargets(policy(), targets, measuring);
  EXPECT_EQ(measured.perPathBytes,
            (std::vector<PathSize>{{"t", "fontconfig", 0}, {"t", "mesa", 0}, {"t", "pip", allocated(beside)}}));
  EXPECT_EQ(measured.warnings, (std::vector<std::string>{"Skipped mounted filesystem: " + tmpfsRoot,
                                                         "Skipped mounted filesystem: " + bindRoot}));

  const CleanPlan result = plan(targets);
  EXPECT_EQ(urls(result), (std::vector<std::string>{"/.cache/pip"}));
  EXPECT_EQ(result.errors, (std::vector<CleanError>{{tmpfsRoot, "Kept in place: it is on another volume"},
                                                    {bindRoot, "Kept in place: it is on another volume"}}));
}

TEST_F(CleanPlanFixture, FoldersThatCannotBeOpenedStayWithTheirReason) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  chmod(tree.root().c_str(), 0755);
  const std::string closedRoot = dir(".cache/a/cache");
  file(".cache/a/cache/x");
  const std::string open = file(".cache/b/open", 4096);
  file(".cache/b/keep");
  const std::string closed = dir(".cache/b/closed");
  file(".cache/b/closed/y");
  test::giveToUnprivilegedUser(tree.root());  // the user's own home: its folders can be written
  chmod(closedRoot.c_str(), 0);
  chmod(closed.c_str(), 0);
  const std::vector<Target> targets = {
      target("t", {spec("a", "~/.cache/a/cache"), spec("b", "~/.cache/b", std::nullopt, {"keep"})})};
  EXPECT_TRUE(plansUnprivileged(targets, {open.substr(home.size())},
                                {
                                    {closedRoot, "Opening directory " + closedRoot + ": Permission denied", EACCES},
                                    {closed, "Opening directory " + closed + ": Permission denied", EACCES},
                                }))
      << why;
}

// Go's module cache keeps its module folders read-only. Nothing can leave
// such a folder, so it moves whole, and when it cannot (something in it must
// stay) it stays whole instead of being split.
TEST_F(CleanPlanFixture, AReadOnlyFolderMovesWholeOrStays) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  chmod(tree.root().c_str(), 0755);
  file(".cache/go-mod/cache/download/example.com/m/@v/v1.0.0.zip");
  const std::string module = dir(".cache/go-mod/example.com/m@v1.0.0");
  file(".cache/go-mod/example.com/m@v1.0.0/m.go");
  const std::string other = dir(".cache/go-mod2/example.com/n@v1.0.0");
  file(".cache/go-mod2/example.com/n@v1.0.0/n.go");
  file(".cache/go-mod2/example.com/n@v1.0.0/keep.me");
  test::giveToUnprivilegedUser(tree.root());
  chmod(module.c_str(), 0555);
  chmod(other.c_str(), 0555);
  const std::vector<Target> targets = {
      target("t", {spec("mod", "~/.cache/go-mod"), spec("mod2", "~/.cache/go-mod2", std::nullopt, {"keep.me"})})};
  EXPECT_TRUE(plansUnprivileged(targets, {"/.cache/go-mod"},
                                {{other, "Kept in place: it is a read-only folder, so it can only move whole"}}))
      << why;
}

}  // namespace
}  // namespace bm
