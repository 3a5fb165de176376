/*
 * Keeps notes of moves under way in a file with one JSON object per line. Appending syncs the
 * lines to disk before it returns, reading passes over lines that do not decode, and replaceWith
 * leaves just the notes it is given or removes the file. Paths travel in base64 so that their
 * exact bytes survive, while labels and ids are JSON text. A note read back yields its place in
 * the Trash through placement(), if it holds enough for one.
 */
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
#include "vault/JournalLabels.h"

namespace bm {
namespace {

using nlohmann::json;

// "/x/a" gives "/x", "/a" gives "/" and a bare "a" gives ".", so the result can be opened as a
// folder in each case.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes decimal digits on both sides of one colon: "12:34" gives 12 and 34. A sign, a space or a
// second colon fails the digit test.
std::optional<std::pair<uint64_t, uint64_t>> parseDeviceInode(const std::string& token) {
  const size_t colon = token.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == token.size()) return std::nullopt;
  uint64_t parts[2] = {0, 0};
  const std::string_view pieces[2] = {std::string_view(token).substr(0, colon),
                                      std::string_view(token).substr(colon + 1)};
  for (int i = 0; i < 2; ++i)
    for (char c : pieces[i]) {
      // Tested before multiplying: a value up to this bound times ten plus any digit still fits in
      // 64 bits, so the number cannot wrap into another object's.
      if (c < '0' || c > '9' || parts[i] > (UINT64_MAX - 9) / 10) return std::nullopt;
      parts[i] = parts[i] * 10 + static_cast<uint64_t>(c - '0');
    }
  return std::pair{parts[0], parts[1]};
}

}  // namespace

std::optional<TrashPlacement> PendingMove::placement() const {
  const auto identity = parseDeviceInode(identityToken);
  // Empty information does not stop a placement; the other parts must be there.
  if (!identity || trashFolder.empty() || trashName.empty() || infoTemporary.empty()) return std::nullopt;
  return TrashPlacement{originalPath, trashFolder,     trashName,       infoTemporary,
                        information,  identity->first, identity->second};
}

namespace {

// `"key":` and a text as JSON writes it, bytes that are no UTF-8 replaced.
void appendText(std::string& line, std::string_view key, const std::string& text) {
  // The default handler would throw on bytes that are not UTF-8 and the note would be lost; a
  // replaced character only alters the text.
  line.append(key).append(json(text).dump(-1, ' ', false, json::error_handler_t::replace));
}

// The same for text of letters, digits and "+/=-:." alone, which JSON keeps as it is.
void appendPlain(std::string& line, std::string_view key, std::string_view text) {
  line.append(key).append(1, '"').append(text).append(1, '"');
}

}  // namespace

// Gives the note without its newline, which the callers add. JSON escapes line breaks inside
// texts, so a note stays on one line.
std::string encodePendingMove(const PendingMove& move) {
  // Written field by field, as a JSON object writes its keys (sorted), so a
  // batch of a thousand notes builds no object per note.
  const std::string path = base64Encode(move.originalPath), folder = base64Encode(move.trashFolder),
                    name = base64Encode(move.trashName), information = base64Encode(move.information);
  std::string line;
  line.reserve(256 + move.entryTitle.size() + move.group.size() + path.size() + folder.size() + name.size() +
               information.size());
  line.append("{\"bytes\":").append(std::to_string(move.bytes));
  appendPlain(line, ",\"date\":", move.entryDate.iso8601());
  appendPlain(line, ",\"entry\":", move.entryID.uuidString());
  appendText(line, ",\"group\":", move.group);
  appendText(line, ",\"identity\":", move.identityToken);
  appendText(line, ",\"infoTemporary\":", move.infoTemporary);
  appendPlain(line, ",\"information\":", information);
  appendPlain(line, ",\"kind\":", toString(move.entryKind));
  appendPlain(line, ",\"path\":", path);
  if (move.targetID) appendText(line, ",\"targetID\":", *move.targetID);
  appendText(line, ",\"title\":", move.entryTitle);
  appendPlain(line, ",\"trashFolder\":", folder);
  appendPlain(line, ",\"trashName\":", name);
  line.append(1, '}');
  return line;
}

// Gives nothing instead of throwing when a required field is missing or has the wrong type, so
// that read() can pass over a line that was only partly written.
std::optional<PendingMove> decodePendingMove(std::string_view text) {
  const std::optional<json> line = parseBoundedJson(text);
  if (!line || !line->is_object()) return std::nullopt;
  auto text_ = [&](const char* key) -> std::optional<std::string> {
    auto found = line->find(key);
    if (found == line->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto entry = text_("entry"), title = text_("title"), kind = text_("kind"), date = text_("date"),
             group = text_("group"), path = text_("path"), identity = text_("identity"), folder = text_("trashFolder"),
             name = text_("trashName"), temporary = text_("infoTemporary"), information = text_("information");
  auto bytes = line->find("bytes");
  if (!entry || !title || !kind || !date || !group || !path || !identity || bytes == line->end() ||
      !bytes->is_number_unsigned() || !folder || !name || !temporary || !information)
    return std::nullopt;
  PendingMove move;
  const std::optional<Uuid> id = Uuid::parse(*entry);
  const std::optional<JournalEntry::Kind> parsedKind = parseJournalEntryKind(*kind);
  const std::optional<Date> parsedDate = Date::parseIso8601(*date);
  const std::optional<std::string> original = base64Decode(*path), trashFolder = base64Decode(*folder),
                                   trashName = base64Decode(*name), informationText = base64Decode(*information);
  // Only the original path is refused for being empty. A trash folder or name that decodes to
  // empty text is let through, and placement() then gives nothing.
  if (!id || !parsedKind || !parsedDate || !original || original->empty() || !trashFolder || !trashName ||
      !informationText)
    return std::nullopt;
  move.entryID = *id;
  move.entryTitle = currentJournalLabel(*title);
  move.entryKind = *parsedKind;
  move.entryDate = *parsedDate;
  move.group = currentJournalLabel(*group);
  move.originalPath = *original;
  move.identityToken = *identity;
  move.bytes = bytes->get<uint64_t>();
  // The one optional field: absent, or not a string, it stays unset and the note still counts.
  move.targetID = text_("targetID");
  move.trashFolder = *trashFolder;
  move.trashName = *trashName;
  move.infoTemporary = *temporary;
  move.information = *informationText;
  return move;
}

// Links on the way to its folder are resolved once, as for the journal
// itself; its own name never is.
PendingMoves::PendingMoves(std::string path)
    : path_(folderOf(path) == "." ? path : resolveExistingLinks(folderOf(path)) + "/" + nameOf(path)) {}

// The batch becomes one text, so a single sync covers all its notes.
void PendingMoves::append(const std::vector<PendingMove>& moves) {
  std::string text;
  for (const PendingMove& move : moves) text += encodePendingMove(move) + "\n";
  appendLines(text);
}

// Takes finished lines, each with its newline, since the next append continues right behind them.
void PendingMoves::appendLines(const std::string& text) {
  auto fail = [&](const std::string& why) { throw std::runtime_error("Noting moves in " + path_ + ": " + why); };
  if (text.empty()) return;
  const std::string name = nameOf(path_);
  UniqueFd folder = openNoSymlinks(AT_FDCWD, folderOf(path_), O_RDONLY | O_DIRECTORY);
  if (!folder) fail(systemErrorText(errno));
  UniqueFd fd;
  bool created = false;
  // Each round tries an exclusive create first, so created is true only if this call made the
  // file. Another round is needed when an existing file vanishes between the two opens, or after
  // something else was moved aside. Three rounds keep a name that goes on changing from holding
  // the caller here.
  for (int attempt = 0; attempt < 3 && !fd; ++attempt) {
    fd.reset(::openat(folder.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    created = static_cast<bool>(fd);
    if (!fd && errno != EEXIST) fail(systemErrorText(errno));
    // O_NOFOLLOW refuses a link at the name itself, and O_NONBLOCK makes a FIFO without a reader
    // fail at once instead of blocking the open.
    if (!fd) fd.reset(::openat(folder.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Asks the open descriptor, not the path, so the object judged is the one written to.
    const std::optional<FileStatus> status = fd ? statFd(fd.get()) : std::nullopt;
    if (fd && status && status->isRegular()) break;
    if (!fd && errno == ENOENT) continue;  // gone meanwhile: made afresh
    // A link, a folder, a FIFO or a device: never written through, moved aside.
    fd.reset();
    StateFile aside(path_);
    aside.markUndecodable("not a plain file");
    try {
      aside.moveAsideIfPending();
    } catch (const std::exception& error) {
      fail(error.what());
    }
  }
  if (!fd) fail("it is not a plain file and could not be moved aside");
  // Written lines may still sit in the system's cache; only after the sync can the caller count on
  // finding them after a crash.
  if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) fail(systemErrorText(errno));
  // The new name must survive a crash as well as the lines in it.
  if (created && ::fsync(folder.get()) != 0) fail(systemErrorText(errno));
}

bool PendingMoves::exists() const {
  return statPath(path_).has_value();
}

std::vector<PendingMove> PendingMoves::read() const {
  // As a state file: the temporaries of a rewrite cut short go, the read is bounded.
  StateFile state(path_);
  StateFile::LoadResult file;
  if (const std::optional<FileStatus> status = statPath(path_);
      status && status->isRegular() && status->size > kMostNoteBytes) {
    // More than the writer ever leaves there: not read at all.
    file.unreadable = true;
    file.problem = "larger than the notes of moves under way ever are";
    // load() is skipped on this path, so the mark is set by hand before the move aside, the same
    // pairing as in appendLines.
    state.markUndecodable(file.problem);
  } else {
    file = state.load();
  }
  if (file.unreadable) {
    logLine("journal", "Cannot read " + path_ + ": " + file.problem);
    // A failure to move the file aside is logged and goes no further, whereas appendLines throws,
    // as it cannot write with the name taken.
    try {
      state.moveAsideIfPending();
    } catch (const std::exception& error) {
      logLine("journal", error.what());
    }
  }
  std::vector<PendingMove> moves;
  if (!file.contents) return moves;
  std::string_view text = *file.contents;
  while (!text.empty()) {
    // Counts decoded notes, not lines; those that fail to decode do not use up the limit.
    if (moves.size() == kMostNotes) {
      logLine("journal", path_ + " holds more notes than moves under way ever leave; the rest are passed over");
      break;
    }
    // A last line without a newline is still tried. For "a\nb" the first round drops two
    // characters and the second one, where the min below keeps the count within the text.
    const size_t end = std::min(text.find('\n'), text.size());
    if (auto move = decodePendingMove(text.substr(0, end))) moves.push_back(std::move(*move));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return moves;
}

// Does not merge with what the file holds, so the caller must pass each note that is to stay.
void PendingMoves::replaceWith(const std::vector<PendingMove>& moves) {
  if (moves.empty()) {
    UniqueFd folder = openNoSymlinks(AT_FDCWD, folderOf(path_), O_PATH | O_DIRECTORY);
    const std::string name = path_.substr(path_.rfind('/') + 1);
    // A file or folder that is already gone counts as success. If the folder did not open,
    // unlinkat is not called, so errno still tells of the open.
    if ((!folder || ::unlinkat(folder.get(), name.c_str(), 0) != 0) && errno != ENOENT)
      throw std::runtime_error("Noting moves in " + path_ + ": " + systemErrorText(errno));
    return;
  }
  std::string text;
  for (const PendingMove& move : moves) text += encodePendingMove(move) + "\n";
  try {
    StateFile(path_).save(text);
  } catch (const std::exception& error) {
    // Rethrown so that the message names the notes file, as the other failures here do.
    throw std::runtime_error("Noting moves in " + path_ + ": " + error.what());
  }
}

}  // namespace bm
