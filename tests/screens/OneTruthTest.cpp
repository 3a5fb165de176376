#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include "assistant/FolderReviewRun.h"
#include "assistant/FolderReviewVerification.h"
#include "base/ProgressCallback.h"
#include "cleanup/CleaningService.h"
#include "fs/ProtectedPlaces.h"
#include "fs/Protection.h"
#include "kit/Explanations.h"
#include "model/FixtureHome.h"
#include "model/ScanModelHarness.h"
#include "model/SpaceMapModel.h"
#include "platform/FreedesktopTrash.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "scan/ReviewHomeWalk.h"
#include "screens/home/FindingDetail.h"
#include "screens/home/FindingRow.h"
#include "screens/sweep/SweepTileView.h"
#include "support/FixturePaths.h"
#include "sweep/qt/SweepModel.h"
#include "vault/VaultPolicy.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

using test::MiB;
using test::waitUntil;

// Every file the same size and bytes: together they are one duplicate group.
constexpr size_t kFileBytes = MiB + MiB / 2;
// Large enough for each file, and each folder above it, to be a finding of
// the home scan.
constexpr size_t kFindingBytes = 10 * MiB + MiB / 2;

const char* const kFiles[] = {
    "Documents/report.pdf",
    "Documents/notes/draft.txt",
    "Videos/Holiday 2024/beach.mov",
    "Downloads/setup.deb",
    "Desktop/copy.bin",
    "Music/album/track.flac",
    "Work/quarter/figures.bin",
    "Projects/app/.git/objects/pack.bin",
    "Projects/app/node_modules/pkg/index.bin",
    "Projects/app/src/main.bin",
    "Projects/loose/node_modules/pkg/lib.bin",
    "Projects/loose/build/out.bin",
    ".cache/pip/http/blob.bin",
    ".cache/thumbnails/normal/thumb.bin",
    ".config/google-chrome/Default/GPUCache/data_0",
    ".local/share/Steam/steamapps/shadercache/730/cache.bin",
    ".ssh/id_ed25519",
    ".password-store/mail.gpg",
    ".gnupg/pubring.kbx",
    ".local/share/keyrings/login.keyring",
    ".local/share/Trash/files/old.iso",
    // Where judges once disagreed: neighbours of protected names, and a
    // person's mail, browser profile, desktop settings and wallet.
    ".envrc-notes",
    ".environment",
    "Projects/backup-tool/tool.bin",
    ".netrc",
    ".thunderbird/ab34.default/Mail/Local Folders/Inbox",
    ".mozilla/firefox/ab12.default-release/places.sqlite",
    ".config/dconf/user",
    ".local/share/kwalletd/kdewallet.kwl",
};

void ageBy(const std::string& path, double seconds) {
  const auto when = static_cast<time_t>(static_cast<double>(::time(nullptr)) - seconds);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A home with personal folders and their children, secret stores, caches,
// build folders, a Git project, the Trash and links; every screen that
// offers a move is asked about every path in it.
struct OneTruthTest : ::testing::Test {
  test::ScanModelHarness h;
  std::vector<std::string> paths;  // every file, every folder above it, the links

  void makeHome(size_t fileBytes = kFileBytes) {
    std::set<std::string> all;
    for (const char* relative : kFiles) {
      const std::string file = h.file(relative, fileBytes);
      all.insert(file);
      for (std::string folder = file.substr(0, file.rfind('/')); folder.size() > h.home.size();
           folder = folder.substr(0, folder.rfind('/')))
        all.insert(folder);
    }
    writeTrashInfo();
    std::filesystem::create_directory_symlink("Documents", h.path("Shortcut"));
    std::filesystem::create_symlink("../../Downloads/setup.deb", h.path("Projects/loose/linked.bin"));
    all.insert(h.path("Shortcut"));
    all.insert(h.path("Shortcut/report.pdf"));
    all.insert(h.path("Projects/loose/linked.bin"));
    // A year and more unopened, and long settled.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(h.home))
      ageBy(entry.path().string(), 2 * 365 * 86400.0);
    paths.assign(all.begin(), all.end());
  }

  void writeTrashInfo() {
    std::filesystem::create_directories(h.path(".local/share/Trash/info"));
    std::FILE* info = std::fopen(h.path(".local/share/Trash/info/old.iso.trashinfo").c_str(), "w");
    ASSERT_NE(info, nullptr);
    std::fputs("[Trash Info]\nPath=/somewhere/old.iso\nDeletionDate=2024-01-01T00:00:00\n", info);
    std::fclose(info);
  }

  // What the vault's plan says of one path, the home folder granted.
  bool vaultAllows(const std::string& path) const {
    const VaultPlan plan =
        VaultPolicy::defaultPolicy(test::fixtureHomePaths()).makePlan({path}, {h.home}, VaultMeterRef{});
    return !plan.items.at(0).denied.has_value();
  }

  std::string relative(const std::string& path) const { return path.substr(h.home.size() + 1); }
};

// Every judge asks the one judge: what it refuses for a move, the vault and
// the verdicts refuse; where judges once disagreed, all give one answer.
TEST_F(OneTruthTest, EveryJudgeGivesTheOneJudgesAnswer) {
  makeHome();
  const std::shared_ptr<const PathPolicy> policy = test::fixtureHomePaths();
  const HomeContext context = HomeContext::of(policy);
  for (const std::string& path : paths) {
    const bool refused = !policy->protection().allows(path, ProtectionUse::vault);
    EXPECT_EQ(isPersonalDataPath(path, context), refused) << path;
    if (refused) {
      EXPECT_FALSE(vaultAllows(path)) << path;
    }
  }
  struct Case {
    const char* relative;
    bool moves;
  };
  const Case cases[] = {
      {".envrc-notes", true},   {".environment", true},           {"Projects/backup-tool", true},
      {".netrc", false},        {".thunderbird", false},          {".mozilla/firefox/ab12.default-release", false},
      {".config/dconf", false}, {".local/share/kwalletd", false},
  };
  for (const Case& c : cases) {
    const std::string path = h.path(c.relative);
    EXPECT_EQ(vaultAllows(path), c.moves) << c.relative;
    EXPECT_EQ(policy->isProtectedPath(path, true), !c.moves) << c.relative;
    EXPECT_EQ(displayVerdict(path, false, std::nullopt, false, context) == BMVerdict::protectedItem, !c.moves)
        << c.relative;
    EXPECT_EQ(policy->protection().allows(path, ProtectionUse::leftovers), c.moves) << c.relative;
  }
}

// A pill promises what the sentence beside it says, or says why it stays.
// The catalogue's own narration, when there is one, is the sentence: the
// pill follows the catalogue's risk then.
void expectPillKeepsTheSentence(const Finding& finding, BMVerdict pill, const HomeContext& home) {
  const std::string& path = finding.url;
  if (finding.narration && !finding.narration->empty()) return;
  const std::optional<KnownPlace> place = knownPlace(path, home.home);
  if (!place) return;
  const std::optional<BMVerdict> promised = promisedVerdict(*place);
  if (!promised) return;
  EXPECT_TRUE(pill == *promised || pill == BMVerdict::protectedItem || pill == BMVerdict::yoursAlready)
      << path << ": \"" << verdictWords(pill) << "\" beside \"" << *locationExplanation(path, home) << "\"";
}

TEST_F(OneTruthTest, FindingsRowsOfferAMoveExactlyWhenTheVaultWould) {
  makeHome(kFindingBytes);
  ASSERT_TRUE(h.scan());
  ASSERT_GT(h.model->findings().size(), 5u);
  std::map<std::string, bool> allowed;
  for (const Finding& finding : h.model->findings()) allowed[finding.url] = vaultAllows(finding.url);
  // The check of the findings lands after the scan; what lies in the Trash
  // it leaves to its own verdict.
  const auto inTrash = [&](const Finding& finding) { return h.model->verdict(finding) == BMVerdict::yoursAlready; };
  ASSERT_TRUE(waitUntil([&] {
    for (const Finding& finding : h.model->findings())
      if (finding.actionable && !inTrash(finding) && !allowed[finding.url] &&
          !h.model->deniedPaths().contains(finding.url))
        return false;
    return true;
  }));
  LastChangedDates dates(h.workers.runner());
  bool trashListed = false;
  for (const Finding& finding : h.model->findings()) {
    FindingRow row(finding, kFileBytes, *h.model, dates);
    EXPECT_EQ(row.canSelect(), finding.actionable && allowed[finding.url]) << finding.url;
    expectPillKeepsTheSentence(finding, row.shownVerdict(), h.model->homeContext());
    if (!inTrash(finding)) continue;
    // Its line says it is space already decided about; the pill and the tick
    // box say the same, never "Protected".
    trashListed = trashListed || finding.url == h.path(".local/share/Trash");
    EXPECT_EQ(row.shownVerdict(), BMVerdict::yoursAlready) << finding.url;
    EXPECT_EQ(row.helpText(), "Already in your Trash \u2014 empty it to free this space") << finding.url;
    EXPECT_TRUE(QString::fromStdString(plainExplanation(finding, h.model->homeContext()))
                    .startsWith("Space you've already decided about"))
        << finding.url;
  }
  EXPECT_TRUE(trashListed);
}

TEST_F(OneTruthTest, TheMapsInspectorOffersAMoveExactlyWhenTheVaultWould) {
  makeHome();
  ASSERT_TRUE(h.scan());
  std::deque<std::function<void()>> background;
  SpaceMapModel::Environment env = SpaceMapModel::Environment::live(test::fixtureHomePaths(), h.workers);
  env.runInBackground = [&background](std::function<void()> work) { background.push_back(std::move(work)); };
  SpaceMapModel map(env);
  map.follow(*h.model);
  map.rebuildIfNeeded(*h.model, DistributionMode::direct);
  auto settle = [&] {
    while (!background.empty()) {
      std::function<void()> work = std::move(background.front());
      background.pop_front();
      work();
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
  };
  settle();
  int checked = 0;
  for (const std::string& path : paths) {
    const std::optional<int64_t> index = map.nodeIndex("p:" + path);
    if (!index) continue;
    map.select(*index);
    map.measureFrees(*index, *h.model);
    settle();
    ++checked;
    EXPECT_EQ(map.isReclaimable(*index, *h.model), vaultAllows(path)) << path;
    const std::optional<Finding> entry = map.catalogEntry(*index);
    const std::optional<BMVerdict> pill = map.pathVerdict(*index, *h.model);
    if (entry && pill) expectPillKeepsTheSentence(*entry, *pill, h.model->homeContext());
  }
  EXPECT_GT(checked, static_cast<int>(paths.size()) / 2);
}

TEST_F(OneTruthTest, BothDuplicatesSheetsShieldExactlyWhatTheVaultRefuses) {
  makeHome();
  // The sheet opened on its own, over a picked folder.
  DuplicatesReviewModel alone{vaultReviewProtection(test::fixtureHomePaths()), h.workers};
  alone.reviewFolder(DuplicateScope{h.home, h.home});
  ASSERT_TRUE(waitUntil([&] { return alone.phase().kind == ReviewPhase::Kind::done; }, std::chrono::seconds(60)));
  ASSERT_TRUE(alone.report() && !alone.report()->groups.empty());

  // Worth a look's, over its walk of the home folder.
  WorthALookModel::Environment env;
  env.paths = test::fixtureHomePaths();
  env.finders = WorthALookFinders::live(env.paths);
  env.vault = h.vault;
  env.workCenter = &h.workCenter;
  env.journal = &h.journal;
  env.workers = &h.workers;
  env.home = h.home;
  WorthALookModel worth(env);
  worth.start();
  ASSERT_TRUE(waitUntil([&] { return !worth.isRunning() && worth.protectionChecked(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(worth.duplicates() && !worth.duplicates()->groups.empty());

  for (const DuplicatesReviewModel* model : {&alone, &worth.duplicatesModel()}) {
    int offered = 0;
    for (const DuplicateGroup& group : model->report()->groups)
      for (const DuplicateFile& file : group.files) {
        // The keep stays whatever the vault would allow.
        EXPECT_EQ(model->canSelect(file, group), vaultAllows(file.path) && file.path != group.suggestedKeep)
            << file.path;
        offered += model->canSelect(file, group);
      }
    EXPECT_GT(offered, 0);
  }
}

TEST_F(OneTruthTest, TheLargeOldSheetTicksOnlyWhatTheVaultWouldMove) {
  makeHome();
  LargeOldReviewModel model{test::fixtureHomePaths(), vaultReviewProtection(test::fixtureHomePaths()), h.workers};
  LargeOldOptions options;
  options.minimumBytes = MiB;
  // Files are born today: judged two years on, all of them are a year and
  // more unopened.
  options.now = Date::fromSeconds(Date::now().secondsSince1970 + 2 * 365 * 86400.0);
  model.review(ReviewHomeWalk::make(h.home, 30, {}, {}), DistributionMode::direct, options);
  ASSERT_TRUE(waitUntil([&] { return model.phase().kind == ReviewPhase::Kind::done; }, std::chrono::seconds(60)));
  ASSERT_TRUE(model.report() && !model.report()->items.empty());
  const std::vector<std::string> selectable = model.selectablePaths(model.report()->items);
  model.setTicked(true, selectable);
  for (const LargeOldItem& item : model.report()->items) {
    const bool offered = std::find(selectable.begin(), selectable.end(), item.path) != selectable.end();
    EXPECT_EQ(offered, vaultAllows(item.path)) << item.path;
    EXPECT_EQ(model.session().selection().contains(item.path), vaultAllows(item.path)) << item.path;
  }
}

TEST_F(OneTruthTest, TheAssistantsSuggestionsAreMovableExactlyWhenTheVaultWould) {
  makeHome();
  std::vector<VerifiedSuggestion> suggestions;
  for (const std::string& path : paths) {
    VerifiedSuggestion suggestion;
    suggestion.root = h.home;
    suggestion.entryID = path;
    suggestion.paths = {path};
    suggestions.push_back(suggestion);
  }
  const VaultPlan plan = defaultSuggestionPlanner(test::fixtureHomePaths())(paths);
  for (const VerifiedSuggestion& suggestion : applyVaultPlan(suggestions, plan.items))
    EXPECT_EQ(suggestion.isMovable(), vaultAllows(suggestion.entryID)) << suggestion.entryID;
}

// Whether the path lies in a folder where apps keep their own data (the
// vault refuses a free pick there; the catalogue's movers clean what they
// know to be a cache inside).
bool inAppDataFolder(const std::string& path, const std::string& home) {
  for (const std::string& place : protectedPlacesFor(PlaceUse::appData))
    if (pathIsWithin(path, home + "/" + place) && path != home + "/" + place) return true;
  return false;
}

// The tile review ticks a target only where the vault agrees with what a
// reclaim of it moves: every item the clean would take, and every path of
// the home below one, is one the vault allows, or a cache the catalogue
// knows inside a folder where apps keep their data, judged there by the
// core's own protected places. Personal folders, secret stores, the Trash
// and links are never offered.
TEST_F(OneTruthTest, TheSweepsTileReviewTicksOnlyWhatTheVaultWouldMove) {
  makeHome();
  FreedesktopTrash trash(h.path(".local/share/Trash"), [] { return std::vector<MountEntry>{}; });
  PreferenceStore defaults(h.outside.path("sweep-preferences.json"));
  const std::shared_ptr<const PathPolicy> policy = test::fixtureHomePaths();
  SweepModel::Environment env;
  env.paths = policy;
  env.makeCleaningService = [&trash, policy] {
    return std::make_shared<CleaningService>(liveCleaningEngine(policy), &trash);
  };
  env.trash = &trash;
  env.defaults = &defaults;
  env.workCenter = &h.workCenter;
  env.workers = &h.workers;
  env.now = [] { return Date::now(); };
  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, env);
  sweep.start();
  ASSERT_TRUE(waitUntil([&] { return sweep.fraction() == 1 && sweep.stage() != SweepStage::sweeping; },
                        std::chrono::seconds(60)));
  QCoreApplication::processEvents();

  std::vector<std::string> offered;
  for (const SweepTile& tile : sweep.tiles()) {
    if (tile.installers || tile.kind == SweepTile::Kind::trash) continue;
    BMSweepTileReview review(tile,
                             [&](const std::string& id, bool included) { sweep.setTargetIncluded(id, included); });
    const std::vector<Target> listed = BMSweepTileReview::listedTargets(tile);
    int ticks = 0;
    for (QAbstractButton* tick : review.findChildren<QAbstractButton*>())
      ticks += tick->accessibleName() == "In this Sweep";
    EXPECT_EQ(ticks, static_cast<int>(listed.size())) << sweepTileTitle(tile);
    for (const Target& target : listed) {
      ClosureProgressCallback quiet([](const ProgressEvent&) {});
      Target moving = target;
      moving.enabled = true;
      const CleanPlan plan = liveCleaningEngine(policy).plan({moving}, quiet);
      EXPECT_FALSE(plan.paths.empty()) << target.id;
      for (const CleanPath& item : plan.paths) offered.push_back(item.url);
    }
  }
  ASSERT_FALSE(offered.empty());
  std::vector<std::string> examined = paths;
  examined.insert(examined.end(), offered.begin(), offered.end());
  for (const std::string& path : examined) {
    if (std::none_of(offered.begin(), offered.end(), [&](const std::string& item) { return pathIsWithin(path, item); }))
      continue;
    if (inAppDataFolder(path, h.home)) {
      EXPECT_FALSE(policy->isProtectedPath(path, true)) << path;
    } else {
      EXPECT_TRUE(vaultAllows(path)) << path;
    }
  }
}

// A finding an app's uninstall took to the Trash meanwhile leaves the list
// rather than standing there as protected.
TEST_F(OneTruthTest, AFindingMovedToTheTrashElsewhereLeavesTheList) {
  makeHome(kFindingBytes);
  ASSERT_TRUE(h.scan());
  std::string moved;
  for (const Finding& finding : h.model->findings())
    if (finding.url != h.home && !pathIsWithin(finding.url, h.path(".local/share/Trash")) &&
        !pathIsWithin(h.path(".local/share/Trash"), finding.url)) {
      moved = finding.url;
      break;
    }
  ASSERT_FALSE(moved.empty());
  auto listed = [&] {
    for (const Finding& finding : h.model->findings())
      if (pathIsWithin(finding.url, moved)) return true;
    return false;
  };
  ASSERT_TRUE(listed());
  const std::string landed = h.path(".local/share/Trash/files/moved-elsewhere");
  std::filesystem::rename(moved, landed);
  const Uuid entry = h.journal.beginEntry("Apps", JournalEntry::Kind::uninstall);
  h.journal.appendItems({TrashedItem{moved, landed, kFileBytes, "", "App data", false, std::nullopt}}, entry);
  ASSERT_TRUE(waitUntil([&] { return !listed(); }));
  EXPECT_FALSE(h.model->deniedPaths().contains(moved));
}

}  // namespace
}  // namespace bm
