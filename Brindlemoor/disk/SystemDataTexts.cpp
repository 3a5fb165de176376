#include "disk/SystemDataTexts.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;

struct KindWords {
  std::string label;
  std::string explanation;
};

KindWords wordsOf(Kind kind) {
  switch (kind) {
    case Kind::purgeable:
      return {"Purgeable space", "space the file system frees on its own the moment it needs room. Nothing to do."};
    case Kind::developerTools:
      return {"Developer tools",
              "software and toolchains installed by hand in /usr/local and /opt, outside your home "
              "folder."};
    case Kind::updates:
      return {"Downloaded packages",
              "what the package manager fetched for installs and updates. It keeps them until its cache is cleaned."};
    case Kind::systemCaches:
      return {"System caches and temporary files", "Linux and apps clear these themselves."};
    case Kind::sharedLibrary:
      return {"Shared app files", "Flatpak and Snap apps and runtimes, installed once for every account."};
    case Kind::otherAccounts:
      return {"Other accounts", ""};
    case Kind::unexplained:
      break;
  }
  return {"Unexplained",
          "Brindlemoor couldn't attribute this. It's mostly Linux itself — the programs in /usr, package "
          "databases and system state in /var/lib."};
}

SystemDataPart part(Kind kind) {
  KindWords words = wordsOf(kind);
  SystemDataPart made;
  made.kind = kind;
  made.label = std::move(words.label);
  made.explanation = std::move(words.explanation);
  return made;
}

}  // namespace

namespace SystemData {

SystemDataPart sizedPart(Kind kind, uint64_t bytes) {
  SystemDataPart made = part(kind);
  made.bytes = bytes;
  made.countsTowardNamed = true;
  return made;
}

SystemDataPart otherAccountsPart(int64_t count) {
  SystemDataPart made = part(Kind::otherAccounts);
  const std::string where = std::string(" on this computer");
  if (count == 1) {
    made.label = "Another account" + where;
    made.explanation = "its home folder.";
  } else {
    made.label = std::to_string(count) + " other accounts" + where;
    made.explanation = "their home folders.";
  }
  made.note = "Linux doesn't let apps measure other people's files.";
  return made;
}

SystemDataPart unexplainedPart(uint64_t bytes, SystemDataBreakdown::Completeness completeness, bool homeScanStopped) {
  SystemDataPart made = part(Kind::unexplained);
  made.bytes = bytes;
  made.countsTowardNamed = true;
  if (completeness == SystemDataBreakdown::Completeness::limitedBuild)
    made.note = "The Flatpak build can't look outside your home folder, so most of it stays unnamed here.";
  else if (completeness == SystemDataBreakdown::Completeness::homeIncomplete)
    made.note = homeScanStopped ? "It includes part of your home folder: the last scan stopped at its time limit."
                                : "It includes part of the system's folders: measuring them didn't finish.";
  return made;
}

}  // namespace SystemData
}  // namespace bm
