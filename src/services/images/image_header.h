#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "services/images/image_format.h"

namespace qv {

/// Random access to a picture's bytes, so that the header reader can hop
/// from one JPEG segment to the next without loading the whole file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `count` bytes at `offset` into `out` (replacing its
  /// content); fewer only at the end of the data. Answers the errno of a
  /// failed read.
  virtual std::optional<int> read_at(std::uint64_t offset, std::size_t count, std::string& out) = 0;
};

/// Bytes already in memory.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::optional<int> read_at(std::uint64_t offset, std::size_t count, std::string& out) override;

 private:
  std::string_view bytes_;
};

/// An open file, read with positioned reads. Does not own the descriptor.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(int fd) : fd_(fd) {}
  std::optional<int> read_at(std::uint64_t offset, std::size_t count, std::string& out) override;

 private:
  int fd_;
};

struct ImageHeader {
  ImageFormat format;
  std::uint32_t width;
  std::uint32_t height;
};

/// Why a header could not give a size. `detail` is the format's name for
/// `unsupported`, the read error for `input`, and the defect for `damaged`.
struct HeaderFailure {
  enum class Kind { unrecognised, unsupported, input, damaged };
  Kind kind;
  std::string detail;
};

using HeaderOutcome = std::variant<ImageHeader, HeaderFailure>;

/// Reads the width and height of a PNG, JPEG, GIF, WebP or BMP picture from
/// its header. Never decodes pixels and reads a bounded number of bytes:
/// a JPEG is walked segment by segment up to a fixed number of segments.
/// Recognised formats outside those five fail as `unsupported`.
HeaderOutcome read_image_header(ByteSource& source);

/// The same for a format already recognised from the leading bytes.
HeaderOutcome read_image_size(ImageFormat format, ByteSource& source);

}  // namespace qv
