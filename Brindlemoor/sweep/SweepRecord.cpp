/*
 * Keeps the record of the last sweep in step with reclaims and carries it to and from JSON text.
 * deductMoved lowers the live tiles, while beforeReclaim goes back to the tiles saved beside them.
 * The encoder and the decoder must agree on key names and on the date shift. Both return nothing
 * instead of a partial result, so a caller gets a whole record or none.
 */
#include "sweep/SweepRecord.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/SaturatingAdd.h"
#include "platform/BoundedJson.h"

namespace bm {
namespace {

// Records count dates from 2001-01-01 00:00:00 UTC.

using nlohmann::json;

// Takes a whole number written as floating point as well: 3.0 gives 3, while 3.5 and -1 give
// nothing. The upper bound is 2 to the 64th and is excluded, because casting a double that large
// to uint64_t is undefined.
std::optional<uint64_t> unsignedValue(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (number >= 0 && number < 18446744073709551616.0 && std::floor(number) == number)
      return static_cast<uint64_t>(number);
  }
  return std::nullopt;
}

}  // namespace

void SweepRecord::deductMoved(uint64_t moved, SweepTile::Kind kind) {
  const std::string raw = SweepTile::rawValue(kind);
  for (auto it = tiles.begin(); it != tiles.end(); ++it) {
    if (it->kind != raw) continue;
    // Taking the smaller amount keeps the unsigned count from wrapping: 500 moved from a tile of
    // 300 takes 300, and the other 200 is not taken from another tile.
    it->bytes -= std::min(moved, it->bytes);
    // Erasing invalidates the iterator, so the loop must not go on after this; the return below
    // sees to that.
    if (it->bytes == 0) tiles.erase(it);
    return;
  }
}

uint64_t SweepRecord::comingBackBytes() const {
  uint64_t total = 0;
  for (const Tile& tile : tiles)
    if (tile.comesBack) total = saturatingAdd(total, tile.bytes);
  return total;
}

SweepRecord SweepRecord::beforeReclaim() const {
  SweepRecord before = *this;
  // Does not check reclaimEntry: on a record without a reclaim the result gets whatever
  // tilesBeforeReclaim holds, which is empty by default. The copy has to come before that list is
  // cleared.
  before.tiles = tilesBeforeReclaim;
  before.reclaimEntry.reset();
  before.tilesBeforeReclaim.clear();
  return before;
}

namespace {

json encodeTiles(const std::vector<SweepRecord::Tile>& tiles) {
  json array = json::array();
  for (const SweepRecord::Tile& tile : tiles)
    array.push_back({{"kind", tile.kind}, {"title", tile.title}, {"bytes", tile.bytes}, {"comesBack", tile.comesBack}});
  return array;
}

// One bad entry rejects the whole list, so a damaged record cannot come back with fewer tiles and
// a smaller total.
std::optional<std::vector<SweepRecord::Tile>> decodeTiles(const json& tiles) {
  if (!tiles.is_array()) return std::nullopt;
  std::vector<SweepRecord::Tile> decoded;
  for (const json& entry : tiles) {
    if (!entry.is_object()) return std::nullopt;
    auto kind = entry.find("kind");
    auto title = entry.find("title");
    auto bytes = entry.find("bytes");
    auto comesBack = entry.find("comesBack");
    if (kind == entry.end() || !kind->is_string() || title == entry.end() || !title->is_string() ||
        bytes == entry.end() || comesBack == entry.end() || !comesBack->is_boolean())
      return std::nullopt;
    auto tileBytes = unsignedValue(*bytes);
    if (!tileBytes) return std::nullopt;
    decoded.push_back({kind->get<std::string>(), title->get<std::string>(), *tileBytes, comesBack->get<bool>()});
  }
  return decoded;
}

}  // namespace

std::optional<std::string> encodeSweepRecord(const SweepRecord& record) {
  const double date = record.date.secondsSince1970 - kSecondsFrom1970To2001;
  // JSON has no NaN or infinity, and the library would write null instead. A null date could not
  // be read back, and a null duration would silently read as none.
  if (!std::isfinite(date) || (record.duration && !std::isfinite(*record.duration))) return std::nullopt;
  json object = json::object();
  object["date"] = date;
  if (record.duration) object["duration"] = *record.duration;
  object["itemsSeen"] = record.itemsSeen;
  object["tiles"] = encodeTiles(record.tiles);
  if (record.reclaimEntry)
    object["reclaim"] = {{"entry", *record.reclaimEntry}, {"tiles", encodeTiles(record.tilesBeforeReclaim)}};
  try {
    return object.dump();
  } catch (const json::exception&) {
    return std::nullopt;  // a text that is not UTF-8
  }
}

std::optional<SweepRecord> decodeSweepRecord(const std::string& text) {
  const std::optional<json> parsed = parseBoundedJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json& object = *parsed;
  SweepRecord record;

  auto date = object.find("date");
  if (date == object.end() || !date->is_number()) return std::nullopt;
  // Adds back what the encoder subtracted: a stored 0 is the start of 2001.
  record.date = Date::fromSeconds(date->get<double>() + kSecondsFrom1970To2001);

  if (auto duration = object.find("duration"); duration != object.end() && !duration->is_null()) {
    if (!duration->is_number()) return std::nullopt;
    record.duration = duration->get<double>();
  }

  auto items = object.find("itemsSeen");
  if (items == object.end()) return std::nullopt;
  auto itemsSeen = unsignedValue(*items);
  if (!itemsSeen) return std::nullopt;
  record.itemsSeen = *itemsSeen;

  auto tiles = object.find("tiles");
  if (tiles == object.end()) return std::nullopt;
  std::optional<std::vector<SweepRecord::Tile>> decoded = decodeTiles(*tiles);
  if (!decoded) return std::nullopt;
  record.tiles = std::move(*decoded);

  // Without this key the record has no reclaim. When it is there, even as null, it must be an
  // object with both the entry and its tiles, so the two fields are set together or not at all.
  if (auto reclaim = object.find("reclaim"); reclaim != object.end()) {
    if (!reclaim->is_object()) return std::nullopt;
    auto entry = reclaim->find("entry");
    auto before = reclaim->find("tiles");
    if (entry == reclaim->end() || !entry->is_string() || before == reclaim->end()) return std::nullopt;
    std::optional<std::vector<SweepRecord::Tile>> beforeTiles = decodeTiles(*before);
    if (!beforeTiles) return std::nullopt;
    record.reclaimEntry = entry->get<std::string>();
    record.tilesBeforeReclaim = std::move(*beforeTiles);
  }
  return record;
}

}  // namespace bm
