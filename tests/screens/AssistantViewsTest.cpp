/*
 * Tests the assistant's screens in two layers: the functions that build their sentences, and the
 * widgets that show them. The text tests fill plain result, node and status values by hand and
 * compare the finished strings, mostly whole. The widget tests share one fixture, where a review
 * model and an assistant center run over fake programs and a temporary preference file. Such a
 * test usually puts a state into the model or the center, clicks a widget, and reads the effect
 * back from the model, the center or the preferences. Two further groups check how the disclosure
 * is painted in each scheme and when the window support may offer its onboarding sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>

#include "../assistant/FakeAssistants.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/CleanerError.h"
#include "kit/BMButton.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "platform/DateText.h"
#include "platform/PreferenceStore.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/AISheets.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/assistant/IntelligenceViews.h"
#include "screens/assistant/IntelligenceWindowSupport.h"
#include "support/FixturePaths.h"
#include "support/Locale.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using namespace assistantText;
using test::waitUntil;
using ProviderPhase = IntelligenceProviderStatus::Phase;

// Kept in 64 bits because the tests multiply it: 40 * kGiB is 42,949,672,960, more than 32 bits
// hold. The texts count in 1024s, so one kGiB reads as "1.0 GB".
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
// Handed to the texts as the home folder, so an expected "~" does not depend on the account that
// runs the tests.
const std::string kHome = "/home/ana";

// A suggestion without `blocked` can be moved; one with a refusal is locked. The relative path,
// the size and the single file are the same for each, so tests that put several into one result
// give each its own id.
VerifiedSuggestion suggestion(const std::string& id, std::optional<Refusal> blocked = std::nullopt,
                              const std::string& root = "/home/ana/Projects") {
  VerifiedSuggestion s;
  s.root = root;
  s.entryID = id;
  s.relativePath = "atlas/build";
  s.title = "Old build " + id;
  s.reason = "Build products from 2022.";
  s.paths = {root + "/atlas/build"};
  s.bytes = kGiB;
  s.blocked = blocked;
  return s;
}

// `root` names the reviewed folder only and is not copied into the suggestions, which keep the
// root they were built with. The provider stays at its default, which the header tests below read
// as Claude Code.
AIFolderResult result(std::vector<VerifiedSuggestion> suggestions, std::vector<KeptEntry> kept = {},
                      const std::string& root = "/home/ana/Projects") {
  AIFolderResult r;
  r.root = root;
  r.rootBytes = 40 * kGiB;
  r.suggestions = std::move(suggestions);
  r.kept = std::move(kept);
  return r;
}

TEST(AssistantViewTextsTest, SuggestionDetailLines) {
  struct Case {
    std::string comesBack;
    int64_t leftOut;
    bool compact;
    const char* expected;
  };
  // The full line is path, reason, what brings the files back, then the recent files left out.
  // Compact drops the path and the comes-back sentence but keeps the left-out count, as the second
  // case shows. A count of 1 takes "is", 3 takes "are", and 0 adds no sentence.
  const Case cases[] = {
      {"Rebuilt next time.", 3, false,
       "atlas/build \u2014 Build products from 2022. Rebuilt next time. 3 changed in the last week are left out."},
      {"Rebuilt next time.", 3, true, "Build products from 2022. 3 changed in the last week are left out."},
      {"", 1, false, "atlas/build \u2014 Build products from 2022. 1 changed in the last week is left out."},
      {"", 0, false, "atlas/build \u2014 Build products from 2022."},
  };
  for (const Case& c : cases) {
    VerifiedSuggestion s = suggestion("e1");
    s.comesBack = c.comesBack;
    s.leftOutRecent = c.leftOut;
    EXPECT_EQ(suggestionDetail(s, c.compact).toStdString(), c.expected);
  }
}

// The second argument picks the compact sentence when true and the long one when false.
TEST(AssistantViewTextsTest, LockedSentencesFollowTheVaultsReason) {
  EXPECT_EQ(lockedReason(VersionControl::git, true), "Git tracks it: by hand only.");
  EXPECT_TRUE(lockedReason(VersionControl::git, false).startsWith("Git tracks something here"));
  // Another tool's working tree is named by its tool, never called Git's.
  EXPECT_EQ(lockedReason(VersionControl::fossil, true), "Inside a Fossil project: by hand only.");
  EXPECT_EQ(lockedReason(VersionControl::mercurial, false),
            "It is inside a Mercurial project. Reveal it and decide by hand.");
  // This refusal kind carries no tool, so the sentence speaks of version control in general
  // instead of naming Git.
  EXPECT_EQ(lockedReason(RefusalKind::gitWorkingTree, true), "Inside a version-control project: by hand only.");
  // A refusal with no sentence of its own falls back to a general one, the same in both lengths.
  for (bool compact : {false, true}) {
    EXPECT_EQ(lockedReason(RefusalKind::sizeChangedSinceScan, compact),
              "The vault won\u2019t move this automatically. Reveal it and decide by hand.");
  }
  EXPECT_EQ(lockedReason(Refusal(ProtectionReason::cloudStorage), false),
            "Some files sit in a cloud folder, so moving them would move them everywhere.");
}

TEST(AssistantViewTextsTest, TooltipsAndKeptNames) {
  // With a single path the tooltip is that path, shortened against the home that is passed in.
  VerifiedSuggestion one = suggestion("e1");
  EXPECT_EQ(suggestionTooltip(one, kHome), "~/Projects/atlas/build");
  VerifiedSuggestion many = suggestion("e2");
  // With many paths the tooltip gives their count and the relative folder instead of a list. 1,200
  // is large enough to bring in the thousands separator.
  many.paths.assign(1200, "/home/ana/Projects/atlas/build/x");
  EXPECT_EQ(suggestionTooltip(many, kHome), "1,200 files in atlas/build");
  const KeptEntry kept{"thesis/data/raw", "Raw measurements.", kGiB};
  EXPECT_EQ(keptText(kept, false), "thesis/data/raw \u2014 Raw measurements.");
  // Compact keeps just the last part of the path: "thesis/data/raw" becomes "raw".
  EXPECT_EQ(keptText(kept, true), "raw \u2014 Raw measurements.");
}

TEST(AssistantViewTextsTest, FolderCardCountsAndHeaders) {
  const KeptEntry kept{"a", "b", 1};
  // The card's detail names the folder that holds the root, not the root itself, so
  // "/home/ana/Projects" gives "~". A movable count of zero is dropped as long as something is
  // locked.
  EXPECT_EQ(folderCardDetail(
                result({suggestion("e1", RefusalKind::gitWorkingTree), suggestion("e2", RefusalKind::multiplyLinked)}),
                kHome),
            "~ \u00b7 2 locked");
  // With no suggestions and nothing kept, the counts give way to "nothing to move".
  EXPECT_EQ(folderCardDetail(result({}, {}, "/home/ana/.cache/pip"), kHome), "~/.cache \u00b7 nothing to move");
  // All three counts together: of the two suggestions one is free and one is locked, and three
  // entries are kept. A root outside the home keeps its absolute parent.
  EXPECT_EQ(folderCardDetail(result({suggestion("e1"), suggestion("e2", RefusalKind::unreadable)}, {kept, kept, kept},
                                    "/srv/data/big"),
                             kHome),
            "/srv/data \u00b7 1 to move \u00b7 1 locked \u00b7 3 kept");

  AIFolderResult sums = result({suggestion("e1"), suggestion("e2")});
  // Each size is 2^64 - 2, so a plain sum would wrap round to 2^64 - 4. The total must stop at the
  // largest value instead.
  sums.suggestions[0].bytes = sums.suggestions[1].bytes = UINT64_MAX - 1;
  EXPECT_EQ(movableBytes(sums), UINT64_MAX);

  // The header has three forms: something can move, everything suggested is locked, and nothing
  // was suggested. The locked form still states the size, since the user can remove it by hand.
  EXPECT_EQ(inspectorHeader(result({suggestion("e1")})), "Claude Code: 1.0 GB can likely go");
  EXPECT_EQ(inspectorHeader(result({suggestion("e1", RefusalKind::outsideGrantedScope)})),
            "Claude Code suggests 1.0 GB \u2014 by hand only");
  AIFolderResult nothing = result({});
  nothing.provider = IntelligenceProvider::codex;
  EXPECT_EQ(inspectorHeader(nothing), "Codex found nothing it would let go");
}

TEST(AssistantViewTextsTest, SparseImagesInTheNote) {
  AIFolderResult one = result({});
  // One image has 64 GB of apparent size but takes 2 GB on disk, and the note gives both figures.
  one.sparseFiles = 1;
  one.sparseApparentBytes = 64 * kGiB;
  one.sparseDiskBytes = 2 * kGiB;
  EXPECT_TRUE(
      inspectorNote(one).endsWith(" Files shows 1 image here as 64.0 GB \u2014 it\u2019s sparse, 2.0 GB on disk."));
  AIFolderResult two = one;
  // For several images the apparent size is an average: 64 GB over 2 files is "32.0 GB each". The
  // size on disk stays the total for both, so it is still 2.0 GB.
  two.sparseFiles = 2;
  EXPECT_TRUE(inspectorNote(two).endsWith(
      " Files shows 2 images here as 32.0 GB each \u2014 they\u2019re sparse, 2.0 GB on disk."));
  // With no sparse files the note stops at its usual last sentence; the extra ones are added
  // behind it.
  EXPECT_TRUE(inspectorNote(result({})).endsWith("sizes measured again."));
}

TEST(AssistantViewTextsTest, TheSuggestionsThatDidNotPassAreCounted) {
  AIFolderResult one = result({});
  // A suggestion that failed the checks appears in the note as a number only. One and three are
  // both tried because noun, verb and contraction change together.
  one.leftOutSuggestions = 1;
  EXPECT_TRUE(inspectorNote(one).endsWith(
      "sizes measured again. 1 suggestion of the assistant\u2019s didn\u2019t pass and is left out."));
  AIFolderResult three = one;
  three.leftOutSuggestions = 3;
  EXPECT_TRUE(
      inspectorNote(three).endsWith(" 3 suggestions of the assistant\u2019s didn\u2019t pass and are left out."));
}

// The name is what follows the last slash. Without a slash, `rfind` gives npos, and adding 1 wraps
// to 0, so the whole path becomes the name.
SpaceNode node(const std::string& path, uint64_t bytes, int64_t latest, std::vector<SpaceNode> children = {}) {
  SpaceNode n;
  n.path = path;
  n.name = path.substr(path.rfind('/') + 1);
  n.bytes = bytes;
  n.latestChange = latest;
  n.children = std::move(children);
  return n;
}

TEST(AssistantViewTextsTest, ConsentSampleOfAFolder) {
  // Fixes the language and the time zone, on which the month name and the day in the expected date
  // depend.
  test::setLocale("en_US", "UTC");
  std::vector<SpaceNode> children;
  for (const char* name : {"a", "bb", "ccc", "dddd", "e", "f"})
    children.push_back(node("/home/ana/Projects/" + std::string(name), kGiB, 0));
  // This is 16:00 UTC on 9 March 2024; in a zone eight hours or more ahead it would already be the
  // 10th. The other nodes keep 0, which prints no date.
  children[0].latestChange = 1'710'000'000;
  const SpaceNode tree = node(kHome, 90 * kGiB, 0, {node("/home/ana/Projects", 40 * kGiB, 0, children)});
  const CatalogIndex index = CatalogIndex::build(*test::pathsOf(kHome), {});

  // Six children go in, but the sample holds five nodes: the folder itself and the first four
  // children, "a" to "dddd".
  const auto nodes = consentNodes(AIConsentRequest::folder("/home/ana/Projects"), &tree, index, *test::pathsOf(kHome));
  ASSERT_EQ(nodes.size(), 5u);
  const QStringList lines = consentSample(nodes, kHome).split('\n');
  ASSERT_EQ(lines.size(), 5);
  // The widest shown path is "~/Projects/dddd" (15): the column is 17.
  EXPECT_EQ(lines[0], "~/Projects       40.0 GB");
  EXPECT_EQ(lines[1], "~/Projects/a     1.0 GB   newest Mar 9");
  EXPECT_EQ(lines[4], "~/Projects/dddd  1.0 GB");

  // Without nodes the sheet describes what is sent in fixed words instead of showing a sample.
  const QString fixed = consentSample({}, kHome);
  // The two calls below are the ways to arrive there: a folder the tree does not hold, and no tree
  // at all.
  EXPECT_TRUE(fixed.startsWith("Folder and file names inside each big folder,\n"));
  EXPECT_TRUE(
      consentNodes(AIConsentRequest::folder("/home/ana/Elsewhere"), &tree, index, *test::pathsOf(kHome)).empty());
  EXPECT_TRUE(
      consentNodes(AIConsentRequest::folder("/home/ana/Projects"), nullptr, index, *test::pathsOf(kHome)).empty());
}

TEST(AssistantViewTextsTest, ConsentColumnIsCappedAndPathsCut) {
  const std::string forty1 = "/srv/" + std::string(36, 'x');  // 41 characters
  const std::string fifty = "/srv/" + std::string(45, 'y');   // 50 characters
  // The path of 41 characters stays whole. The one of 50 is cut to 40 and an ellipsis, also 41, so
  // both need a single space and the sizes still line up.
  const QStringList lines = consentSample({node(forty1, kGiB, 0), node(fifty, kGiB, 0)}, kHome).split('\n');
  EXPECT_EQ(lines[0], QString::fromStdString(forty1) + " 1.0 GB");
  EXPECT_EQ(lines[1], QString::fromStdString(fifty.substr(0, 40)) + "\u2026 1.0 GB");
  // A flag counts as one character when padding.
  const QStringList flagged =
      consentSample({node("/srv/\U0001F1E9\U0001F1EA", kGiB, 0), node("/srv/abc", kGiB, 0)}, kHome).split('\n');
  // The flag is two code points and four UTF-16 units, yet "/srv/" with it counts as 6 characters.
  // The wider path "/srv/abc" has 8, which makes the column 10 and leaves 4 spaces here. Counting
  // units would put the sizes out of line.
  EXPECT_EQ(flagged[0], "/srv/\U0001F1E9\U0001F1EA    1.0 GB");
}

TEST(AssistantViewTextsTest, StatusSummaries) {
  using S = IntelligenceProviderStatus;
  // The fields are phase, program path, version and login. A default status means that nobody has
  // looked yet, which reads differently from having looked and found nothing.
  EXPECT_EQ(statusSummary(S{}), "Not checked yet");
  EXPECT_EQ(statusSummary(S{ProviderPhase::checking, {}, {}, {}}), "Looking for it\u2026");
  EXPECT_EQ(statusSummary(S{ProviderPhase::notInstalled, {}, {}, {}}), "Not found on this computer");
  EXPECT_EQ(statusSummary(S{ProviderPhase::installed, "/x", "2.1.4", IntelligenceLogin::signedIn("API key")}),
            "Installed \u00b7 2.1.4 \u00b7 signed in with API key");
  // Parts that are not known are left out together with their dot: no version here, and no login
  // either in the last case.
  EXPECT_EQ(statusSummary(S{ProviderPhase::installed, "/x", {}, IntelligenceLogin::signedIn()}),
            "Installed \u00b7 signed in");
  EXPECT_EQ(statusSummary(S{ProviderPhase::installed, "/x", "1.0", IntelligenceLogin::signedOut()}),
            "Installed \u00b7 1.0 \u00b7 not signed in");
  EXPECT_EQ(statusSummary(S{ProviderPhase::installed, "/x", {}, IntelligenceLogin::unknown()}), "Installed");
}

TEST(AssistantViewTextsTest, PickerLinesTestLinesAndDisclosure) {
  // The picker's line takes the summary and, where the user has to act first, adds the step:
  // installing the CLI or signing in.
  EXPECT_EQ(providerStatusLine(IntelligenceProvider::codex, {ProviderPhase::notInstalled, {}, {}, {}}),
            "Not found on this computer. Install the Codex CLI, then Check again.");
  EXPECT_EQ(providerStatusLine(IntelligenceProvider::codex, {ProviderPhase::installed, std::string("/bin/codex"),
                                                             std::string("0.9"), IntelligenceLogin::signedOut()}),
            "Installed \u00b7 0.9 \u00b7 not signed in \u2014 run \u201ccodex login\u201d in a terminal first.");
  // No login was found out here, so no sign-in advice is added; that needs a definite signed-out
  // answer.
  EXPECT_EQ(providerStatusLine(IntelligenceProvider::claudeCode, {ProviderPhase::installed, {}, {}, {}}), "Installed");
  EXPECT_EQ(providerStatusLine(IntelligenceProvider::claudeCode, {}), "Not checked yet");

  // Times are rounded to one decimal, so 2.34 s reads 2.3 and 0.04 s reads 0.0.
  EXPECT_EQ(testStatusText(IntelligenceTestState::passed(2.34), IntelligenceProvider::codex),
            "Connected \u2014 answered in 2.3 s");
  EXPECT_EQ(testStatusText(IntelligenceTestState::passed(0.04), IntelligenceProvider::codex),
            "Connected \u2014 answered in 0.0 s");
  EXPECT_EQ(testStatusText(IntelligenceTestState::testing(), IntelligenceProvider::claudeCode),
            "Asking Claude Code for a one-word reply\u2026");
  // An idle test has no text, and no provider is needed to ask for it.
  EXPECT_TRUE(testStatusText(IntelligenceTestState::idle(), std::nullopt).isEmpty());

  // Before a choice is made the sentence must hold for either assistant, so it says "the assistant
  // you choose" and "It" where a name would stand.
  EXPECT_TRUE(disclosureFirst(std::nullopt).contains("to the assistant you choose through"));
  EXPECT_TRUE(disclosureFirst(std::nullopt).endsWith("this computer. It uses its own account and network."));
  EXPECT_TRUE(disclosureFirst(IntelligenceProvider::codex)
                  .endsWith("File contents never leave this computer. Codex uses its own account and network."));
}

TEST(AssistantViewTextsTest, SentFactsFolderLine) {
  AIFolderResult r = result({}, {}, kHome);
  r.reviewedAt = Date::fromSeconds(1'000'000);
  // The current time is passed in rather than read from the clock. How the age itself is worded is
  // not checked, only what stands before it.
  const Date now = Date::fromSeconds(1'000'000 + 60);
  EXPECT_TRUE(sentFactsLine(r, kHome, now).startsWith("~ \u00b7 reviewed "));
  // These roots must be shown unchanged. "/home/anabel" begins with the same letters as
  // "/home/ana" but lies outside it, so comparing bare prefixes would wrongly give "~bel". A root
  // already written with "~" is not touched either.
  for (const char* root : {"/opt/tools", "~/Downloads", "/home/anabel"}) {
    r.root = root;
    EXPECT_TRUE(sentFactsLine(r, kHome, now).startsWith(QString(root) + " \u00b7 reviewed ")) << root;
  }
}

// Views over a review model and an assistant center whose programs are fakes.
class AssistantViewsTest : public testing::Test {
 protected:
  // The center is built first because the review model's environment holds a bare pointer to it.
  // Both use the same preference store, so a test can read the chosen provider and the review mode
  // from one place.
  AssistantViewsTest() {
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    environment.preferences = &preferences_;
    center_ = std::make_unique<IntelligenceCenter>(environment);
    AIReviewModel::Environment review;
    review.center = center_.get();
    review.defaults = &preferences_;
    review.paths = test::pathsOf(kHome);
    // An empty catalogue, so the tests do not depend on the real list of targets.
    review.catalogue = [](DistributionMode) { return std::vector<Target>{}; };
    review.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    // No test gets a measured size: a review that comes this far receives an error naming the
    // path.
    review.measure = [](const std::string& path, auto, std::stop_token) -> InventoryNode {
      throw CleanerError::ioError("not measured in these tests: " + path);
    };
    model_ = std::make_unique<AIReviewModel>(review);
  }
  // Work queued by the center or the model may still be running when a test ends. Waiting here
  // finishes it while the center, the preferences and the fakes still exist; left to the pool's
  // own destructor, the wait would come after the center and the store are gone.
  ~AssistantViewsTest() override {
    model_.reset();
    pool_.waitForDone();
  }

  // The box of `r`'s folder alone in a column `width` wide, as tall as it asks.
  void placeInspectorBox(QWidget& column, const AIFolderResult& r, int width) {
    // The layout belongs to the column and gives it the box as a child, so both go when the column
    // does. Without margins the box gets the full width under test.
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new AIInspectorBox(r.root, r.rootBytes, DistributionMode::direct, *model_, *center_));
    // The stretch takes up spare height, so the box is not pulled taller than it asks to be.
    stack->addStretch(1);
    // The texts wrap, so the height depends on the width and has to be asked for at exactly this
    // width.
    column.resize(width, stack->totalHeightForWidth(width));
  }

  // Members are destroyed from the bottom up: the model goes before the center it points to, and
  // the center before the store and the fakes. `preferences_` is built from a path in
  // `preferencesFolder_`, so the folder must stay above it.
  test::FakeAssistants fakes_;
  QThreadPool pool_;
  test::TempTree preferencesFolder_;
  PreferenceStore preferences_{preferencesFolder_.path("preferences.json")};
  std::unique_ptr<IntelligenceCenter> center_;
  std::unique_ptr<AIReviewModel> model_;
};

TEST_F(AssistantViewsTest, ALockedRowNeverTicksAndStillRevealsItsFirstFifty) {
  VerifiedSuggestion locked = suggestion("e1", RefusalKind::gitWorkingTree);
  locked.paths.clear();
  // 120 paths are well past the limit of 50, so the reveal list has to stop at f49.
  for (int i = 0; i < 120; ++i) locked.paths.push_back("/home/ana/Projects/f" + std::to_string(i));
  // Puts a finished result straight into the model, so no assistant has to be asked.
  model_->showForPreview(locked.root, AIReviewState::done(result({locked})));
  AISuggestionRow row(locked, false, *model_);
  row.button()->click();
  EXPECT_FALSE(row.isTicked());
  EXPECT_TRUE(model_->selection().empty());
  ASSERT_EQ(row.revealPaths().size(), 50u);
  EXPECT_EQ(row.revealPaths().back(), "/home/ana/Projects/f49");
}

TEST_F(AssistantViewsTest, RowsAndCardFollowTheSelection) {
  const AIFolderResult r = result({suggestion("e1"), suggestion("e2"), suggestion("e3", RefusalKind::unreadable)});
  model_->showForPreview(r.root, AIReviewState::done(r));
  AIFolderCard card(r, *model_);
  AISuggestionRow first(r.suggestions[0], false, *model_);
  // This row is not clicked in the test. Its tick has to come from the model, which shows that
  // rows follow the shared selection and not just their own clicks.
  AISuggestionRow second(r.suggestions[1], true, *model_);

  first.button()->click();
  EXPECT_TRUE(first.isTicked());
  EXPECT_TRUE(first.button()->isChecked());
  // One of the two movable suggestions is ticked; the locked third does not count.
  EXPECT_EQ(model_->selectionState(r.root), AITickState::some);
  // Shown against the model's home, not the process's.
  const QString shown = QStringLiteral("~/Projects");
  EXPECT_EQ(card.tickButton()->accessibleName(), "Tick everything in " + shown + " that can move");

  // Some ticked: the card ticks every movable one, never the locked one.
  card.tickButton()->click();
  // Two of three suggestions are ticked, and that is "all", because a locked one can never be.
  // Counting it would leave the card at "some" and its button unable to untick.
  EXPECT_EQ(model_->selectionState(r.root), AITickState::all);
  EXPECT_TRUE(second.button()->isChecked());
  EXPECT_FALSE(model_->selection().contains(r.suggestions[2].id()));
  EXPECT_EQ(card.tickButton()->accessibleName(), "Untick " + shown);

  // From "all" the same button clears the selection, and the rows follow.
  card.tickButton()->click();
  EXPECT_TRUE(model_->selection().empty());
  EXPECT_FALSE(first.button()->isChecked());
}

TEST_F(AssistantViewsTest, AFolderWithNothingMovableCannotBeTicked) {
  const AIFolderResult r = result({suggestion("e1", RefusalKind::gitWorkingTree)});
  model_->showForPreview(r.root, AIReviewState::done(r));
  AIFolderCard card(r, *model_);
  EXPECT_FALSE(card.tickButton()->isEnabled());
}

TEST_F(AssistantViewsTest, InspectorBoxAsksForConsentUntilAModeIsChosen) {
  AIInspectorBox box("/home/ana/Projects", kGiB, DistributionMode::direct, *model_, *center_);
  ASSERT_NE(box.actionButton(), nullptr);
  // No mode is stored yet, so the click only leaves a consent request in the model. The folder has
  // no state, which means no review was started.
  box.actionButton()->click();
  ASSERT_TRUE(model_->consentRequest());
  EXPECT_EQ(model_->consentRequest()->path, "/home/ana/Projects");
  EXPECT_FALSE(model_->state("/home/ana/Projects"));

  // With a mode stored but no assistant chosen the review does nothing.
  model_->setConsentRequest(std::nullopt);
  // Consent alone is not enough. With a mode stored the click no longer asks, but without a
  // provider there is nobody to send the review to.
  model_->setMode(AIReviewMode::onRequest);
  box.actionButton()->click();
  EXPECT_FALSE(model_->consentRequest());
  EXPECT_FALSE(model_->state("/home/ana/Projects"));

  model_->showForPreview("/home/ana/Projects", AIReviewState::failed("It timed out."));
  ASSERT_NE(box.actionButton(), nullptr);
  EXPECT_EQ(box.actionButton()->text(), "Try again");
  // The failure is led in by the assistant the user chose.
  QStringList texts;
  // No provider was chosen in this test, so the failure opens with the general "Your assistant"
  // instead of a name.
  for (BMText* text : box.findChildren<BMText*>()) texts << text->text();
  EXPECT_TRUE(texts.contains("Your assistant couldn't answer: It timed out.")) << texts.join(" | ").toStdString();
}

TEST_F(AssistantViewsTest, InspectorBoxGivesEveryWrappedTextItsFullHeight) {
  VerifiedSuggestion image = suggestion("e7");
  image.title = "Ubuntu 20.04 installer image";
  image.reason = "An installer image nobody opened since 2021.";
  image.comesBack = "Downloadable again from Ubuntu.";
  // Adds the sentence about recent files, so that this row's detail is long enough to wrap.
  image.leftOutRecent = 2;
  VerifiedSuggestion cloud = suggestion("e9", Refusal(ProtectionReason::cloudStorage));
  cloud.reason = "Preview renders of finished projects.";
  const AIFolderResult r = result({suggestion("e3"), image, cloud}, {{"thesis/data/raw", "Raw measurements.", kGiB}});
  model_->showForPreview(r.root, AIReviewState::done(r));

  // Narrow columns wrap the details and the locked sentence onto several lines.
  for (int width : {260, 308, 420}) {
    // A new column for each width, so no layout is carried over from the one before.
    QWidget column;
    placeInspectorBox(column, r, width);
    test::snapshotWidget(column, QString("inspector-box-%1").arg(width));
    int wrapped = 0;
    for (BMText* text : column.findChildren<BMText*>()) {
      if (!text->isVisible()) continue;
      const int needed = text->heightForWidth(text->width());
      EXPECT_GE(text->height(), needed) << width << ": " << text->text().toStdString();
      // At a width of 10,000 a text fits on one line, so needing more height than that means it
      // has wrapped.
      if (needed > text->heightForWidth(10'000)) ++wrapped;
    }
    // Guards the loop above: if no text were visible or none wrapped, the height checks would pass
    // without testing anything.
    EXPECT_GT(wrapped, 0) << width;
  }
}

// In the Space Map's inspector (its panel 300 to 364 wide, inset 18) a
// compact row's reason and its locked sentence are read whole, never cut.
TEST_F(AssistantViewsTest, InspectorBoxKeepsItsSentencesWholeAtTheInspectorsWidths) {
  std::vector<VerifiedSuggestion> suggestions;
  int n = 0;
  // Each refusal gives a locked row with its own sentence, next to a reason long enough to need
  // several lines.
  for (const Refusal& refusal : {Refusal(RefusalKind::sizeChangedSinceScan), Refusal(RefusalKind::datalessFile),
                                 Refusal(RefusalKind::multiplyLinked), Refusal(RefusalKind::protectedDescendant)}) {
    VerifiedSuggestion locked = suggestion("e" + std::to_string(++n), refusal);
    locked.reason =
        "Written by a benchmark run that finished in November; nothing reads it once the results are saved.";
    suggestions.push_back(locked);
  }
  const AIFolderResult r = result(suggestions);
  model_->showForPreview(r.root, AIReviewState::done(r));
  // The narrowest and the widest text column: 300 - 36 = 264 and 364 - 36 = 328.
  for (int width : {300 - 2 * 18, 364 - 2 * 18}) {
    QWidget column;
    placeInspectorBox(column, r, width);
    column.show();
    // Lets the layout settle, so the lines are read at the widths the texts really get.
    QApplication::processEvents();
    for (BMText* text : column.findChildren<BMText*>()) {
      if (!text->isVisible()) continue;
      const QString shown = text->visibleLines(text->width()).join(' ');
      // An ellipsis that is shown but is not in the text itself means the text was cut. Texts that
      // contain one of their own are let through.
      EXPECT_FALSE(shown.contains(QChar(0x2026)) && !text->text().contains(QChar(0x2026)))
          << width << ": " << shown.toStdString();
    }
  }
}

TEST_F(AssistantViewsTest, ConsentSheetStoresTheChoiceOnlyThroughItsPrimaryButton) {
  int dismissed = 0;
  {
    AIConsentSheet sheet(AIConsentRequest::automatic(), nullptr, DistributionMode::direct, *model_, *center_,
                         [&] { ++dismissed; });
    sheet.show();
    EXPECT_EQ(sheet.title(), "Let Your assistant review big folders?");
    EXPECT_EQ(sheet.primaryButton()->text(), "Review big folders");
    // Picking a row changes only the sheet and its button. The mode is not stored until the
    // primary button is clicked, as the check after "Not now" shows.
    sheet.choiceRow(AIReviewMode::onRequest)->click();
    EXPECT_EQ(sheet.primaryButton()->text(), "Done");
    sheet.notNowButton()->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(preferences_.contains(AIReviewModel::modeKey));
    // The sheet object outlives its dismissal and keeps the choice, so the primary button still
    // works and calls the dismiss callback a second time.
    sheet.primaryButton()->click();
    EXPECT_EQ(model_->mode(), AIReviewMode::onRequest);
    EXPECT_EQ(dismissed, 2);
  }
  // Needed for the review at the end: without a provider no state would appear for the folder.
  center_->chooseProvider(IntelligenceProvider::codex);
  AIConsentSheet folder(AIConsentRequest::folder("/home/ana/Projects"), nullptr, DistributionMode::direct, *model_,
                        *center_, [&] { ++dismissed; });
  folder.show();
  // A stored mode is what the sheet opens with.
  EXPECT_EQ(folder.choice(), AIReviewMode::onRequest);
  EXPECT_EQ(folder.title(), "Let Codex review this folder?");
  folder.choiceRow(AIReviewMode::automatic)->click();
  EXPECT_EQ(folder.primaryButton()->text(), "Review this folder");
  folder.primaryButton()->click();
  EXPECT_EQ(model_->mode(), AIReviewMode::automatic);
  // For a folder request the primary button stores the mode and also starts the review. The state
  // is there as soon as the click returns, so there is no wait.
  ASSERT_TRUE(model_->state("/home/ana/Projects"));
}

TEST_F(AssistantViewsTest, SentFactsAreShownAsPlainText) {
  AIFolderResult r = result({});
  r.provider = IntelligenceProvider::codex;
  // The markup must come out letter for letter. Read as rich text, the tags would vanish and the
  // user would not see exactly what was sent.
  r.sentFacts = "{\"folder\": \"<b>~/x</b>\"}";
  bool dismissed = false;
  AISentFactsSheet sheet(r, kHome, [&] { dismissed = true; });
  EXPECT_EQ(sheet.title(), "What was sent to Codex");
  EXPECT_EQ(sheet.factsBox()->toPlainText(), QString::fromStdString(r.sentFacts));
  EXPECT_TRUE(sheet.factsBox()->isReadOnly());
  sheet.doneButton()->click();
  EXPECT_TRUE(dismissed);
}

TEST_F(AssistantViewsTest, OnboardingSheetPreselectsTheOnlyInstalledAssistant) {
  // Sets the statuses directly, so no search for installed programs has to run.
  center_->showStatusesForPreview({{IntelligenceProvider::claudeCode, {ProviderPhase::notInstalled, {}, {}, {}}},
                                   {IntelligenceProvider::codex, {ProviderPhase::installed, {}, {}, {}}}});
  int done = 0;
  IntelligenceOnboardingSheet sheet(*center_, [&] { ++done; });
  EXPECT_EQ(sheet.connectButton()->text(), "Connect");
  EXPECT_FALSE(sheet.connectButton()->isEnabled());
  // The preselection happens on showing; until then the button has no name and is disabled.
  sheet.show();
  EXPECT_EQ(sheet.choice(), IntelligenceProvider::codex);
  EXPECT_EQ(sheet.connectButton()->text(), "Connect Codex");
  // No Off row: nothing leads back to none.
  EXPECT_EQ(sheet.picker()->row(std::nullopt), nullptr);

  // Declining counts as an answer, so the question is settled, but it chooses no provider even
  // though one was preselected.
  sheet.notNow();
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(center_->onboardingAnswered());
  EXPECT_FALSE(center_->provider());
  // The preselected choice survives the refusal, and connecting writes it to the center and to the
  // preferences.
  sheet.connectChosen();
  EXPECT_EQ(center_->provider(), IntelligenceProvider::codex);
  EXPECT_EQ(preferences_.stringValue(IntelligenceCenter::providerKey), "codex");
}

TEST_F(AssistantViewsTest, BothInstalledLeavesTheChoiceOpen) {
  center_->showStatusesForPreview({{IntelligenceProvider::claudeCode, {ProviderPhase::installed, {}, {}, {}}},
                                   {IntelligenceProvider::codex, {ProviderPhase::installed, {}, {}, {}}}});
  IntelligenceOnboardingSheet sheet(*center_, {});
  sheet.show();
  EXPECT_FALSE(sheet.choice());
  // With two candidates nothing is preselected, and connecting without a choice must leave the
  // center without a provider.
  sheet.connectChosen();
  EXPECT_FALSE(center_->provider());
}

TEST_F(AssistantViewsTest, PickerRowsFollowTheStatuses) {
  center_->showStatusesForPreview({{IntelligenceProvider::codex, {ProviderPhase::notInstalled, {}, {}, {}}}});
  std::optional<IntelligenceProvider> selection = IntelligenceProvider::codex;
  // The picker reads and writes the selection through the two functions, so the value stays with
  // the caller. Passing true gives it the Off row, reached as the row of nullopt.
  IntelligenceProviderPicker picker([&] { return selection; }, [&](auto value) { selection = value; }, true, *center_);
  // Never looked at: dimmed and closed; not found but chosen: still open.
  EXPECT_FALSE(picker.row(IntelligenceProvider::claudeCode)->isEnabled());
  EXPECT_TRUE(picker.row(IntelligenceProvider::codex)->isEnabled());
  picker.row(std::nullopt)->click();
  EXPECT_FALSE(selection);
  // The same picker must open the row once the status changes; it is not built again.
  center_->showStatusesForPreview({{IntelligenceProvider::claudeCode, {ProviderPhase::installed, {}, {}, {}}}});
  picker.row(IntelligenceProvider::claudeCode)->click();
  EXPECT_EQ(selection, IntelligenceProvider::claudeCode);
}

TEST_F(AssistantViewsTest, SettingsPaneFollowsTheCenter) {
  center_->showStatusesForPreview({{IntelligenceProvider::claudeCode, {ProviderPhase::installed, {}, {}, {}}},
                                   {IntelligenceProvider::codex, {ProviderPhase::notInstalled, {}, {}, {}}}});
  IntelligenceSettingsView pane(*center_, *model_);
  // Without a provider there is nobody to test and nothing to review, so the button is disabled
  // and the review block hidden.
  EXPECT_FALSE(pane.testButton()->isEnabled());
  EXPECT_FALSE(pane.showsReviewBlock());
  EXPECT_TRUE(pane.testStatus().isEmpty());

  pane.picker()->row(IntelligenceProvider::claudeCode)->click();
  EXPECT_EQ(center_->provider(), IntelligenceProvider::claudeCode);
  EXPECT_TRUE(pane.testButton()->isEnabled());
  EXPECT_TRUE(pane.showsReviewBlock());

  // The button is closed while a test runs, so a second cannot be started beside it. A failure
  // opens it again for another try.
  center_->showTestStateForPreview(IntelligenceTestState::testing());
  EXPECT_FALSE(pane.testButton()->isEnabled());
  EXPECT_EQ(pane.testStatus(), "Asking Claude Code for a one-word reply\u2026");
  center_->showTestStateForPreview(IntelligenceTestState::failed("It said no."));
  EXPECT_TRUE(pane.testButton()->isEnabled());

  // The row for false stands for reviews on request, the one for true for automatic ones; exactly
  // one is checked.
  pane.modeRow(false)->click();
  EXPECT_EQ(model_->mode(), AIReviewMode::onRequest);
  EXPECT_TRUE(pane.modeRow(false)->isChecked());
  EXPECT_FALSE(pane.modeRow(true)->isChecked());

  pane.picker()->row(std::nullopt)->click();
  EXPECT_FALSE(pane.showsReviewBlock());
}

// The disclosure on the pane's ground: a faint inset in the dark scheme and
// the card's white with a hairline edge in the light one, never a grey slab.
TEST(IntelligenceDisclosureTest, SitsLightlyOnThePaneInBothSchemes) {
  // The largest difference in a single channel, so a tint in one colour is not averaged away. From
  // (250, 250, 250) to (255, 240, 250) it is 10.
  auto distance = [](QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
  };
  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    IntelligenceDisclosure disclosure(IntelligenceProvider::codex);
    renderContext::set(&disclosure, {scheme, false, false, true});
    // A height of zero would make an empty image, and the pixel reads below would fall outside it.
    ASSERT_GT(disclosure.heightForWidth(520), 0);
    disclosure.resize(520, disclosure.heightForWidth(520));
    // Showing the widget gives it a real layout and visible children, while this attribute keeps
    // the window off the screen.
    disclosure.setAttribute(Qt::WA_DontShowOnScreen);
    disclosure.show();
    QApplication::processEvents();
    const QColor ground = BMPalette::canvas().resolve(scheme);
    QImage image(disclosure.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    // Draws the children without the window background, so the ground filled in above stays
    // wherever the disclosure paints nothing.
    disclosure.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const std::string name = scheme == BMScheme::dark ? "dark" : "light";
    // Saving a picture is optional and happens only when the variable names a folder; the checks
    // do not depend on it.
    if (const QByteArray dir = qgetenv("BM_TEST_SNAPSHOT_DIR"); !dir.isEmpty())
      image.save(QString::fromLocal8Bit(dir) + "/disclosure-" + QString::fromStdString(name) + ".png");

    // Inside the box, left of the lock; and its left edge.
    const int middle = image.height() / 2;
    const QRgb fill = image.pixel(6, middle), edge = image.pixel(0, middle);
    EXPECT_LE(distance(fill, ground.rgb()), 24) << name;
    if (scheme == BMScheme::light) {
      EXPECT_LE(distance(fill, qRgb(255, 255, 255)), 2) << name;
      // The edge has to be darker than the white fill to be seen, yet by no more than 24 in any
      // channel, so it stays a hairline.
      EXPECT_LT(qGray(edge), qGray(fill)) << name;
      EXPECT_LE(distance(edge, fill), 24) << name;
    } else {
      EXPECT_LT(qGray(fill), qGray(ground.rgb())) << name;  // set into the pane
    }
    // The text reads whole: the two paragraphs take the lines they need.
    for (BMText* text : disclosure.findChildren<BMText*>())
      EXPECT_GE(text->height() + 0.5, text->heightForLineWidth(text->width())) << name;
  }
}

TEST(IntelligenceWindowSupportTest, AnyHookKeepsTheSheetAway) {
  // The lookup is passed in as a function, so the test needs no change to the real environment.
  EXPECT_FALSE(IntelligenceWindowSupport::developmentHookPresent([](const char*) { return false; }));
  for (const char* hook : {"BM_PREVIEW", "BM_AUTOSCAN", "BM_AUTOSWEEP", "BM_WALKTHROUGH_DIR", "BM_SNAPSHOT_DIR",
                           "BM_INTELLIGENCE_SELFTEST", "BM_ASK_LIVE_SHOT"}) {
    // Exactly one variable is present each time, which shows that each hook is enough alone. Names
    // are compared as strings, since comparing the pointers would not compare the text.
    EXPECT_TRUE(IntelligenceWindowSupport::developmentHookPresent([hook](const char* name) {
      return std::string(name) == hook;
    })) << hook;
  }
  // Not every variable with this prefix is a hook: BM_HOME does not hold the sheet back.
  EXPECT_FALSE(IntelligenceWindowSupport::developmentHookPresent(
      [](const char* name) { return std::string(name) == "BM_HOME"; }));
}

TEST_F(AssistantViewsTest, TheOfferRunsNoProgramBeforeTheUserOptsIn) {
  struct Case {
    bool completed;
    bool hook;
    bool offered;
  };
  // The offered case must stay last. All cases share one center, and the offer fills its statuses,
  // which the two cases before it expect to be empty.
  for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    QWidget window;
    window.resize(900, 600);
    auto* content = new QWidget(&window);
    IntelligenceWindowSupport::Environment environment;
    environment.onboardingCompleted = [&] { return c.completed; };
    environment.hasVariable = [&](const char* name) { return c.hook && std::string(name) == "BM_AUTOSCAN"; };
    environment.offerDelay = std::chrono::milliseconds(0);
    IntelligenceWindowSupport support(&window, content, nullptr, nullptr, nullptr, {}, *center_, environment);
    support.check();
    if (c.offered) {
      // The offer comes later through the event loop, so the test waits for the sheet instead of
      // looking once.
      ASSERT_TRUE(waitUntil([&] { return support.onboardingSheet() != nullptr; }));
      // The assistant is known to be installed, although the checks after the loop show that
      // neither the shell nor a program was run to find out.
      EXPECT_EQ(center_->statuses().at(IntelligenceProvider::claudeCode).phase, ProviderPhase::installed);
    } else {
      // Gives an unwanted offer with its delay of zero a chance to fire before the sheet's absence
      // is checked.
      QApplication::processEvents();
      EXPECT_EQ(support.onboardingSheet(), nullptr);
      EXPECT_TRUE(center_->statuses().empty());
    }
  }
  EXPECT_FALSE(fakes_.shellRan());
  EXPECT_TRUE(fakes_.runs("claude").empty());
  EXPECT_TRUE(fakes_.runs("codex").empty());
}

TEST_F(AssistantViewsTest, ContentIsClosedOnlyWhileAskIsOpenWithAnAssistant) {
  QWidget window;
  window.resize(900, 600);
  auto* content = new QWidget(&window);
  IntelligenceWindowSupport::Environment environment;
  environment.onboardingCompleted = [] { return false; };
  IntelligenceWindowSupport support(&window, content, nullptr, nullptr, nullptr, {}, *center_, environment);
  // Ask is open but no assistant is chosen, so there is nothing to cover the content for and it
  // stays usable.
  center_->setAskPresented(true);
  EXPECT_TRUE(content->isEnabled());
  center_->setProvider(IntelligenceProvider::claudeCode);
  EXPECT_FALSE(content->isEnabled());
  // Removing the provider opens the content again even though Ask was never closed; both
  // conditions are needed to disable it.
  center_->chooseProvider(std::nullopt);
  EXPECT_TRUE(content->isEnabled());
}

}  // namespace
}  // namespace bm
