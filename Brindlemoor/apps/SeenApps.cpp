#include "apps/SeenApps.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "apps/AppRecords.h"
#include "fs/PathPolicy.h"
#include "platform/BoundedJson.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"

namespace bm {
namespace {

// One writer at a time in the process: a load, a merge and a save.
std::mutex& recording() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::string encodeSeenApps(const std::vector<SeenApp>& apps) {
  nlohmann::json list = nlohmann::json::array();
  for (const SeenApp& app : apps)
    list.push_back({{"identifier", app.identifier},
                    {"name", app.name},
                    {"names", app.names},
                    {"path", app.path},
                    {"firstSeen", app.firstSeen.secondsSince1970}});
  return nlohmann::json{{"version", 1}, {"apps", list}}.dump();
}

std::optional<std::vector<SeenApp>> decodeSeenApps(const std::string& text) {
  std::optional<nlohmann::json> document = parseBoundedJson(text);
  if (!document || !document->is_object()) return std::nullopt;
  auto apps = document->find("apps");
  if (apps == document->end() || !apps->is_array()) return std::nullopt;
  std::vector<SeenApp> decoded;
  for (const nlohmann::json& item : *apps) {
    if (!item.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
      auto found = item.find(key);
      return found != item.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* identifier = text("identifier");
    const std::string* name = text("name");
    const std::string* path = text("path");
    auto names = item.find("names");
    auto seen = item.find("firstSeen");
    if (!identifier || !name || !path || names == item.end() || !names->is_array() || seen == item.end() ||
        !seen->is_number())
      return std::nullopt;
    SeenApp app{*identifier, *name, {}, *path, Date::fromSeconds(seen->get<double>())};
    for (const nlohmann::json& each : *names) {
      if (!each.is_string()) return std::nullopt;
      app.names.push_back(each.get<std::string>());
    }
    decoded.push_back(std::move(app));
  }
  return decoded;
}

SeenApps::SeenApps(std::string path) : path_(std::move(path)) {}

std::string SeenApps::pathFor(const PathPolicy& paths) {
  return paths.expandCatalogTemplate("~/.local/share") + "/Brindlemoor/seen-apps.json";
}

std::vector<SeenApp> SeenApps::load() const {
  StateFile file(path_);
  const StateFile::LoadResult loaded = file.load();
  if (!loaded.contents) return {};
  std::optional<std::vector<SeenApp>> apps = decodeSeenApps(*loaded.contents);
  return apps ? std::move(*apps) : std::vector<SeenApp>{};
}

void SeenApps::record(const std::vector<InstalledApp>& apps, Date now) const {
  std::lock_guard<std::mutex> one(recording());
  StateFile file(path_);
  const StateFile::LoadResult loaded = file.load();
  std::vector<SeenApp> seen;
  if (loaded.contents) {
    if (std::optional<std::vector<SeenApp>> decoded = decodeSeenApps(*loaded.contents))
      seen = std::move(*decoded);
    else
      file.markUndecodable("not a list of seen apps");
  }
  bool added = false;
  for (const InstalledApp& app : apps) {
    if (app.kind != AppKind::appImage) continue;
    const bool known = std::any_of(seen.begin(), seen.end(), [&](const SeenApp& each) {
      return each.identifier == app.bundleIdentifier && each.path == app.bundlePath;
    });
    if (known) continue;
    seen.push_back({app.bundleIdentifier, app.name, app.nameValues, app.bundlePath, now});
    added = true;
  }
  if (!added) return;
  const size_t slash = path_.rfind('/');
  if (slash != std::string::npos && slash > 0) makeDirectories(path_.substr(0, slash));
  file.save(encodeSeenApps(seen));
}

}  // namespace bm
