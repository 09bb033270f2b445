/*
 * Classifies a picture by the signature in its first bytes, and maps each format to a display name
 * and, for five formats, a file extension. `recognise_image_format` trims its input to
 * `image_signature_length` bytes, then tests fixed prefixes in a set order and returns the first
 * match. ISO base media files are handed to `recognise_ftyp`, which reads brands from the ftyp
 * box. The name and extension functions are plain switches over `ImageFormat`, so a new enumerator
 * needs a case in each before it can be named or saved.
 */
#include "services/images/image_format.h"

namespace qv {
namespace {

// False whenever `bytes` is shorter than `prefix`, because `substr` then yields fewer characters
// and the comparison fails.
bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

using namespace std::string_view_literals;

// ISO base media files (AVIF, HEIF) open with a "ftyp" box whose major or
// compatible brands say which it is.
std::optional<ImageFormat> recognise_ftyp(std::string_view bytes) {
  // Needs the 4-byte box size, the "ftyp" type and the 4-byte major brand; anything shorter is not
  // treated as an ISO file.
  if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return std::nullopt;
  // `substr` clamps at the end, so a brand cut off by the end of the input is shorter than 4
  // characters and matches nothing.
  auto brand_at = [&](std::size_t offset) { return bytes.substr(offset, 4); };
  std::string_view major = brand_at(8);
  // An AVIF major brand decides at once, without looking at the compatible brands.
  if (major == "avif" || major == "avis") return ImageFormat::avif;
  static constexpr std::string_view heif_brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
  bool heif_family = false;
  for (auto brand : heif_brands) heif_family = heif_family || major == brand;
  // Only HEIF-family major brands go on to the compatible-brand scan; any other ftyp file is left
  // unrecognised.
  if (!heif_family) return std::nullopt;
  // Compatible brands follow the minor version (bytes 12..15).
  for (std::size_t offset = 16; offset + 4 <= bytes.size(); offset += 4) {
    // The scan goes by position up to the end of the bytes passed in, not by the box's size field.
    // With the 32-byte window that means offsets 16, 20, 24 and 28. A HEIF-major file listing an
    // AVIF brand among them counts as AVIF.
    if (brand_at(offset) == "avif" || brand_at(offset) == "avis") return ImageFormat::avif;
  }
  return ImageFormat::heif;
}

}  // namespace

std::optional<ImageFormat> recognise_image_format(std::string_view bytes) {
  // Every prefix test below sees only this window, so a longer buffer gets the same answer as its
  // first 32 bytes.
  bytes = bytes.substr(0, image_signature_length);
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::png;
  if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return ImageFormat::jpeg;
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return ImageFormat::gif;
  // RIFF is a shared container, so the form type at bytes 8..11 must also be "WEBP".
  if (starts_with(bytes, "RIFF"sv) && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return ImageFormat::webp;
  if (starts_with(bytes, "BM"sv)) return ImageFormat::bmp;
  // Four accepted prefixes: each of two byte-order marks paired with each of two version markers.
  if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) || starts_with(bytes, "II+\0"sv) ||
      starts_with(bytes, "MM\0+"sv)) {
    return ImageFormat::tiff;
  }
  // ICO and CUR differ only in their third byte, so each needs its own exact prefix.
  if (starts_with(bytes, "\0\0\1\0"sv)) return ImageFormat::ico;
  if (starts_with(bytes, "\0\0\2\0"sv)) return ImageFormat::cur;
  // Tested after the fixed prefixes because an ftyp box begins with its size, which puts the
  // signature at byte 4 rather than at the start.
  if (auto iso = recognise_ftyp(bytes)) return iso;
  if (starts_with(bytes, "qoif"sv)) return ImageFormat::qoi;
  if (starts_with(bytes, "8BPS"sv)) return ImageFormat::psd;
  if (starts_with(bytes, "DDS "sv)) return ImageFormat::dds;
  if (starts_with(bytes, "\x76\x2F\x31\x01"sv)) return ImageFormat::exr;
  // Two prefixes: a bare codestream and a container form.
  if (starts_with(bytes, "\xFF\x0A"sv) || starts_with(bytes, "\0\0\0\x0CJXL \x0D\x0A\x87\x0A"sv)) return ImageFormat::jxl;
  if (starts_with(bytes, "#?RADIANCE\n"sv) || starts_with(bytes, "#?RGBE\n"sv)) return ImageFormat::hdr;
  if (starts_with(bytes, "\xABKTX 20\xBB\r\n\x1A\n"sv)) return ImageFormat::ktx2;
  if (starts_with(bytes, "farbfeld"sv)) return ImageFormat::farbfeld;
  // Everything else is unrecognised, including text formats.
  return std::nullopt;
}

std::string_view image_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return "Png";
    case ImageFormat::jpeg: return "Jpeg";
    case ImageFormat::gif: return "Gif";
    case ImageFormat::webp: return "WebP";
    case ImageFormat::bmp: return "Bmp";
    case ImageFormat::tiff: return "Tiff";
    case ImageFormat::ico: return "Ico";
    case ImageFormat::cur: return "Cur";
    case ImageFormat::avif: return "Avif";
    case ImageFormat::heif: return "Heif";
    case ImageFormat::qoi: return "Qoi";
    case ImageFormat::psd: return "Psd";
    case ImageFormat::dds: return "Dds";
    case ImageFormat::exr: return "Exr";
    case ImageFormat::jxl: return "Jxl";
    case ImageFormat::hdr: return "Hdr";
    case ImageFormat::ktx2: return "Ktx2";
    case ImageFormat::farbfeld: return "Farbfeld";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

// JPEG is saved as "jpg". These five are the only formats with an extension; every other
// recognised format yields nothing.
std::optional<std::string_view> saved_extension(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return "png";
    case ImageFormat::jpeg: return "jpg";
    case ImageFormat::gif: return "gif";
    case ImageFormat::webp: return "webp";
    case ImageFormat::bmp: return "bmp";
    default: return std::nullopt;
  }
}

}  // namespace qv
