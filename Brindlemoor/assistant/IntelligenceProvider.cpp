/*
 * Holds the fixed facts about the two assistants: their names, the folders their programs may be
 * in and the environment variables they are given. rawValue is the base of the stored form:
 * parseIntelligenceProvider inverts it by trying each provider in turn, and the JSON functions go
 * through that pair, so writing and reading can't drift apart. The key lists are returned as spans
 * over static arrays, so callers may keep them, while the search folders depend on the home folder
 * and are built anew on each call.
 */
#include "assistant/IntelligenceProvider.h"

#include <array>
#include <nlohmann/json.hpp>

namespace bm {
namespace {

constexpr std::array<IntelligenceProvider, 2> kProviders = {IntelligenceProvider::claudeCode,
                                                            IntelligenceProvider::codex};

// The array size must equal the number of names: with more names it doesn't compile, with fewer
// the span ends in null pointers. The proxy names stand in both cases because environment names
// are case-sensitive.
constexpr std::array<const char*, 14> kCommonKeys = {
    "HOME",     "USER",        "LOGNAME",    "SHELL",    "TMPDIR",      "LANG",       "LC_ALL",
    "LC_CTYPE", "HTTPS_PROXY", "HTTP_PROXY", "NO_PROXY", "https_proxy", "http_proxy", "no_proxy"};

constexpr std::array<const char*, 20> kClaudeCodeKeys = {"ANTHROPIC_API_KEY",
                                                         "ANTHROPIC_AUTH_TOKEN",
                                                         "ANTHROPIC_BASE_URL",
                                                         "ANTHROPIC_MODEL",
                                                         "ANTHROPIC_SMALL_FAST_MODEL",
                                                         "ANTHROPIC_VERTEX_PROJECT_ID",
                                                         "CLAUDE_CONFIG_DIR",
                                                         "CLAUDE_CODE_USE_BEDROCK",
                                                         "CLAUDE_CODE_USE_VERTEX",
                                                         "CLAUDE_CODE_USE_FOUNDRY",
                                                         "AWS_PROFILE",
                                                         "AWS_REGION",
                                                         "AWS_DEFAULT_REGION",
                                                         "AWS_ACCESS_KEY_ID",
                                                         "AWS_SECRET_ACCESS_KEY",
                                                         "AWS_SESSION_TOKEN",
                                                         "AWS_BEARER_TOKEN_BEDROCK",
                                                         "CLOUD_ML_REGION",
                                                         "GOOGLE_APPLICATION_CREDENTIALS",
                                                         "NODE_EXTRA_CA_CERTS"};

constexpr std::array<const char*, 5> kCodexKeys = {"OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_ORG_ID", "CODEX_HOME",
                                                   "SSL_CERT_FILE"};

}  // namespace

// Every value but claudeCode counts as codex, here and in the other two-way choices below. A third
// provider would therefore compile and take Codex's values until each choice is extended.
std::string_view rawValue(IntelligenceProvider provider) {
  return provider == IntelligenceProvider::claudeCode ? "claudeCode" : "codex";
}

std::string_view displayName(IntelligenceProvider provider) {
  return provider == IntelligenceProvider::claudeCode ? "Claude Code" : "Codex";
}

std::string_view assistantName(std::optional<IntelligenceProvider> provider) {
  return provider ? displayName(*provider) : "your assistant";
}

std::string_view programName(IntelligenceProvider provider) {
  return provider == IntelligenceProvider::claudeCode ? "claude" : "codex";
}

std::optional<IntelligenceProvider> parseIntelligenceProvider(std::string_view text) {
  for (IntelligenceProvider provider : kProviders)
    if (rawValue(provider) == text) return provider;
  return std::nullopt;
}

std::span<const IntelligenceProvider> allIntelligenceProviders() {
  return kProviders;
}

void to_json(nlohmann::json& json, IntelligenceProvider provider) {
  json = std::string(rawValue(provider));
}

void from_json(const nlohmann::json& json, IntelligenceProvider& provider) {
  // The type is tested first because get_ref throws the library's own error on anything but a
  // string. A number or null thus ends in the same message as an unknown name.
  auto parsed = json.is_string() ? parseIntelligenceProvider(json.get_ref<const std::string&>()) : std::nullopt;
  // Thrown before the assignment, so the caller's provider keeps its old value.
  if (!parsed) throw nlohmann::json::type_error::create(302, "not an assistant provider", &json);
  provider = *parsed;
}

std::vector<std::string> cliSearchDirectories(const std::string& home, IntelligenceProvider provider) {
  const std::vector<std::string> common = {"/opt/homebrew/bin",       "/usr/local/bin",   home + "/.local/bin",
                                           home + "/.npm-global/bin", home + "/.bun/bin", home + "/.volta/bin"};
  std::vector<std::string> folders;
  if (provider == IntelligenceProvider::claudeCode) {
    // Claude Code gets eight folders: these two, then the six common ones, which puts ".local/bin"
    // at index 0 and again at index 4.
    folders = {home + "/.local/bin", home + "/.claude/local"};
    folders.insert(folders.end(), common.begin(), common.end());
  } else {
    folders = common;
    folders.push_back(home + "/.cargo/bin");
  }
  return folders;
}

std::span<const char* const> commonPassThroughKeys() {
  return kCommonKeys;
}

std::span<const char* const> providerPassThroughKeys(IntelligenceProvider provider) {
  if (provider == IntelligenceProvider::claudeCode) return kClaudeCodeKeys;
  return kCodexKeys;
}

}  // namespace bm
