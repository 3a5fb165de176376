/*
 * Writes the growth history as compact JSON and reads it back. Encoding is done by hand, one
 * record after another, with folder strings escaped and their broken UTF-8 replaced. Decoding
 * feeds the text to an event parser whose handler, StoredReader, keeps a stack of open records and
 * lists, checks values as they arrive, and adds a record to its result once the closing brace
 * shows that no key is missing. A handler method that returns false stops the parse, and the whole
 * document is then given up, so no partial history comes out.
 */
#include "disk/GrowthHistoryFile.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace bm {
namespace {

using Json = nlohmann::json;

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length;
  // Only the second byte's range depends on the lead: E0 and F0 raise the lower limit to refuse
  // overlong forms, ED lowers the upper one to refuse surrogates, and F4 lowers it to stop at
  // U+10FFFF.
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
  // A sequence cut off by the end of the text is refused before its later bytes are read.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

// Copies the text in runs: plain characters only move `i`, and a character that needs replacing
// first flushes the run before it. For a, b, newline, c the run `ab` is written, then the escape;
// `plain` then stands at 3 and the last flush writes `c`.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // start of the run not yet written
  auto flush = [&](size_t end) { out.append(text.substr(plain, end - plain)); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = utf8SequenceLength(text, i);
      if (length > 0) {
        i += length;
        continue;
      }
      // A byte that starts no valid sequence becomes the replacement character U+FFFD. `i` moves
      // on by that one byte, so the next is judged afresh.
      flush(i);
      out += "\xEF\xBF\xBD";
      plain = ++i;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    flush(i);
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
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
    }
    plain = ++i;
  }
  flush(text.size());
  out += '"';
}

int64_t wholeSeconds(Date date) {
  const double t = std::trunc(date.secondsSince1970);
  // Both tests are negated so that NaN is caught by the first; casting NaN or a double outside the
  // int64_t range would be undefined. The fraction is cut towards zero: 12.9 gives 12 and -1.5
  // gives -1.
  if (!(t > -9.2e18)) return std::numeric_limits<int64_t>::min();
  if (!(t < 9.2e18)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(t);
}

// One scalar of the document, with the integer forms it can stand for.
struct Scalar {
  enum Kind { other, number, text } kind = other;
  std::optional<uint64_t> asUnsigned;
  std::optional<int64_t> asSigned;
  double asDouble = 0;
  std::string* string = nullptr;

  static Scalar integer(int64_t v) { return {number, std::nullopt, v, static_cast<double>(v)}; }
  static Scalar unsignedInteger(uint64_t v) {
    std::optional<int64_t> signedForm;
    // Above the int64_t maximum there is no signed form: such a number can stand for a byte count
    // but not for `t`.
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) signedForm = static_cast<int64_t>(v);
    return {number, v, signedForm, static_cast<double>(v)};
  }
  // A number written with a fraction or exponent counts as an integer only
  // when it has no fraction.
  static Scalar floating(double v) {
    Scalar scalar{number, std::nullopt, std::nullopt, v};
    if (std::trunc(v) != v) return scalar;
    // The limits are 2^64 here and 2^63 below, both excluded because the casts could not hold
    // them. So 1e3 serves as 1000 in either form, while 1.5 has neither.
    if (v >= 0 && v < 18446744073709551616.0) scalar.asUnsigned = static_cast<uint64_t>(v);
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) scalar.asSigned = static_cast<int64_t>(v);
    return scalar;
  }
};

// Reads the document in one pass without building a tree: each value is
// checked against the key it stands under; values of other keys are skipped,
// and refused when they nest deeper than any JSON of ours (the parse stops
// there, so nothing grows without bound).
class StoredReader : public nlohmann::json_sax<Json> {
 public:
  GrowthHistoryStored stored;
  bool complete = false;

  bool null() override { return scalar(Scalar{}); }
  bool boolean(bool) override { return scalar(Scalar{}); }
  bool number_integer(number_integer_t v) override { return scalar(Scalar::integer(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Scalar::unsignedInteger(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Scalar::floating(v)); }
  bool string(string_t& text) override { return scalar(Scalar{Scalar::text, std::nullopt, std::nullopt, 0, &text}); }
  bool binary(binary_t&) override { return scalar(Scalar{}); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool key(string_t& name) override {
    // Names inside a skipped value must not replace the key of the record around it.
    if (skipDepth == 0) key_ = keyNamed(name);
    return true;
  }

  bool start_object(std::size_t) override {
    if (skipDepth > 0) return skipDeeper();
    if (stack_.empty()) return open(Level::root);
    switch (stack_.back()) {
      case Level::samples:
        return open(Level::sample);
      case Level::snapshots:
        return open(Level::snapshot);
      case Level::folders:
        return open(Level::folder);
      default:
        // An object under a key the record knows is refused; under an unknown one it starts a
        // skip.
        return isOtherKey() && skipDeeper();
    }
  }

  bool start_array(std::size_t) override {
    if (skipDepth > 0) return skipDeeper();
    if (stack_.empty()) return false;
    // The number is the bit that the list's key sets in its holder's `seen_` mask. Snapshots and
    // folders can both use 4 because they stand in different records.
    if (stack_.back() == Level::root && key_ == Key::samples) return openList(Level::samples, 2);
    if (stack_.back() == Level::root && key_ == Key::snapshots) return openList(Level::snapshots, 4);
    if (stack_.back() == Level::snapshot && key_ == Key::folders) return openList(Level::folders, 4);
    return isOtherKey() && skipDeeper();
  }

  bool end_array() override {
    // While skipping, a closing bracket only undoes one level; the stack never received the
    // opening one.
    if (skipDepth > 0) return --skipDepth, true;
    stack_.pop_back();
    return true;
  }

  bool end_object() override {
    if (skipDepth > 0) return --skipDepth, true;
    const Level level = stack_.back();
    stack_.pop_back();
    const unsigned seen = seen_.back();
    seen_.pop_back();
    // Root and snapshot have three keys with bits 1, 2 and 4, which make 7; sample and folder add
    // 8, which makes 15. A folder without `bytes` ends at 7 and is refused.
    if (seen != (level == Level::root || level == Level::snapshot ? 7u : 15u)) return false;  // a key is missing
    switch (level) {
      case Level::root:
        complete = true;
        break;
      case Level::sample:
        stored.samples.push_back(sample_);
        break;
      case Level::snapshot:
        stored.snapshots.push_back(std::move(snapshot_));
        break;
      default:
        snapshot_.folders.push_back(std::move(folder_));
        break;
    }
    return true;
  }

 private:
  enum class Level { root, samples, sample, snapshots, snapshot, folders, folder };
  enum class Key { version, samples, snapshots, t, f, a, c, date, source, folders, label, key, path, bytes, other };

  static Key keyNamed(const std::string& name) {
    static const std::pair<const char*, Key> known[] = {{"version", Key::version},
                                                        {"samples", Key::samples},
                                                        {"snapshots", Key::snapshots},
                                                        {"t", Key::t},
                                                        {"f", Key::f},
                                                        {"a", Key::a},
                                                        {"c", Key::c},
                                                        {"date", Key::date},
                                                        {"source", Key::source},
                                                        {"folders", Key::folders},
                                                        {"label", Key::label},
                                                        {"key", Key::key},
                                                        {"path", Key::path},
                                                        {"bytes", Key::bytes}};
    for (const auto& [text, key] : known)
      if (name == text) return key;
    return Key::other;
  }

  // Counts the containers open inside the skipped value. The closing brackets bring it back to 0,
  // and normal reading resumes there.
  bool skipDeeper() { return ++skipDepth <= kJsonNestingLimit; }

  bool open(Level level) {
    // The scratch records are reused, and end_object leaves the snapshot and folder moved from, so
    // they are reset before new values go in.
    if (level == Level::sample) sample_ = {};
    if (level == Level::snapshot) snapshot_ = {};
    if (level == Level::folder) folder_ = {};
    stack_.push_back(level);
    seen_.push_back(0);
    return true;
  }
  // A list of records under its key of the record that holds it.
  bool openList(Level level, unsigned keyBit) {
    // A list gets a stack level but no mask of its own, so the back of `seen_` still belongs to
    // the record that holds the list.
    seen_.back() |= keyBit;
    stack_.push_back(level);
    return true;
  }

  // The value under the current key is none the record knows: it is
  // skipped. Lists hold records only, so nothing is "other" there.
  bool isOtherKey() const {
    switch (stack_.back()) {
      case Level::root:
        return key_ != Key::version && key_ != Key::samples && key_ != Key::snapshots;
      case Level::sample:
        return key_ != Key::t && key_ != Key::f && key_ != Key::a && key_ != Key::c;
      case Level::snapshot:
        return key_ != Key::date && key_ != Key::source && key_ != Key::folders;
      case Level::folder:
        return key_ != Key::label && key_ != Key::key && key_ != Key::path && key_ != Key::bytes;
      default:
        return false;
    }
  }

  bool scalar(const Scalar& value) {
    // Returning true without storing anything passes over the value, here and for unknown keys
    // below. A known key with a value of the wrong type returns false instead.
    if (skipDepth > 0) return true;
    if (stack_.empty()) return false;
    if (isOtherKey()) return true;
    unsigned& seen = seen_.back();
    switch (stack_.back()) {
      case Level::root:  // "version": read, not looked at
        if (key_ != Key::version || !value.asSigned) return false;
        stored.version = *value.asSigned;
        seen |= 1;
        return true;
      case Level::sample:
        if (key_ == Key::t) {
          if (!value.asSigned) return false;
          sample_.t = *value.asSigned;
          seen |= 1;
          return true;
        }
        // Only f, a and c are left here; a negative or fractional number has no unsigned form and
        // refuses the document.
        if (!value.asUnsigned) return false;
        (key_ == Key::f ? sample_.f : key_ == Key::a ? sample_.a : sample_.c) = *value.asUnsigned;
        seen |= key_ == Key::f ? 2 : key_ == Key::a ? 4 : 8;
        return true;
      case Level::snapshot:
        if (key_ == Key::date && value.kind == Scalar::number) {
          // Unlike a sample's `t`, this date keeps its fraction of a second.
          snapshot_.date = Date{value.asDouble};
          seen |= 1;
          return true;
        }
        if (key_ == Key::source && value.kind == Scalar::text) {
          const std::optional<FolderSnapshot::Source> source = parseFolderSnapshotSource(*value.string);
          if (!source) return false;
          snapshot_.source = *source;
          seen |= 2;
          return true;
        }
        return false;
      case Level::folder:
        if (key_ == Key::bytes) {
          if (!value.asUnsigned) return false;
          folder_.bytes = *value.asUnsigned;
          seen |= 8;
          return true;
        }
        // Only label, key and path remain. Their text is moved out of the parser's string, which
        // Scalar merely points to during this call.
        if (value.kind != Scalar::text) return false;
        (key_ == Key::label ? folder_.label : key_ == Key::key ? folder_.key : folder_.path) = std::move(*value.string);
        seen |= key_ == Key::label ? 1 : key_ == Key::key ? 2 : 4;
        return true;
      default:
        return false;  // a list holds records only
    }
  }

  std::vector<Level> stack_;
  std::vector<unsigned> seen_;  // the keys met in each open record
  Key key_ = Key::other;
  int skipDepth = 0;
  GrowthHistoryStored::Sample sample_;
  FolderSnapshot snapshot_;
  FolderSnapshot::Folder folder_;
};

}  // namespace

GrowthHistoryStored::Sample GrowthHistoryStored::stored(const GrowthSample& sample) {
  // The fraction of a second is dropped here, so a sample read back can differ in its date from
  // the one written.
  return {wholeSeconds(sample.date), sample.free, sample.available, sample.capacity};
}

GrowthSample GrowthHistoryStored::sample(const Sample& stored) {
  return GrowthSample(Date{static_cast<double>(stored.t)}, stored.f, stored.a, stored.c);
}

std::string encodeGrowthHistory(const std::vector<GrowthSample>& samples,
                                const std::vector<FolderSnapshot>& snapshots) {
  std::string out;
  out.reserve(64 + samples.size() * 64);
  // The inserter refers to the string itself, so writing through it can be mixed with direct
  // appends to `out`.
  auto sink = std::back_inserter(out);
  out += R"({"version":1,"samples":[)";
  for (size_t i = 0; i < samples.size(); ++i) {
    const GrowthHistoryStored::Sample s = GrowthHistoryStored::stored(samples[i]);
    fmt::format_to(sink, R"({}{{"t":{},"f":{},"a":{},"c":{}}})", i ? "," : "", s.t, s.f, s.a, s.c);
  }
  out += R"(],"snapshots":[)";
  for (size_t i = 0; i < snapshots.size(); ++i) {
    const FolderSnapshot& snapshot = snapshots[i];
    // JSON has no NaN or infinity and the reader demands a number here, so such a date is written
    // as 0.
    const double date = std::isfinite(snapshot.date.secondsSince1970) ? snapshot.date.secondsSince1970 : 0;
    // The source goes in without escaping, so its text must hold no quote, backslash or control
    // character.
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
  StoredReader reader;
  // Both conditions must hold: the parser accepted the text to its end, and the root object closed
  // with its three keys met.
  if (!Json::sax_parse(text, &reader) || !reader.complete) return std::nullopt;
  return std::move(reader.stored);
}

}  // namespace bm
