/*
 * Carries the companion's memory to JSON text and back. Encoding builds one document from the
 * store. Decoding parses the text, then passes its values through small helpers that check
 * presence and type and throw on the first mismatch; decodeCompanionStore catches the exception
 * and turns it into an empty result with a reason. Both directions repeat the same key names and
 * share the date shift, so a change on one side must be made on the other.
 */
#include "companion/CompanionStore.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/BoundedJson.h"

namespace bm {

namespace {

using nlohmann::json;

// A moment exactly kSecondsFrom1970To2001 after 1970 is stored as 0 and earlier ones as negative
// numbers; dateFromStored adds the same amount back.
double storedDate(Date date) {
  return date.secondsSince1970 - kSecondsFrom1970To2001;
}
Date dateFromStored(double seconds) {
  return Date{seconds + kSecondsFrom1970To2001};
}

// The text thrown here reaches the caller through why. Being noreturn lets wholeNumber and
// unsignedNumber end in it without returning a value.
[[noreturn]] void fail(const std::string& why) {
  throw std::runtime_error(why);
}

// The result points into the object, so it lives no longer than the parsed document. A key holding
// null is found here and fails later at the type check.
const json& required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) fail(std::string("missing \"") + key + "\"");
  return *it;
}

std::string requiredString(const json& object, const char* key) {
  const json& value = required(object, key);
  if (!value.is_string()) fail(std::string("\"") + key + "\" is not a string");
  return value.get<std::string>();
}

bool requiredBool(const json& object, const char* key) {
  const json& value = required(object, key);
  if (!value.is_boolean()) fail(std::string("\"") + key + "\" is not true or false");
  return value.get<bool>();
}

double number(const json& value, const char* key) {
  if (!value.is_number()) fail(std::string("\"") + key + "\" is not a number");
  double d = value.get<double>();
  if (!std::isfinite(d)) fail(std::string("\"") + key + "\" is not finite");
  return d;
}

// The parser keeps 3 as an integer but 3.0 or 3e0 as a floating-point value, so the latter two are
// refused although they are whole.
int64_t wholeNumber(const json& value, const char* key) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
    return static_cast<int64_t>(value.get<uint64_t>());
  fail(std::string("\"") + key + "\" is not a whole number");
}

// The parser stores 5 as unsigned and -5 as signed, so -5 passes neither test and fails. The
// second test takes a signed value of 0 or more, as JSON built in code can hold.
uint64_t unsignedNumber(const json& value, const char* key) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  fail(std::string("\"") + key + "\" is not a byte count");
}

// Files written before the key was renamed call it "bundleIdentifier".
std::string storedAppId(const json& value) {
  // With both keys present appId wins, and with neither the error names appId.
  return requiredString(value,
                        !value.contains("appId") && value.contains("bundleIdentifier") ? "bundleIdentifier" : "appId");
}

InstalledAppsSnapshot::App decodeApp(const json& value) {
  if (!value.is_object()) fail("a known app is not an object");
  return InstalledAppsSnapshot::App{storedAppId(value), requiredString(value, "name"), requiredString(value, "path")};
}

DepartedApp decodeDeparted(const json& value) {
  if (!value.is_object()) fail("a departed app is not an object");
  DepartedApp app;
  app.appId = storedAppId(value);
  app.name = requiredString(value, "name");
  app.path = requiredString(value, "path");
  app.departedAt = dateFromStored(number(required(value, "departedAt"), "departedAt"));
  // Missing and null both leave this empty, which stays distinct from false.
  if (auto it = value.find("wentToTrash"); it != value.end() && !it->is_null()) {
    if (!it->is_boolean()) fail("\"wentToTrash\" is not true or false");
    app.wentToTrash = it->get<bool>();
  }
  // A state word that is not recognised rejects the whole document, since the exception leaves the
  // loop over the records.
  auto state = parseDepartedState(requiredString(value, "state"));
  if (!state) fail("unknown departed state");
  app.state = *state;
  app.bytes = unsignedNumber(required(value, "bytes"), "bytes");
  app.places = wholeNumber(required(value, "places"), "places");
  app.nextCheck = dateFromStored(number(required(value, "nextCheck"), "nextCheck"));
  app.notified = requiredBool(value, "notified");
  return app;
}

}  // namespace

// These words are part of the stored format: after renaming one, files that hold the old word no
// longer decode.
const char* toString(DepartedApp::State state) {
  switch (state) {
    case DepartedApp::State::pending:
      return "pending";
    case DepartedApp::State::found:
      return "found";
    case DepartedApp::State::nothingLeft:
      return "nothingLeft";
    case DepartedApp::State::dismissed:
      return "dismissed";
  }
  return "pending";
}

// Comparing against toString keeps the spelling in one place. A new state must join this list too,
// or it would be written and then refused on reading.
std::optional<DepartedApp::State> parseDepartedState(const std::string& text) {
  for (auto state : {DepartedApp::State::pending, DepartedApp::State::found, DepartedApp::State::nothingLeft,
                     DepartedApp::State::dismissed})
    if (text == toString(state)) return state;
  return std::nullopt;
}

std::string encodeCompanionStore(const CompanionStore& store) {
  json known = json::object();
  for (const auto& [key, app] : store.knownApps)
    known[key] = json{{"appId", app.appId}, {"name", app.name}, {"path", app.path}};
  json departed = json::array();
  for (const DepartedApp& app : store.departed) {
    json record = {
        {"appId", app.appId}, {"name", app.name}, {"path", app.path}, {"departedAt", storedDate(app.departedAt)}};
    if (app.wentToTrash) record["wentToTrash"] = *app.wentToTrash;
    record["state"] = toString(app.state);
    record["bytes"] = app.bytes;
    record["places"] = app.places;
    record["nextCheck"] = storedDate(app.nextCheck);
    record["notified"] = app.notified;
    departed.push_back(std::move(record));
  }
  json document = {{"version", store.version},
                   {"knownApps", std::move(known)},
                   {"departed", std::move(departed)},
                   {"lowDiskNotified", store.lowDiskNotified}};
  if (store.lastDigest) document["lastDigest"] = storedDate(*store.lastDigest);
  // Names and paths may hold bytes that are not UTF-8, on which dump would throw by default;
  // replace writes U+FFFD for them, so such a path reads back changed.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<CompanionStore> decodeCompanionStore(const std::string& text, std::string* why) {
  std::optional<json> parsed = parseBoundedJson(text, why);
  if (!parsed) return std::nullopt;
  try {
    const json& document = *parsed;
    if (!document.is_object()) fail("not an object");
    CompanionStore store;
    store.version = wholeNumber(required(document, "version"), "version");
    const json& known = required(document, "knownApps");
    if (!known.is_object()) fail("\"knownApps\" is not an object");
    for (auto it = known.begin(); it != known.end(); ++it) store.knownApps[it.key()] = decodeApp(it.value());
    const json& departed = required(document, "departed");
    if (!departed.is_array()) fail("\"departed\" is not an array");
    for (const json& record : departed) store.departed.push_back(decodeDeparted(record));
    store.lowDiskNotified = requiredBool(document, "lowDiskNotified");
    if (auto it = document.find("lastDigest"); it != document.end() && !it->is_null())
      store.lastDigest = dateFromStored(number(*it, "lastDigest"));
    return store;
  } catch (const std::exception& error) {
    if (why) *why = error.what();
    return std::nullopt;
  }
}

}  // namespace bm
