/*
 * Keeps a JSON list of the AppImages seen on this machine, so that they are still known once they
 * are gone. record() loads the list, adds AppImages not yet in it and saves it, under a lock
 * shared by the whole process; load() gives the list back. encodeSeenApps and decodeSeenApps turn
 * it into text and back, storing names and paths that are not plain UTF-8 a second time in base64.
 * Decoding is all or nothing: one malformed item rejects the whole list.
 */
#include "apps/SeenApps.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "apps/AppRecords.h"
#include "fs/PathPolicy.h"
#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// One writer at a time in the process: a load, a merge and a save.
std::mutex& recording() {
  // One mutex serves all SeenApps objects, since two of them may be set to the same path. As a
  // local static it is created on first use, which C++ guarantees to happen once even with several
  // threads.
  static std::mutex lock;
  return lock;
}

// Whether text holds bytes that its readable form cannot: bytes that are not
// UTF-8 are written as U+FFFD, and a U+FFFD of its own would read the same.
bool needsExactBytes(std::string_view text) {
  return !isValidUtf8(text) || text.find("\xEF\xBF\xBD") != std::string_view::npos;
}

// A text readable as JSON, and its exact bytes in base64 beside it
// ("<key>Bytes") when the readable form cannot hold them.
void putText(nlohmann::json& object, const std::string& key, const std::string& text) {
  if (!needsExactBytes(text)) {
    object[key] = text;
    return;
  }
  // The JSON library throws when it writes a string that is not valid UTF-8, so the replaced form
  // goes here. A path with the byte 0xFF gets U+FFFD in "path" and its true bytes in "pathBytes".
  object[key] = utf8WithReplacement(text);
  object[key + "Bytes"] = base64Encode(text);
}

// The exact bytes of "<key>Bytes" when it holds base64, else `readable`.
std::string exactText(const nlohmann::json& object, const std::string& key, const std::string& readable) {
  auto bytes = object.find(key + "Bytes");
  if (bytes == object.end() || !bytes->is_string()) return readable;
  std::optional<std::string> exact = base64Decode(bytes->get_ref<const std::string&>());
  // Text that is not base64, or that decodes to nothing, falls back to the readable form, so a
  // damaged extra field does not cost the record.
  return exact && !exact->empty() ? std::move(*exact) : readable;
}

}  // namespace

std::string encodeSeenApps(const std::vector<SeenApp>& apps) {
  nlohmann::json list = nlohmann::json::array();
  for (const SeenApp& app : apps) {
    nlohmann::json item = nlohmann::json::object();
    putText(item, "identifier", app.identifier);
    putText(item, "name", app.name);
    nlohmann::json names = nlohmann::json::array();
    nlohmann::json exactNames = nlohmann::json::array();
    bool anyExact = false;
    for (const std::string& name : app.names) {
      const bool exact = needsExactBytes(name);
      anyExact = anyExact || exact;
      names.push_back(exact ? utf8WithReplacement(name) : name);
      // Keeps this array in step with "names": a null stands where the readable form is exact
      // already. For two names of which the second needs its bytes, it holds null and then the
      // base64 text.
      exactNames.push_back(exact ? nlohmann::json(base64Encode(name)) : nlohmann::json(nullptr));
    }
    item["names"] = std::move(names);
    // Left out when every name is exact, so ordinary records stay free of it.
    if (anyExact) item["namesBytes"] = std::move(exactNames);
    putText(item, "path", app.path);
    item["firstSeen"] = app.firstSeen.secondsSince1970;
    list.push_back(std::move(item));
  }
  return nlohmann::json{{"version", 1}, {"apps", list}}.dump();
}

std::optional<std::vector<SeenApp>> decodeSeenApps(const std::string& text) {
  std::optional<nlohmann::json> document = parseBoundedJson(text);
  if (!document || !document->is_object()) return std::nullopt;
  auto apps = document->find("apps");
  if (apps == document->end() || !apps->is_array()) return std::nullopt;
  // Checked before any item is decoded, so an overlong list is turned away without building its
  // records.
  if (apps->size() > kMostSeenApps) return std::nullopt;
  std::vector<SeenApp> decoded;
  for (const nlohmann::json& item : *apps) {
    if (!item.is_object()) return std::nullopt;
    // Gives a pointer into `document` without copying, or null when the key is missing or holds no
    // string. It stays valid as long as the document is neither changed nor destroyed.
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
    if (names->size() > kMostNamesPerApp) return std::nullopt;
    SeenApp app{exactText(item, "identifier", *identifier),
                exactText(item, "name", *name),
                {},
                exactText(item, "path", *path),
                Date::fromSeconds(seen->get<double>())};
    auto exactNames = item.find("namesBytes");
    // Exact names are paired with readable ones by index, so an array of another length cannot be
    // matched up and is ignored as a whole.
    const bool withExact = exactNames != item.end() && exactNames->is_array() && exactNames->size() == names->size();
    for (size_t i = 0; i < names->size(); ++i) {
      const nlohmann::json& each = (*names)[i];
      if (!each.is_string()) return std::nullopt;
      std::string text = each.get<std::string>();
      if (withExact && (*exactNames)[i].is_string())
        if (std::optional<std::string> exact = base64Decode((*exactNames)[i].get_ref<const std::string&>());
            exact && !exact->empty())
          text = std::move(*exact);
      app.names.push_back(std::move(text));
    }
    decoded.push_back(std::move(app));
  }
  return decoded;
}

SeenApps::SeenApps(std::string path) : path_(std::move(path)) {}

std::string SeenApps::pathFor(const PathPolicy& paths) {
  return paths.expandCatalogTemplate("~/.local/share") + "/Brindlemoor/seen-apps.json";
}

// A file of exactly the limit still passes, and one whose status cannot be read does not count as
// too large.
bool SeenApps::tooLarge() const {
  const std::optional<FileStatus> status = statPath(path_);
  return status && status->size > kMostSeenAppsBytes;
}

// A missing, oversized or undecodable file gives an empty list here, so the caller cannot tell
// these from a list with nothing in it.
std::vector<SeenApp> SeenApps::load() const {
  if (tooLarge()) {
    logLine("apps", "Not read: " + path_ + " is larger than any machine's list of AppImages");
    return {};
  }
  StateFile file(path_);
  const StateFile::LoadResult loaded = file.load();
  if (!loaded.contents) return {};
  std::optional<std::vector<SeenApp>> apps = decodeSeenApps(*loaded.contents);
  return apps ? std::move(*apps) : std::vector<SeenApp>{};
}

void SeenApps::record(const std::vector<InstalledApp>& apps, Date now) const {
  // Held until the save is done. Without it, two calls could load the same list and the later save
  // would drop what the earlier one added.
  std::lock_guard<std::mutex> one(recording());
  StateFile file(path_);
  const bool oversized = tooLarge();
  // An oversized file is not read at all. The list then starts empty, and the state file is told
  // why before anything is saved over it.
  const StateFile::LoadResult loaded = oversized ? StateFile::LoadResult{} : file.load();
  if (oversized) file.markUndecodable("larger than any machine's list of AppImages");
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
    // Identifier and path must both agree, so an AppImage moved to another folder gets a record of
    // its own. A known one is left as it is and keeps its first date.
    const bool known = std::any_of(seen.begin(), seen.end(), [&](const SeenApp& each) {
      return each.identifier == app.appId && each.path == app.appPath;
    });
    if (known) continue;
    seen.push_back({app.appId, app.name, app.nameValues, app.appPath, now});
    added = true;
  }
  // With nothing new the file is not written, even when its old contents could not be used.
  if (!added) return;
  // The newest sightings are kept within the bound.
  if (seen.size() > kMostSeenApps) {
    // Sorted newest first, so that resize cuts off the oldest. Among equal dates the stable sort
    // keeps the present order, in which records already stored come before those just added.
    std::stable_sort(seen.begin(), seen.end(), [](const SeenApp& a, const SeenApp& b) {
      return a.firstSeen.secondsSince1970 > b.firstSeen.secondsSince1970;
    });
    seen.resize(kMostSeenApps);
  }
  const size_t slash = path_.rfind('/');
  // A path without a slash, or with its only slash at the start, has no parent folder that would
  // need to be made.
  if (slash != std::string::npos && slash > 0) makeDirectories(path_.substr(0, slash));
  file.save(encodeSeenApps(seen));
}

}  // namespace bm
