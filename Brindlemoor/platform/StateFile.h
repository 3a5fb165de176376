#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bm {

// One state file of the app (journal.json, growth.json, companion.json,
// IntelligenceCache.json, preferences.json).
//
// Writes are atomic: a temporary file beside it, fsync, rename, fsync of the
// folder. All writes to one path go through one serial writer (shared by
// every StateFile of that path in the process), applied in the order they
// were requested, so an older write never lands over a newer one.
//
// A file that exists but cannot be read, or whose owner could not decode it,
// is moved aside as NAME.unreadable-YYYYMMDDTHHMMSSZ before the first save,
// never overwritten.
class StateFile {
 public:
  explicit StateFile(std::string path);
  ~StateFile();

  const std::string& path() const;

  struct LoadResult {
    std::optional<std::string> contents;  // nothing: missing or unreadable
    bool unreadable = false;              // it exists but could not be read
    std::string problem;                  // why, when unreadable
  };
  // Whether load() removes the temporary files that an earlier process
  // ended mid-save left beside it: only the file's one writer may, as
  // another process's save may be under way.
  enum class Leftovers { remove, keep };
  // Reads the whole file with readBoundedFile and the state file limit (no
  // FIFO, device, link or file larger than 64 MiB is read), after removing
  // the leftovers when asked. An unreadable file is remembered for moving
  // aside.
  LoadResult load(Leftovers leftovers = Leftovers::remove);

  // The owner could not decode what load() returned: it is moved aside before
  // the first save.
  void markUndecodable(const std::string& why);

  // Moves an unreadable/undecodable file aside now (if one is pending) and
  // returns the path it was moved to. Throws std::runtime_error when it
  // cannot be moved (a later save then fails too, never overwriting it).
  std::optional<std::string> moveAsideIfPending();

  // Writes synchronously through the file's serial writer. Throws
  // std::runtime_error ("Saving <path>: <reason>") on failure; the message is
  // also logged once (logLine). Queued writes that a newer one supersedes are
  // skipped and report the newer one's outcome.
  void save(const std::string& contents);

  // Queues a write; `done` (optional) is called on the writer thread with
  // nothing on success or the error text. With `retryAfter`, a write that
  // failed is tried again after that long, and again, until it lands or a
  // newer write supersedes it (or the last StateFile of the path goes);
  // `done` hears the outcome of every attempt. `ready` (optional) is asked
  // on the writer thread before each attempt: a reason fails the attempt
  // without writing (the owner may not write the file yet).
  using Ready = std::function<std::optional<std::string>()>;
  void saveAsync(std::string contents, std::function<void(std::optional<std::string>)> done = {},
                 std::chrono::milliseconds retryAfter = std::chrono::milliseconds::zero(), Ready ready = {});

  // Waits until every queued write of this path has landed.
  void flush();
  // No failed write of this path is tried again; waits for a write under
  // way. For an owner about to go.
  void stopRetrying();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace bm
