/*
 * Builds what an assistant's program is started with, namely its environment, arguments and
 * standard input, and reads the two program outputs that decide which arguments are used. The sets
 * from helpFlags and codexFeatureNames go into the argument builders, which leave out optional
 * settings the installed program does not name. claudeCodeArguments and taskInput must be given
 * the same flags: with different sets the system prompt could be sent twice or not at all. The
 * functions share no state between calls.
 */
#include "assistant/ProviderCommandLine.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "assistant/AssistantText.h"
#include "assistant/IntelligenceError.h"

namespace bm {
namespace {

// codexArguments turns these off one by one, and only those that the program's own feature list
// names.
constexpr std::array<const char*, 19> kCodexFeaturesToDisable = {"shell_tool",
                                                                 "unified_exec",
                                                                 "apps",
                                                                 "plugins",
                                                                 "remote_plugin",
                                                                 "hooks",
                                                                 "browser_use",
                                                                 "browser_use_external",
                                                                 "computer_use",
                                                                 "multi_agent",
                                                                 "image_generation",
                                                                 "view_image",
                                                                 "in_app_browser",
                                                                 "memories",
                                                                 "tool_suggest",
                                                                 "skill_search",
                                                                 "code_mode_host",
                                                                 "workspace_dependencies",
                                                                 "skill_mcp_dependency_install"};

// Added after the leading folders and the login PATH, so a program found in one of those wins.
// They also give the child a usable PATH when the login shell gave none.
constexpr std::array<const char*, 6> kStandardPath = {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin",
                                                      "/usr/sbin",         "/sbin"};

// Empty pieces are dropped, so "/a::/b:" gives "/a" and "/b". In a PATH an empty piece would stand
// for the current folder.
std::vector<std::string> colonSeparated(const std::string& text) {
  std::vector<std::string> pieces;
  size_t at = 0;
  // Reaching text.size() is allowed: there the piece is empty and is not kept, and the step past
  // the end stops the loop.
  while (at <= text.size()) {
    size_t colon = text.find(':', at);
    if (colon == std::string::npos) colon = text.size();
    if (colon > at) pieces.push_back(text.substr(at, colon - at));
    at = colon + 1;
  }
  return pieces;
}

// Letters, marks and digits: what may stand in an option's name.
bool isAlphanumeric(UChar32 c) {
  // U8_NEXT gives a negative value for malformed bytes; they are no part of a name.
  if (c < 0) return false;
  // U_MASK turns the character's one category into a bit, so a single AND tests the letter, mark
  // and number groups together.
  const uint32_t mask = U_MASK(u_charType(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

EnvironmentMap cliEnvironment(IntelligenceProvider provider, const EnvironmentMap& appEnvironment,
                              const EnvironmentMap& loginEnvironment, const std::vector<std::string>& leadingFolders) {
  EnvironmentMap environment;
  auto passThrough = [&](const char* key) {
    auto login = loginEnvironment.find(key);
    const std::string* value = nullptr;
    if (login != loginEnvironment.end()) {
      value = &login->second;
    } else if (auto app = appEnvironment.find(key); app != appEnvironment.end()) {
      value = &app->second;
    }
    // The login value is chosen before this test for emptiness. A variable that is set but empty
    // in the login shell is therefore left out, even when the app has a value for it.
    if (value != nullptr && !value->empty()) environment[key] = *value;
  };
  for (const char* key : commonPassThroughKeys()) passThrough(key);
  for (const char* key : providerPassThroughKeys(provider)) passThrough(key);

  std::vector<std::string> folders = leadingFolders;
  if (auto login = loginEnvironment.find("PATH"); login != loginEnvironment.end()) {
    auto pieces = colonSeparated(login->second);
    folders.insert(folders.end(), pieces.begin(), pieces.end());
  }
  folders.insert(folders.end(), kStandardPath.begin(), kStandardPath.end());
  std::string path;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    // The first place of a folder counts. Leading "/opt/x" with a login PATH of "/usr/bin:/opt/x"
    // gives "/opt/x:/usr/bin:/opt/homebrew/bin:/usr/local/bin:/bin:/usr/sbin:/sbin".
    if (folder.empty() || !seen.insert(folder).second) continue;
    if (!path.empty()) path += ':';
    path += folder;
  }
  // Assigned, not just inserted, so that this list replaces a PATH that the pass-through step may
  // have copied.
  environment.insert_or_assign("PATH", std::move(path));

  // Only a default: a LANG passed through above stays. The variables after it overwrite what was
  // passed through.
  environment.try_emplace("LANG", "en_US.UTF-8");
  environment.insert_or_assign("NO_COLOR", std::string("1"));
  environment.insert_or_assign("TERM", std::string("dumb"));
  if (provider == IntelligenceProvider::claudeCode) {
    environment.insert_or_assign("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", std::string("1"));
    environment.insert_or_assign("DISABLE_AUTOUPDATER", std::string("1"));
  }
  return environment;
}

std::set<std::string> helpFlags(std::string_view helpText) {
  // Read in place, one code point at a time: a help text can be large, and
  // the options are few. Bytes that are not UTF-8 are neither letters nor
  // dashes, so they only end or keep apart option names.
  std::set<std::string> flags;
  const auto* bytes = reinterpret_cast<const uint8_t*>(helpText.data());
  // U8_NEXT counts with int32_t, so at most INT32_MAX bytes are read.
  const auto length = static_cast<int32_t>(std::min<size_t>(helpText.size(), INT32_MAX));
  bool afterNameCharacter = false;  // the code point before is a letter, mark, digit or "-"
  int32_t at = 0;
  while (at < length) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    // Two dashes start an option only when no name character stands before them: "a--b" names
    // none.
    if (c == '-' && !afterNameCharacter && at < length && bytes[at] == '-') {
      int32_t end = at + 1;
      // `end` moves on only after a character is accepted, so it stays in front of the one that
      // stops the name. In "--tools <x>" it starts at 2 and stops at 7, and the seven bytes from
      // `start` are "--tools".
      for (int32_t next = end; next < length;) {
        UChar32 d;
        U8_NEXT(bytes, next, length, d);
        if (!isAlphanumeric(d) && d != '-') break;
        end = next;
      }
      // A bare "--" leaves `end` where it began and names no option.
      if (end > at + 1) flags.emplace(helpText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
      // What follows the name ends it, so it cannot start another.
      at = end;
      afterNameCharacter = true;
      continue;
    }
    afterNameCharacter = isAlphanumeric(c) || c == '-';
  }
  return flags;
}

std::set<std::string> codexFeatureNames(const std::string& listText) {
  std::set<std::string> names;
  for (const std::string& line : nonEmptyLines(utf8WithReplacement(listText))) {
    // Indentation is skipped and the word ends at the next space or the line's end: "  hooks  x"
    // gives "hooks". A line of spaces alone gives nothing.
    const size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos) continue;
    const size_t end = line.find(' ', begin);
    names.insert(line.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
  }
  return names;
}

std::vector<std::string> claudeCodeArguments(const IntelligenceTask& task, const std::set<std::string>& flags) {
  // These two options are passed below without a further test, so both must be known. The others
  // are dropped silently when the help does not list them.
  if (!flags.contains("--tools") || !flags.contains("--output-format"))
    throw IntelligenceError::providerFailed(
        "This version of Claude Code can't run with its tools switched off. Update it (claude update), then test "
        "again.");
  std::vector<std::string> arguments = {"-p", "--output-format", "json", "--tools", ""};
  // Adds the option and its values together or not at all, each as an element of its own, so no
  // value is left without its option.
  auto addWhenSupported = [&](const char* flag, std::initializer_list<std::string> values) {
    if (!flags.contains(flag)) return;
    arguments.emplace_back(flag);
    arguments.insert(arguments.end(), values);
  };
  addWhenSupported("--permission-mode", {"dontAsk"});
  addWhenSupported("--permission-prompts", {"none"});
  addWhenSupported("--safe-mode", {});
  addWhenSupported("--strict-mcp-config", {});
  addWhenSupported("--no-session-persistence", {});
  addWhenSupported("--disable-slash-commands", {});
  addWhenSupported("--effort", {"low"});
  addWhenSupported("--max-budget-usd", {"1"});
  // taskInput tests for this same option and then leaves the system prompt out of standard input.
  addWhenSupported("--system-prompt", {task.system});
  addWhenSupported("--json-schema", {task.schema});
  return arguments;
}

std::vector<std::string> codexArguments(const std::set<std::string>& flags, const std::set<std::string>& features,
                                        const std::string& taskFolder, const std::optional<std::string>& schemaPath,
                                        const std::string& answerPath) {
  // The one option that is required here, since the arguments below start with it unconditionally.
  if (!flags.contains("--sandbox"))
    throw IntelligenceError::providerFailed(
        "This version of Codex has no read-only sandbox. Update it, then test again.");
  std::vector<std::string> arguments = {"exec", "--sandbox", "read-only"};
  auto addWhenSupported = [&](const char* flag, std::initializer_list<std::string> values) {
    if (!flags.contains(flag)) return;
    arguments.emplace_back(flag);
    arguments.insert(arguments.end(), values);
  };
  addWhenSupported("--skip-git-repo-check", {});
  addWhenSupported("--ephemeral", {});
  addWhenSupported("--ignore-user-config", {});
  addWhenSupported("--ignore-rules", {});
  addWhenSupported("--color", {"never"});
  addWhenSupported("--cd", {taskFolder});
  // The value list is built before addWhenSupported looks at the flags, so the path must be tested
  // here before it is dereferenced.
  if (schemaPath) addWhenSupported("--output-schema", {*schemaPath});
  addWhenSupported("--output-last-message", {answerPath});
  // Needs both the option in the help text and the feature in the list. With "hooks" and "apps"
  // listed, this adds "--disable apps --disable hooks", in the order of the array.
  if (flags.contains("--disable"))
    for (const char* feature : kCodexFeaturesToDisable)
      if (features.contains(feature)) arguments.insert(arguments.end(), {"--disable", feature});
  // addWhenSupported writes the option once, so the second and third settings bring their own
  // "--config" among the values. The inner quotes are part of each setting.
  addWhenSupported("--config", {"approval_policy=\"never\"", "--config", "web_search=\"disabled\"", "--config",
                                "model_reasoning_effort=\"low\""});
  // Makes Codex read its prompt from standard input, where the text of taskInput goes; it follows
  // all options and their values.
  arguments.emplace_back("-");
  return arguments;
}

std::string taskInput(const IntelligenceTask& task, IntelligenceProvider provider, const std::set<std::string>& flags) {
  // Both conditions count: Codex gets the joined text whatever its flags hold.
  if (provider == IntelligenceProvider::claudeCode && flags.contains("--system-prompt")) return task.prompt;
  return task.system + "\n\n" + task.prompt;
}

}  // namespace bm
