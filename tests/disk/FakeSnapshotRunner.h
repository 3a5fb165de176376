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

  SnapshotCommandResult run(const std::vector<std::string>& arguments, const std::stop_token& = {}) override {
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

// snapper's JSON listing of the root configuration holding these numbers
// (and snapshot 0, the running system, as snapper always lists it).
inline std::string listingOf(const std::vector<std::string>& numbers) {
  std::string out = R"({"root": [{"number": 0, "date": "", "description": "current", "cleanup": ""})";
  for (const std::string& number : numbers)
    out += R"(, {"number": )" + number + R"(, "date": "2024-05-01 10:15:00", "description": "timeline", )" +
           R"("cleanup": "timeline"})";
  return out + "]}\n";
}

// The snapshot as that listing reads.
inline LocalSnapshot listedSnapshot(const std::string& number) {
  return LocalSnapshot{number, "timeline", "timeline", LocalSnapshots::parseDate("2024-05-01 10:15:00"), {}};
}

}  // namespace bm::test
