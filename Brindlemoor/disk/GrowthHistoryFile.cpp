#include "disk/GrowthHistoryFile.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace bm {
namespace {

using Json = nlohmann::json;

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else
    return 0;
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20)
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
        else
          out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

int64_t wholeSeconds(Date date) {
  const double t = std::trunc(date.secondsSince1970);
  if (!(t > -9.2e18)) return std::numeric_limits<int64_t>::min();
  if (!(t < 9.2e18)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(t);
}

const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<uint64_t> unsignedValue(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (d >= 0 && d < 18446744073709551616.0 && std::trunc(d) == d) return static_cast<uint64_t>(d);
  }
  return std::nullopt;
}

std::optional<int64_t> signedValue(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
  if (auto u = unsignedValue(value); u && *u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(*u);
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d) return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

const std::string* stringValue(const Json* value) {
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::optional<FolderSnapshot::Folder> decodeFolder(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const std::string* label = stringValue(member(json, "label"));
  const std::string* key = stringValue(member(json, "key"));
  const std::string* path = stringValue(member(json, "path"));
  const std::optional<uint64_t> bytes = unsignedValue(member(json, "bytes"));
  if (!label || !key || !path || !bytes) return std::nullopt;
  return FolderSnapshot::Folder(*label, *key, *path, *bytes);
}

std::optional<FolderSnapshot> decodeSnapshot(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const Json* date = member(json, "date");
  const std::string* source = stringValue(member(json, "source"));
  const Json* folders = member(json, "folders");
  if (!date || !date->is_number() || !source || !folders || !folders->is_array()) return std::nullopt;
  FolderSnapshot snapshot;
  snapshot.date = Date{date->get<double>()};
  const auto parsed = parseFolderSnapshotSource(*source);
  if (!parsed) return std::nullopt;
  snapshot.source = *parsed;
  snapshot.folders.reserve(folders->size());
  for (const Json& folder : *folders) {
    auto decoded = decodeFolder(folder);
    if (!decoded) return std::nullopt;
    snapshot.folders.push_back(std::move(*decoded));
  }
  return snapshot;
}

}  // namespace

GrowthHistoryStored::Sample GrowthHistoryStored::stored(const GrowthSample& sample) {
  return {wholeSeconds(sample.date), sample.free, sample.available, sample.capacity};
}

GrowthSample GrowthHistoryStored::sample(const Sample& stored) {
  return GrowthSample(Date{static_cast<double>(stored.t)}, stored.f, stored.a, stored.c);
}

std::string encodeGrowthHistory(const std::vector<GrowthSample>& samples,
                                const std::vector<FolderSnapshot>& snapshots) {
  std::string out;
  out.reserve(64 + samples.size() * 64);
  auto sink = std::back_inserter(out);
  out += R"({"version":1,"samples":[)";
  for (size_t i = 0; i < samples.size(); ++i) {
    const GrowthHistoryStored::Sample s = GrowthHistoryStored::stored(samples[i]);
    fmt::format_to(sink, R"({}{{"t":{},"f":{},"a":{},"c":{}}})", i ? "," : "", s.t, s.f, s.a, s.c);
  }
  out += R"(],"snapshots":[)";
  for (size_t i = 0; i < snapshots.size(); ++i) {
    const FolderSnapshot& snapshot = snapshots[i];
    const double date = std::isfinite(snapshot.date.secondsSince1970) ? snapshot.date.secondsSince1970 : 0;
    fmt::format_to(sink, R"({}{{"date":{},"source":"{}","folders":[)", i ? "," : "", date, rawValue(snapshot.source));
    for (size_t j = 0; j < snapshot.folders.size(); ++j) {
      const FolderSnapshot::Folder& folder = snapshot.folders[j];
      out += j ? R"(,{"label":)" : R"({"label":)";
      appendString(out, folder.label);
      out += R"(,"key":)";
      appendString(out, folder.key);
      out += R"(,"path":)";
      appendString(out, folder.path);
      fmt::format_to(sink, R"(,"bytes":{}}})", folder.bytes);
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

std::optional<GrowthHistoryStored> decodeGrowthHistory(const std::string& text) {
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const std::optional<int64_t> version = signedValue(member(json, "version"));
  const Json* samples = member(json, "samples");
  const Json* snapshots = member(json, "snapshots");
  if (!version || !samples || !samples->is_array() || !snapshots || !snapshots->is_array()) return std::nullopt;

  GrowthHistoryStored stored;
  stored.version = *version;
  stored.samples.reserve(samples->size());
  for (const Json& sample : *samples) {
    if (!sample.is_object()) return std::nullopt;
    const auto t = signedValue(member(sample, "t"));
    const auto f = unsignedValue(member(sample, "f"));
    const auto a = unsignedValue(member(sample, "a"));
    const auto c = unsignedValue(member(sample, "c"));
    if (!t || !f || !a || !c) return std::nullopt;
    stored.samples.push_back({*t, *f, *a, *c});
  }
  stored.snapshots.reserve(snapshots->size());
  for (const Json& snapshot : *snapshots) {
    auto decoded = decodeSnapshot(snapshot);
    if (!decoded) return std::nullopt;
    stored.snapshots.push_back(std::move(*decoded));
  }
  return stored;
}

}  // namespace bm
