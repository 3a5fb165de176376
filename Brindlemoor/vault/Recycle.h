#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Trash.h"

namespace bm {

// What one move to the Trash did: each moved path as given, mapped to where
// it landed (paths that did not move are absent), and the error of the call.
// The paths the Trash refused for safety say why.
struct RecycleOutcome {
  std::map<std::string, std::string> moved;
  std::optional<std::string> error;
  std::map<std::string, TrashRefusal> refused;
  bool operator==(const RecycleOutcome&) const = default;
};

using RecycleOperation = std::function<RecycleOutcome(const std::vector<std::string>&)>;
// The same for items whose identity the caller checked: each moves only while
// it is still that object.
using CheckedRecycleOperation = std::function<RecycleOutcome(const std::vector<TrashRequest>&)>;

// The one way anything leaves its place: a batch into the user's Trash
// (bm::Trash::system() unless a test gives its own), never deleted, never
// copied. Runs on the caller's thread (the main thread in the app). The
// error joins the reasons of the items that stayed, one after another.
RecycleOutcome recycleURLs(const std::vector<std::string>& paths);
RecycleOutcome recycleURLs(const std::vector<std::string>& paths, Trash& trash);
RecycleOutcome recycleCheckedItems(const std::vector<TrashRequest>& items);
RecycleOutcome recycleCheckedItems(const std::vector<TrashRequest>& items, Trash& trash);

}  // namespace bm
