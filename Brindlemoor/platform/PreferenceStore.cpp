/*
 * Keeps typed preferences in memory as one JSON object and mirrors changes to a state file. The
 * constructor loads the file once; reads then look in the stored values first and the defaults
 * second. Setters go through State::set, which changes the map, queues a save of the whole object
 * and calls the observers. One mutex guards values, defaults and observers, while the save result
 * has its own.
 */
#include "platform/PreferenceStore.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"

namespace bm {
namespace {

using json = nlohmann::json;

constexpr const char* kDataKey = "$data";
constexpr const char* kJsonKey = "$json";

bool isWrapper(const json& value, const char* key) {
  return value.is_object() && value.size() == 1 && value.contains(key);
}

// nlohmann compares numbers across types, so 1 == 1.0 holds. The type check makes replacing an
// integer by an equal real count as a change.
bool sameValue(const json& a, const json& b) {
  return a.type() == b.type() && a == b;
}

}  // namespace

struct PreferenceStore::State {
  // The file member is declared first, so it gets the path before the move; swapping the two
  // members would hand it a moved-from string.
  explicit State(std::string path) : file(path), filePath(std::move(path)) {}

  StateFile file;
  std::string filePath;
  mutable std::mutex mutex;
  json values = json::object();
  std::map<std::string, json> defaults;
  std::map<uint64_t, Observer> observers;
  uint64_t nextToken = 1;
  // Shared with the writer's completion callbacks.
  struct SaveStatus {
    std::mutex mutex;
    std::optional<std::string> lastError;
  };
  // The callback holds this pointer and not State, so a late completion still has a live object to
  // write to.
  std::shared_ptr<SaveStatus> saveStatus = std::make_shared<SaveStatus>();

  // The stored value, else the default; nullptr when neither exists.
  const json* lookup(const std::string& key) const {
    if (auto it = values.find(key); it != values.end()) return &*it;
    if (auto it = defaults.find(key); it != defaults.end()) return &it->second;
    return nullptr;
  }

  // Every setter funnels through here: store, queue the write, then notify
  // outside the lock. Nothing happens when the value is already there.
  void set(const std::string& key, std::optional<json> value) {
    std::vector<Observer> toNotify;
    {
      std::lock_guard lock(mutex);
      bool changed;
      if (value) {
        auto it = values.find(key);
        changed = it == values.end() || !sameValue(*it, *value);
        if (changed) values[key] = std::move(*value);
      } else {
        // No value means removal; erasing an absent key is no change, even when a default exists
        // for it.
        changed = values.erase(key) > 0;
      }
      if (!changed) return;
      queueSaveLocked();
      // Copies let a callback read the store or add and remove observers without deadlocking. An
      // observer removed by another thread after this point may still get this call.
      for (auto& entry : observers) toNotify.push_back(entry.second);
    }
    for (auto& observer : toNotify) observer(key);
  }

  // The caller holds the mutex: dump reads the values, and queuing under the same lock keeps saves
  // in the order of the changes.
  void queueSaveLocked() {
    file.saveAsync(values.dump(2) + "\n", [status = saveStatus](std::optional<std::string> error) {
      std::lock_guard lock(status->mutex);
      status->lastError = std::move(error);
    });
  }
};

PreferenceStore::PreferenceStore(std::string filePath) : state_(std::make_unique<State>(std::move(filePath))) {
  StateFile::LoadResult loaded = state_->file.load();
  if (loaded.unreadable) {
    logLine("PreferenceStore", "Cannot read " + state_->filePath + ": " + loaded.problem + "; starting empty");
    return;
  }
  if (!loaded.contents) return;
  // Stands as the reason when the text parses but its top level is, say, an array.
  std::string why = "not a JSON object";
  std::optional<json> parsed = parseBoundedJson(*loaded.contents, &why);
  if (!parsed || !parsed->is_object()) {
    state_->file.markUndecodable(why);
    logLine("PreferenceStore", "Cannot decode " + state_->filePath + " (" + why + "); starting empty");
    return;
  }
  state_->values = std::move(*parsed);
}

PreferenceStore::~PreferenceStore() {
  flush();
}

const std::string& PreferenceStore::filePath() const {
  return state_->filePath;
}

std::optional<bool> PreferenceStore::boolValue(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  // The pointer leads into the maps, so the lock stays held until the value is copied out. A
  // stored value of another type hides the default: the answer is nothing.
  const json* value = state_->lookup(key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::string> PreferenceStore::stringValue(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  const json* value = state_->lookup(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int64_t> PreferenceStore::intValue(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  const json* value = state_->lookup(key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  // Unsigned numbers count as integers too. 9223372036854775808, one above INT64_MAX, would turn
  // negative as int64_t, so it answers nothing.
  if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return value->get<int64_t>();
}

std::optional<double> PreferenceStore::doubleValue(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  const json* value = state_->lookup(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<std::string> PreferenceStore::dataValue(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  const json* value = state_->lookup(key);
  // The wrapper check comes first because operator[] on a const object needs the key to exist.
  if (!value || !isWrapper(*value, kDataKey) || !(*value)[kDataKey].is_string()) return std::nullopt;
  return base64Decode((*value)[kDataKey].get_ref<const std::string&>());
}

std::optional<std::string> PreferenceStore::jsonValue(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  const json* value = state_->lookup(key);
  if (!value) return std::nullopt;
  // Undoes the wrapping of setJson, so the caller gets back the value it stored.
  if (isWrapper(*value, kJsonKey)) return (*value)[kJsonKey].dump();
  return value->dump();
}

std::optional<PreferenceStore::Type> PreferenceStore::typeOf(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  const json* value = state_->lookup(key);
  if (!value) return std::nullopt;
  if (value->is_boolean()) return Type::boolean;
  if (value->is_string()) return Type::string;
  // Must come before is_number, which is true for integers as well.
  if (value->is_number_integer()) return Type::integer;
  if (value->is_number()) return Type::real;
  if (isWrapper(*value, kDataKey)) return Type::data;
  return Type::json;
}

void PreferenceStore::setBool(const std::string& key, bool value) {
  state_->set(key, json(value));
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
  json text(value);
  // dump throws on text that is not UTF-8. Trying it here refuses the text before it is stored;
  // otherwise the save would throw with the value already in the map.
  try {
    (void)text.dump();
  } catch (const json::exception&) {
    throw std::invalid_argument("Preference " + key + ": the text is not UTF-8");
  }
  state_->set(key, std::move(text));
}

void PreferenceStore::setInt(const std::string& key, int64_t value) {
  state_->set(key, json(value));
}

void PreferenceStore::setDouble(const std::string& key, double value) {
  // nlohmann writes NaN and infinity as null, so the number would be lost on the next load.
  if (!std::isfinite(value)) throw std::invalid_argument("Preference " + key + ": not a finite number");
  state_->set(key, json(value));
}

void PreferenceStore::setData(const std::string& key, const std::string& bytes) {
  state_->set(key, json{{kDataKey, base64Encode(bytes)}});
}

void PreferenceStore::setJson(const std::string& key, const std::string& jsonText) {
  // The false argument turns off parse exceptions; a failed parse comes back as a discarded value.
  json parsed = json::parse(jsonText, nullptr, false);
  if (parsed.is_discarded()) throw std::invalid_argument("Preference " + key + ": not valid JSON");
  // Wrapping covers both markers: {"$json": 1} is stored as {"$json": {"$json": 1}}, so jsonValue
  // strips one layer and answers the original.
  if (isWrapper(parsed, kDataKey) || isWrapper(parsed, kJsonKey)) parsed = json{{kJsonKey, std::move(parsed)}};
  state_->set(key, std::move(parsed));
}

void PreferenceStore::remove(const std::string& key) {
  state_->set(key, std::nullopt);
}

bool PreferenceStore::contains(const std::string& key) const {
  std::lock_guard lock(state_->mutex);
  return state_->values.contains(key);
}

// Registering calls no observer, even when it changes what a read of the key answers.
void PreferenceStore::registerBool(const std::string& key, bool value) {
  std::lock_guard lock(state_->mutex);
  state_->defaults[key] = value;
}

void PreferenceStore::registerString(const std::string& key, const std::string& value) {
  std::lock_guard lock(state_->mutex);
  state_->defaults[key] = value;
}

void PreferenceStore::registerInt(const std::string& key, int64_t value) {
  std::lock_guard lock(state_->mutex);
  state_->defaults[key] = value;
}

void PreferenceStore::registerDouble(const std::string& key, double value) {
  std::lock_guard lock(state_->mutex);
  state_->defaults[key] = value;
}

uint64_t PreferenceStore::addObserver(Observer observer) {
  std::lock_guard lock(state_->mutex);
  // Tokens count up from 1 and are not handed out again after removal, so a stale one cannot
  // remove a later observer.
  uint64_t token = state_->nextToken++;
  state_->observers.emplace(token, std::move(observer));
  return token;
}

void PreferenceStore::removeObserver(uint64_t token) {
  std::lock_guard lock(state_->mutex);
  state_->observers.erase(token);
}

std::optional<std::string> PreferenceStore::lastSaveError() const {
  // This is the lock the completion callback takes, not the one that guards the values.
  std::lock_guard lock(state_->saveStatus->mutex);
  return state_->saveStatus->lastError;
}

void PreferenceStore::flush() {
  // Waits without holding the mutex, so other threads can go on reading and setting values.
  state_->file.flush();
}

}  // namespace bm
