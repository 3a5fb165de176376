#include <gtest/gtest.h>
#include <sys/stat.h>

#include "WorthALookHarness.h"
#include "model/FixtureHome.h"
#include "reviews/ExactDuplicates.h"
#include "reviews/ProgramCopies.h"

namespace bm {
namespace {

using test::homePath;
using test::makeFile;
using test::waitUntil;

constexpr size_t kCopyBytes = 1'200'000;

const DuplicateGroup* groupHolding(const DuplicateReport& report, const std::string& path) {
  for (const DuplicateGroup& group : report.groups)
    for (const DuplicateFile& file : group.files)
      if (file.path == path) return &group;
  return nullptr;
}

const DuplicateFile& copyAt(const DuplicateGroup& group, const std::string& path) {
  for (const DuplicateFile& file : group.files)
    if (file.path == path) return file;
  throw std::out_of_range(path);
}

// Real copies in the fixture home, compared for real, judged by the real
// vault, and a menu entry that starts one of them.
class WorthALookKeepersTest : public testing::Test {
 protected:
  WorthALookKeepersTest()
      : h([](WorthALookFinders& finders) {
          const WorthALookFinders live = WorthALookFinders::live(test::fixtureHomePaths());
          finders.findHomeDuplicates = [](const ReviewHomeWalk& walk, const std::stop_token& stop,
                                          const ReviewProgressHandler& progress) {
            return ExactDuplicates::find(DuplicateScope{walk.home, walk.home}, DuplicateOptions{}, stop, progress);
          };
          finders.protectionReasons = live.protectionReasons;
          finders.programCopies = [](const std::vector<std::string>& paths, const std::string&) {
            return programCopies(paths, ProgramPlaces{{homePath("KeeperEntries")}, {}});
          };
          // The downloaded AppImage is the installer of the one in
          // Applications, as the Sweep judges it.
          finders.usedInstallers = [](const std::vector<std::string>& paths) {
            std::map<std::string, std::string> used;
            for (const std::string& path : paths)
              if (path == homePath("Downloads/Keeper-Tool.AppImage")) used.emplace(path, "Keeper Tool");
            return used;
          };
        }) {}

  void SetUp() override {
    appImage = makeFile("Applications/Keeper-Tool.AppImage", kCopyBytes, 'a');
    ::chmod(appImage.c_str(), 0755);
    loadedAppImage = makeFile("Downloads/Keeper-Tool.AppImage", kCopyBytes, 'a');
    makeFile("KeeperEntries/keeper-tool.desktop", 0);
    std::ofstream(homePath("KeeperEntries/keeper-tool.desktop"))
        << "[Desktop Entry]\nType=Application\nName=Keeper Tool\nExec=" << appImage << " %U\n";
    report = makeFile("Documents/keeper-report.pdf", kCopyBytes, 'r');
    loadedReport = makeFile("Downloads/keeper-report.pdf", kCopyBytes, 'r');
    loadedClip = makeFile("Downloads/keeper-clip.mov", kCopyBytes, 'c');
    projectClip = makeFile("KeeperProjects/keeper-clip.mov", kCopyBytes, 'c');
    isoA = makeFile("KeeperProjects/keeper.iso", kCopyBytes, 'i');
    isoB = makeFile("KeeperArchive/keeper.iso", kCopyBytes, 'i');
  }
  void TearDown() override {
    for (const char* folder : {"Applications", "KeeperEntries", "KeeperProjects", "KeeperArchive"})
      std::filesystem::remove_all(homePath(folder));
    for (const std::string& path : {report, loadedAppImage, loadedReport, loadedClip}) std::filesystem::remove(path);
  }

  WorthALookModel& m() { return h.m(); }
  const DuplicateGroup& group(const std::string& path) {
    const DuplicateGroup* found = groupHolding(*m().duplicates(), path);
    if (!found) throw std::out_of_range(path);
    return *found;
  }

  test::WorthALookHarness h;
  std::string appImage, loadedAppImage, report, loadedReport, loadedClip, projectClip, isoA, isoB;
};

// The keep stays; a copy the vault holds back is never ticked, and it still
// counts among the group's extra copies, as the duplicates sheet counts them.
TEST_F(WorthALookKeepersTest, TheKeepStaysAndACopyHeldBackCountsButIsNeverTicked) {
  m().start();
  ASSERT_TRUE(h.settled());
  ASSERT_TRUE(m().duplicates());
  DuplicatesReviewModel& duplicates = m().duplicatesModel();

  // The copy the menu entry starts is kept; the other sits in Downloads.
  const DuplicateGroup& tool = group(appImage);
  EXPECT_EQ(tool.suggestedKeep, appImage);
  ASSERT_TRUE(tool.files.front().startedBy);
  EXPECT_EQ(tool.files.front().startedBy->name, "Keeper Tool");
  EXPECT_FALSE(copyAt(tool, loadedAppImage).mayMove);
  EXPECT_EQ(copyAt(tool, loadedAppImage).usedInstallerOf, "Keeper Tool");
  EXPECT_FALSE(tool.files.front().usedInstallerOf);
  ASSERT_EQ(tool.extraCopies().size(), 1u);
  EXPECT_EQ(tool.extraCopies().front().path, loadedAppImage);
  for (const DuplicateFile& file : tool.files) EXPECT_FALSE(duplicates.canSelect(file, tool));

  // Neither copy may move: listed, its extra copy counted, none tickable.
  const DuplicateGroup& papers = group(report);
  ASSERT_EQ(papers.extraCopies().size(), 1u);
  EXPECT_FALSE(papers.extraCopies().front().mayMove);
  EXPECT_GT(papers.extraBytes(), 0u);
  for (const DuplicateFile& file : papers.files) EXPECT_FALSE(duplicates.canSelect(file, papers));

  // The Downloads copy stays anyway, so it is the keep and the other may go.
  const DuplicateGroup& clip = group(projectClip);
  EXPECT_EQ(clip.suggestedKeep, loadedClip);
  ASSERT_EQ(clip.extraCopies().size(), 1u);
  EXPECT_EQ(clip.extraCopies().front().path, projectClip);
  EXPECT_TRUE(duplicates.canSelect(copyAt(clip, projectClip), clip));

  const DuplicateGroup& iso = group(isoA);
  const std::string isoKeep = iso.suggestedKeep;
  const std::string isoExtra = isoKeep == isoA ? isoB : isoA;
  // Every group's extra copies count, held back or not.
  const uint64_t held = tool.extraBytes() + papers.extraBytes();
  EXPECT_EQ(m().duplicates()->extraBytes(), clip.extraBytes() + iso.extraBytes() + held);
  EXPECT_EQ(m().worthBytes(), m().duplicates()->extraBytes());
  // The Sweep counts the used installer itself: its page adds the rest.
  EXPECT_EQ(m().worthBytesBesideSweep({loadedAppImage}), m().duplicates()->extraBytes() - tool.extraBytes());
  // A Sweep that holds no installer leaves it counted here.
  EXPECT_EQ(m().worthBytesBesideSweep({}), m().duplicates()->extraBytes());

  // The model refuses a tick of a keep however it comes.
  VaultReviewSession& session = m().duplicatesReview();
  session.toggle(isoKeep);
  session.setSelection({isoKeep, loadedAppImage, appImage});
  EXPECT_TRUE(session.selection().empty());
  duplicates.setSelection(true, m().duplicates()->groups);
  EXPECT_EQ(session.selection(), (std::set<std::string>{projectClip, isoExtra}));

  // Checked and moved: the extras go, the keeps and the held groups stay.
  m().prepareDuplicatesReview();
  ASSERT_TRUE(waitUntil([&] { return session.stage() != VaultReviewSession::Stage::planning; }));
  ASSERT_EQ(session.stage(), VaultReviewSession::Stage::confirming);
  EXPECT_EQ(session.confirmation().items.size(), 2u);
  session.confirmMove();
  ASSERT_TRUE(waitUntil([&] { return session.stage() == VaultReviewSession::Stage::done; }));
  for (const std::string& path : {appImage, loadedAppImage, report, loadedReport, loadedClip, isoKeep})
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_FALSE(std::filesystem::exists(projectClip));
  EXPECT_FALSE(std::filesystem::exists(isoExtra));
  EXPECT_TRUE(groupHolding(*m().duplicates(), appImage));
  EXPECT_TRUE(groupHolding(*m().duplicates(), report));
  EXPECT_FALSE(groupHolding(*m().duplicates(), loadedClip));
  EXPECT_EQ(m().worthBytes(), held);
}

}  // namespace
}  // namespace bm
