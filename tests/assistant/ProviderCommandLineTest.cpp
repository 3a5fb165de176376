/*
 * Checks the functions that turn what is known about an assistant program into the folders it is
 * searched in, the environment it gets, its arguments and its standard input. The data runs in one
 * direction: helpFlags reads option names out of a help text, and that set decides which arguments
 * claudeCodeArguments and codexArguments emit and whether taskInput has to carry the system
 * prompt. Results are mostly compared whole, so the order of folders and arguments is part of what
 * is checked. The help reader is also compared with a slower second reader kept here.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <nlohmann/json.hpp>

#include "FakeAssistants.h"
#include "assistant/IntelligenceError.h"
#include "assistant/IntelligenceProvider.h"
#include "assistant/ProviderCommandLine.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

using Strings = std::vector<std::string>;

// The three texts differ, so one that lands behind the wrong option, or in standard input by
// mistake, shows up in the comparisons below.
IntelligenceTask sampleTask() {
  IntelligenceTask task;
  task.system = "be brief";
  task.prompt = "what is this?";
  task.schema = R"({"type":"object"})";
  return task;
}

TEST(IntelligenceProviderTest, NamesAndRawValues) {
  EXPECT_EQ(rawValue(IntelligenceProvider::claudeCode), "claudeCode");
  EXPECT_EQ(displayName(IntelligenceProvider::codex), "Codex");
  EXPECT_EQ(programName(IntelligenceProvider::claudeCode), "claude");
  EXPECT_EQ(assistantName(IntelligenceProvider::claudeCode), "Claude Code");
  EXPECT_EQ(assistantName(std::nullopt), "your assistant");
  EXPECT_EQ(parseIntelligenceProvider("codex"), IntelligenceProvider::codex);
  // Parsing is by exact raw value: the display name "Codex" is refused, and so is the empty
  // string.
  EXPECT_EQ(parseIntelligenceProvider("Codex"), std::nullopt);
  EXPECT_EQ(parseIntelligenceProvider(""), std::nullopt);
  // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an empty
  // one.
  ASSERT_EQ(allIntelligenceProviders().size(), 2u);
  EXPECT_EQ(allIntelligenceProviders()[0], IntelligenceProvider::claudeCode);
  nlohmann::json json = IntelligenceProvider::codex;
  EXPECT_EQ(json, "codex");
  EXPECT_EQ(json.get<IntelligenceProvider>(), IntelligenceProvider::codex);
  // An unknown name has to throw. The library's own enum macro would by default map it silently to
  // the first enumerator listed.
  EXPECT_THROW(nlohmann::json("gemini").get<IntelligenceProvider>(), nlohmann::json::exception);
}

TEST(IntelligenceProviderTest, SearchFoldersInOrder) {
  // Position is priority here. "/home/ann/.local/bin" appears twice, first and fifth, and the list
  // is expected to keep both entries; a repeated folder does not change which program is found
  // first.
  const Strings claude = cliSearchDirectories("/home/ann", IntelligenceProvider::claudeCode);
  EXPECT_EQ(claude, (Strings{"/home/ann/.local/bin", "/home/ann/.claude/local", "/opt/homebrew/bin", "/usr/local/bin",
                             "/home/ann/.local/bin", "/home/ann/.npm-global/bin", "/home/ann/.bun/bin",
                             "/home/ann/.volta/bin"}));
  const Strings codex = cliSearchDirectories("/home/ann", IntelligenceProvider::codex);
  ASSERT_EQ(codex.size(), 7u);
  EXPECT_EQ(codex.front(), "/opt/homebrew/bin");
  EXPECT_EQ(codex.back(), "/home/ann/.cargo/bin");
}

TEST(CliEnvironmentTest, BuildsTheWholeEnvironmentFromTheLoginShellFirst) {
  // The app's own variables. Some may pass to the child (HOME, LANG), some only to one provider
  // (the API keys), and some never should (SECRET_OF_APP, DISPLAY).
  const EnvironmentMap app = {
      {"HOME", "/home/ann"},         {"PATH", "/app/bin"},          {"LANG", "de_DE.UTF-8"},    {"SECRET_OF_APP", "x"},
      {"HTTPS_PROXY", "http://app"}, {"OPENAI_API_KEY", "app-key"}, {"ANTHROPIC_API_KEY", "a"}, {"DISPLAY", ":0"}};
  const EnvironmentMap login = {{"PATH", "/a::/usr/bin"}, {"HTTPS_PROXY", ""}, {"ANTHROPIC_API_KEY", "login-key"}};
  EnvironmentMap claude = cliEnvironment(IntelligenceProvider::claudeCode, app, login, {"/x", "/a"});
  // The extra folders /x and /a come first, then the login PATH without its empty part and without
  // the second /a, which leaves /usr/bin. The standard folders follow, with /usr/bin not repeated.
  // The app's /app/bin does not appear.
  EXPECT_EQ(claude["PATH"], "/x:/a:/usr/bin:/opt/homebrew/bin:/usr/local/bin:/bin:/usr/sbin:/sbin");
  EXPECT_EQ(claude["HOME"], "/home/ann");
  EXPECT_EQ(claude["LANG"], "de_DE.UTF-8");
  EXPECT_EQ(claude["ANTHROPIC_API_KEY"], "login-key");
  // Absence is asked with contains, since operator[] would insert an empty entry and could not
  // tell "missing" from "empty".
  EXPECT_FALSE(claude.contains("HTTPS_PROXY")) << "empty in the login shell: left out";
  EXPECT_FALSE(claude.contains("SECRET_OF_APP"));
  EXPECT_FALSE(claude.contains("DISPLAY"));
  EXPECT_FALSE(claude.contains("OPENAI_API_KEY")) << "Codex's key is not Claude Code's";
  EXPECT_EQ(claude["NO_COLOR"], "1");
  EXPECT_EQ(claude["TERM"], "dumb");
  EXPECT_EQ(claude["CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"], "1");
  EXPECT_EQ(claude["DISABLE_AUTOUPDATER"], "1");

  // With no login answer the app's PATH is still not used: only the standard folders remain. LANG,
  // set by neither side, falls back to en_US.UTF-8.
  EnvironmentMap codex = cliEnvironment(IntelligenceProvider::codex, {{"PATH", "/app/bin"}}, {}, {});
  EXPECT_EQ(codex["PATH"], "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
  EXPECT_EQ(codex["LANG"], "en_US.UTF-8");
  EXPECT_FALSE(codex.contains("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"));
  EXPECT_FALSE(codex.contains("DISABLE_AUTOUPDATER"));
  EXPECT_EQ(codex["NO_COLOR"], "1");
  // The login shell has no such key here, so the app's value is the one passed on.
  EXPECT_EQ(cliEnvironment(IntelligenceProvider::codex, app, {}, {})["OPENAI_API_KEY"], "app-key");
}

TEST(HelpFlagsTest, ReadsLongOptions) {
  struct Case {
    std::string help;
    std::set<std::string> flags;
  };
  // An option is two hyphens plus at least one name character, not preceded by a name character.
  // So "a--tools" and "1--x" give nothing, while an em dash before "--after-dash" is fine. An
  // underscore ends a name, which makes "--snake_case" read as "--snake"; "---triple" is taken
  // whole from its first hyphen.
  const Case cases[] = {
      {"", {}},
      {"--", {}},
      {"-- x", {}},
      {"--a", {"--a"}},
      {"  --tools <tools...>, --output-format=json", {"--tools", "--output-format"}},
      {"a--tools 1--x -—y", {}},
      {"--snake_case and --with-dash-2", {"--snake", "--with-dash-2"}},
      {"---triple", {"---triple"}},
      {"[--max-budget-usd <amount>]", {"--max-budget-usd"}},
      {"--caf\u00e9 \u2014--after-dash", {"--caf\u00e9", "--after-dash"}},
  };
  for (const Case& c : cases) EXPECT_EQ(helpFlags(c.help), c.flags) << c.help;
}

// The options as the text's code points define them, read the long way
// (the text turned valid, then one code point at a time from a list): what
// the reading in place must give on every input.
std::set<std::string> helpFlagsOverCodePoints(const std::string& helpText) {
  // Invalid bytes become U+FFFD first, so U8_NEXT below meets only well-formed text. U+FFFD is a
  // symbol, not a name character, and therefore ends a name.
  const std::string text = utf8WithReplacement(helpText);
  std::vector<UChar32> scalars;
  std::vector<size_t> offsets;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // No step in the loop header: U8_NEXT itself moves `at` past the whole code point.
  for (int32_t at = 0; at < length;) {
    offsets.push_back(static_cast<size_t>(at));
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    scalars.push_back(c);
  }
  // One offset past the last code point, needed when a name runs to the end of the text. For "--a"
  // the offsets are 0, 1, 2, 3 and the name is the substring from offsets[0] to offsets[3].
  offsets.push_back(text.size());
  // Marks count as well as letters and numbers, so a letter followed by a combining accent stays
  // inside its name.
  auto nameCharacter = [](UChar32 c) {
    return c == '-' || (U_MASK(u_charType(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
  };
  std::set<std::string> flags;
  // Written as i + 2 < size, not i < size - 2, because the unsigned subtraction would wrap on
  // texts shorter than two code points.
  for (size_t i = 0; i + 2 < scalars.size();) {
    if (scalars[i] != '-' || scalars[i + 1] != '-' || (i > 0 && nameCharacter(scalars[i - 1]))) {
      ++i;
      continue;
    }
    size_t end = i + 2;
    while (end < scalars.size() && nameCharacter(scalars[end])) ++end;
    // A bare "--" leaves end at i + 2 and adds nothing. Continuing from end keeps hyphens inside a
    // name from starting another: "--x--y" is one option.
    if (end > i + 2) flags.insert(text.substr(offsets[i], offsets[end] - offsets[i]));
    i = end;
  }
  return flags;
}

TEST(HelpFlagsTest, ReadingInPlaceFindsWhatTheCodePointsName) {
  std::string large;
  // i % 97 gives the names --option-0 to --option-96, each repeated many times, and every line
  // holds two bytes that are not valid UTF-8.
  for (int i = 0; i < 2000; ++i) large += "  --option-" + std::to_string(i % 97) + " <value>  the \xff\xfe option\n";
  // Mostly edges: texts too short for an option, names touching the end, non-ASCII letters, digits
  // and marks, and broken sequences. In "\xc3--bad-lead" the lead byte has no continuation, and
  // the hyphen after it must not be swallowed with it.
  const std::string inputs[] = {
      "",
      "-",
      "--",
      "---",
      "--x--y",
      "x --",
      " --a\n--b\r\n\t--c,--d=1 [--e] (--f) --g_h --i.j",
      "--\xc3\xa9t\xc3\xa9 --na\xcc\x88me --\xd9\xa3\xd9\xa4 --\xe2\x80\x94 \xe2\x80\x94--em",
      "\xff--tools \xc3--bad-lead --cut\xff-rest --trail\xe2\x82",
      "\xc3\xa9--after-letter 1--after-digit _--after-underscore ---three ----",
      "--a\xcc\x81 \xcc\x81--mark-before",
      test::kClaudeFullHelp,
      test::kCodexExecHelp,
      large,
  };
  for (const std::string& input : inputs) EXPECT_EQ(helpFlags(input), helpFlagsOverCodePoints(input)) << input;
  // Agreement alone would also hold if both readers missed the same names, so the count is fixed
  // separately.
  EXPECT_EQ(helpFlags(large).size(), 97u);
}

TEST(HelpFlagsTest, CodexFeatureNamesAreTheFirstWordOfEachLine) {
  // The vertical tab counts as a line break: otherwise "memories" would be the second word of the
  // web_search line and be dropped. Blank lines and the carriage return add no names.
  EXPECT_EQ(codexFeatureNames("apps   stable  true\n\n  hooks  beta false\r\n   \nweb_search\x0bmemories"),
            (std::set<std::string>{"apps", "hooks", "web_search", "memories"}));
  EXPECT_EQ(codexFeatureNames(""), std::set<std::string>{});
}

TEST(TaskArgumentsTest, ClaudeCodeTurnsItsToolsOffAndAddsOnlySupportedOptions) {
  const IntelligenceTask task = sampleTask();
  EXPECT_EQ(claudeCodeArguments(task, {"--tools", "--output-format"}),
            (Strings{"-p", "--output-format", "json", "--tools", ""}));
  // "--unknown" is offered by the help but must not be passed on. The expected order is the
  // function's own, not the sorted order of this set.
  const std::set<std::string> all = {
      "--tools",     "--output-format",     "--permission-mode",        "--permission-prompts",
      "--safe-mode", "--strict-mcp-config", "--no-session-persistence", "--disable-slash-commands",
      "--effort",    "--max-budget-usd",    "--system-prompt",          "--json-schema",
      "--unknown"};
  EXPECT_EQ(claudeCodeArguments(task, all), (Strings{"-p",
                                                     "--output-format",
                                                     "json",
                                                     "--tools",
                                                     "",
                                                     "--permission-mode",
                                                     "dontAsk",
                                                     "--permission-prompts",
                                                     "none",
                                                     "--safe-mode",
                                                     "--strict-mcp-config",
                                                     "--no-session-persistence",
                                                     "--disable-slash-commands",
                                                     "--effort",
                                                     "low",
                                                     "--max-budget-usd",
                                                     "1",
                                                     "--system-prompt",
                                                     "be brief",
                                                     "--json-schema",
                                                     R"({"type":"object"})"}));
  // Both --tools and --output-format are required: having just one of them is refused like having
  // none.
  for (const std::set<std::string>& lacking : {std::set<std::string>{"--tools"}, {"--output-format"}, {}}) {
    // Caught by hand because kind and message are both checked. ADD_FAILURE records a missing
    // throw and lets the loop go on to the next set.
    try {
      claudeCodeArguments(task, lacking);
      ADD_FAILURE() << "no refusal";
    } catch (const IntelligenceError& error) {
      EXPECT_EQ(error.kind(), IntelligenceError::Kind::providerFailed);
      EXPECT_STREQ(error.what(),
                   "This version of Claude Code can't run with its tools switched off. Update it (claude update), then "
                   "test again.");
    }
  }
}

TEST(TaskArgumentsTest, CodexRunsReadOnlyAndDisablesOnlyListedFeatures) {
  // The feature "apps" is listed, yet without --disable among the supported options nothing can be
  // switched off, so no argument mentions it.
  EXPECT_EQ(codexArguments({"--sandbox"}, {"apps"}, "/t", "/t/s.json", "/t/a.txt"),
            (Strings{"exec", "--sandbox", "read-only", "-"}));
  const std::set<std::string> all = {"--sandbox",
                                     "--skip-git-repo-check",
                                     "--ephemeral",
                                     "--ignore-user-config",
                                     "--ignore-rules",
                                     "--color",
                                     "--cd",
                                     "--output-schema",
                                     "--output-last-message",
                                     "--disable",
                                     "--config"};
  // web_search_request gets no --disable although it is listed; web search is handled by a
  // --config setting instead. The quotes around the config values are part of the arguments, and
  // "-" stays last.
  EXPECT_EQ(codexArguments(all, {"hooks", "apps", "web_search_request"}, "/t", "/t/s.json", "/t/a.txt"),
            (Strings{"exec",
                     "--sandbox",
                     "read-only",
                     "--skip-git-repo-check",
                     "--ephemeral",
                     "--ignore-user-config",
                     "--ignore-rules",
                     "--color",
                     "never",
                     "--cd",
                     "/t",
                     "--output-schema",
                     "/t/s.json",
                     "--output-last-message",
                     "/t/a.txt",
                     "--disable",
                     "apps",
                     "--disable",
                     "hooks",
                     "--config",
                     "approval_policy=\"never\"",
                     "--config",
                     "web_search=\"disabled\"",
                     "--config",
                     "model_reasoning_effort=\"low\"",
                     "-"}));
  // A supported option is still left out when it has no value to carry: no schema path means no
  // --output-schema, and no features mean no --disable.
  Strings noSchema = codexArguments(all, {}, "/t", std::nullopt, "/t/a.txt");
  EXPECT_EQ(std::find(noSchema.begin(), noSchema.end(), "--output-schema"), noSchema.end());
  EXPECT_EQ(std::find(noSchema.begin(), noSchema.end(), "--disable"), noSchema.end());
  try {
    codexArguments({"--cd"}, {}, "/t", std::nullopt, "/t/a.txt");
    ADD_FAILURE() << "no refusal";
  } catch (const IntelligenceError& error) {
    EXPECT_STREQ(error.what(), "This version of Codex has no read-only sandbox. Update it, then test again.");
  }
}

TEST(TaskArgumentsTest, StandardInputCarriesTheSystemPromptUnlessAnOptionDoes) {
  const IntelligenceTask task = sampleTask();
  // The system prompt travels exactly once: in the option when Claude Code supports it, otherwise
  // ahead of the prompt with a blank line between. Codex gets it in the input even when the set
  // names --system-prompt.
  EXPECT_EQ(taskInput(task, IntelligenceProvider::claudeCode, {"--system-prompt"}), "what is this?");
  EXPECT_EQ(taskInput(task, IntelligenceProvider::claudeCode, {}), "be brief\n\nwhat is this?");
  EXPECT_EQ(taskInput(task, IntelligenceProvider::codex, {"--system-prompt"}), "be brief\n\nwhat is this?");
}

}  // namespace
}  // namespace bm
