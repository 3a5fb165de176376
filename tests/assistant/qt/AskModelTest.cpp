/*
 * Checks how AskModel takes a typed question from idle through asking to answered or failed, and
 * which replies it must ignore. A real IntelligenceCenter runs a fake claude, a shell script, on a
 * thread pool, and replies come back through the Qt event loop. Files in the fake home act as
 * switches that keep a run waiting and let it go, so a test can ask again or cancel in between.
 */
#include <gtest/gtest.h>

#include <QThreadPool>
#include <nlohmann/json.hpp>

#include "../FakeAssistants.h"
#include "assistant/qt/AskModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using test::waitUntil;
using Kind = AskPhase::Kind;

// The answer is JSON inside JSON: the inner object is first turned into text, then stored as the
// string under "result".
std::string askReport(const std::string& answer, const std::string& topic) {
  const nlohmann::json inner = {{"answer", answer}, {"topic", topic}};
  return nlohmann::json({{"type", "result"}, {"result", inner.dump()}}).dump();
}

// A claude whose task runs wait for HOME/.fake/release, when it exists.
std::string heldClaude(const std::string& report) {
  // Only -p, the task run, waits; the version, help and login questions are answered at once. The
  // quoted REPORT marker stops the shell from expanding dollar signs or backquotes in the report.
  return "case \"$1\" in\n"
         "  --version) echo '2.1.4' ;;\n"
         "  --help) echo '--tools --output-format --system-prompt' ;;\n"
         "  auth) echo '{\"loggedIn\":true}' ;;\n"
         "  -p) if [ -f \"$HOME/.fake/hold\" ]; then\n"
         "        : > \"$HOME/.fake/started.$$\"\n"
         "        while [ ! -f \"$HOME/.fake/release\" ]; do sleep 0.05; done\n"
         "      fi\n"
         "      cat <<'REPORT'\n" +
         report + "\nREPORT\n  ;;\nesac\n";
}

class AskModelTest : public testing::Test {
 protected:
  AskModelTest() {
    pool_.setMaxThreadCount(8);
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    center_ = std::make_unique<IntelligenceCenter>(environment);
    center_->chooseProvider(IntelligenceProvider::claudeCode);
    fakes_.behave("claude", heldClaude(askReport("Caches hold 2.0 GB.", "reclaim")));
  }
  // The order matters: a held script loops until the release file exists, so waiting for the pool
  // first would hang. The model goes before the wait, so no reply can reach it afterwards.
  ~AskModelTest() override {
    release();
    model_.reset();
    pool_.waitForDone();
  }

  void hold() { fakes_.tree().file(".fake/hold"); }
  // The file stays, so every later run in the same test goes straight through even though the hold
  // file is still there.
  void release() { fakes_.tree().file(".fake/release"); }
  size_t started() {
    size_t count = 0;
    // Recorded arguments are separated by newlines, so this matches runs whose first argument is
    // exactly -p.
    for (auto& run : fakes_.runs("claude"))
      if (run["args"].starts_with("-p\n")) ++count;
    return count;
  }
  AskModel& model() {
    if (!model_) model_ = std::make_unique<AskModel>(*center_);
    return *model_;
  }
  // Facts in which "2.0 GB" was measured.
  static IntelligenceFacts::Ask facts() {
    IntelligenceFacts::Ask facts;
    facts.homeFolder = "2.0 GB";
    return facts;
  }

  test::FakeAssistants fakes_;
  QThreadPool pool_;
  std::unique_ptr<IntelligenceCenter> center_;
  std::unique_ptr<AskModel> model_;
};

TEST_F(AskModelTest, ABlankQuestionAsksNothing) {
  test::SignalCounter phase(&model(), &AskModel::phaseChanged);
  model().setQuery(" \n\t ");
  model().ask(facts());
  EXPECT_EQ(model().phase(), AskPhase::idle());
  // The generation counts questions really asked; one of spaces alone must not use up a number.
  EXPECT_EQ(model().generation(), 0);
  EXPECT_EQ(phase.count(), 0);
}

TEST_F(AskModelTest, TheTrimmedQuestionIsAskedAndAnswered) {
  model().setQuery("  Can I free the caches?\n");
  model().ask(facts());
  EXPECT_EQ(model().phase(), AskPhase::asking("Can I free the caches?"));
  ASSERT_TRUE(waitUntil([&] { return model().phase().kind != Kind::asking; }));
  const AskPhase& phase = model().phase();
  ASSERT_EQ(phase.kind, Kind::answered) << phase.failure;
  EXPECT_EQ(phase.question, "Can I free the caches?");
  EXPECT_EQ(phase.answer, (AskAnswer{"Caches hold 2.0 GB.", AskTopic::reclaim, IntelligenceProvider::claudeCode}));
  EXPECT_EQ(model().query(), "  Can I free the caches?\n") << "the field keeps what was typed";
}

TEST_F(AskModelTest, AFailureKeepsTheTopicOfItsWords) {
  struct Case {
    const char* question;
    std::optional<AskTopic> measured;
  };
  const Case cases[] = {{"Why is System Data so big?", AskTopic::systemData},
                        {"What can I remove?", AskTopic::reclaim},
                        {"What is ~/Projects?", std::nullopt}};
  // The answer quotes a size nobody measured: refused.
  fakes_.behave("claude", heldClaude(askReport("About 99.0 GB.", "space")));
  for (const Case& c : cases) {
    model().setQuery(c.question);
    model().ask(facts());
    ASSERT_TRUE(waitUntil([&] { return model().phase().kind != Kind::asking; }));
    EXPECT_EQ(model().phase().kind, Kind::failed);
    EXPECT_FALSE(model().phase().failure.empty());
    EXPECT_EQ(model().phase().measured, c.measured) << c.question;
  }
}

TEST_F(AskModelTest, OnlyTheNewestQuestionLands) {
  hold();
  model().setQuery("first question");
  model().ask(facts());
  // Makes sure the first program is really running before it is overtaken, so its late reply does
  // exist.
  ASSERT_TRUE(waitUntil([&] { return started() == 1; }));
  model().setQuery("second question");
  model().ask(facts());
  EXPECT_EQ(model().generation(), 2);
  release();
  ASSERT_TRUE(waitUntil([&] { return model().phase().kind == Kind::answered; }));
  EXPECT_EQ(model().phase().question, "second question");
  // Let the first run end too: its reply never replaces the second.
  pool_.waitForDone();
  // Delivers whatever the finished threads have queued; without it the check below would pass
  // before the late reply had a chance to land.
  QCoreApplication::processEvents();
  EXPECT_EQ(model().phase().question, "second question");
}

TEST_F(AskModelTest, ACancelledQuestionNeverShowsItsReply) {
  hold();
  model().setQuery("what is big?");
  model().ask(facts());
  ASSERT_TRUE(waitUntil([&] { return started() == 1; }));
  model().cancel();
  EXPECT_EQ(model().phase(), AskPhase::idle());
  release();
  pool_.waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(model().phase(), AskPhase::idle()) << "no late answer, and no \"Cancelled.\"";

  // The query was not cleared by the cancel, so the same text can be asked again, and the cancel
  // does not spoil the new question.
  model().ask(facts());
  ASSERT_TRUE(waitUntil([&] { return model().phase().kind == Kind::answered; }));
  model().cancel();
  EXPECT_EQ(model().phase().kind, Kind::answered) << "an answer stays";
}

}  // namespace
}  // namespace bm
