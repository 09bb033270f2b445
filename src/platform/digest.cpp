/*
 * Hex-encodes bytes, hashes them with OpenSSL's SHA-256 and draws random version-4 UUIDs from
 * OpenSSL's generator; a failed OpenSSL call throws runtime_error.
 */
#include "platform/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace qv {

namespace {
std::string hex(const unsigned char* bytes, std::size_t count) {
  return lower_hex(std::string_view(reinterpret_cast<const char*>(bytes), count));
}
}  // namespace

std::string lower_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // The high nibble comes first: byte 0xA7 gives "a" then "7".
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(digest.data(), length);
}

std::string random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) throw std::runtime_error("no random bytes");
  // These set the version nibble to 4 and the top two bits of byte 8 to binary 10 for the variant,
  // leaving the other 122 bits random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string h = hex(b.data(), b.size());
  // The 32 hex digits are split 8-4-4-4-12 with four hyphens, which makes 36 characters.
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace qv
