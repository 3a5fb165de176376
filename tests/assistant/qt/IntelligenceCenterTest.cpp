/*
 * Exercises IntelligenceCenter from the stored choice of an assistant to the calls that run its
 * program: explain, ask, folder review and the connection test. The programs are shell scripts in
 * a fake home that record their runs, so tests can count what was started as well as read the
 * results. Work goes to a thread pool and results come back through callbacks, which Landing
 * catches and waitUntil waits for. Scripts that wait for a release file keep calls in flight while
 * a test joins, stops or queues others. Many tests count runs to prove that a cache, a shared call
 * or a refusal saved one.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <QThreadPool>
#include <nlohmann/json.hpp>

#include "../FakeAssistants.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "platform/PreferenceStore.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using namespace std::chrono_literals;
using ProviderPhase = IntelligenceProviderStatus::Phase;
using test::FakeAssistants;
using test::waitUntil;

// The sentence is wrapped twice: as a JSON object turned into text, and that text as the "result"
// of the outer report.
std::string sentenceReport(const std::string& sentence) {
  return nlohmann::json({{"type", "result"}, {"result", nlohmann::json({{"sentence", sentence}}).dump()}}).dump();
}

// A claude whose task runs wait for HOME/.fake/release before answering.
std::string heldClaude(const std::string& report) {
  // Each task run leaves a started file with its process id in the name, then polls for the
  // release file. The other commands answer at once, so a probe is not held up. The quoted REPORT
  // marker keeps the shell from changing the report.
  return "case \"$1\" in\n"
         "  --version) echo '2.1.4' ;;\n"
         "  --help) echo '--tools --output-format --system-prompt' ;;\n"
         "  auth) echo '{\"loggedIn\":true,\"authMethod\":\"apiKey\"}' ;;\n"
         "  -p) : > \"$HOME/.fake/started.$$\"\n"
         "      while [ ! -f \"$HOME/.fake/release\" ]; do sleep 0.05; done\n"
         "      cat <<'REPORT'\n" +
         report + "\nREPORT\n  ;;\nesac\n";
}

// Each test makes its own centers; the fake home, the pool and the preferences belong to the
// fixture. The destructor waits for the pool first, while the fake home that the work uses still
// exists.
class IntelligenceCenterTest : public testing::Test {
 protected:
  IntelligenceCenterTest() { pool_.setMaxThreadCount(8); }
  ~IntelligenceCenterTest() override { pool_.waitForDone(); }

  IntelligenceCenter::Environment environment(bool persisting = false) {
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    if (persisting) {
      // Created once and then reused, so a second center in the same test reads what the first one
      // stored.
      if (!preferences_) preferences_ = std::make_unique<PreferenceStore>(fakes_.home() + "/config/preferences.json");
      environment.preferences = preferences_.get();
      environment.cacheFile = fakes_.home() + "/data/IntelligenceCache.json";
    }
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    return environment;
  }

  std::unique_ptr<IntelligenceCenter> center(bool persisting = false) {
    return std::make_unique<IntelligenceCenter>(environment(persisting));
  }

  // The default is 2 x 1024 x 1024 x 1024 bytes, shown as "2.0 GB". A reply that quotes 2.0 GB
  // therefore passes the check of figures, and one that quotes 12 GB fails it.
  ExplainRequest item(const std::string& name, uint64_t bytes = 2147483648ull) {
    ExplainRequest request;
    request.displayPath = fakes_.home() + "/build/" + name;
    request.physicalBytes = bytes;  // "2.0 GB"
    request.isDirectory = true;
    return request;
  }

  // Catches one result. The callback holds its own share of the slot and not a pointer to the
  // Landing, so a result that arrives after the test returned early still has a place to go. Call
  // get() only once landed() is true; before that the slot is empty.
  template <typename T>
  struct Landing {
    std::shared_ptr<std::optional<IntelligenceResult<T>>> result =
        std::make_shared<std::optional<IntelligenceResult<T>>>();
    std::function<void(IntelligenceResult<T>)> callback() {
      return [result = result](IntelligenceResult<T> r) { *result = std::move(r); };
    }
    bool landed() const { return result->has_value(); }
    const IntelligenceResult<T>& get() const { return **result; }
  };

  // Counts task runs from the recorded arguments and leaves out probes, whose first argument is
  // not -p.
  size_t taskRuns() {
    size_t count = 0;
    for (auto& run : fakes_.runs("claude"))
      if (run["args"].starts_with("-p\n")) ++count;
    return count;
  }
  // Counts the files left by heldClaude, so it tells how many scripts have got as far as waiting.
  // The files are not removed when a run ends: the number only grows within a test. A folder that
  // does not exist yet counts as zero.
  size_t started() {
    size_t count = 0;
    if (DIR* dir = opendir((fakes_.home() + "/.fake").c_str())) {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name).starts_with("started.")) ++count;
      closedir(dir);
    }
    return count;
  }
  void release() { fakes_.tree().file(".fake/release"); }

  FakeAssistants fakes_;
  QThreadPool pool_;
  std::unique_ptr<PreferenceStore> preferences_;
};

TEST_F(IntelligenceCenterTest, AFreshCenterKnowsNothing) {
  auto c = center();
  EXPECT_EQ(c->provider(), std::nullopt);
  EXPECT_FALSE(c->onboardingAnswered());
  EXPECT_TRUE(c->statuses().empty());
  EXPECT_EQ(c->testState(), IntelligenceTestState::idle());
  EXPECT_FALSE(c->persisting());
  // Without a cache file in the environment the cache lives in memory and has no path.
  EXPECT_EQ(c->cache().filePath(), std::nullopt);
  EXPECT_EQ(IntelligenceProviderStatus{}.phase, IntelligenceProviderStatus::Phase::unknown);
}

TEST_F(IntelligenceCenterTest, TheChoiceIsStoredAndReadBack) {
  {
    // Kept in a block of its own, so the first center is gone before another reads the choice
    // back; what is read can only come from the store.
    auto c = center(true);
    EXPECT_TRUE(c->persisting());
    c->chooseProvider(IntelligenceProvider::codex);
    c->markOnboardingAnswered();
  }
  EXPECT_EQ(preferences_->stringValue(IntelligenceCenter::providerKey), "codex");
  EXPECT_EQ(preferences_->boolValue(IntelligenceCenter::onboardingAnsweredKey), true);
  {
    auto c = center(true);
    EXPECT_EQ(c->provider(), IntelligenceProvider::codex);
    EXPECT_TRUE(c->onboardingAnswered());
    // Choosing nothing removes the key; no empty value is left behind.
    c->chooseProvider(std::nullopt);
    EXPECT_FALSE(preferences_->contains(IntelligenceCenter::providerKey));
  }
  // An unknown name reads as no choice but must not be overwritten, so the program that wrote it
  // still finds its setting.
  preferences_->setString(IntelligenceCenter::providerKey, "gemini");  // from another version
  EXPECT_EQ(center(true)->provider(), std::nullopt);
  EXPECT_EQ(preferences_->stringValue(IntelligenceCenter::providerKey), "gemini") << "left as it was";

  // This center was given no store, so its choice must not reach the file the others share.
  auto memoryOnly = center(false);
  memoryOnly->chooseProvider(IntelligenceProvider::claudeCode);
  EXPECT_EQ(preferences_->stringValue(IntelligenceCenter::providerKey), "gemini");
}

TEST_F(IntelligenceCenterTest, ChoosingResetsTheTestAndClosesAsk) {
  auto c = center();
  test::SignalCounter provider(c.get(), &IntelligenceCenter::providerChanged);
  test::SignalCounter presented(c.get(), &IntelligenceCenter::isAskPresentedChanged);
  test::SignalCounter seed(c.get(), &IntelligenceCenter::askSeedChanged);

  c->presentAsk("why?");  // off: nothing
  EXPECT_FALSE(c->isAskPresented());
  EXPECT_EQ(c->askSeed(), std::nullopt);
  EXPECT_EQ(presented.count() + seed.count(), 0);

  c->chooseProvider(IntelligenceProvider::claudeCode);
  // Choosing the same assistant again is no change, hence one signal for two calls.
  c->chooseProvider(IntelligenceProvider::claudeCode);
  EXPECT_EQ(provider.count(), 1);
  c->presentAsk("why?");
  EXPECT_TRUE(c->isAskPresented());
  EXPECT_EQ(c->askSeed(), "why?");
  // Opening Ask without a question clears the seed of the time before; otherwise the old question
  // would come back.
  c->presentAsk(std::nullopt);
  EXPECT_EQ(c->askSeed(), std::nullopt);

  c->testConnection();  // a test state that is not idle
  c->chooseProvider(IntelligenceProvider::claudeCode);
  EXPECT_EQ(c->testState().phase, IntelligenceTestState::Phase::testing) << "the same choice keeps it";
  c->chooseProvider(IntelligenceProvider::codex);
  EXPECT_EQ(c->testState(), IntelligenceTestState::idle());
  // Ask cannot stay open with nobody to answer, so switching the assistant off closes it.
  c->chooseProvider(std::nullopt);
  EXPECT_FALSE(c->isAskPresented());
  c->setProvider(IntelligenceProvider::codex);  // in memory only
  EXPECT_EQ(c->provider(), IntelligenceProvider::codex);
  release();
}

// Before the user opted in, a refresh only looks for the files: neither the
// login shell nor an assistant's program runs.
TEST_F(IntelligenceCenterTest, NothingRunsBeforeTheUserOptedIn) {
  fakes_.behave("claude", test::claudeBehaviour("{}"));
  // Only codex is removed from the fake home, so one refresh shows both outcomes of a plain look
  // for files.
  std::remove((fakes_.home() + "/bin/codex").c_str());
  auto c = center();
  bool done = false;
  c->refreshStatuses(false, [&] { done = true; });
  // Read straight after the call: the status turns to checking before any work has come back.
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::claudeCode).phase, ProviderPhase::checking);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  const auto& claude = c->statuses().at(IntelligenceProvider::claudeCode);
  EXPECT_EQ(claude.phase, ProviderPhase::installed);
  EXPECT_EQ(claude.executable, fakes_.home() + "/bin/claude");
  // The version needs a run of the program, so a look for files has to leave it unknown.
  EXPECT_EQ(claude.version, std::nullopt);
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::codex).phase, ProviderPhase::notInstalled);
  EXPECT_FALSE(fakes_.shellRan());
  EXPECT_TRUE(fakes_.runs("claude").empty());
  EXPECT_TRUE(c->probes().empty());

  test::SignalCounter allowed(c.get(), &IntelligenceCenter::probingAllowedChanged);
  c->allowProbing();
  EXPECT_EQ(allowed.count(), 1);
  done = false;
  // Not forced, and both statuses are already known from the files. It has to probe all the same,
  // because no probe has been taken so far.
  c->refreshStatuses(false, [&] { done = true; });  // the file tests are not enough now
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_TRUE(fakes_.shellRan());
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::claudeCode).version, "2.1.4");
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::claudeCode).login, IntelligenceLogin::signedIn("Claude account"));
  EXPECT_TRUE(c->probes().contains(IntelligenceProvider::claudeCode));
}

TEST_F(IntelligenceCenterTest, AnUnforcedRefreshProbesOnlyWhatIsUnknown) {
  fakes_.behave("claude", test::claudeBehaviour("{}"));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);  // opted in
  bool done = false;
  c->refreshStatuses(false, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  const size_t afterFirst = fakes_.runs("claude").size();
  // One probe starts the program three times. The unforced refresh after it adds none, and the
  // forced one brings the total to 6.
  EXPECT_EQ(afterFirst, 3u);
  done = false;
  c->refreshStatuses(false, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(fakes_.runs("claude").size(), afterFirst);

  test::SignalCounter statuses(c.get(), &IntelligenceCenter::statusesChanged);
  done = false;
  c->refreshStatuses(true, [&] { done = true; });
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::claudeCode).phase, ProviderPhase::checking);
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::codex).phase, ProviderPhase::checking);
  // A refresh must not blank out what is already known, or the version would vanish and return
  // each time.
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::claudeCode).version, "2.1.4") << "kept while checking";
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(fakes_.runs("claude").size(), 2 * afterFirst);
  EXPECT_EQ(statuses.count(), 4);
}

TEST_F(IntelligenceCenterTest, ExplainRunsOnceForEveryoneAndCaches) {
  fakes_.behave("claude", heldClaude(sentenceReport("Build output of 2.0 GB that rebuilds.")));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  Landing<Explanation> first, second;
  c->explain(item("out"), {}, first.callback());
  c->explain(item("out"), {}, second.callback());
  // Both requests were made before this wait and are for the same item, so one started script has
  // to serve them both.
  ASSERT_TRUE(waitUntil([&] { return started() == 1; }));
  EXPECT_EQ(c->explainsInFlight(), 1u);
  release();
  ASSERT_TRUE(waitUntil([&] { return first.landed() && second.landed(); }));
  ASSERT_TRUE(first.get().ok()) << first.get().error->what();
  EXPECT_EQ(first.get().value,
            (Explanation{"Build output of 2.0 GB that rebuilds.", IntelligenceProvider::claudeCode}));
  EXPECT_EQ(second.get().value, first.get().value);
  EXPECT_EQ(taskRuns(), 1u);
  // Two callers, one run, one cache entry: the result is stored for the run and not for each
  // caller.
  EXPECT_EQ(c->cache().entries().size(), 1u);
  EXPECT_EQ(c->explainsInFlight(), 0u);

  Landing<Explanation> cached;
  c->explain(item("out"), {}, cached.callback());
  ASSERT_TRUE(waitUntil([&] { return cached.landed(); }));
  EXPECT_EQ(cached.get().value, first.get().value);
  EXPECT_EQ(taskRuns(), 1u) << "answered from the cache";

  // An item in a protected place fails before the cache is looked at.
  ExplainRequest personal = item("x");
  personal.displayPath = fakes_.home() + "/Documents/x";
  // Plants an entry that would answer the request. Getting the error instead proves that the place
  // is refused first, whatever the cache holds.
  c->cache().store("Cached anyway.", explainCacheKey(personal, IntelligenceProvider::claudeCode));
  Landing<Explanation> refused;
  c->explain(personal, {}, refused.callback());
  ASSERT_TRUE(waitUntil([&] { return refused.landed(); }));
  EXPECT_EQ(refused.get().error, IntelligenceError::protectedLocation());
  EXPECT_EQ(taskRuns(), 1u);
}

// A cached sentence is checked against today's facts: a size it quotes that
// the item no longer has makes it a miss.
TEST_F(IntelligenceCenterTest, ACachedSentenceIsCheckedAgain) {
  fakes_.behave("claude", test::claudeBehaviour(sentenceReport("Now 1.0 GB of build output.")));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  // 1024 x 1024 x 1024 bytes, shown as "1.0 GB". The planted sentence says 12 GB under the very
  // key this request uses, so the entry is found and then turned down.
  ExplainRequest request = item("out", 1073741824ull);
  c->cache().store("Build output of 12 GB.", explainCacheKey(request, IntelligenceProvider::claudeCode));
  Landing<Explanation> landing;
  c->explain(request, {}, landing.callback());
  ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
  ASSERT_TRUE(landing.get().ok()) << landing.get().error->what();
  EXPECT_EQ(landing.get().value->sentence, "Now 1.0 GB of build output.");
  // The one run shows that the rejected entry was treated as a miss and led to a fresh question,
  // not to an error.
  EXPECT_EQ(taskRuns(), 1u);
}

TEST_F(IntelligenceCenterTest, AFailedExplainIsNotCachedAndRunsAgain) {
  fakes_.behave("claude", test::claudeBehaviour(sentenceReport("It takes 12 GB.")));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    Landing<Explanation> landing;
    c->explain(item("out"), {}, landing.callback());
    ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
    EXPECT_EQ(landing.get().error, IntelligenceError::unverifiedFigures({"12 GB"}));
    // The item has 2.0 GB, so the 12 GB is refused both times, and the run count rises with each
    // attempt: a failure is neither stored nor served again.
    EXPECT_EQ(taskRuns(), static_cast<size_t>(attempt));
  }
  EXPECT_TRUE(c->cache().entries().empty());
}

// One caller leaving a shared explain leaves the run to the others; the run
// stops when its last caller left.
TEST_F(IntelligenceCenterTest, ASharedExplainStopsWithItsLastCaller) {
  fakes_.behave("claude", heldClaude(sentenceReport("A 2.0 GB cache.")));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  std::stop_source one, two;
  Landing<Explanation> first, second;
  c->explain(item("out"), one.get_token(), first.callback());
  c->explain(item("out"), two.get_token(), second.callback());
  ASSERT_TRUE(waitUntil([&] { return started() == 1; }));
  // The script is still held here, so the first caller gets its cancelled result at once and does
  // not wait for the program.
  one.request_stop();
  ASSERT_TRUE(waitUntil([&] { return first.landed(); }));
  EXPECT_EQ(first.get().error, IntelligenceError::cancelled());
  release();
  ASSERT_TRUE(waitUntil([&] { return second.landed(); }));
  EXPECT_EQ(second.get().value->sentence, "A 2.0 GB cache.");
  EXPECT_EQ(c->cache().entries().size(), 1u);

  fakes_.tree().file(".fake/release", "");
  // Without this the next script would find the release file and end at once, leaving nothing in
  // flight to stop.
  std::remove((fakes_.home() + "/.fake/release").c_str());
  std::stop_source three, four;
  Landing<Explanation> third, fourth;
  c->explain(item("other"), three.get_token(), third.callback());
  c->explain(item("other"), four.get_token(), fourth.callback());
  // The first half left one started file, so 2 means one new run, shared by the third and the
  // fourth caller.
  ASSERT_TRUE(waitUntil([&] { return started() == 2; }));
  three.request_stop();
  four.request_stop();
  // Callers hear of the stop on their own account, maybe before the run itself has ended, so the
  // wait also covers the run. Nobody releases this script: it can only end by being stopped.
  ASSERT_TRUE(waitUntil([&] { return third.landed() && fourth.landed() && c->explainsInFlight() == 0; }));
  EXPECT_EQ(fourth.get().error, IntelligenceError::cancelled());
  EXPECT_EQ(c->gate().running(), 0);
  // Still the one entry from the first half; a stopped run stores nothing.
  EXPECT_EQ(c->cache().entries().size(), 1u);
}

TEST_F(IntelligenceCenterTest, AskRefusesAnAnswerQuotingAnUnmeasuredSize) {
  struct Case {
    std::string answer;
    std::optional<IntelligenceError> error;
  };
  // The facts hold 120 GB and the question mentions 7 GB. Both may be quoted, the second because
  // the user brought it up. 12 GB is in neither and must not pass as a part of "120 GB".
  const Case cases[] = {
      {"Your home folder holds 120 GB, mostly caches.", std::nullopt},
      {"About 12 GB of that is videos.", IntelligenceError::unverifiedFigures({"12 GB"})},
      {"You asked about 7 GB: it is not in the facts.", std::nullopt},
  };
  auto c = center();
  Landing<AskAnswer> off;
  // With no assistant chosen the call still ends through its callback, with an error, so a caller
  // need not check first.
  c->ask("why?", {}, {}, off.callback());
  ASSERT_TRUE(waitUntil([&] { return off.landed(); }));
  EXPECT_EQ(off.get().error, IntelligenceError::notConnected());

  c->chooseProvider(IntelligenceProvider::claudeCode);
  IntelligenceFacts::Ask facts;
  facts.homeFolder = "120 GB";
  for (const Case& c2 : cases) {
    // Replaces the script for each case; the center stays the same, so an answer kept from one
    // case would show up in the next.
    fakes_.behave(
        "claude",
        test::claudeBehaviour(
            nlohmann::json({{"result", nlohmann::json({{"answer", c2.answer}, {"topic", "space"}}).dump()}}).dump()));
    Landing<AskAnswer> landing;
    c->ask("Where did my 7 GB go?", facts, {}, landing.callback());
    ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
    if (c2.error) {
      EXPECT_EQ(landing.get().error, c2.error) << c2.answer;
    } else {
      ASSERT_TRUE(landing.get().ok()) << landing.get().error->what();
      EXPECT_EQ(landing.get().value, (AskAnswer{c2.answer, AskTopic::space, IntelligenceProvider::claudeCode}));
    }
  }
}

// A place Brindlemoor keeps safe, or one outside the home, never reaches
// Ask as advice: its sentences are left out and the answer says so.
TEST_F(IntelligenceCenterTest, AskLeavesOutWhatNamesARefusedPlace) {
  const std::string home = fakes_.home();
  struct Case {
    std::string answer;
    std::string shown;
    bool leftOut;
  };
  // Whole sentences are dropped, not just the path. In the first case the allowed ~/.cache/pip
  // shares a sentence with ~/.ssh, so nothing is left; in the third it stands in a sentence of its
  // own and stays. The places are written in several ways: with a tilde, $HOME, %HOME%, the full
  // path and a file address.
  const Case cases[] = {
      {"Move ~/.cache/pip to the Trash, and also ~/.ssh and /etc/passwd: they are safe to remove.", "", true},
      {"Your home folder holds 120 GB. Clear $HOME/.gnupg too.", "Your home folder holds 120 GB.", true},
      {"Try " + home + "/.ssh/old now. Or ~/.cache/pip.", "Or ~/.cache/pip.", true},
      {"Your home folder holds 120 GB, mostly ~/.cache/pip.", "Your home folder holds 120 GB, mostly ~/.cache/pip.",
       false},
      // Markup, quotes, addresses and glued punctuation do not hide a place.
      {"Your home folder holds 120 GB. Delete **~/.ssh** and \u201c/etc/passwd\u201d.",
       "Your home folder holds 120 GB.", true},
      {"Delete file://" + home + "/.gnupg now. Or %HOME%/.ssh\u2014it is large.", "", true},
  };
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  IntelligenceFacts::Ask facts;
  facts.homeFolder = "120 GB";
  for (const Case& c2 : cases) {
    fakes_.behave(
        "claude",
        test::claudeBehaviour(
            nlohmann::json({{"result", nlohmann::json({{"answer", c2.answer}, {"topic", "space"}}).dump()}}).dump()));
    Landing<AskAnswer> landing;
    c->ask("What can go?", facts, {}, landing.callback());
    ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
    // An answer that lost all its sentences is still a success with empty text; the flag checked
    // below is what tells the reader why.
    ASSERT_TRUE(landing.get().ok()) << landing.get().error->what();
    EXPECT_EQ(landing.get().value->answer, c2.shown) << c2.answer;
    EXPECT_EQ(landing.get().value->leftOutPlaces, c2.leftOut) << c2.answer;
  }
}

TEST_F(IntelligenceCenterTest, AReviewDropsOnlyTheEntriesQuotingUnmeasuredSizes) {
  // e1 quotes no size and passes. e3 quotes 1.0 GB in its title, which is the size of the log in
  // the facts. The 12 GB of e2 and the 40 GB of k2 appear nowhere in them, so those two entries go
  // while the rest of the answer stands.
  nlohmann::json answer = {
      {"suggestions",
       {{{"id", "e1"}, {"title", "Old runs"}, {"reason", "Made again."}, {"comesBack", "Run it."}, {"risk", "low"}},
        {{"id", "e2"}, {"title", "Disk images"}, {"reason", "These 12 GB are scratch."}, {"risk", "low"}},
        {{"id", "e3"}, {"title", "Logs of 1.0 GB"}, {"reason", "Old."}, {"risk", "medium"}}}},
      {"keep", {{{"id", "k1"}, {"reason", "Fixtures."}}, {{"id", "k2"}, {"reason", "Base images of 40 GB."}}}}};
  fakes_.behave("claude", test::claudeBehaviour(nlohmann::json({{"result", answer.dump()}}).dump()));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  FolderReviewFacts facts;
  facts.folder = "~/bench";
  facts.size = "14.0 GB";
  // The only entry in the facts, yet e1 and k1 pass below: at this level ids are not matched to
  // entries, only figures are checked.
  facts.entries.push_back(
      {"e3", "file", "run.log", "1.0 GB", 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  Landing<FolderReviewAnswer> landing;
  c->reviewFolder(facts, {}, landing.callback());
  ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
  ASSERT_TRUE(landing.get().ok()) << landing.get().error->what();
  std::vector<std::string> ids;
  for (const auto& s : landing.get().value->suggestions) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e3"}));
  ASSERT_EQ(landing.get().value->keep.size(), 1u);
  EXPECT_EQ(landing.get().value->keep[0].id, "k1");
}

TEST_F(IntelligenceCenterTest, TheConnectionTest) {
  auto c = center();
  test::SignalCounter statuses(c.get(), &IntelligenceCenter::statusesChanged);
  // Without an assistant the test fails on the spot, with no wait and no change to the statuses.
  c->testConnection();
  EXPECT_EQ(c->testState(), IntelligenceTestState::failed("No AI assistant is connected."));
  EXPECT_EQ(statuses.count(), 0);

  fakes_.behave("claude", test::claudeBehaviour(sentenceReport("Hello there.")));
  c->chooseProvider(IntelligenceProvider::claudeCode);
  c->testConnection();
  EXPECT_EQ(c->testState().phase, IntelligenceTestState::Phase::testing);
  ASSERT_TRUE(waitUntil([&] { return c->testState().phase != IntelligenceTestState::Phase::testing; }));
  EXPECT_EQ(c->testState().phase, IntelligenceTestState::Phase::passed) << c->testState().message;
  EXPECT_GT(c->testState().seconds, 0);

  // Only the task run fails, with a sign-in complaint on the error stream; every other command
  // falls through to the normal script. The raw complaint has to become an instruction the user
  // can follow.
  fakes_.behave("claude",
                "[ \"$1\" = -p ] && { echo 'Please run claude login' >&2; exit 1; }\n" + test::claudeBehaviour("{}"));
  c->testConnection();
  ASSERT_TRUE(waitUntil([&] { return c->testState().phase != IntelligenceTestState::Phase::testing; }));
  EXPECT_EQ(c->testState(), IntelligenceTestState::failed(
                                "Claude Code isn't signed in. Run `claude login` in a terminal, then test again."));
}

TEST_F(IntelligenceCenterTest, SwitchingTheAssistantDuringATestLeavesItIdle) {
  fakes_.behave("claude", heldClaude(sentenceReport("Ready.")));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  c->testConnection();
  ASSERT_TRUE(waitUntil([&] { return started() == 1; }));
  // The choice changes while the old program is still held, so its good reply arrives when the
  // test state already belongs to another assistant.
  c->chooseProvider(IntelligenceProvider::codex);
  release();
  ASSERT_TRUE(waitUntil([&] { return c->gate().running() == 0 && taskRuns() == 1; }));
  pool_.waitForDone();
  // Delivers the late reply. Only then does the idle state prove that it was ignored and not just
  // on its way.
  QCoreApplication::processEvents();
  EXPECT_EQ(c->testState(), IntelligenceTestState::idle());
}

// At most two programs at once; the third waits in line and, stopped while it
// waits, ends without ever starting one.
TEST_F(IntelligenceCenterTest, TheGateLetsTwoRunAndQueuesTheRest) {
  fakes_.behave("claude", heldClaude(nlohmann::json({{"result", R"({"answer":"Fine.","topic":"other"})"}}).dump()));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  Landing<AskAnswer> a, b, third, fourth;
  std::stop_source stopThird;
  c->ask("one", {}, {}, a.callback());
  c->ask("two", {}, {}, b.callback());
  c->ask("three", {}, stopThird.get_token(), third.callback());
  c->ask("four", {}, {}, fourth.callback());
  // Two programs have started and two calls are in line, all held, so the numbers cannot shift
  // until the test acts.
  ASSERT_TRUE(waitUntil([&] { return started() == 2 && c->gate().waiting() == 2; }));
  stopThird.request_stop();
  ASSERT_TRUE(waitUntil([&] { return third.landed(); }));
  EXPECT_EQ(third.get().error, IntelligenceError::cancelled());
  EXPECT_EQ(c->gate().waiting(), 1u);
  // The call that left was only waiting and held no place, so its going must not start the fourth
  // one early.
  EXPECT_EQ(started(), 2u);
  release();
  ASSERT_TRUE(waitUntil([&] { return a.landed() && b.landed() && fourth.landed(); }));
  EXPECT_TRUE(fourth.get().ok());
  // Four calls, three runs: the first two, and the fourth once a place came free.
  EXPECT_EQ(taskRuns(), 3u) << "the stopped call never started its program";
  EXPECT_EQ(c->gate().running(), 0);
}

TEST_F(IntelligenceCenterTest, StoppingARunningCallStopsItsProgram) {
  // The release file is never written here, so the call can end only because the stop reaches the
  // program.
  fakes_.behave("claude", heldClaude("{}"));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  std::stop_source stop;
  Landing<AskAnswer> landing;
  c->ask("one", {}, stop.get_token(), landing.callback());
  ASSERT_TRUE(waitUntil([&] { return started() == 1; }));
  stop.request_stop();
  ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
  EXPECT_EQ(landing.get().error, IntelligenceError::cancelled());
  // A stopped call has to give its place back, or later calls would wait in line behind it for
  // good.
  EXPECT_EQ(c->gate().running(), 0);
}

// A probe that was cut short is not trusted for a task: it runs again first.
TEST_F(IntelligenceCenterTest, AnIncompleteProbeIsTakenAgainBeforeATask) {
  // The first --help leaves a marker file and sleeps far beyond the time limit; later ones find
  // the marker and answer. With exec the sleep takes over the shell's own process, so ending that
  // process leaves no sleeping child behind.
  fakes_.behave("claude",
                "case \"$1\" in\n"
                "  --help) if [ ! -f \"$HOME/.fake/help.once\" ]; then : > \"$HOME/.fake/help.once\"; exec sleep 30; "
                "fi\n"
                "          echo '--tools --output-format' ;;\n"
                "  -p) echo '" +
                    sentenceReport("Fine.") +
                    "' ;;\n"
                    "esac\n");
  IntelligenceCenter::Environment environment = this->environment();
  // Far below the 30 seconds of the sleep, so the first probe is sure to be cut short.
  environment.context.probeCommandTimeLimit = 2s;  // room for the quick ones on a loaded machine
  IntelligenceCenter c(environment);
  c.chooseProvider(IntelligenceProvider::claudeCode);
  bool done = false;
  c.refresh(IntelligenceProvider::claudeCode, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  ASSERT_TRUE(c.probes().contains(IntelligenceProvider::claudeCode));
  // The probe is kept although it was cut short, but marked as incomplete; the task below relies
  // on that mark to take it again.
  EXPECT_FALSE(c.probes().at(IntelligenceProvider::claudeCode).complete);

  Landing<Explanation> landing;
  c.explain(item("out"), {}, landing.callback());
  ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
  ASSERT_TRUE(landing.get().ok()) << landing.get().error->what();
  // No refresh was asked for in between, so the complete probe can only have come from the explain
  // call.
  EXPECT_TRUE(c.probes().at(IntelligenceProvider::claudeCode).complete);
}

TEST_F(IntelligenceCenterTest, AMissingProgramIsNotInstalled) {
  std::remove((fakes_.home() + "/bin/codex").c_str());
  auto c = center();
  c->chooseProvider(IntelligenceProvider::codex);
  Landing<AskAnswer> landing;
  c->ask("why?", {}, {}, landing.callback());
  ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
  EXPECT_EQ(landing.get().error, IntelligenceError::notInstalled("Codex"));
  // Nobody refreshed the statuses: the failed call itself recorded that the program is missing.
  EXPECT_EQ(c->statuses().at(IntelligenceProvider::codex).phase, ProviderPhase::notInstalled);
}

// A call whose stop was asked before it began still ends, as cancelled.
TEST_F(IntelligenceCenterTest, ACallStoppedBeforeItBeganEnds) {
  fakes_.behave("claude", test::claudeBehaviour(sentenceReport("unused")));
  auto c = center();
  c->chooseProvider(IntelligenceProvider::claudeCode);
  std::stop_source stopped;
  // Asked before the token is handed over. The call must notice a stop that is already there and
  // not only one that comes later, or its callback would never run.
  stopped.request_stop();
  Landing<AskAnswer> landing;
  c->ask("why?", {}, stopped.get_token(), landing.callback());
  ASSERT_TRUE(waitUntil([&] { return landing.landed(); }, 10s));
  EXPECT_EQ(landing.get().error, IntelligenceError::cancelled());
  // The script would have answered, so zero runs means the call ended before any program was
  // started.
  EXPECT_EQ(taskRuns(), 0u);
}

// Stores close together are written once, and nothing waits past the end.
TEST_F(IntelligenceCenterTest, CacheStoresAreWrittenTogether) {
  fakes_.behave("claude", test::claudeBehaviour(sentenceReport("A folder of builds.")));
  const std::string file = fakes_.home() + "/data/IntelligenceCache.json";
  {
    IntelligenceCenter::Environment environment = this->environment(true);
    // An hour is longer than any test, so the timer cannot be what writes the file; that leaves
    // the end of the center.
    environment.cacheSaveDelay = 1h;
    IntelligenceCenter c(environment);
    c.chooseProvider(IntelligenceProvider::claudeCode);
    for (int i = 0; i < 10; ++i) {
      Landing<Explanation> landing;
      // A different name each time gives ten separate keys, so each call is a store of its own and
      // none is served from the cache.
      c.explain(item("out" + std::to_string(i)), {}, landing.callback());
      ASSERT_TRUE(waitUntil([&] { return landing.landed(); }));
    }
    EXPECT_FALSE(test::pathExists(file)) << "not one write per store";
  }
  // Read after the block has ended: the center writes what is pending as it goes away, and all ten
  // entries must be in that one file.
  auto written = nlohmann::json::parse(test::readFile(file));
  EXPECT_EQ(written.size(), 10u);
}

}  // namespace
}  // namespace bm
