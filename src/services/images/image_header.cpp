/*
 * Reads a picture's width and height from its header without decoding pixels, through a
 * `ByteSource` that wraps either memory or an open file. `read_image_header` reads the first
 * `image_signature_length` bytes and recognises the format. `read_image_size` then dispatches to
 * one reader per supported format, and other recognised formats fail as unsupported. Each reader
 * fetches only the few bytes it needs through `read_exact`, which turns a short read into a
 * damaged failure and a read error into an input failure. JPEG alone is walked marker by marker
 * until a frame header, bounded by the segment and fill-byte limits.
 */
#include "services/images/image_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace qv {
namespace {

// Real JPEG files carry a few dozen segments before their frame header;
// these limits stop hostile files from turning the walk into a long scan.
constexpr int max_jpeg_segments = 1024;
// Counts 0xFF padding bytes across the whole walk, not per segment.
constexpr int max_jpeg_fill_bytes = 4096;

HeaderFailure damaged(std::string detail) { return {HeaderFailure::Kind::damaged, std::move(detail)}; }

// Each byte is cast to `uint8_t` first so that a negative `char` does not sign-extend into the
// high bits. Callers must have `at + 1` in range, which `read_exact` ensures by refusing short
// reads.
std::uint32_t le16(std::string_view b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}
std::uint32_t le24(std::string_view b, std::size_t at) { return le16(b, at) | std::uint32_t(std::uint8_t(b[at + 2])) << 16; }
std::uint32_t le32(std::string_view b, std::size_t at) { return le24(b, at) | std::uint32_t(std::uint8_t(b[at + 3])) << 24; }
std::uint32_t be16(std::string_view b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) << 8 | std::uint32_t(std::uint8_t(b[at + 1]));
}
// Big-endian: bytes 00 00 00 0D give 13.
std::uint32_t be32(std::string_view b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

/// Reads exactly `count` bytes or explains why not.
std::variant<std::string, HeaderFailure> read_exact(ByteSource& source, std::uint64_t offset, std::size_t count,
                                                    std::string_view format) {
  std::string bytes;
  // A source error becomes an input failure carrying the errno text. A short answer, which sources
  // give only at the end of data, becomes a damaged failure that names the format.
  if (auto error = source.read_at(offset, count, bytes)) return HeaderFailure{HeaderFailure::Kind::input, std::strerror(*error)};
  if (bytes.size() < count) return damaged(std::string(format) + " 文件头不完整");
  return bytes;
}

HeaderOutcome sized(ImageFormat format, std::uint32_t width, std::uint32_t height) {
  // Every reader ends here, so a zero width or height is damaged whatever the format.
  if (width == 0 || height == 0) return damaged(std::string(image_format_name(format)) + " 文件头中的宽度或高度为 0");
  return ImageHeader{format, width, height};
}

HeaderOutcome read_png(ByteSource& source) {
  // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the 4-byte width
  // and height.
  auto head = read_exact(source, 0, 24, "PNG");
  if (auto* failure = std::get_if<HeaderFailure>(&head)) return *failure;
  std::string_view b = std::get<std::string>(head);
  // The first chunk must be IHDR with its fixed length of 13.
  if (be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return damaged("PNG 缺少 IHDR 数据块");
  std::uint32_t width = be32(b, 16), height = be32(b, 20);
  // Either dimension above 0x7FFFFFFF is refused as out of range.
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return damaged("PNG 尺寸超出范围");
  return sized(ImageFormat::png, width, height);
}

HeaderOutcome read_gif(ByteSource& source) {
  auto head = read_exact(source, 0, 10, "GIF");
  if (auto* failure = std::get_if<HeaderFailure>(&head)) return *failure;
  std::string_view b = std::get<std::string>(head);
  // The screen width and height are little-endian values directly after the 6-byte signature.
  return sized(ImageFormat::gif, le16(b, 6), le16(b, 8));
}

HeaderOutcome read_webp(ByteSource& source) {
  // 20 bytes cover the 12-byte RIFF header, the first chunk's type at 12..15 and its size at
  // 16..19.
  auto riff = read_exact(source, 0, 20, "WebP");
  if (auto* failure = std::get_if<HeaderFailure>(&riff)) return *failure;
  std::string chunk = std::get<std::string>(riff).substr(12, 4);
  // Each first chunk keeps the size at its own place: 10, 5 or 10 bytes in.
  auto data = read_exact(source, 20, chunk == "VP8L" ? 5 : 10, "WebP");
  if (auto* failure = std::get_if<HeaderFailure>(&data)) return *failure;
  std::string_view b = std::get<std::string>(data);
  if (chunk == "VP8 ") {
    // Lossy data needs its three-byte start code at offsets 3..5. The 14-bit width and height
    // follow, and the mask drops the top two bits.
    if (b.substr(3, 3) != "\x9D\x01\x2A") return damaged("WebP 有损数据缺少起始码");
    // For example, a stored 0x4190 gives 0x0190, which is 400.
    return sized(ImageFormat::webp, le16(b, 6) & 0x3FFF, le16(b, 8) & 0x3FFF);
  }
  if (chunk == "VP8L") {
    // Lossless data starts with a one-byte signature, followed by width-1 and height-1 as 14-bit
    // fields packed low bits first.
    if (std::uint8_t(b[0]) != 0x2F) return damaged("WebP 无损数据缺少签名");
    std::uint32_t bits = le32(b, 1);
    // For example, bits = 802915 gives width (802915 & 0x3FFF) + 1 = 100 and height ((802915 >>
    // 14) & 0x3FFF) + 1 = 50.
    return sized(ImageFormat::webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  // The extended chunk stores width-1 and height-1 as 24-bit values after a 4-byte field; the +1
  // means `sized` never sees zero from this branch.
  if (chunk == "VP8X") return sized(ImageFormat::webp, le24(b, 4) + 1, le24(b, 7) + 1);
  // Any other first-chunk type gives no size.
  return damaged("WebP 第一个数据块未知");
}

HeaderOutcome read_bmp(ByteSource& source) {
  auto head = read_exact(source, 0, 18, "BMP");
  if (auto* failure = std::get_if<HeaderFailure>(&head)) return *failure;
  // Bytes 14..17 hold the info header's length, which decides where and how the dimensions are
  // stored.
  std::uint32_t info_size = le32(std::get<std::string>(head), 14);
  // A 12-byte core header stores 16-bit unsigned width and height.
  if (info_size == 12) {
    auto core = read_exact(source, 18, 4, "BMP");
    if (auto* failure = std::get_if<HeaderFailure>(&core)) return *failure;
    std::string_view b = std::get<std::string>(core);
    return sized(ImageFormat::bmp, le16(b, 0), le16(b, 2));
  }
  // Any other length must lie between 16 and 1024; within that range, width and height are signed
  // 32-bit values.
  if (info_size < 16 || info_size > 1024) return damaged("BMP 信息头长度无效");
  auto info = read_exact(source, 18, 8, "BMP");
  if (auto* failure = std::get_if<HeaderFailure>(&info)) return *failure;
  std::string_view b = std::get<std::string>(info);
  auto width = std::int32_t(le32(b, 0));
  auto height = std::int32_t(le32(b, 4));
  // A negative height marks a top-down picture; a negative width is invalid.
  if (width < 0 || height == std::numeric_limits<std::int32_t>::min()) return damaged("BMP 尺寸无效");
  // A height of -600 becomes 600.
  return sized(ImageFormat::bmp, std::uint32_t(width), std::uint32_t(height < 0 ? -height : height));
}

// Start-of-frame markers are 0xC0 to 0xCF, minus the three codes in that range that are not frame
// headers.
bool is_frame_header(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

HeaderOutcome read_jpeg(ByteSource& source) {
  std::uint64_t position = 2;  // after the start-of-image marker
  int fill_bytes = 0;
  // Each pass reads one marker and, unless it is standalone, skips its whole segment by its
  // length, so `position` always points at the next expected 0xFF.
  for (int segment = 0; segment < max_jpeg_segments; ++segment) {
    auto prefix = read_exact(source, position, 1, "JPEG");
    if (auto* failure = std::get_if<HeaderFailure>(&prefix)) return *failure;
    // A segment must begin exactly where the previous one's length ended.
    if (std::uint8_t(std::get<std::string>(prefix)[0]) != 0xFF) return damaged("JPEG 段标记错位");
    std::uint8_t marker = 0;
    // Extra 0xFF bytes before a marker code are padding; each one counts against the shared fill
    // limit.
    do {
      auto next = read_exact(source, ++position, 1, "JPEG");
      if (auto* failure = std::get_if<HeaderFailure>(&next)) return *failure;
      marker = std::uint8_t(std::get<std::string>(next)[0]);
      if (marker == 0xFF && ++fill_bytes > max_jpeg_fill_bytes) return damaged("JPEG 填充字节过多");
    } while (marker == 0xFF);
    // Moves past the marker code, onto the length field.
    ++position;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // standalone markers carry no length
    // A zero code and a second start-of-image marker are not valid here.
    if (marker == 0x00 || marker == 0xD8) return damaged("JPEG 段标记无效");
    // End of image or start of scan before any frame header means the header holds no size to
    // read.
    if (marker == 0xD9 || marker == 0xDA) return damaged("JPEG 在帧头之前就开始了图像数据");
    auto length_bytes = read_exact(source, position, 2, "JPEG");
    if (auto* failure = std::get_if<HeaderFailure>(&length_bytes)) return *failure;
    // The length counts its own two bytes, so a value below 2 could not move the walk forward.
    std::uint32_t length = be16(std::get<std::string>(length_bytes), 0);
    if (length < 2) return damaged("JPEG 段长度无效");
    if (is_frame_header(marker)) {
      if (length < 8) return damaged("JPEG 帧头过短");
      // The frame data after the length is a 1-byte precision, then the 2-byte height and the
      // 2-byte width.
      auto frame = read_exact(source, position + 2, 5, "JPEG");
      if (auto* failure = std::get_if<HeaderFailure>(&frame)) return *failure;
      std::string_view b = std::get<std::string>(frame);
      std::uint32_t height = be16(b, 1), width = be16(b, 3);
      // A zero height means the height is given later in the data, which this reader does not look
      // for.
      if (height == 0) return damaged("JPEG 的高度不在帧头中（DNL），无法读出");
      return sized(ImageFormat::jpeg, width, height);
    }
    // Skips the length field and the payload together: length 16 at position 20 moves the walk to
    // 36.
    position += length;
  }
  return damaged("JPEG 在允许的段数内没有找到帧头");
}

}  // namespace

// Never fails. Reads at or past the end give an empty string, and `substr` clamps near the end, so
// a short answer signals end of data. The `offset` check comes first so the narrowing cast only
// happens in range.
std::optional<int> MemoryByteSource::read_at(std::uint64_t offset, std::size_t count, std::string& out) {
  out.clear();
  if (offset < bytes_.size()) out.assign(bytes_.substr(std::size_t(offset), count));
  return std::nullopt;
}

// Loops because `pread` may return fewer bytes than asked. EINTR is retried, a return of 0 means
// end of file, and the buffer is trimmed to what actually arrived.
std::optional<int> FileByteSource::read_at(std::uint64_t offset, std::size_t count, std::string& out) {
  out.assign(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // An offset that `off_t` cannot hold is treated as end of data, which leaves the answer short.
    if (offset + filled > std::uint64_t(std::numeric_limits<off_t>::max())) break;
    ssize_t got = ::pread(fd_, out.data() + filled, count - filled, off_t(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    filled += std::size_t(got);
  }
  out.resize(filled);
  return std::nullopt;
}

HeaderOutcome read_image_size(ImageFormat format, ByteSource& source) {
  switch (format) {
    case ImageFormat::png: return read_png(source);
    case ImageFormat::jpeg: return read_jpeg(source);
    case ImageFormat::gif: return read_gif(source);
    case ImageFormat::webp: return read_webp(source);
    case ImageFormat::bmp: return read_bmp(source);
    // `detail` carries the format's name.
    default: return HeaderFailure{HeaderFailure::Kind::unsupported, std::string(image_format_name(format))};
  }
}

HeaderOutcome read_image_header(ByteSource& source) {
  std::string leading;
  // Fewer than 32 bytes is fine; the recogniser works with whatever arrived.
  if (auto error = source.read_at(0, image_signature_length, leading)) {
    return HeaderFailure{HeaderFailure::Kind::input, std::strerror(*error)};
  }
  auto format = recognise_image_format(leading);
  if (!format) return HeaderFailure{HeaderFailure::Kind::unrecognised, "无法识别的图片格式"};
  return read_image_size(*format, source);
}

}  // namespace qv
