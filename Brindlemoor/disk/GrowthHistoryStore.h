#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/GrowthHistoryFile.h"
#include "disk/GrowthRecords.h"

namespace bm {

// growth.json on disk. Saves are encoded and written off the caller's thread,
// one at a time and in the order asked; a save still waiting when a newer one
// comes is dropped (the newer holds everything). A file that cannot be read
// or decoded is moved aside before the first save, never overwritten.
class GrowthHistoryStore {
 public:
  using Runner = std::function<void(std::function<void()> work)>;
  using Done = std::function<void(std::optional<std::string> error)>;

  GrowthHistoryStore(std::string path, Runner runInBackground);
  ~GrowthHistoryStore();

  const std::string& path() const;

  // Nothing when the file is missing, unreadable or not a growth history.
  std::optional<GrowthHistoryStored> load();

  // `done` runs on the writing thread with nothing or the error text (which
  // the state file has logged), for this save or the newer one that took its
  // place.
  void save(std::vector<GrowthSample> samples, std::shared_ptr<const std::vector<FolderSnapshot>> snapshots, Done done);

  // Waits until every save asked for so far has landed or failed.
  void flush();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Runner run_;
};

}  // namespace bm
