#include "vault/PendingMoves.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"
#include "platform/UniqueFd.h"

namespace bm {
namespace {

using nlohmann::json;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string encodePendingMove(const PendingMove& move) {
  json line{{"entry", move.entryID.uuidString()}, {"title", move.entryTitle}, {"kind", toString(move.entryKind)},
            {"date", move.entryDate.iso8601()},   {"group", move.group},      {"path", base64Encode(move.originalPath)},
            {"identity", move.identityToken},     {"bytes", move.bytes}};
  if (move.targetID) line["targetID"] = *move.targetID;
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<PendingMove> decodePendingMove(std::string_view text) {
  const std::optional<json> line = parseBoundedJson(text);
  if (!line || !line->is_object()) return std::nullopt;
  auto text_ = [&](const char* key) -> std::optional<std::string> {
    auto found = line->find(key);
    if (found == line->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto entry = text_("entry"), title = text_("title"), kind = text_("kind"), date = text_("date"),
             group = text_("group"), path = text_("path"), identity = text_("identity");
  auto bytes = line->find("bytes");
  if (!entry || !title || !kind || !date || !group || !path || !identity || bytes == line->end() ||
      !bytes->is_number_unsigned())
    return std::nullopt;
  PendingMove move;
  const std::optional<Uuid> id = Uuid::parse(*entry);
  const std::optional<JournalEntry::Kind> parsedKind = parseJournalEntryKind(*kind);
  const std::optional<Date> parsedDate = Date::parseIso8601(*date);
  const std::optional<std::string> original = base64Decode(*path);
  if (!id || !parsedKind || !parsedDate || !original || original->empty()) return std::nullopt;
  move.entryID = *id;
  move.entryTitle = *title;
  move.entryKind = *parsedKind;
  move.entryDate = *parsedDate;
  move.group = *group;
  move.originalPath = *original;
  move.identityToken = *identity;
  move.bytes = bytes->get<uint64_t>();
  move.targetID = text_("targetID");
  return move;
}

// Links on the way are resolved once, as for the journal itself.
PendingMoves::PendingMoves(std::string path) : path_(resolveExistingLinks(path)) {}

void PendingMoves::append(const std::vector<PendingMove>& moves) {
  auto fail = [&](const std::string& why) { throw std::runtime_error("Noting moves in " + path_ + ": " + why); };
  if (moves.empty()) return;
  std::string text;
  for (const PendingMove& move : moves) text += encodePendingMove(move) + "\n";
  const bool existed = statPath(path_).has_value();
  UniqueFd fd = openNoSymlinks(AT_FDCWD, path_, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!fd) fail(systemErrorText(errno));
  if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) fail(systemErrorText(errno));
  if (!existed) {
    // The new name must survive a crash as well as the lines in it.
    UniqueFd folder = openNoSymlinks(AT_FDCWD, folderOf(path_), O_RDONLY | O_DIRECTORY);
    if (!folder || ::fsync(folder.get()) != 0) fail(systemErrorText(errno));
  }
}

std::vector<PendingMove> PendingMoves::read() const {
  // As a state file: the temporaries of a rewrite cut short go, the read is bounded.
  const StateFile::LoadResult file = StateFile(path_).load();
  if (file.unreadable) logLine("journal", "Cannot read " + path_ + ": " + file.problem);
  std::vector<PendingMove> moves;
  if (!file.contents) return moves;
  std::string_view text = *file.contents;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    if (auto move = decodePendingMove(text.substr(0, end))) moves.push_back(std::move(*move));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return moves;
}

void PendingMoves::replaceWith(const std::vector<PendingMove>& moves) {
  if (moves.empty()) {
    UniqueFd folder = openNoSymlinks(AT_FDCWD, folderOf(path_), O_PATH | O_DIRECTORY);
    const std::string name = path_.substr(path_.rfind('/') + 1);
    if ((!folder || ::unlinkat(folder.get(), name.c_str(), 0) != 0) && errno != ENOENT)
      throw std::runtime_error("Noting moves in " + path_ + ": " + systemErrorText(errno));
    return;
  }
  std::string text;
  for (const PendingMove& move : moves) text += encodePendingMove(move) + "\n";
  try {
    StateFile(path_).save(text);
  } catch (const std::exception& error) {
    throw std::runtime_error("Noting moves in " + path_ + ": " + error.what());
  }
}

}  // namespace bm
