#pragma once

#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "assistant/CLIProcess.h"
#include "assistant/IntelligenceProvider.h"

namespace bm {

struct AssistantContext;

// The sign-in state of an assistant's program.
struct IntelligenceLogin {
  enum class State { signedIn, signedOut, unknown };
  State state = State::unknown;
  std::optional<std::string> accountKind;  // signedIn only: "Claude account", "API key", ...

  static IntelligenceLogin signedIn(std::optional<std::string> kind = std::nullopt) {
    return {State::signedIn, std::move(kind)};
  }
  static IntelligenceLogin signedOut() { return {State::signedOut, std::nullopt}; }
  static IntelligenceLogin unknown() { return {State::unknown, std::nullopt}; }
  bool operator==(const IntelligenceLogin&) const = default;
};

// What was found out about one installed assistant program.
struct IntelligenceProbe {
  std::string executable;              // the program that was questioned
  std::optional<std::string> version;  // shown text, at most 80 characters
  IntelligenceLogin login;
  std::set<std::string> flags;          // the options its help lists
  std::set<std::string> codexFeatures;  // Codex's feature names; empty for Claude Code
  EnvironmentMap environment;           // what the login shell gave, filtered
  // False when one of its commands timed out, was stopped or was ended by a
  // signal: its answers may be cut short, so it is asked again before a task.
  bool complete = true;

  bool operator==(const IntelligenceProbe&) const = default;
};

// Finds the provider's program (the login shell's answer first, then the
// search folders) and asks it for its version, sign-in and options, all at
// once. Nothing when no program is found; never throws.
std::optional<IntelligenceProbe> probeProvider(IntelligenceProvider provider, const AssistantContext& context,
                                               std::stop_token stop = {});

// The first executable file named like the provider's program in the search
// folders: a file test only, nothing is run (used before the user opted in).
std::optional<std::string> findProviderProgram(IntelligenceProvider provider, const AssistantContext& context);

struct LoginShellAnswer {
  std::optional<std::string> path;
  EnvironmentMap environment;
};
// Runs the login shell with -lc and the fixed one-line lookup script for
// `program` (only that fixed name goes into it). A shell that cannot be
// started, is stopped, times out or is ended by a signal gives nothing.
LoginShellAnswer loginShellLookup(const std::string& program, const AssistantContext& context,
                                  std::stop_token stop = {});
// The script, and how its output is read.
std::string loginShellScript(const std::string& program);
LoginShellAnswer parseLoginShellOutput(const std::string& output);

// The folder of the path and, when it differs, the folder of the path with
// its links resolved.
std::vector<std::string> executableFolders(const std::string& path);

// The bytes as text (invalid UTF-8 replaced); "" for nothing.
std::string outputText(const std::optional<std::string>& bytes);
// The first non-empty line, trimmed of spaces, cut to 80 characters; nothing
// when it is blank.
std::optional<std::string> firstOutputLine(const std::optional<std::string>& bytes);
// The version number of the first line ("2.1.4"), else the line itself.
std::optional<std::string> versionText(const std::optional<std::string>& bytes);

IntelligenceLogin claudeLoginState(const std::optional<CLIResult>& result);
IntelligenceLogin codexLoginState(const std::optional<CLIResult>& result);

// One short command of a probe. Nothing when it cannot start, is stopped,
// times out or is ended by a signal: such output may be cut anywhere.
std::optional<CLIResult> runProbeCommand(const std::string& executable, const std::vector<std::string>& arguments,
                                         const EnvironmentMap& environment, const AssistantContext& context,
                                         std::stop_token stop, bool* incomplete = nullptr);

}  // namespace bm
