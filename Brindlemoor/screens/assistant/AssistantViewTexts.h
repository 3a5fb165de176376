#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assistant/FolderReviewVerification.h"
#include "assistant/IntelligenceProvider.h"
#include "assistant/IntelligenceProviderStatus.h"
#include "assistant/qt/AIReviewModel.h"
#include "platform/Date.h"
#include "scan/SpaceNode.h"

namespace bm {

class PathPolicy;

// The words of the assistant's views, apart from their widgets so that each
// rule can be checked on its own.
namespace assistantText {

// "Claude Code", "Codex", or "Your assistant" while none is chosen.
QString chosenName(const std::optional<IntelligenceProvider>& provider);
// The name of the assistant that did a review.
QString reviewerName(IntelligenceProvider provider);
// "Claude Code couldn't answer: …", wherever an assistant's request failed
// (a folder review, the Space Map's "Why is this here?"). Its apostrophe is
// the one of the assistant's own error texts that end the sentence.
QString couldNotAnswer(const QString& assistant, const std::string& message);
// "~" for the home folder, "~/…" below it, anything else as given.
QString homeForm(const std::string& path, const std::string& home);

// A suggestion row's second line, its locked sentence and its tooltip.
QString suggestionDetail(const VerifiedSuggestion& suggestion, bool compact);
QString lockedReason(Refusal reason, bool compact);
// Ask's line under an answer that named a place Brindlemoor keeps safe.
QString leftOutPlacesText();
QString suggestionTooltip(const VerifiedSuggestion& suggestion, const std::string& home);
// A kept row's text: the relative path (compact: its last component), " — ", the reason.
QString keptText(const KeptEntry& kept, bool compact);

// The folder card's second line: the parent in home form, then the counts.
QString folderCardDetail(const AIFolderResult& result, const std::string& home);
uint64_t movableBytes(const AIFolderResult& result);

// The inspector box's header over a result and the note under it.
QString inspectorHeader(const AIFolderResult& result);
QString inspectorNote(const AIFolderResult& result);

// The consent sheet's sample of what the assistant would see: the nodes of
// a request (an automatic one's as `paths` allows), then their lines (or the
// fixed description when there are none).
std::vector<SpaceNode> consentNodes(const AIConsentRequest& request, const SpaceNode* tree,
                                    const CatalogIndex& catalogIndex, const PathPolicy& paths,
                                    uint64_t bigFolderBytes = kAutomaticReviewThreshold);
QString consentSample(const std::vector<SpaceNode>& nodes, const std::string& home);

// The sent-facts sheet's line under its title.
QString sentFactsLine(const AIFolderResult& result, const std::string& home, Date now);

// The suggestions block's "3 folders reviewed ›" and its result row.
QString reviewedCount(int64_t count);
QString movedText(int64_t count, uint64_t bytes);

// The picker's second line of one assistant.
QString providerStatusLine(IntelligenceProvider provider, const IntelligenceProviderStatus& status);
// The one-line status: "Not checked yet", "Looking for it…", "Not found on
// this computer", or "Installed · 2.1.4 · signed in with API key".
QString statusSummary(const IntelligenceProviderStatus& status);
// The settings pane's connection-test line (idle: empty).
QString testStatusText(const IntelligenceTestState& state, const std::optional<IntelligenceProvider>& provider);
// The disclosure's two paragraphs.
QString disclosureFirst(const std::optional<IntelligenceProvider>& provider);
QString disclosureSecond();

}  // namespace assistantText
}  // namespace bm
