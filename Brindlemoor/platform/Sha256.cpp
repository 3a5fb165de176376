/*
 * Wraps an OpenSSL digest context that is ready for input from construction on and again after
 * each finish. A copy duplicates the running state, so a common prefix needs hashing only once:
 * after "ab", a copy given "c" yields the digest of "abc" while the first still stands at "ab".
 */
#include "platform/Sha256.h"

#include <stdexcept>

namespace bm {
namespace {

[[noreturn]] void unavailable() {
  throw std::runtime_error("SHA-256 is not available");
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) unavailable();
}

Sha256::Sha256(const Sha256& other) : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) != 1) unavailable();
}

Sha256& Sha256::operator=(const Sha256& other) {
  if (this == &other) return *this;
  if (!context_) context_.reset(EVP_MD_CTX_new());  // moved from
  if (!context_ || EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) != 1) unavailable();
  return *this;
}

void Sha256::update(std::span<const uint8_t> bytes) {
  // An empty span may carry a null pointer, so it never reaches OpenSSL.
  if (!bytes.empty() && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) unavailable();
}

void Sha256::update(std::string_view text) {
  update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size()) unavailable();
  // A finalised context takes no more data until it is initialised again.
  if (EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) unavailable();
  return digest;
}

Sha256Digest sha256(std::string_view text) {
  Sha256 hasher;
  hasher.update(text);
  return hasher.finish();
}

}  // namespace bm
