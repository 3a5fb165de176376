/*
 * Makes random UUIDs from the kernel's random source and turns them into text and back.
 */
#include "base/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "platform/HexDigits.h"

namespace bm {
namespace {

// The groups between the hyphens have 8, 4, 4, 4 and 12 digits, all even, so parse can read in
// pairs without running past the end.
bool isHyphenAt(size_t at) {
  return at == 8 || at == 13 || at == 18 || at == 23;
}

}  // namespace

Uuid Uuid::random() {
  Uuid uuid;
  size_t filled = 0;
  // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on from where
  // it stopped.
  while (filled < uuid.bytes.size()) {
    ssize_t got = getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "Reading random bytes for a UUID");
    }
    filled += static_cast<size_t>(got);
  }
  // The high half becomes 4, the version: 0xff turns into 0x4f.
  uuid.bytes[6] = static_cast<uint8_t>((uuid.bytes[6] & 0x0f) | 0x40);
  // The top two bits become 10, the standard variant: 0xff turns into 0xbf.
  uuid.bytes[8] = static_cast<uint8_t>((uuid.bytes[8] & 0x3f) | 0x80);
  return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Uuid uuid;
  size_t byte = 0;
  for (size_t at = 0; at < text.size();) {
    if (isHyphenAt(at)) {
      if (text[at] != '-') return std::nullopt;
      ++at;
      continue;
    }
    int high = hexValue(text[at]);
    int low = hexValue(text[at + 1]);
    if (high < 0 || low < 0 || isHyphenAt(at + 1)) return std::nullopt;
    uuid.bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
    at += 2;
  }
  return uuid;
}

std::string Uuid::uuidString() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Counted in bytes, not characters: byte 4 comes after the first 8 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0f]);
  }
  return text;
}

}  // namespace bm
