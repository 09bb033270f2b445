// The header reader on hand-made headers: sizes, refusals and damage.
#include <gtest/gtest.h>

#include "services/images/image_header.h"

namespace qv {
namespace {

using namespace std::string_literals;

// Little-endian writers; each char is cast from a masked byte, so values above the field width
// simply lose their high bits.
std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Big-endian counterparts, used for PNG and JPEG fields, which store the most significant byte
// first.
std::string be16(unsigned v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Signature followed by a complete IHDR chunk, length 13, with width then height as big-endian
// 32-bit values; the trailing bytes finish the chunk's fixed fields.
std::string png(unsigned w, unsigned h) { return "\x89PNG\r\n\x1a\n"s + be32(13) + "IHDR" + be32(w) + be32(h) + "\x08\x06\0\0\0"s; }
// GIF89a signature followed by the logical screen width and height as little-endian 16-bit values.
std::string gif(unsigned w, unsigned h) { return "GIF89a" + le16(w) + le16(h) + "\xF7\0\0"s; }
// 54 is the pixel-data offset and 40 the info header size; the signed sizes are stored as their
// two's-complement bit patterns, so a negative height arrives as a large unsigned value.
std::string bmp(int w, int h) { return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(unsigned(w)) + le32(unsigned(h)) + le16(1) + le16(24); }
// The RIFF size counts "WEBP" (4), the chunk tag and length (8) and the chunk data, so it matches
// the bytes that follow it.
std::string webp(const std::string& chunk, const std::string& data) { return "RIFF" + le32(4 + 8 + unsigned(data.size())) + "WEBP" + chunk + le32(unsigned(data.size())) + data; }
// A JPEG segment length counts its own two length bytes, hence the +2: an empty body gets length
// 2.
std::string jpeg_segment(unsigned char marker, const std::string& body) { return "\xFF"s + char(marker) + be16(unsigned(body.size()) + 2) + body; }
std::string jpeg(unsigned w, unsigned h) {
  // The frame header (marker C2) sits behind an APP0 segment, a 65-byte table segment and an extra
  // pair of 0xFF fill bytes, so the reader must skip segments and fill before it finds height then
  // width.
  return "\xFF\xD8"s + jpeg_segment(0xE0, "JFIF\0\1\1\0\0\1\0\1\0\0"s) + jpeg_segment(0xDB, std::string(65, '\1')) +
         "\xFF\xFF"s /* fill */ + jpeg_segment(0xC2, "\x08"s + be16(h) + be16(w) + "\x03\x01\x22\x00"s) + "\xFF\xD9"s;
}

// Wraps the bytes in a MemoryByteSource so each case runs through the same entry point that reads
// from files.
HeaderOutcome read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return read_image_header(source);
}

TEST(ImageHeader, ReadsTheSizeOfEachSupportedFormat) {
  // The second BMP case uses the 12-byte info header, whose sizes are 16 bits wide. For VP8 the
  // expected 300 from 300 | 0x4000 shows bits above the low 14 are dropped; VP8L packs width and
  // height minus one in 14-bit fields, so 99 and 49 read as 100 by 50; VP8X stores 24-bit sizes
  // minus one, so 999999 reads as 1000000 and 1 as 2.
  struct Case {
    std::string bytes;
    ImageFormat format;
    std::uint32_t width, height;
  } cases[] = {
      {png(640, 480), ImageFormat::png, 640, 480},
      {jpeg(1920, 1080), ImageFormat::jpeg, 1920, 1080},
      {gif(3, 7), ImageFormat::gif, 3, 7},
      {bmp(12, -34), ImageFormat::bmp, 12, 34},  // negative height: stored top-down
      {"BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(5) + le16(6), ImageFormat::bmp, 5, 6},
      {webp("VP8 ", "\x30\x01\x00\x9D\x01\x2A"s + le16(300 | 0x4000) + le16(200)), ImageFormat::webp, 300, 200},
      {webp("VP8L", "\x2F"s + le32((99) | (49u << 14))), ImageFormat::webp, 100, 50},
      {webp("VP8X", "\x10\0\0\0"s + "\x3F\x42\x0F"s + "\x01\0\0"s), ImageFormat::webp, 1000000, 2},
  };
  for (const auto& c : cases) {
    auto outcome = read(c.bytes);
    // On failure the message shows the reader's detail text instead of a bare variant mismatch.
    ASSERT_TRUE(std::holds_alternative<ImageHeader>(outcome)) << std::get<HeaderFailure>(outcome).detail;
    auto header = std::get<ImageHeader>(outcome);
    EXPECT_EQ(header.format, c.format);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
  }
}

// A known signature of an unhandled format is refused as unsupported, and the detail names the
// format, which differs from plain unrecognised bytes.
TEST(ImageHeader, NamesRecognisedFormatsItDoesNotAccept) {
  struct Case {
    std::string bytes;
    const char* name;
  } cases[] = {
      {"II*\0\x08\0\0\0"s, "Tiff"},
      {"MM\0*\0\0\0\x08"s, "Tiff"},
      {"\0\0\1\0\1\0\x10\x10"s, "Ico"},
      {"\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf"s, "Avif"},
      {"\0\0\0\x1C" "ftypmif1\0\0\0\0mif1avif"s, "Avif"},
      {"\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"s, "Heif"},
      {"qoif\0\0\0\x10\0\0\0\x10\4\0"s, "Qoi"},
      {"8BPS\0\1"s, "Psd"},
  };
  for (const auto& c : cases) {
    auto outcome = read(c.bytes);
    ASSERT_TRUE(std::holds_alternative<HeaderFailure>(outcome)) << c.name;
    EXPECT_EQ(std::get<HeaderFailure>(outcome).kind, HeaderFailure::Kind::unsupported);
    EXPECT_EQ(std::get<HeaderFailure>(outcome).detail, c.name);
  }
}

// Empty input, a cut-off PNG signature and all-zero bytes all count as unrecognised rather than
// damaged.
TEST(ImageHeader, TextAndUnknownBytesAreUnrecognised) {
  for (std::string bytes : {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"s, "<?xml version=\"1.0\"?><svg/>"s, "hello"s,
                            ""s, "\x89PN"s, "\0\0\0\0"s}) {
    auto outcome = read(bytes);
    ASSERT_TRUE(std::holds_alternative<HeaderFailure>(outcome)) << bytes;
    EXPECT_EQ(std::get<HeaderFailure>(outcome).kind, HeaderFailure::Kind::unrecognised) << bytes;
  }
}

TEST(ImageHeader, TruncatedAndCorruptHeadersAreDamaged) {
  // long_fill tests a long run of 0xFF fill bytes, endless_segments tests 2000 empty segments that
  // never reach a frame header, and dnl_height tests a frame header whose height is 0.
  std::string good_jpeg = jpeg(10, 10);
  std::string long_fill = "\xFF\xD8"s + std::string(5000, '\xFF');
  std::string endless_segments = "\xFF\xD8"s;
  for (int i = 0; i < 2000; ++i) endless_segments += jpeg_segment(0xE1, "");
  std::string dnl_height = "\xFF\xD8"s + jpeg_segment(0xC0, "\x08"s + be16(0) + be16(10) + "\x01\x01\x11\x00"s);
  std::string cases[] = {
      png(1, 1).substr(0, 20),
      "\x89PNG\r\n\x1a\n"s + be32(13) + "IDAT" + be32(1) + be32(1),
      png(0, 5),
      png(0x80000000u, 1),
      good_jpeg.substr(0, 30),
      "\xFF\xD8\xFF\xDA\0\2"s,                 // image data before any frame header
      "\xFF\xD8\xFF\xE0\0\x04\0\0\0\0"s,       // no marker where the next one belongs
      "\xFF\xD8\xFF\xE0\0\1"s,                 // segment length below its own size
      "\xFF\xD8"s + jpeg_segment(0xC0, "\x08"s),  // frame header too short
      long_fill,
      endless_segments,
      dnl_height,
      gif(1, 1).substr(0, 8),
      gif(0, 1),
      bmp(1, 1).substr(0, 20),
      bmp(-1, 1),
      bmp(1, int(0x80000000u)),
      "BM" + le32(0) + le32(0) + le32(0) + le32(7) + le32(1) + le32(1),  // unknown info header size
      webp("VP8 ", "\x30\x01\x00\x9D\x01\x2B\1\0\1\0"s),
      webp("VP8L", "\x2E\0\0\0\0"s),
      webp("ABCD", std::string(10, '\0')),
      webp("VP8 ", "\x30\x01\x00\x9D\x01\x2A\1"s),
      webp("VP8X", "\0\0"s),
  };
  for (const auto& bytes : cases) {
    auto outcome = read(bytes);
    // PrintToString escapes the binary bytes so a failing case can be told apart in the output.
    ASSERT_TRUE(std::holds_alternative<HeaderFailure>(outcome)) << testing::PrintToString(bytes);
    EXPECT_EQ(std::get<HeaderFailure>(outcome).kind, HeaderFailure::Kind::damaged) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace qv
