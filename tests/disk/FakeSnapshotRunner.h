#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk/LocalSnapshots.h"

namespace bm::test {

// Answers each run with the next recorded result (or throws its text) and
// keeps the arguments it was given.
class FakeRunner final : public SnapshotCommandRunner {
 public:
  struct Answer {
    SnapshotCommandResult result;
    std::optional<std::string> throws;
  };
  std::deque<Answer> answers;
  std::vector<std::vector<std::string>> calls;
  std::function<void()> onRun;
  std::mutex mutex;

  void add(int32_t status, std::string out, std::string err = {}) {
    answers.push_back({{status, std::move(out), std::move(err)}, std::nullopt});
  }
  void addThrow(std::string text) { answers.push_back({{}, std::move(text)}); }

  bool available = true;
  bool isAvailable() const override { return available; }

  SnapshotCommandResult run(const std::vector<std::string>& arguments) override {
    std::lock_guard lock(mutex);
    calls.push_back(arguments);
    if (onRun) onRun();
    if (answers.empty()) throw std::runtime_error("no recorded answer");
    Answer answer = answers.front();
    answers.pop_front();
    if (answer.throws) throw std::runtime_error(*answer.throws);
    return answer.result;
  }
};

// The tool's listing of these stamps, after its header line.
inline std::string listingOf(const std::vector<std::string>& stamps) {
  std::string out = "Snapshots for disk /:\n";
  for (const std::string& stamp : stamps) out += "com.apple.TimeMachine." + stamp + ".local\n";
  return out;
}

}  // namespace bm::test
