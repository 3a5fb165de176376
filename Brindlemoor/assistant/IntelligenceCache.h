#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "assistant/IntelligenceProvider.h"
#include "platform/Date.h"

namespace bm {

class StateFile;
struct ExplainRequest;

// Explanations by request key, kept 30 days and at most 400 of them, in
// IntelligenceCache.json: one object of key to {"sentence", "date"}, the date
// in seconds since 2001-01-01 UTC. Used from one thread (the assistant
// center's); the file is written through its state file's serial writer.
class IntelligenceCache {
 public:
  struct Entry {
    std::string sentence;
    Date date;
    bool operator==(const Entry&) const = default;
  };

  static constexpr double maximumAgeSeconds = 2592000;  // 30 days
  static constexpr size_t maximumEntries = 400;

  // Without a file the cache lives in memory only.
  explicit IntelligenceCache(std::optional<std::string> filePath, std::function<Date()> now = Date::now);
  ~IntelligenceCache();

  std::optional<std::string> sentence(const std::string& key);
  // Returns whether the change should be saved (the cache has a file).
  bool store(const std::string& sentence, const std::string& key);
  // Removes one entry (a stale or no longer verified one); no save.
  void remove(const std::string& key);

  // Writes every entry now, through the writer (the write itself happens off
  // this thread). Nothing without a file.
  void save();
  // Waits for the writes queued so far.
  void flush();

  const std::map<std::string, Entry>& entries();
  const std::optional<std::string>& filePath() const { return filePath_; }
  // The last write's failure, cleared by a successful write.
  std::optional<std::string> lastSaveError() const;

  std::string encoded() const;

 private:
  void load();

  std::optional<std::string> filePath_;
  std::function<Date()> now_;
  std::unique_ptr<StateFile> file_;
  std::map<std::string, Entry> entries_;
  bool loaded_ = false;
  struct SaveState;
  std::shared_ptr<SaveState> saveState_;
};

// SHA-256 (hex) of "v1", the provider, the path, the modification second,
// the size bucket (factor 1.1), the verdict and the markers, joined by U+001F.
std::string explainCacheKey(const ExplainRequest& request, IntelligenceProvider provider);

}  // namespace bm
