#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "assistant/AssistantContext.h"
#include "assistant/IntelligenceError.h"
#include "platform/ProcessRunner.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm::test {

// A fixture home holding fake `claude` and `codex` programs in a private bin
// folder and a fake login shell. Each fake records, per run, its arguments
// (one per line), its standard input and its environment under
// HOME/.fake/, then runs the behaviour the test wrote to
// HOME/.fake/<program>.sh (a shell snippet that sees the arguments as "$@").
// No test ever reaches a real assistant: the search folders and the shell
// are the fixture's own.
class FakeAssistants {
 public:
  FakeAssistants() {
    home_.dir(".fake");
    home_.dir("tmp", 0700);
    for (const char* program : {"claude", "codex"}) installProgram("bin", program);
    home_.file("shell/login",
               "#!/bin/sh\n"
               "# A login shell: reads the fixture profile, then runs the script given with -lc.\n"
               ": > \"$HOME/.fake/shell.ran\"\n"
               "[ \"$1\" = \"-lc\" ] || exit 2\n"
               "[ -f \"$HOME/.fake/profile\" ] && . \"$HOME/.fake/profile\"\n"
               "exec /bin/sh -c \"$2\"\n",
               0755);
    setProfile("PATH=\"$HOME/bin:/usr/bin:/bin\"; export PATH\n");
  }

  const std::string& home() const { return home_.root(); }
  TempTree& tree() { return home_; }

  // The program's behaviour for the next runs.
  void behave(const std::string& program, const std::string& snippet) {
    home_.file(".fake/" + program + ".sh", snippet);
  }
  void setProfile(const std::string& profile) { home_.file(".fake/profile", profile); }

  // A fake program in another folder of the fixture (for the search folders).
  std::string installProgram(const std::string& folder, const std::string& program) {
    return home_.file(folder + "/" + program,
                      "#!/bin/sh\n"
                      "log=\"$HOME/.fake/" +
                          program +
                          ".$$\"\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$log.args\"\n"
                          "env > \"$log.env\"\n"
                          "cat > \"$log.stdin\"\n"
                          "[ -f \"$HOME/.fake/" +
                          program + ".sh\" ] && . \"$HOME/.fake/" + program + ".sh\"\n",
                      0755);
  }

  // What the program's runs recorded, one map per run (keys "args", "stdin",
  // "env"), in no particular order.
  std::vector<std::map<std::string, std::string>> runs(const std::string& program) const {
    std::vector<std::map<std::string, std::string>> found;
    std::vector<std::string> prefixes;
    if (DIR* dir = opendir(home_.path(".fake").c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.starts_with(program + ".") && name.ends_with(".args"))
          prefixes.push_back(name.substr(0, name.size() - 5));
      }
      closedir(dir);
    }
    std::sort(prefixes.begin(), prefixes.end());
    for (const std::string& prefix : prefixes) {
      std::map<std::string, std::string> run;
      for (const char* part : {"args", "stdin", "env"}) {
        std::string path = home_.path(".fake/" + prefix + "." + part);
        run[part] = pathExists(path) ? readFile(path) : "";
      }
      found.push_back(std::move(run));
    }
    return found;
  }
  // The run whose first argument line is `first`.
  std::map<std::string, std::string> runWith(const std::string& program, const std::string& firstArgument) const {
    for (auto& run : runs(program))
      if (run["args"].starts_with(firstArgument + "\n")) return run;
    return {};
  }
  bool shellRan() const { return pathExists(home_.path(".fake/shell.ran")); }

  // A context whose every outside program is the fixture's, with short
  // limits so that time-outs end quickly.
  AssistantContext context() const {
    AssistantContext c;
    c.ownRunner = std::make_shared<SystemProcessRunner>();
    c.runner = c.ownRunner.get();
    c.paths = pathsOf(home_.root());
    c.userName = "ann";
    c.appEnvironment = {{"HOME", home_.root()}, {"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
    c.loginShell = home_.path("shell/login");
    const std::string bin = home_.path("bin");
    c.searchDirectories = [bin](IntelligenceProvider) { return std::vector<std::string>{bin}; };
    c.temporaryDirectory = home_.path("tmp");
    c.shellTimeLimit = std::chrono::seconds(20);
    c.probeCommandTimeLimit = std::chrono::seconds(20);
    c.terminationGrace = std::chrono::milliseconds(300);
    c.taskTimeLimit = [](IntelligenceTask::Kind) { return std::chrono::seconds(20); };
    return c;
  }

 private:
  TempTree home_{"bm-assistant-"};
};

// Help texts and reports of the fakes.
inline const char* kClaudeFullHelp =
    "Usage: claude [options]\n"
    "  -p, --print                 print and exit\n"
    "  --output-format <format>    text, json\n"
    "  --tools <tools...>          tools to allow\n"
    "  --permission-mode <mode>    permission mode\n"
    "  --system-prompt <prompt>    system prompt\n"
    "  --json-schema <schema>      answer schema\n"
    "  --no-session-persistence    keep nothing\n";

inline const char* kCodexExecHelp =
    "Usage: codex exec [OPTIONS] [PROMPT]\n"
    "  -s, --sandbox <SANDBOX_MODE>\n"
    "      --skip-git-repo-check\n"
    "  -C, --cd <DIR>\n"
    "      --output-schema <FILE>\n"
    "      --output-last-message <FILE>\n"
    "      --color <COLOR>\n"
    "      --disable <FEATURE>\n"
    "  -c, --config <key=value>\n";

// A claude behaviour that answers every probe question and prints `report`
// for a task run.
inline std::string claudeBehaviour(const std::string& report, const std::string& help = kClaudeFullHelp,
                                   const std::string& auth = R"({"loggedIn":true,"authMethod":"claude.ai"})") {
  return "case \"$1\" in\n"
         "  --version) echo '2.1.4 (Claude Code)' ;;\n"
         "  --help) cat <<'HELP'\n" +
         help +
         "\nHELP\n"
         "  ;;\n"
         "  auth) echo '" +
         auth +
         "' ;;\n"
         "  -p) cat <<'REPORT'\n" +
         report +
         "\nREPORT\n"
         "  ;;\n"
         "esac\n";
}

// The IntelligenceError that `call` throws (a test failure when none).
template <typename F>
IntelligenceError errorOf(F call) {
  try {
    call();
  } catch (const IntelligenceError& error) {
    return error;
  }
  ADD_FAILURE() << "no error";
  return IntelligenceError::notConnected();
}

}  // namespace bm::test
