/*
 * Chooses the English wording for a part of the System Data breakdown. partTexts() picks label and
 * explanation by kind, sometimes by count or note too, and attaches the sentence from noteText().
 * It returns raw source texts with their placeholders still in them, plus flags saying which
 * placeholders are present. englishLabel() and englishExplanation() follow those flags to fill in
 * the count and the system's name.
 */
#include "disk/SystemDataTexts.h"

#include "base/TranslationMarker.h"

namespace bm::SystemData {
namespace {

using Kind = SystemDataPart::Kind;
using Note = SystemDataPart::Note;

// The pointers refer to string literals, so they stay valid for the whole run and nobody frees
// them. Note::none leaves the switch and ends at the null return, which callers have to expect.
const char* noteText(Note note) {
  switch (note) {
    case Note::none:
      break;
    case Note::othersUnmeasurable:
      return BM_TR_NOOP("SystemDataWording", "Linux doesn't let apps measure other people's files.");
    case Note::limitedBuild:
      return BM_TR_NOOP("SystemDataWording",
                        "The Flatpak build can't look outside your home folder, so most of it stays unnamed here.");
    case Note::homeScanStopped:
      return BM_TR_NOOP("SystemDataWording",
                        "It includes part of your home folder: the last scan stopped at its time limit.");
    case Note::systemFoldersUnfinished:
      return BM_TR_NOOP("SystemDataWording", "It includes part of the system's folders: measuring them didn't finish.");
    case Note::snapshotSizesUnknown:
      return BM_TR_NOOP("SystemDataWording", "snapper tells their space only where its quota groups are set up.");
    case Note::rootOnly:
      return BM_TR_NOOP("SystemDataWording", "Only root can measure them.");
  }
  return nullptr;
}

}  // namespace

PartTexts partTexts(const SystemDataPart& part) {
  const char* note = noteText(part.note);
  switch (part.kind) {
    case Kind::snapshots:
      // Tested before the count, because the Timeshift wording has no %n and leaves both count
      // flags off, whatever the part's count is.
      if (part.note == Note::rootOnly)
        return {BM_TR_NOOP("SystemDataWording", "Timeshift snapshots"),
                BM_TR_NOOP("SystemDataWording",
                           "copies of the system Timeshift keeps \u2014 open Timeshift to see and remove them."),
                note};
      // The singular needs its own text since the English functions only swap in the number and
      // don't adjust the grammar. The trailing flags mean that the label holds no count and the
      // explanation does.
      if (part.count == 1)
        return {BM_TR_NOOP("SystemDataWording", "Local snapshots"),
                BM_TR_N_NOOP("SystemDataWording",
                             "%n copy of the system snapper keeps, holding what has changed since it was taken, "
                             "until it is removed."),
                note, false, true};
      // Every count other than 1 comes here, so a count of 0 reads "0 copies of the system snapper
      // keeps".
      return {BM_TR_NOOP("SystemDataWording", "Local snapshots"),
              BM_TR_N_NOOP("SystemDataWording",
                           "%n copies of the system snapper keeps, each holding what has changed since it was "
                           "taken, until it is removed."),
              note, false, true};
    case Kind::operatingSystem:
      // Fields are named here because systemNamed is the last one; the two count flags before it
      // keep their default of false.
      return {.label = BM_TR_NOOP("SystemDataWording", "%1 itself"),
              .explanation = BM_TR_NOOP("SystemDataWording",
                                        "the system's programs, libraries and settings in /usr and /etc. Updates "
                                        "change them."),
              .note = note,
              .systemNamed = true};
    case Kind::virtualMemory:
      return {BM_TR_NOOP("SystemDataWording", "Virtual memory"),
              BM_TR_NOOP("SystemDataWording",
                         "the swap file Linux moves memory out to when it runs short. It keeps its full size, used or "
                         "not."),
              note};
    case Kind::startup:
      return {BM_TR_NOOP("SystemDataWording", "Startup and recovery"),
              BM_TR_NOOP("SystemDataWording",
                         "the kernels and start-up images in /boot your computer boots and recovers from."),
              note};
    case Kind::developerTools:
      // /opt holds packages too (browsers, vendors' tools), not only what a
      // person unpacked there.
      return {
          BM_TR_NOOP("SystemDataWording", "Added software"),
          BM_TR_NOOP("SystemDataWording",
                     "software installed by hand in /usr/local and /opt, and packages that put themselves in /opt."),
          note};
    case Kind::updates:
      return {BM_TR_NOOP("SystemDataWording", "Downloaded packages"),
              BM_TR_NOOP("SystemDataWording",
                         "what the package manager fetched for installs and updates. It keeps them until its cache is "
                         "cleaned."),
              note};
    case Kind::systemCaches:
      return {BM_TR_NOOP("SystemDataWording", "System caches and temporary files"),
              BM_TR_NOOP("SystemDataWording", "Linux and apps clear these themselves."), note};
    case Kind::sharedLibrary:
      return {BM_TR_NOOP("SystemDataWording", "Shared app files"),
              BM_TR_NOOP("SystemDataWording",
                         "the runtimes and shared files of Flatpak and Snap apps, installed once for every account."),
              note};
    case Kind::otherAccounts:
      // One account is worded without %n, so no count flag is set and the number never appears.
      if (part.count == 1)
        return {BM_TR_NOOP("SystemDataWording", "Another account on this computer"),
                BM_TR_NOOP("SystemDataWording", "its home folder."), note};
      // The single flag after the note is countedLabel: here the number stands in the label, while
      // for snapshots it stands in the explanation.
      return {BM_TR_N_NOOP("SystemDataWording", "%n other accounts on this computer"),
              BM_TR_NOOP("SystemDataWording", "their home folders."), note, true};
    case Kind::unexplained:
      break;
  }
  // Placed after the switch so that a value matching no case still gets a usable text, and the
  // function always returns.
  return {BM_TR_NOOP("SystemDataWording", "Unexplained"),
          BM_TR_NOOP("SystemDataWording",
                     "Brindlemoor couldn't attribute this. It's mostly what Linux keeps to itself \u2014 package "
                     "databases, services' data and system state in /var/lib."),
          note};
}

namespace {

// Replaces only the first %n: "%n other accounts on this computer" with 3 becomes "3 other
// accounts on this computer". Text not flagged as counted passes through unchanged, even if it
// contains %n.
std::string withCount(std::string text, bool counted, int64_t count) {
  if (counted)
    if (const size_t at = text.find("%n"); at != std::string::npos) text.replace(at, 2, std::to_string(count));
  return text;
}

}  // namespace

std::string systemNameOf(const SystemDataPart& part) {
  return part.systemName.empty() ? "Linux" : part.systemName;
}

// The count goes in before the name, so a system name that happened to contain %n would be left as
// it is. For "Debian GNU/Linux" the operating system's label becomes "Debian GNU/Linux itself".
std::string englishLabel(const SystemDataPart& part) {
  const PartTexts texts = partTexts(part);
  std::string label = withCount(texts.label, texts.countedLabel, part.count);
  if (texts.systemNamed)
    if (const size_t at = label.find("%1"); at != std::string::npos) label.replace(at, 2, systemNameOf(part));
  return label;
}

// Only the count is filled in, since %1 occurs in labels alone.
std::string englishExplanation(const SystemDataPart& part) {
  const PartTexts texts = partTexts(part);
  return withCount(texts.explanation, texts.countedExplanation, part.count);
}

}  // namespace bm::SystemData
