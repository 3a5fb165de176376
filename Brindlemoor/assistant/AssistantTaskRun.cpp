/*
 * Runs one assistant task from start to finish in a folder made for it. The folder object creates
 * a private directory, holds it open by descriptor and removes it on every way out, including
 * exceptions. For Codex the schema is written there before the start and the answer is read back
 * from a file afterwards; for the other provider the answer is decoded from standard output. A run
 * that yields no usable answer becomes an error built from the program's standard error.
 */
#include "assistant/AssistantTaskRun.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "assistant/AnswerReading.h"
#include "assistant/AssistantContext.h"
#include "assistant/AssistantText.h"
#include "assistant/CLIProcess.h"
#include "assistant/IntelligenceError.h"
#include "assistant/ProviderCommandLine.h"
#include "assistant/ProviderProbe.h"
#include "platform/BoundedFile.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

namespace bm {
namespace {

constexpr const char* kSchemaFile = "answer-schema.json";
constexpr const char* kAnswerFile = "answer.txt";
// Applied when the answer file is read back: 8 MiB, the same size as the cap on captured output.
constexpr size_t kAnswerFileLimit = 8 * 1024 * 1024;

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + systemErrorText(error));
}

// A random version-4 UUID in its 36-character form.
std::string randomUuid() {
  uint8_t bytes[16];
  size_t filled = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until all 16 are filled.
  while (filled < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Making a task folder name", errno);
    filled += static_cast<size_t>(n);
  }
  // The high four bits become the version, 4, and the top two bits of byte 8 become the variant,
  // binary 10. For example, 0xb7 becomes 0x47 here, and 0xf1 becomes 0xb1 below.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < sizeof bytes; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 digit groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0f]);
  }
  return text;
}

// One task's private folder: 0700, an unguessable name, made fresh (never an
// existing one), its files handled relative to its descriptor and removed
// with it.
class TaskFolder {
 public:
  explicit TaskFolder(const std::string& temporaryDirectory) {
    parent_.reset(::open(temporaryDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_) fail("Opening " + temporaryDirectory, errno);
    // Only a name that already exists is worth another try, with a fresh UUID and at most 17 tries
    // in all. Any other error ends it at once.
    for (int attempt = 0;; ++attempt) {
      name_ = "Brindlemoor-AI-" + randomUuid();
      if (::mkdirat(parent_.get(), name_.c_str(), 0700) == 0) break;
      if (errno != EEXIST || attempt == 16) fail("Making a task folder in " + temporaryDirectory, errno);
    }
    path_ = temporaryDirectory + (temporaryDirectory.ends_with('/') ? "" : "/") + name_;
    // O_NOFOLLOW makes the open fail if the name has become a symbolic link since mkdirat. Later
    // file work goes through this descriptor rather than the path.
    folder_.reset(::openat(parent_.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder_) {
      // The destructor doesn't run when the constructor throws, so the new directory is removed
      // here. errno is saved first, because unlinkat may overwrite it.
      int error = errno;
      ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
      fail("Opening " + path_, error);
    }
  }
  ~TaskFolder() {
    // Whatever the assistant left there besides our two files keeps the
    // folder; nothing else is removed.
    ::unlinkat(folder_.get(), kSchemaFile, 0);
    ::unlinkat(folder_.get(), kAnswerFile, 0);
    folder_.reset();
    ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
  }
  TaskFolder(const TaskFolder&) = delete;
  TaskFolder& operator=(const TaskFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(const char* name) const { return path_ + "/" + name; }

  void write(const char* name, const std::string& contents) {
    // O_EXCL makes the write fail if the name already exists, so nothing is overwritten, and mode
    // 0600 keeps the file to this user.
    UniqueFd fd(::openat(folder_.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) fail("Writing " + pathOf(name), errno);
    size_t written = 0;
    // write may take only part of the data, so the loop continues from the first byte not yet
    // written. Empty contents leave an empty file.
    while (written < contents.size()) {
      ssize_t n = ::write(fd.get(), contents.data() + written, contents.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("Writing " + pathOf(name), errno);
      written += static_cast<size_t>(n);
    }
  }

  // The file as UTF-8 text: nothing when it is missing, not a regular file
  // (a link is not followed, a pipe never blocks), larger than the limit or
  // not valid UTF-8.
  std::optional<std::string> readText(const char* name) const {
    BoundedFile file = readBoundedFileAt(folder_.get(), name, kAnswerFileLimit);
    if (!file.contents || !isValidUtf8(*file.contents)) return std::nullopt;
    return std::move(file.contents);
  }

 private:
  UniqueFd parent_;
  UniqueFd folder_;
  std::string name_;
  std::string path_;
};

bool isBlank(std::string_view text) {
  return whitespaceSeparated(text).empty();
}

// Turns a run without a usable answer into one message, from the most helpful cause to the least:
// a sign-in hint when the error line mentions login or auth, then the line itself, then the bare
// status.
IntelligenceError runFailure(IntelligenceProvider provider, const CLIResult& result) {
  const std::string name(displayName(provider));
  const std::string line = errorDetail(result.standardError);
  if (containsIgnoringCase(line, "login") || containsIgnoringCase(line, "logged in") ||
      containsIgnoringCase(line, "auth"))
    return IntelligenceError::providerFailed(name + " isn't signed in. Run `" + std::string(programName(provider)) +
                                             " login` in a terminal, then test again.");
  if (!line.empty()) return IntelligenceError::providerFailed(name + ": " + line);
  return IntelligenceError::providerFailed(name + " stopped without an answer (exit " + std::to_string(result.status) +
                                           ").");
}

}  // namespace

std::string runAssistantTask(const IntelligenceTask& task, IntelligenceProvider provider,
                             const IntelligenceProbe& probe, const AssistantContext& context, std::stop_token stop) {
  // Declared first so that it is destroyed last: the folder outlives the run and the reading of
  // the answer, and is removed even when something below throws.
  TaskFolder folder(context.temporaryDirectory);
  const EnvironmentMap environment =
      cliEnvironment(provider, context.appEnvironment, probe.environment, executableFolders(probe.executable));
  CLIRequest request;
  request.executable = probe.executable;
  request.environment = environment;
  request.directory = folder.path();
  request.input = taskInput(task, provider, probe.flags);
  request.timeLimit = context.taskTimeLimit(task.kind);
  if (provider == IntelligenceProvider::codex) {
    // The schema has to be on disk before the program starts, since its arguments only carry the
    // path. The answer file isn't created here; its path is just handed over.
    folder.write(kSchemaFile, task.schema);
    request.arguments = codexArguments(probe.flags, probe.codexFeatures, folder.path(), folder.pathOf(kSchemaFile),
                                       folder.pathOf(kAnswerFile));
  } else {
    request.arguments = claudeCodeArguments(task, probe.flags);
  }

  CLIResult result = runCLIProcess(*context.runner, request, stop, context.terminationGrace);
  // Checked before any output is read, so a partial answer from a run that was cut short is never
  // returned.
  if (result.timedOut) throw IntelligenceError::timedOut(std::string(displayName(provider)));

  if (provider == IntelligenceProvider::codex) {
    auto answer = folder.readText(kAnswerFile);
    // The answer file counts only when the program exited with 0 and the text isn't blank.
    if (answer && !isBlank(*answer) && result.status == 0) return *answer;
    std::string output = utf8WithReplacement(result.standardOutput);
    // Fallback when the answer file gave nothing usable: after exit 0, standard output with a "{"
    // somewhere in it is returned whole, and finding the object in it is left to the decoding.
    if (result.status == 0 && output.find('{') != std::string::npos) return output;
    throw runFailure(provider, result);
  }
  if (result.standardOutput.empty()) throw runFailure(provider, result);
  try {
    return claudeCodeAnswer(result.standardOutput, provider);
  } catch (const IntelligenceError& error) {
    // A providerFailed error already carries the provider's own message and is passed on. Other
    // kinds only say that the output couldn't be read, so the standard error text replaces them.
    if (error.kind() == IntelligenceError::Kind::providerFailed) throw;
    throw runFailure(provider, result);
  }
}

}  // namespace bm
