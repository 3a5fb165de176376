/*
 * Finds an assistant's installed program and questions it. The login shell runs first, because its
 * answer gives both a likely path and the variables from which the environment of the later
 * commands is built. The program's own commands then run side by side, and their outputs are read
 * into one IntelligenceProbe after all of them have ended. A command that fails leaves its part of
 * the probe empty or unknown and does not stop the rest.
 */
#include "assistant/ProviderProbe.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <thread>

#include "assistant/AnswerReading.h"
#include "assistant/AssistantContext.h"
#include "assistant/AssistantText.h"
#include "assistant/IntelligenceError.h"
#include "platform/ProcessRunner.h"
#include "platform/RealPath.h"

namespace bm {
namespace {

// Must stay the exact text that the printf in loginShellScript prints, line breaks included,
// because parseLoginShellOutput searches for it as a whole.
constexpr std::string_view kEnvironmentMarker = "\n__BRINDLEMOOR_ENV__\n";
constexpr size_t kShownLineLimit = 80;

// Accepts the variables of every provider, not only of the one being looked up, and PATH, which
// cliEnvironment reads from the login variables by itself.
bool isTakenFromLoginShell(const std::string& name) {
  if (name == "PATH") return true;
  for (const char* key : commonPassThroughKeys())
    if (name == key) return true;
  for (IntelligenceProvider provider : allIntelligenceProviders())
    for (const char* key : providerPassThroughKeys(provider))
      if (name == key) return true;
  return false;
}

// "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and a bare "x" gives ".".
std::string parentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Shown text cut to the app's limit; nothing when nothing is left.
std::optional<std::string> shownKind(std::string_view text) {
  std::string kind(trimmedOfSpaces(shownText(utf8WithReplacement(text))));
  if (kind.empty()) return std::nullopt;
  return firstCharacters(kind, kShownLineLimit);
}

// Byte offset of an ASCII needle in the text, ignoring ASCII case.
size_t findIgnoringAsciiCase(std::string_view text, std::string_view needle) {
  // Only the text is lowered, so the needle must be given in lower case. Changing ASCII letters
  // alone keeps every byte in place, and the offset found fits the original text.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Adding on the left, where a subtraction could wrap around, makes a needle longer than the text
  // simply not found.
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < needle.size() && lower(text[at + i]) == needle[i]) ++i;
    if (i == needle.size()) return at;
  }
  return std::string_view::npos;
}

// The first "digits.digits(.digits)" of the text, digits of any script.
std::optional<std::string> firstVersionNumber(const std::string& text) {
  std::vector<std::pair<UChar32, size_t>> points;  // code point, byte offset
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  while (at < length) {
    const auto begin = static_cast<size_t>(at);
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    points.emplace_back(c, begin);
  }
  // An end mark at the offset just past the text. It lets points[first] and points[end] be read
  // when digits reach the end of the text, and gives the cut its end offset.
  points.emplace_back(0, text.size());
  // The end mark never counts as a digit, and neither do malformed bytes, whose code point is
  // negative.
  auto isDigit = [&](size_t i) { return i + 1 < points.size() && points[i].first >= 0 && u_isdigit(points[i].first); };
  auto digitRunEnd = [&](size_t i) {
    while (isDigit(i)) ++i;
    return i;
  };
  size_t i = 0;
  while (i + 1 < points.size()) {
    if (!isDigit(i)) {
      ++i;
      continue;
    }
    const size_t first = digitRunEnd(i);
    if (points[first].first == '.' && isDigit(first + 1)) {
      size_t end = digitRunEnd(first + 1);
      if (points[end].first == '.' && isDigit(end + 1)) end = digitRunEnd(end + 1);
      return text.substr(points[i].second, points[end].second - points[i].second);
    }
    // Goes on behind the whole digit run, so the search always moves forward.
    i = first;
  }
  return std::nullopt;
}

}  // namespace

std::string loginShellScript(const std::string& program) {
  // The name goes into the script unquoted, so it must be a plain word to the shell. The leading
  // line break puts the marker on a line of its own, and env -0 ends each variable with a NUL, so
  // values that contain line breaks stay whole.
  return "command -v " + program + "; printf '\\n__BRINDLEMOOR_ENV__\\n'; /usr/bin/env -0";
}

LoginShellAnswer parseLoginShellOutput(const std::string& output) {
  const std::string text = utf8WithReplacement(output);
  LoginShellAnswer answer;
  const size_t marker = text.find(kEnvironmentMarker);
  // Without a marker this covers the whole output. The last line starting with "/" wins, so what
  // startup files print earlier does not hide the answer, and an answer that is no absolute path,
  // such as an alias, is passed over.
  for (const std::string& line : nonEmptyLines(std::string_view(text).substr(0, marker)))
    if (line.starts_with('/')) answer.path = line;
  if (marker == std::string::npos) return answer;
  std::string_view variables = std::string_view(text).substr(marker + kEnvironmentMarker.size());
  // Pieces after a second marker are not the environment.
  if (size_t next = variables.find(kEnvironmentMarker); next != std::string_view::npos)
    variables = variables.substr(0, next);
  size_t at = 0;
  while (at < variables.size()) {
    size_t end = variables.find('\0', at);
    if (end == std::string_view::npos) end = variables.size();
    std::string_view entry = variables.substr(at, end - at);
    at = end + 1;
    // Split at the first "=" only: "A=b=c" is the name "A" with the value "b=c". A name that comes
    // twice keeps its later value.
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(entry.substr(0, equals));
    if (isTakenFromLoginShell(name)) answer.environment[name] = std::string(entry.substr(equals + 1));
  }
  return answer;
}

LoginShellAnswer loginShellLookup(const std::string& program, const AssistantContext& context, std::stop_token stop) {
  // An empty answer is no failure: probeProvider then looks through the search folders.
  if (!context.loginShell || context.runner == nullptr) return {};
  CLIRequest request;
  request.executable = *context.loginShell;
  request.arguments = {"-lc", loginShellScript(program)};
  // None of these is copied from appEnvironment, so the app's own variables are not mistaken for
  // the login shell's.
  request.environment = {{"HOME", context.home()},
                         {"USER", context.userName},
                         {"LOGNAME", context.userName},
                         {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
                         {"TERM", "dumb"}};
  request.timeLimit = context.shellTimeLimit;
  try {
    CLIResult result = runCLIProcess(*context.runner, request, stop, context.terminationGrace);
    // A shell cut short may have printed half a path or half a variable.
    if (!result.endedByItself()) return {};
    return parseLoginShellOutput(result.standardOutput);
  } catch (const IntelligenceError&) {
    return {};
  }
}

std::vector<std::string> executableFolders(const std::string& path) {
  std::vector<std::string> folders = {parentFolder(path)};
  // For a link "/usr/local/bin/x" to "/opt/x/bin/x" the result is "/usr/local/bin", then
  // "/opt/x/bin". probeProvider puts them at the head of PATH, so helpers beside either one can be
  // found.
  if (std::optional<std::string> resolved = realPath(path)) {
    std::string folder = parentFolder(*resolved);
    if (folder != folders.front()) folders.push_back(folder);
  }
  return folders;
}

std::string outputText(const std::optional<std::string>& bytes) {
  return bytes ? utf8WithReplacement(*bytes) : std::string();
}

std::optional<std::string> firstOutputLine(const std::optional<std::string>& bytes) {
  auto lines = nonEmptyLines(outputText(bytes));
  if (lines.empty()) return std::nullopt;
  // Only the first line is tried: when cleaning leaves nothing of it, later lines are not looked
  // at.
  std::string line(trimmedOfSpaces(shownText(lines.front())));
  if (line.empty()) return std::nullopt;
  return firstCharacters(line, kShownLineLimit);
}

std::optional<std::string> versionText(const std::optional<std::string>& bytes) {
  auto line = firstOutputLine(bytes);
  if (!line) return std::nullopt;
  // "2.1.4 (x)" becomes "2.1.4", while "dev build" has no number and is shown as it is.
  if (auto number = firstVersionNumber(*line)) return number;
  return line;
}

IntelligenceLogin claudeLoginState(const std::optional<CLIResult>& result) {
  if (!result) return IntelligenceLogin::unknown();
  // The report alone decides; the exit status is not looked at. Output that is no JSON object, or
  // has no boolean "loggedIn", gives unknown, not signed out.
  auto report = parseProgramJson(result->standardOutput);
  if (!report || !report->is_object()) return IntelligenceLogin::unknown();
  auto loggedIn = report->find("loggedIn");
  if (loggedIn == report->end() || !loggedIn->is_boolean()) return IntelligenceLogin::unknown();
  if (!loggedIn->get<bool>()) return IntelligenceLogin::signedOut();
  auto method = report->find("authMethod");
  // A missing method costs only the account kind, not the signed-in state.
  if (method == report->end() || !method->is_string()) return IntelligenceLogin::signedIn();
  const auto& value = method->get_ref<const std::string&>();
  // What Claude Code reports for a sign-in with a Claude subscription.
  if (value == "claude.ai") return IntelligenceLogin::signedIn("Claude account");
  if (value == "apiKey" || value == "api_key") return IntelligenceLogin::signedIn("API key");
  return IntelligenceLogin::signedIn(shownKind(value));
}

IntelligenceLogin codexLoginState(const std::optional<CLIResult>& result) {
  if (!result) return IntelligenceLogin::unknown();
  // Standard error is used only when standard output yields no line.
  std::string text =
      firstOutputLine(result->standardOutput).value_or(firstOutputLine(result->standardError).value_or(""));
  const bool notLoggedIn = containsIgnoringCase(text, "not logged in");
  // A failing command means signed out only if it says so; other failures tell nothing about the
  // sign-in.
  if (result->status != 0) return notLoggedIn ? IntelligenceLogin::signedOut() : IntelligenceLogin::unknown();
  if (notLoggedIn) return IntelligenceLogin::signedOut();
  const size_t using_ = findIgnoringAsciiCase(text, "using ");
  if (using_ == std::string::npos) return IntelligenceLogin::signedIn();
  // Cuts behind "using ", which is six bytes long: in "Logged in using an API key" it stands at
  // 10, and the text from 16 on is "an API key".
  return IntelligenceLogin::signedIn(shownKind(std::string_view(text).substr(using_ + 6)));
}

std::optional<CLIResult> runProbeCommand(const std::string& executable, const std::vector<std::string>& arguments,
                                         const EnvironmentMap& environment, const AssistantContext& context,
                                         std::stop_token stop, bool* incomplete) {
  CLIRequest request;
  request.executable = executable;
  request.arguments = arguments;
  request.environment = environment;
  request.timeLimit = context.probeCommandTimeLimit;
  try {
    CLIResult result = runCLIProcess(*context.runner, request, stop, context.terminationGrace);
    if (result.endedByItself()) return result;
  } catch (const IntelligenceError& error) {
    // Only a cancelled command goes on to be marked incomplete, like one that did not end by
    // itself. Other errors give no result but leave the mark untouched.
    if (error.kind() != IntelligenceError::Kind::cancelled) return std::nullopt;
  }
  if (incomplete != nullptr) *incomplete = true;
  return std::nullopt;
}

std::optional<std::string> findProviderProgram(IntelligenceProvider provider, const AssistantContext& context) {
  const std::string program(programName(provider));
  for (const std::string& folder : context.searchFolders(provider))
    if (auto found = findExecutable(folder + "/" + program)) return found;
  return std::nullopt;
}

std::optional<IntelligenceProbe> probeProvider(IntelligenceProvider provider, const AssistantContext& context,
                                               std::stop_token stop) {
  if (context.runner == nullptr) return std::nullopt;
  const std::string program(programName(provider));
  LoginShellAnswer shell = loginShellLookup(program, context, stop);
  std::optional<std::string> executable;
  // The shell's path must pass the file test too; otherwise the search folders decide.
  if (shell.path) executable = findExecutable(*shell.path);
  if (!executable) executable = findProviderProgram(provider, context);
  if (!executable) return std::nullopt;

  const EnvironmentMap environment =
      cliEnvironment(provider, context.appEnvironment, shell.environment, executableFolders(*executable));
  const bool claude = provider == IntelligenceProvider::claudeCode;
  // The order is fixed, since the results are read by position below: 0 version, 1 sign-in, 2
  // help, 3 the feature list, which only Codex has.
  const std::vector<std::vector<std::string>> commands =
      claude ? std::vector<std::vector<std::string>>{{"--version"}, {"auth", "status", "--json"}, {"--help"}}
             : std::vector<std::vector<std::string>>{
                   {"--version"}, {"login", "status"}, {"exec", "--help"}, {"features", "list"}};

  // The program's questions run at once, so a probe takes about as long as
  // its slowest command.
  std::vector<std::optional<CLIResult>> results(commands.size());
  // Elements are char because the workers write side by side: a vector<bool> packs its flags into
  // shared bytes, and those writes would race.
  std::vector<char> cutShort(commands.size(), 0);
  {
    // Each jthread joins when this vector is destroyed at the end of the block, so `results` and
    // `cutShort` are complete before they are read. The index is captured by value because the
    // loop goes on changing it.
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < commands.size(); ++i)
      workers.emplace_back([&, i] {
        bool incomplete = false;
        results[i] = runProbeCommand(*executable, commands[i], environment, context, stop, &incomplete);
        cutShort[i] = incomplete;
      });
  }

  IntelligenceProbe probe;
  probe.executable = *executable;
  probe.environment = shell.environment;
  probe.version = versionText(results[0] ? std::optional(results[0]->standardOutput) : std::nullopt);
  probe.login = claude ? claudeLoginState(results[1]) : codexLoginState(results[1]);
  // Without help output the set stays empty, and the argument builders throw for an empty set.
  if (results[2]) probe.flags = helpFlags(results[2]->standardOutput);
  if (!claude)
    probe.codexFeatures =
        codexFeatureNames(outputText(results[3] ? std::optional(results[3]->standardOutput) : std::nullopt));
  // One command cut short is enough to make the whole probe incomplete.
  for (char cut : cutShort) probe.complete = probe.complete && !cut;
  return probe;
}

}  // namespace bm
