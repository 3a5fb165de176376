#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/IntelligenceProvider.h"
#include "assistant/IntelligenceTask.h"

namespace bm {

using EnvironmentMap = std::map<std::string, std::string>;

// The whole environment of an assistant's child process: the pass-through
// variables (the login shell's value first, else the app's own; empty
// values left out), PATH from the leading folders, the login PATH and the
// standard folders (never the app's own PATH), LANG, NO_COLOR, TERM, and
// Claude Code's two switches that stop its background traffic.
EnvironmentMap cliEnvironment(IntelligenceProvider provider, const EnvironmentMap& appEnvironment,
                              const EnvironmentMap& loginEnvironment, const std::vector<std::string>& leadingFolders);

// The long options a help text names ("--tools"), with their dashes. Bytes
// that are not UTF-8 count as U+FFFD.
std::set<std::string> helpFlags(std::string_view helpText);

// The first word of every non-empty line of Codex's feature list.
std::set<std::string> codexFeatureNames(const std::string& listText);

// The arguments of one Claude Code task run (tools off, JSON report, then
// each supported option). Throws IntelligenceError providerFailed when the
// program cannot switch its tools off.
std::vector<std::string> claudeCodeArguments(const IntelligenceTask& task, const std::set<std::string>& flags);

// The arguments of one Codex task run (read-only sandbox, then each
// supported option, "-" last). Throws IntelligenceError providerFailed
// without the sandbox option.
std::vector<std::string> codexArguments(const std::set<std::string>& flags, const std::set<std::string>& features,
                                        const std::string& taskFolder, const std::optional<std::string>& schemaPath,
                                        const std::string& answerPath);

// What the program reads on standard input: the prompt alone when Claude
// Code takes the system prompt as an option, else the system prompt, a blank
// line and the prompt.
std::string taskInput(const IntelligenceTask& task, IntelligenceProvider provider, const std::set<std::string>& flags);

}  // namespace bm
