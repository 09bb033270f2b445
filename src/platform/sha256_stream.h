#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace qv {

/// SHA-256 over bytes that arrive in pieces, so that a file can be hashed
/// while it is copied instead of being held whole. `hex_digest` answers the
/// same text as `sha256_hex` over all the pieces together.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view bytes);
  /// Lower-case hexadecimal, 64 characters. Ends the stream.
  std::string hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace qv
