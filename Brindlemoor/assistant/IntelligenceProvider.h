#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

// The two outside command-line assistants the user may choose.
enum class IntelligenceProvider { claudeCode, codex };

// "claudeCode" / "codex": what is stored and goes into the explain cache key.
std::string_view rawValue(IntelligenceProvider provider);
// "Claude Code" / "Codex": every message that names the assistant.
std::string_view displayName(IntelligenceProvider provider);
// How a screen names the chosen assistant: its display name, or "your
// assistant" while none is chosen.
std::string_view assistantName(std::optional<IntelligenceProvider> provider);
// "claude" / "codex": the file name looked for.
std::string_view programName(IntelligenceProvider provider);
// The provider whose raw value equals `text` exactly, or nothing.
std::optional<IntelligenceProvider> parseIntelligenceProvider(std::string_view text);
// claudeCode, then codex.
std::span<const IntelligenceProvider> allIntelligenceProviders();

// As JSON a provider is its raw value; any other string fails to decode.
void to_json(nlohmann::json& json, IntelligenceProvider provider);
void from_json(const nlohmann::json& json, IntelligenceProvider& provider);

// The folders to look in for the provider's program, in order (the home
// folder's ".local/bin" stands twice for Claude Code; the repeat is kept).
std::vector<std::string> cliSearchDirectories(const std::string& home, IntelligenceProvider provider);

// The environment variables copied into every assistant's environment, then
// the provider's own.
std::span<const char* const> commonPassThroughKeys();
std::span<const char* const> providerPassThroughKeys(IntelligenceProvider provider);

}  // namespace bm
