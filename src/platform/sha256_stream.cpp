/*
 * Incremental SHA-256 on OpenSSL's EVP interface. The constructor creates and initialises one
 * digest context, each update feeds it, and hex_digest finalises it once, turning the 32 raw bytes
 * into 64 hex characters.
 */
#include "platform/sha256_stream.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "platform/digest.h"

namespace qv {

struct Sha256Stream::Context {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  // A null context from EVP_MD_CTX_new also lands here, before any update could use it.
  if (!context_->digest || EVP_DigestInit_ex(context_->digest.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->digest.get(), bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256 failed");
}

std::string Sha256Stream::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->digest.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
  return lower_hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace qv
