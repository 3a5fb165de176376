// The assistant core's speed and memory targets, each printed beside its
// target. Runs fake programs only (a private home under /tmp).
//
//   bench_assistant
//
// 1. A program writing 10,000,000 bytes through the runner: the run ends
//    within 1 s of the program's own time alone, keeps exactly 8 MiB, and the
//    resident set grows by at most 24 MiB (measured in a child process).
// 2. A probe whose four commands each sleep 1 s: at most 2 s in total.
// 3. The answer guard on a 900-character answer against 64 KiB of facts:
//    at most 0.5 ms a call.
// 4. Facts for 10,000 findings: at most 5 ms.
// 5. A cache of 400 entries: loading at most 10 ms; a store on the main
//    thread at most 2 ms (the save's encoding is shown too).
// 6. The options of an 8 MiB help text: read in place, the resident set
//    grows by at most 1 MiB beyond the text (measured in a child process).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "assistant/AssistantContext.h"
#include "assistant/CLIProcess.h"
#include "assistant/IntelligenceCache.h"
#include "assistant/IntelligenceFacts.h"
#include "assistant/IntelligenceGuard.h"
#include "assistant/ProviderCommandLine.h"
#include "assistant/ProviderProbe.h"
#include "base/ByteFormat.h"
#include "fs/PathPolicy.h"
#include "platform/Date.h"
#include "platform/Home.h"
#include "platform/ProcessRunner.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

void report(const char* what, double value, double target, const char* unit) {
  std::printf("%-58s %10.3f %s  (target <= %g %s)  %s\n", what, value, unit, target, unit,
              value <= target ? "ok" : "MISSED");
}

// The stream is a temporary, so the text is flushed and the file closed before chmod runs. chmod
// then sets the mode whatever the umask left, which the fake programs need to be executable.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

// VmHWM is the peak resident size in KiB. Because a peak does not fall when memory is freed, the
// difference of two readings also counts memory that was used and released in between. Returns 0
// when the line is not found.
long residentHighWaterKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return 0;
}

// The doubled backslash reaches the shell as '\0', so tr turns each zero byte into an x. The
// output is 1,611,392 bytes longer than 8 MiB (8,388,608), enough to go past the limit on what is
// kept.
const char* kWriter = "head -c 10000000 /dev/zero | tr '\\0' x";

// The baseline for largeOutput: the same pipeline with its output thrown away, timed from the
// spawn until waitpid has collected the shell. Subtracting its median leaves what the runner adds.
double programAlone() {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    std::string command = std::string(kWriter) + " > /dev/null";
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), nullptr);
    waitpid(pid, nullptr, 0);
    times.push_back(secondsSince(start));
  }
  return median(times);
}

void largeOutput() {
  bm::SystemProcessRunner runner;
  bm::CLIRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", kWriter};
  request.environment = {{"PATH", "/usr/bin:/bin"}};
  std::vector<double> times;
  size_t kept = 0;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    bm::CLIResult result = bm::runCLIProcess(runner, request, {}, std::chrono::seconds(3));
    times.push_back(secondsSince(start));
    kept = result.standardOutput.size();
  }
  const double alone = programAlone();
  // Both sides are medians of five runs, so one slow run on either side does not decide the
  // result. Medians of 0.05 s and 0.02 s would report 0.03 s.
  report("10,000,000 bytes: run minus the program alone", median(times) - alone, 1.0, "s");
  // Printed by hand because report only knows upper limits, and here keeping too few bytes is a
  // miss as well.
  std::printf("%-58s %10zu bytes (target exactly %zu)  %s\n", "  bytes kept", kept, bm::kCLIOutputCap,
              kept == bm::kCLIOutputCap ? "ok" : "MISSED");

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  // The growth is measured in a child because the peak never falls: the five runs above have
  // already raised this process's own, which would hide the cost of one more.
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const long before = residentHighWaterKiB();
    bm::runCLIProcess(runner, request, {}, std::chrono::seconds(3));
    long growth = residentHighWaterKiB() - before;
    if (write(pipeFds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    // _exit leaves out the stdio flush. The child holds a copy of the parent's unprinted output,
    // and a normal exit would print those lines a second time when stdout is a file or pipe.
    _exit(0);
  }
  // The parent's write end has to go before the read. While it is open the pipe has no end of
  // file, so a child that died without writing would leave the read waiting forever.
  close(pipeFds[1]);
  long growth = 0;
  if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  report("  resident set growth", static_cast<double>(growth) / 1024.0, 24, "MiB");
}

// Run one after another, four sleeps of 1 s need at least 4 s, so the 2 s target can only be met
// when the commands overlap.
void parallelProbe(const std::string& home) {
  mkdir((home + "/bin").c_str(), 0755);
  // The script ignores its arguments: whatever it is asked, it answers with the same line after
  // one second.
  writeFile(home + "/bin/codex", "#!/bin/sh\nsleep 1\necho '--sandbox'\n", 0755);
  // Stands in for the login shell. It drops its first argument and hands the second, the command
  // text, to /bin/sh, so no start-up file of the real user's shell adds to the time.
  writeFile(home + "/login", "#!/bin/sh\nexec /bin/sh -c \"$2\"\n", 0755);
  bm::AssistantContext context;
  bm::SystemProcessRunner runner;
  context.runner = &runner;
  context.paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths{home, home + "/.local/share/Trash"});
  context.userName = "bench";
  context.appEnvironment = {{"HOME", home}};
  context.loginShell = home + "/login";
  // The provider argument is ignored and the one folder offered is the private bin, where the fake
  // codex lies.
  context.searchDirectories = [home](bm::IntelligenceProvider) { return std::vector<std::string>{home + "/bin"}; };
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    auto probe = bm::probeProvider(bm::IntelligenceProvider::codex, context);
    times.push_back(secondsSince(start));
    // An incomplete probe is pointed out because its time is still counted, and one that gave up
    // early would look fast.
    if (!probe || !probe->complete) std::printf("  the probe did not complete\n");
  }
  report("a probe of four commands sleeping 1 s each", median(times), 2.0, "s");
}

void guard() {
  std::string facts = "{\"biggestItems\":[";
  for (int i = 0; facts.size() < 64 * 1024; ++i)
    facts += "{\"path\":\"~/projects/p" + std::to_string(i) + "/build\",\"size\":\"" +
             bm::formatByteCount(1000000ull * static_cast<uint64_t>(i + 1)) + "\"},";
  facts += "]}";
  std::string answer;
  // The sizes follow the same formula and formatter as the facts above, so project 0 has the same
  // figure in both texts. The loop stops at the first sentence to reach 900 characters, and the
  // resize cuts the rest.
  for (int i = 0; answer.size() < 900; ++i)
    answer += "The build folder of project " + std::to_string(i) + " holds " +
              bm::formatByteCount(1000000ull * (i + 1)) + ". ";
  answer.resize(900);
  bm::IntelligenceGuard::unmatchedFigures(answer, facts);  // the pattern is compiled once, here
  const int calls = 200;
  auto start = Clock::now();
  size_t unmatched = 0;
  // Adding up the results keeps the calls' work in use and also checks it, since a guard that
  // matched nothing could be quick and wrong.
  for (int i = 0; i < calls; ++i) unmatched += bm::IntelligenceGuard::unmatchedFigures(answer, facts).size();
  report("the guard: 900 characters against 64 KiB of facts", secondsSince(start) * 1000.0 / calls, 0.5, "ms");
  if (unmatched != 0) std::printf("  (unexpected: %zu unmatched figures)\n", unmatched);
}

void facts(const std::string& home) {
  std::vector<std::pair<std::string, uint64_t>> findings;
  // The sizes repeat after 97 findings, from 123,456,789 up to 11,975,308,533 bytes, so the
  // formatter meets different magnitudes. The list is built once, outside the timing.
  for (int i = 0; i < 10000; ++i)
    findings.emplace_back(home + "/projects/p" + std::to_string(i) + "/node_modules", 123456789ull * (i % 97 + 1));
  std::vector<double> times;
  size_t length = 0;
  for (int round = 0; round < 9; ++round) {
    // The clock covers the whole path from raw findings to text: shortening each path, formatting
    // each size, filling the items and encoding them.
    auto start = Clock::now();
    bm::IntelligenceFacts::Ask ask;
    std::vector<bm::IntelligenceFacts::Item> items;
    items.reserve(findings.size());
    for (const auto& [path, bytes] : findings)
      items.push_back({bm::homeRelativePath(path, home), bm::formatByteCount(bytes), "Rebuilds itself", std::nullopt});
    ask.biggestItems = std::move(items);
    length = bm::encodeAskFactsJSON(ask).size();
    times.push_back(secondsSince(start));
  }
  report("facts for 10,000 findings", median(times) * 1000.0, 5, "ms");
  std::printf("%-58s %10zu bytes\n", "  facts text", length);
}

void cache(const std::string& home) {
  const std::string path = home + "/IntelligenceCache.json";
  nlohmann::json stored = nlohmann::json::object();
  // The stored dates count seconds from 2001, not 1970, so the current time is shifted before it
  // is written.
  const double now2001 = bm::Date::now().secondsSince1970 - bm::kSecondsFrom1970To2001;
  // Ending in the full number keeps the keys distinct: entry 123 ends in 3123. Each entry is one
  // second older than the one before, so entry 399 is the oldest.
  for (int i = 0; i < 400; ++i)
    stored[std::string(63, 'a') + std::to_string(i % 10) + std::to_string(i)] = {
        {"sentence", std::string(580, 's') + " item " + std::to_string(i)}, {"date", now2001 - i}};
  writeFile(path, stored.dump());
  std::vector<double> loads, stores, saves;
  for (int round = 0; round < 9; ++round) {
    // A new object in each round, so no round starts with the entries an earlier one held in
    // memory.
    bm::IntelligenceCache cache(path);
    auto start = Clock::now();
    cache.entries();
    loads.push_back(secondsSince(start));
    start = Clock::now();
    cache.store(std::string(590, 'n'), "new-key-" + std::to_string(round));
    stores.push_back(secondsSince(start));
    start = Clock::now();
    cache.save();
    saves.push_back(secondsSince(start));
    // Untimed, and the order matters: a save written after the next line would replace the
    // restored 400 entries that the next round has to load.
    cache.flush();
    writeFile(path, stored.dump());
  }
  report("loading a cache of 400 entries", median(loads) * 1000.0, 10, "ms");
  report("a store into a full cache (main thread)", median(stores) * 1000.0, 2, "ms");
  report("  a save's encoding (main thread, once per 2 s at most)", median(saves) * 1000.0, 2, "ms");
}

void helpText() {
  std::string text;
  for (int line = 0; text.size() < 8u * 1024 * 1024; ++line)
    text += "  --option-" + std::to_string(line % 300) + " <value>    what the option does, in a few words\n";
  std::vector<double> times;
  size_t found = 0;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    found = bm::helpFlags(text).size();
    times.push_back(secondsSince(start));
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    // The child inherits the finished text, so it is already part of this first reading and the
    // growth shows what helpFlags adds.
    const long before = residentHighWaterKiB();
    const size_t count = bm::helpFlags(text).size();
    long growth = count == found ? residentHighWaterKiB() - before : -1;
    if (write(pipeFds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(pipeFds[1]);
  long growth = 0;
  if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  // The time is printed for information only; just the memory below has a target.
  std::printf("%-58s %10.3f s (%zu options)\n", "the options of an 8 MiB help text", median(times), found);
  report("  resident set growth", static_cast<double>(growth) / 1024.0, 1, "MiB");
}

}  // namespace

int main() {
  // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/bm-bench-assistant-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return 1;
  const std::string home = made;
  largeOutput();
  parallelProbe(home);
  guard();
  facts(home);
  cache(home);
  helpText();
  // Runs last because the probe's scripts and the cache file live in this folder. The exit status
  // is 1 only when the folder could not be made or removed.
  std::string cleanup = "rm -rf '" + home + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
