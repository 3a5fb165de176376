#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// The user preferences: one JSON object in
// $XDG_CONFIG_HOME/Brindlemoor/preferences.json, keys unchanged from the
// app's preference keys. Values are typed; a read of the wrong type answers
// nothing. Registered defaults answer reads of absent keys but are never
// written. Every change is queued for writing at once, atomically (see
// StateFile), and observers hear of it on the thread that made the change.
// In the file, data is {"$data": "<base64>"}; a JSON value is kept as itself
// (wrapped as {"$json": value} only when it would look like data).
// An unreadable or undecodable file is moved aside and the store starts empty.
class PreferenceStore {
 public:
  enum class Type { boolean, string, integer, real, data, json };

  explicit PreferenceStore(std::string filePath);
  ~PreferenceStore();

  const std::string& filePath() const;

  std::optional<bool> boolValue(const std::string& key) const;
  std::optional<std::string> stringValue(const std::string& key) const;
  std::optional<int64_t> intValue(const std::string& key) const;
  std::optional<double> doubleValue(const std::string& key) const;     // ints read as doubles too
  std::optional<std::string> dataValue(const std::string& key) const;  // raw bytes
  // A value kept as JSON text (for records stored whole, like "bm.sweep.last").
  std::optional<std::string> jsonValue(const std::string& key) const;

  void setBool(const std::string& key, bool value);
  // Throws std::invalid_argument when `value` is not UTF-8 (use setData).
  void setString(const std::string& key, const std::string& value);
  void setInt(const std::string& key, int64_t value);
  // Throws std::invalid_argument for a value JSON cannot hold (NaN, infinity).
  void setDouble(const std::string& key, double value);
  void setData(const std::string& key, const std::string& bytes);
  // Throws std::invalid_argument when `jsonText` is not valid JSON.
  void setJson(const std::string& key, const std::string& jsonText);
  void remove(const std::string& key);
  bool contains(const std::string& key) const;  // stored (defaults do not count)
  // The type of the stored value, else of the registered default.
  std::optional<Type> typeOf(const std::string& key) const;

  // Defaults for absent keys; later registrations replace earlier ones.
  void registerBool(const std::string& key, bool value);
  void registerString(const std::string& key, const std::string& value);
  void registerInt(const std::string& key, int64_t value);
  void registerDouble(const std::string& key, double value);

  using Observer = std::function<void(const std::string& key)>;
  // Called after a change of `key` (set to a different value, or removed).
  // Returns a token for removeObserver.
  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t token);

  // The last save error, if the most recent write failed (surfaced to the
  // settings); cleared by the next successful write.
  std::optional<std::string> lastSaveError() const;

  // Waits until every change so far has been written (or has failed).
  void flush();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bm
