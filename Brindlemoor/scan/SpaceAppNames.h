#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace bm {

// App identifier → the installed app's display name, remembered for the
// life of the space map model, "no such app" included. Safe from any thread;
// the lookups themselves run without the lock.
class SpaceAppNames {
 public:
  // Where the app with this identifier is installed, if anywhere.
  using Locate = std::function<std::optional<std::string>(const std::string& appId)>;
  // The name shown for the app at this path.
  using NameAt = std::function<std::string(const std::string& path)>;

  // The application folders' lookup (ApplicationDirectory) for `home`.
  explicit SpaceAppNames(const std::string& home);
  SpaceAppNames(Locate locate, NameAt nameAt);
  SpaceAppNames(const SpaceAppNames&) = delete;
  SpaceAppNames& operator=(const SpaceAppNames&) = delete;

  // The display name; nothing when no app has the
  // identifier or its name is empty. Letter case of the identifier does not
  // matter; the first caller's spelling is the one looked up.
  std::optional<std::string> displayName(const std::string& appId);

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::optional<std::string>> cache_;  // by lower-cased identifier
  Locate locate_;
  NameAt nameAt_;
};

}  // namespace bm
