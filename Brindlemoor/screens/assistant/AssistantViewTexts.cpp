/*
 * Turns review results, assistant states and consent requests into the text that the assistant's
 * views show. The functions keep no state and touch no widgets; the home path, the current time
 * and the compact flag come in as arguments. Some build on others: providerStatusLine extends
 * statusSummary, and consentNodes picks the nodes that consentSample lays out as lines. Sizes go
 * through one helper, bytes(), so that they read alike.
 */
#include "screens/assistant/AssistantViewTexts.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdio>

#include "assistant/IntelligenceFacts.h"
#include "assistant/ReviewableFolders.h"
#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "model/RelativeTimeText.h"
#include "platform/DateText.h"
#include "screens/assistant/AssistantWords.h"
#include "screens/reviews/ReviewKit.h"
#include "vault/qt/RefusalWords.h"

namespace bm::assistantText {
namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

QString bytes(uint64_t count) {
  return qs(formatByteCount(count));
}

// Trailing slashes go first, so "build/cache/" gives "cache" and not an empty name. The root "/"
// stays as it is.
QString lastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return qs(slash == std::string::npos || trimmed == "/" ? trimmed : trimmed.substr(slash + 1));
}

// "~/Projects/app/" gives "~/Projects" and "/usr" gives "/". A text without a slash has no parent
// and gives an empty string.
QString withoutLastComponent(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith('/')) trimmed.chop(1);
  const qsizetype slash = trimmed.lastIndexOf('/');
  if (slash < 0) return {};
  if (slash == 0) return "/";
  return trimmed.left(slash);
}

// What a reader counts as characters: a flag or an accented letter is one.
qsizetype graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

// Cuts only at grapheme boundaries, so a surrogate pair or a combining accent is never split. A
// text with fewer than `count` graphemes comes back whole.
QString firstGraphemes(const QString& text, qsizetype count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    if (next == -1) break;
    end = next;
  }
  return text.left(end);
}

}  // namespace

QString chosenName(const std::optional<IntelligenceProvider>& provider) {
  return provider ? qs(std::string(displayName(*provider))) : AssistantWords::tr("Your assistant");
}

QString reviewerName(IntelligenceProvider provider) {
  return qs(std::string(displayName(provider)));
}

// Both values go into one arg() call, so a "%1" inside the message is left alone; chained calls
// could replace it.
QString couldNotAnswer(const QString& assistant, const std::string& message) {
  return AssistantWords::tr("%1 couldn't answer: %2").arg(assistant, qs(message));
}

QString homeForm(const std::string& path, const std::string& home) {
  return qs(homeRelativePath(path, home));
}

// The full form runs path, reason, how it comes back and the recent files left out. Compact drops
// the path and the way back but still mentions the recent files.
QString suggestionDetail(const VerifiedSuggestion& suggestion, bool compact) {
  QStringList parts;
  // The narrow inspector row keeps its lines for the reason.
  if (!compact) parts << AssistantWords::tr("%1 \u2014").arg(qs(suggestion.relativePath));
  parts << qs(suggestion.reason);
  if (!compact && !suggestion.comesBack.empty()) parts << qs(suggestion.comesBack);
  if (suggestion.leftOutRecent > 0) {
    parts << AssistantWords::tr("%n changed in the last week are left out.", nullptr, int(suggestion.leftOutRecent));
  }
  return parts.join(' ');
}

QString lockedReason(Refusal reason, bool compact) {
  // A cloud place overrides whatever kind the refusal carries, so the user reads about syncing
  // first. `reason` is a copy, so the caller's refusal does not change.
  if (reason.place == ProtectionReason::cloudStorage) reason = RefusalKind::datalessFile;
  switch (reason.kind) {
    case RefusalKind::datalessFile:
      // No file here is only a placeholder: a cloud folder syncs what it holds.
      return AssistantWords::tr("Some files sit in a cloud folder, so moving them would move them everywhere.");
    // This is the only kind with a shorter compact wording; the others return the same sentence in
    // both forms.
    case RefusalKind::gitWorkingTree:
      if (reason.versionControl == VersionControl::git)
        return compact ? AssistantWords::tr("Git tracks it: by hand only.")
                       : AssistantWords::tr(
                             "Git tracks something here \u2014 Brindlemoor moves only what Git ignores. "
                             "Reveal it and decide by hand.");
      // Nothing in another tool's working tree moves.
      return compact ? AssistantWords::tr("Inside %1: by hand only.").arg(RefusalWords::project(reason.versionControl))
                     : AssistantWords::tr("It is inside %1. Reveal it and decide by hand.")
                           .arg(RefusalWords::project(reason.versionControl));
    case RefusalKind::multiplyLinked:
      return AssistantWords::tr("Some files are hard-linked elsewhere, so moving them wouldn\u2019t free the space.");
    case RefusalKind::protectedDescendant:
      return AssistantWords::tr(
          "Something inside looks like your own files (photos, documents, keys), so it won\u2019t move "
          "automatically.");
    // Kinds without a sentence of their own end up here, so a new RefusalKind shows this general
    // text until it gets a case.
    default:
      return AssistantWords::tr("The vault won\u2019t move this automatically. Reveal it and decide by hand.");
  }
}

QString leftOutPlacesText() {
  return AssistantWords::tr(
      "Brindlemoor left out what the assistant said about a place it keeps safe, or one outside your home.");
}

// A single file is named by its path in home form; otherwise the text gives the number of files
// and the suggestion's relative path.
QString suggestionTooltip(const VerifiedSuggestion& suggestion, const std::string& home) {
  if (suggestion.paths.size() == 1) return homeForm(suggestion.paths.front(), home);
  return AssistantWords::tr("%1 files in %2")
      .arg(groupedCount(static_cast<int64_t>(suggestion.paths.size())), qs(suggestion.relativePath));
}

QString keptText(const KeptEntry& kept, bool compact) {
  const QString name = compact ? lastComponent(kept.relativePath) : qs(kept.relativePath);
  return AssistantWords::tr("%1 \u2014 %2").arg(name, qs(kept.reason));
}

// Locked suggestions do not count. The saturating sum keeps a huge total from wrapping round to a
// small one.
uint64_t movableBytes(const AIFolderResult& result) {
  uint64_t total = 0;
  for (const VerifiedSuggestion& suggestion : result.suggestions) {
    if (suggestion.isMovable()) total = saturatingAdd(total, suggestion.bytes);
  }
  return total;
}

// Counts of zero are left out. Five suggestions of which three are movable, plus one kept entry,
// under ~/Projects/app give "~/Projects · 3 to move · 2 locked · 1 kept".
QString folderCardDetail(const AIFolderResult& result, const std::string& home) {
  const auto movable = std::count_if(result.suggestions.begin(), result.suggestions.end(),
                                     [](const VerifiedSuggestion& s) { return s.isMovable(); });
  const auto locked = static_cast<int64_t>(result.suggestions.size()) - movable;
  const auto kept = static_cast<int64_t>(result.kept.size());
  QStringList parts{withoutLastComponent(homeForm(result.root, home))};
  if (movable > 0) parts << AssistantWords::tr("%1 to move").arg(movable);
  if (locked > 0) parts << AssistantWords::tr("%1 locked").arg(locked);
  if (kept > 0) parts << AssistantWords::tr("%1 kept").arg(kept);
  if (movable == 0 && locked == 0 && kept == 0) parts << AssistantWords::tr("nothing to move");
  return parts.join(" \u00b7 ");
}

// Movable bytes win: with 3 GB movable and 1 GB locked the header speaks of 3 GB only. The
// result's whole suggested size appears only when no bytes are movable.
QString inspectorHeader(const AIFolderResult& result) {
  const QString name = reviewerName(result.provider);
  const uint64_t movable = movableBytes(result);
  if (movable > 0) return AssistantWords::tr("%1: %2 can likely go").arg(name, bytes(movable));
  if (!result.suggestions.empty())
    return AssistantWords::tr("%1 suggests %2 \u2014 by hand only").arg(name, bytes(result.suggestedBytes()));
  return AssistantWords::tr("%1 found nothing it would let go").arg(name);
}

QString inspectorNote(const AIFolderResult& result) {
  QString note = AssistantWords::tr(
      "Brindlemoor checked each one: inside this folder, nothing protected, untouched for 7 days, sizes measured "
      "again.");
  if (result.leftOutSuggestions > 0)
    note += " " + AssistantWords::tr("%n suggestion(s) of the assistant’s didn’t pass and are left out.", nullptr,
                                     result.leftOutSuggestions);
  // The check also guards the division below. The first size is an average per image, the second
  // the total on disk: two images of 128 GB together read as 64 GB each.
  if (result.sparseFiles > 0) {
    const int images = static_cast<int>(result.sparseFiles);
    note += " " + AssistantWords::tr("Files shows %n image(s) here as %1 each \u2014 they\u2019re sparse, %2 on disk.",
                                     nullptr, images)
                      .arg(bytes(result.sparseApparentBytes / static_cast<uint64_t>(result.sparseFiles)),
                           bytes(result.sparseDiskBytes));
  }
  return note;
}

// A missing tree, or a path that is not in it, gives no nodes, and consentSample then shows its
// fixed description.
std::vector<SpaceNode> consentNodes(const AIConsentRequest& request, const SpaceNode* tree,
                                    const CatalogIndex& catalogIndex, const PathPolicy& paths,
                                    uint64_t bigFolderBytes) {
  if (!tree) return {};
  if (request.kind == AIConsentRequest::Kind::automatic) {
    std::vector<SpaceNode> folders = automaticReviewFolders(*tree, paths, catalogIndex, bigFolderBytes);
    // The size check matters because resize() would fill a shorter list up with empty nodes.
    if (folders.size() > 6) folders.resize(6);
    return folders;
  }
  const SpaceNode* found = tree->find(request.path);
  if (!found) return {};
  // Works on copies, since the tree is const. Their children are cleared because the sample is a
  // flat list that reads only path, size and date.
  SpaceNode top = *found;
  top.children.clear();
  std::vector<SpaceNode> nodes{top};
  // Takes the first four children in the tree's own order, so a request for one folder gives at
  // most five nodes.
  for (size_t i = 0; i < found->children.size() && i < 4; ++i) {
    SpaceNode child = found->children[i];
    child.children.clear();
    nodes.push_back(std::move(child));
  }
  return nodes;
}

// Lays the nodes out in two columns padded with spaces, which line up only in a monospaced font.
// Widths are counted in graphemes, so an accented letter takes one place.
QString consentSample(const std::vector<SpaceNode>& nodes, const std::string& home) {
  if (nodes.empty()) {
    return AssistantWords::tr(
        "Folder and file names inside each big folder,\nhow big each is, how many files it holds,\nand when they "
        "last changed.");
  }
  std::vector<QString> shown;
  qsizetype widest = 0;
  for (const SpaceNode& node : nodes) {
    shown.push_back(homeForm(node.path, home));
    widest = std::max(widest, graphemes(shown.back()));
  }
  // The path column is the longest path, capped at 40, plus two. With a longest path of 12 it is
  // 14 wide; with one of 50 it is 42, and that path is cut to 40 graphemes plus an ellipsis and a
  // space.
  const qsizetype column = std::min<qsizetype>(widest, 40) + 2;
  QStringList lines;
  for (size_t i = 0; i < nodes.size() && i < 6; ++i) {
    const qsizetype length = graphemes(shown[i]);
    QString line =
        length < column ? shown[i] + QString(column - length, ' ') : firstGraphemes(shown[i], column - 2) + "\u2026 ";
    line += bytes(nodes[i].bytes);
    // A change time of zero or below counts as unknown, so the line ends after the size.
    if (nodes[i].latestChange > 0) {
      line += "   " +
              AssistantWords::tr("newest %1")
                  .arg(qs(dateText::dayAndShortMonth(Date::fromSeconds(static_cast<double>(nodes[i].latestChange)))));
    }
    lines << line;
  }
  return lines.join('\n');
}

// `now` is passed in and not read from the clock, so the same arguments give the same relative
// time.
QString sentFactsLine(const AIFolderResult& result, const std::string& home, Date now) {
  const auto seconds = static_cast<int64_t>(result.reviewedAt.secondsSince1970);
  return AssistantWords::tr(
             "%1 \u00b7 reviewed %2. Names, sizes, file counts and dates \u2014 never what\u2019s inside "
             "a file.")
      .arg(homeForm(result.root, home), qs(relativeTimeText(seconds, now)));
}

QString reviewedCount(int64_t count) {
  return AssistantWords::tr("%n folder(s) reviewed \u203a", nullptr, int(count));
}

// The int only picks the plural form; the printed number comes from the full 64-bit count.
QString movedText(int64_t count, uint64_t moved) {
  return AssistantWords::tr("%1 item(s) \u00b7 %2 went to the Trash.", nullptr, int(count))
      .arg(groupedCount(count), bytes(moved));
}

// The phases before installation return one fixed text each. Only an installed assistant goes on
// to the list below the switch.
QString statusSummary(const IntelligenceProviderStatus& status) {
  using Phase = IntelligenceProviderStatus::Phase;
  switch (status.phase) {
    case Phase::unknown:
      return AssistantWords::tr("Not checked yet");
    case Phase::checking:
      return AssistantWords::tr("Looking for it\u2026");
    case Phase::notInstalled:
      return AssistantWords::tr("Not found on this computer");
    case Phase::installed:
      break;
  }
  QStringList parts{AssistantWords::tr("Installed")};
  if (status.version) parts << qs(*status.version);
  const IntelligenceLogin& login = status.login;
  // A login state that is neither signed in nor signed out adds nothing, so the line may end at
  // "Installed" or the version.
  if (login.state == IntelligenceLogin::State::signedIn)
    parts << (login.accountKind ? AssistantWords::tr("signed in with %1").arg(qs(*login.accountKind))
                                : AssistantWords::tr("signed in"));
  if (login.state == IntelligenceLogin::State::signedOut) parts << AssistantWords::tr("not signed in");
  return parts.join(QStringLiteral(" \u00b7 "));
}

// Replaces the summary when the program was not found and extends it when it is installed but
// signed out, since in both cases the user has something to do. Other states show the summary
// unchanged.
QString providerStatusLine(IntelligenceProvider provider, const IntelligenceProviderStatus& status) {
  using Phase = IntelligenceProviderStatus::Phase;
  if (status.phase == Phase::notInstalled) {
    return AssistantWords::tr("Not found on this computer. Install the %1 CLI, then Check again.")
        .arg(reviewerName(provider));
  }
  const QString summary = statusSummary(status);
  if (status.phase == Phase::installed && status.login.state == IntelligenceLogin::State::signedOut) {
    return AssistantWords::tr("%1 \u2014 run \u201c%2 login\u201d in a terminal first.")
        .arg(summary, qs(std::string(programName(provider))));
  }
  return summary;
}

// A failed test shows the stored message as it is, with no sentence around it, so that message
// must read well alone.
QString testStatusText(const IntelligenceTestState& state, const std::optional<IntelligenceProvider>& provider) {
  using Phase = IntelligenceTestState::Phase;
  switch (state.phase) {
    case Phase::idle:
      return {};
    case Phase::testing:
      return AssistantWords::tr("Asking %1 for a one-word reply\u2026")
          .arg(provider ? reviewerName(*provider) : AssistantWords::tr("it"));
    case Phase::passed: {
      char seconds[32];
      // Rounds to one decimal, so 2.34 seconds reads as "2.3".
      std::snprintf(seconds, sizeof seconds, "%.1f", state.seconds);
      return AssistantWords::tr("Connected \u2014 answered in %1 s").arg(QString::fromLatin1(seconds));
    }
    case Phase::failed:
      return qs(state.message);
  }
  return {};
}

// The name stands once in mid-sentence and once at the start of a sentence. With no assistant
// chosen, one word would not fit both, hence two fallbacks.
QString disclosureFirst(const std::optional<IntelligenceProvider>& provider) {
  const QString first = provider ? reviewerName(*provider) : AssistantWords::tr("the assistant you choose");
  const QString second = provider ? reviewerName(*provider) : AssistantWords::tr("It");
  return AssistantWords::tr(
             "When on, Brindlemoor sends names, sizes and dates of the items you ask about to %1 through your "
             "installed CLI. File contents never leave this computer. %2 uses its own account and network.")
      .arg(first, second);
}

// Takes no provider, so this paragraph has to hold for each assistant the user can choose.
QString disclosureSecond() {
  return AssistantWords::tr(
      "Brindlemoor runs it with its tools switched off, in an empty temporary folder, so it can't read or change "
      "your files \u2014 and never mentions anything in Documents, mail and browser profiles, keyrings and wallets or "
      "other protected places. "
      "Brindlemoor itself still has no network code.");
}

}  // namespace bm::assistantText
