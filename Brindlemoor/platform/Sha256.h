#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace bm {

using Sha256Digest = std::array<uint8_t, 32>;

// Incremental SHA-256 over OpenSSL's EVP interface. Throws std::runtime_error
// when the digest is not available.
class Sha256 {
 public:
  Sha256();
  // A digest that goes on from where `other` stands, independently of it.
  Sha256(const Sha256& other);
  Sha256& operator=(const Sha256& other);
  Sha256(Sha256&&) noexcept = default;
  Sha256& operator=(Sha256&&) noexcept = default;
  void update(std::span<const uint8_t> bytes);
  void update(std::string_view text);
  // The digest of everything given so far; the object then starts over.
  Sha256Digest finish();

 private:
  struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, FreeContext> context_;
};

Sha256Digest sha256(std::string_view text);

}  // namespace bm
