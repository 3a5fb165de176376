#include <gtest/gtest.h>

#include <stop_token>

#include "kit/BMCardWorking.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMText.h"
#include "platform/qt/WorkerPool.h"
#include "screens/worth/WorthALookCard.h"
#include "screens/worth/WorthALookRow.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

struct NoSnapshots : SnapshotCommandRunner {
  bool isAvailable() const override { return false; }
  SnapshotCommandResult run(const std::vector<std::string>&) override { return {}; }
};

// A model whose searches answer at once with one large old file.
std::unique_ptr<WorthALookModel> quickModel() {
  WorthALookModel::Environment env;
  env.finders.walkHome = [](const std::string& home, const std::stop_token&, const ReviewProgressHandler&) {
    return ReviewHomeWalk{home, {}, Date::now()};
  };
  env.finders.findLargeOld = [](const ReviewHomeWalk& walk, const std::stop_token&) {
    LargeOldReport report;
    LargeOldItem item;
    item.path = walk.home + "/old.iso";
    item.physicalBytes = 3 * 1024 * 1024;
    report.items.push_back(item);
    return report;
  };
  env.finders.findHomeDuplicates = [](const ReviewHomeWalk&, const std::stop_token&, const ReviewProgressHandler&) {
    return DuplicateReport{};
  };
  env.finders.snapshots = std::make_shared<NoSnapshots>();
  env.finders.protectionReasons = [](const std::vector<std::string>&, const std::string&) {
    return std::map<std::string, VaultDenyReason>{};
  };
  return std::make_unique<WorthALookModel>(std::move(env));
}

struct Opened {
  std::vector<WorthALookReview> reviews;
};

TEST(WorthALookRowTest, OnlyAFinishedReviewOpensItsSheet) {
  std::unique_ptr<WorthALookModel> model = quickModel();
  Opened opened;
  WorthALookRow row(*model, true, [&](WorthALookReview review) { opened.reviews.push_back(review); });
  row.resize(1400, 120);
  row.show();
  WorthALookCard* largeOld = row.card(WorthALookReview::largeOld);
  test::clickAt(largeOld, largeOld->rect().center());
  EXPECT_TRUE(opened.reviews.empty());  // waiting: nothing to open

  model->start();
  ASSERT_TRUE(test::waitUntil([&] { return !model->isRunning() && model->protectionChecked(); }));
  ASSERT_TRUE(test::waitUntil([&] { return largeOld->state().enabled; }));
  EXPECT_EQ(largeOld->trailingText(), "3.0 MB");
  test::clickAt(largeOld, largeOld->rect().center());
  WorthALookCard* snapshots = row.card(WorthALookReview::snapshots);
  test::clickAt(snapshots, snapshots->rect().center());  // unavailable here
  EXPECT_EQ(opened.reviews, std::vector<WorthALookReview>{WorthALookReview::largeOld});
  model.reset();
  test::waitUntil([] { return WorkerPool::shared().idle(); });
}

TEST(WorthALookRowTest, NarrowRowsStackTheirTexts) {
  std::unique_ptr<WorthALookModel> model = quickModel();
  WorthALookRow row(*model, false, nullptr);
  row.resize(2400, 100);
  row.refresh();
  EXPECT_FALSE(row.isStacked());
  row.resize(520, 100);
  row.refresh();
  EXPECT_TRUE(row.isStacked());
}

TEST(WorthALookRowTest, ARunningCardShowsItsCaptionOverTheValue) {
  WorthALookCard card(nullptr);
  WorthALookCardState state;
  state.title = "Large & old files";
  state.value = {WorthALookCardState::Value::Kind::figure, "2.0 GB"};
  state.enabled = true;
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_EQ(card.trailingText(), "2.0 GB");
  state.running = WorthALookCardState::Running{0.5, "1,234 files read"};
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_EQ(card.trailingText(), "1,234 files read");
  EXPECT_TRUE(card.findChild<BMCardWorking*>()->isVisibleTo(&card));
  // The caption rolls its digits; the value is not shown meanwhile.
  auto* caption = card.findChild<BMRollingNumber*>();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->isVisibleTo(&card));
  EXPECT_EQ(caption->text(), "1,234 files read");
  for (BMText* text : card.findChildren<BMText*>()) EXPECT_FALSE(text->isVisibleTo(&card) && text->text() == "2.0 GB");
  state.running = WorthALookCardState::Running{0.6, "1,240 files read"};
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_EQ(caption->text(), "1,240 files read");
  state.running.reset();
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_FALSE(card.findChild<BMCardWorking*>()->isVisibleTo(&card));
  EXPECT_FALSE(caption->isVisibleTo(&card));
}

}  // namespace
}  // namespace bm
