#include "assistant/IntelligenceCache.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "assistant/IntelligenceFacts.h"
#include "assistant/JsonText.h"
#include "base/HexString.h"
#include "platform/BoundedJson.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "platform/Sha256.h"
#include "platform/StateFile.h"

namespace bm {

struct IntelligenceCache::SaveState {
  mutable std::mutex mutex;
  std::optional<std::string> lastError;
};

IntelligenceCache::IntelligenceCache(std::optional<std::string> filePath, std::function<Date()> now)
    : filePath_(std::move(filePath)), now_(std::move(now)), saveState_(std::make_shared<SaveState>()) {
  if (filePath_) file_ = std::make_unique<StateFile>(*filePath_);
}

IntelligenceCache::~IntelligenceCache() = default;

void IntelligenceCache::load() {
  if (loaded_) return;
  loaded_ = true;
  if (!file_) return;
  StateFile::LoadResult result = file_->load();
  if (!result.contents) return;
  auto parsed = parseBoundedJson(*result.contents);
  std::map<std::string, Entry> decoded;
  bool readable = parsed && parsed->is_object();
  if (readable) {
    for (const auto& [key, value] : parsed->items()) {
      auto sentence = value.is_object() ? value.find("sentence") : value.end();
      auto date = value.is_object() ? value.find("date") : value.end();
      if (!value.is_object() || sentence == value.end() || !sentence->is_string() || date == value.end() ||
          !date->is_number()) {
        readable = false;
        break;
      }
      decoded[key] = {sentence->get<std::string>(), Date::fromSeconds(date->get<double>() + kSecondsFrom1970To2001)};
    }
  }
  if (!readable) {
    file_->markUndecodable("not a cache of explanations");
    return;
  }
  const Date now = now_();
  for (auto& [key, entry] : decoded)
    if (now.secondsSince(entry.date) < maximumAgeSeconds) entries_.emplace(key, std::move(entry));
}

std::optional<std::string> IntelligenceCache::sentence(const std::string& key) {
  load();
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  if (now_().secondsSince(found->second.date) < maximumAgeSeconds) return found->second.sentence;
  entries_.erase(found);
  return std::nullopt;
}

bool IntelligenceCache::store(const std::string& sentence, const std::string& key) {
  load();
  entries_[key] = {sentence, now_()};
  if (entries_.size() > maximumEntries) {
    std::vector<std::map<std::string, Entry>::iterator> byDate;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) byDate.push_back(it);
    std::sort(byDate.begin(), byDate.end(), [](auto a, auto b) { return a->second.date < b->second.date; });
    const size_t excess = entries_.size() - maximumEntries;
    for (size_t i = 0; i < excess; ++i) entries_.erase(byDate[i]);
  }
  return file_ != nullptr;
}

void IntelligenceCache::remove(const std::string& key) {
  load();
  entries_.erase(key);
}

const std::map<std::string, IntelligenceCache::Entry>& IntelligenceCache::entries() {
  load();
  return entries_;
}

std::string IntelligenceCache::encoded() const {
  nlohmann::json file = nlohmann::json::object();
  for (const auto& [key, entry] : entries_)
    file[key] = {{"date", entry.date.secondsSince1970 - kSecondsFrom1970To2001}, {"sentence", entry.sentence}};
  return compactJson(file);
}

void IntelligenceCache::save() {
  if (!file_) return;
  load();
  // The folder may have gone (or never been made): it is made again.
  const size_t slash = filePath_->rfind('/');
  if (slash != std::string::npos && slash > 0) {
    try {
      makeDirectories(filePath_->substr(0, slash));
    } catch (const std::exception& e) {
      logLine("IntelligenceCache", e.what());
    }
  }
  file_->saveAsync(encoded(), [state = saveState_](std::optional<std::string> error) {
    std::lock_guard lock(state->mutex);
    state->lastError = std::move(error);
  });
}

void IntelligenceCache::flush() {
  if (file_) file_->flush();
}

std::optional<std::string> IntelligenceCache::lastSaveError() const {
  std::lock_guard lock(saveState_->mutex);
  return saveState_->lastError;
}

std::string explainCacheKey(const ExplainRequest& request, IntelligenceProvider provider) {
  constexpr double kLogOfBucketFactor = 0.09531017980432493;
  const std::string modified =
      request.modified ? std::to_string(static_cast<int64_t>(std::trunc(request.modified->secondsSince1970))) : "-";
  const uint64_t bucket = request.physicalBytes == 0
                              ? 0
                              : static_cast<uint64_t>(std::floor(std::log(static_cast<double>(request.physicalBytes)) /
                                                                 kLogOfBucketFactor));
  std::string markers;
  for (size_t i = 0; i < request.markers.size(); ++i) {
    if (i > 0) markers += ',';
    markers += request.markers[i];
  }
  const std::string separator = "\x1f";
  const std::string text = "v1" + separator + std::string(rawValue(provider)) + separator + request.displayPath +
                           separator + modified + separator + std::to_string(bucket) + separator +
                           request.catalogVerdict.value_or("-") + separator + markers;
  return hexString(sha256(text));
}

}  // namespace bm
