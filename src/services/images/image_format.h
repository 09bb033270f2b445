#pragma once
#include <optional>
#include <string_view>

namespace qv {

/// Picture formats told apart by their leading signature. Only the first
/// five can be saved as assets; the rest are recognised so that a refusal
/// can name them.
enum class ImageFormat {
  png,
  jpeg,
  gif,
  webp,
  bmp,
  tiff,
  ico,
  cur,
  avif,
  heif,
  qoi,
  psd,
  dds,
  exr,
  jxl,
  hdr,
  ktx2,
  farbfeld,
};

/// How many leading bytes `recognise_image_format` looks at, at most.
inline constexpr std::size_t image_signature_length = 32;

/// The format whose signature the leading bytes carry, or nothing. Text
/// formats such as SVG are never recognised.
std::optional<ImageFormat> recognise_image_format(std::string_view leading_bytes);

/// The format's name as refusals quote it ("Png", "Tiff", "Avif", ...).
std::string_view image_format_name(ImageFormat format);

/// The extension an asset of this format is saved with, or nothing for the
/// formats that are recognised but not accepted.
std::optional<std::string_view> saved_extension(ImageFormat format);

}  // namespace qv
