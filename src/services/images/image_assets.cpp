#include "services/images/image_assets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "platform/regular_file.h"
#include "platform/sha256_stream.h"
#include "services/files/atomic_write.h"
#include "services/files/path_text.h"
#include "services/images/asset_naming.h"
#include "services/images/image_header.h"
#include "services/images/picture_file.h"

namespace qv {
namespace {

constexpr const char* supported_list = "（仅支持 png/jpg/gif/webp/bmp）";
constexpr const char* changed_while_copying = "图片在复制过程中被改动";

// Pictures move in pieces of this size: never held whole, and one buffer
// serves the whole copy.
constexpr std::size_t chunk_bytes = 1 << 20;

/// A picture's bytes wherever they are, with their length and what to say
/// when reading them fails (a picture in memory never fails).
struct PictureBytes {
  ByteSource& source;
  std::uint64_t size;
  std::function<std::string(const std::string& error)> read_failure;
};

std::string header_failure_message(const HeaderFailure& failure) {
  switch (failure.kind) {
    case HeaderFailure::Kind::unrecognised: return std::string("无法识别的图片格式") + supported_list;
    case HeaderFailure::Kind::unsupported: return "不支持的图片格式：" + failure.detail + supported_list;
    case HeaderFailure::Kind::input: return "无法读取图片头信息: " + failure.detail;
    case HeaderFailure::Kind::damaged: return "图片数据已损坏，无法解析尺寸: " + failure.detail;
  }
  return failure.detail;
}

/// Hands every piece of the picture, in order, to `take`; stops at the first
/// message `take` answers. A source that ends early has changed under us.
Outcome for_each_chunk(const PictureBytes& picture, const std::function<Outcome(std::string_view)>& take) {
  std::string chunk;
  for (std::uint64_t offset = 0; offset < picture.size; offset += chunk.size()) {
    auto want = std::size_t(std::min<std::uint64_t>(chunk_bytes, picture.size - offset));
    if (auto error = picture.source.read_at(offset, want, chunk)) return Failure{picture.read_failure(os_error_text(*error))};
    if (chunk.size() < want) return Failure{picture.read_failure(changed_while_copying)};
    if (auto taken = take(chunk); failure_of(taken)) return taken;
  }
  return Done{};
}

Result<std::string> digest_of(const PictureBytes& picture) {
  Sha256Stream hash;
  auto read = for_each_chunk(picture, [&hash](std::string_view chunk) -> Outcome {
    hash.update(chunk);
    return Done{};
  });
  if (auto* failure = failure_of(read)) return *failure;
  return hash.hex_digest();
}

/// True when `path` is a regular file (not a link) holding exactly the
/// picture's bytes. The name carries only 32 bits of the hash, so equal
/// length alone would not prove equal content.
bool holds_identical_picture(const std::string& path, const PictureBytes& picture) {
  struct stat details{};
  if (::lstat(path.c_str(), &details) != 0 || !S_ISREG(details.st_mode)) return false;
  if (std::uint64_t(details.st_size) != picture.size) return false;
  auto opened = open_picture_file(path);
  if (!std::holds_alternative<RegularFile>(opened)) return false;
  FileByteSource existing(std::get<RegularFile>(opened).handle.get());
  std::uint64_t offset = 0;
  std::string theirs;
  bool differs = false;
  auto compared = for_each_chunk(picture, [&](std::string_view ours) -> Outcome {
    if (existing.read_at(offset, ours.size(), theirs) || theirs != ours) differs = true;
    offset += ours.size();
    return differs ? Outcome(Failure{"differs"}) : Outcome(Done{});
  });
  return !failure_of(compared) && !differs;
}

/// Copies the picture into the safe writer's temporary file, hashing as it
/// goes: what lands on disk must be what the name was made from.
ContentWriter copy_verified(const PictureBytes& picture, const std::string& expected_digest) {
  return [&picture, &expected_digest](int fd) -> ContentOutcome {
    Sha256Stream hash;
    int write_error = 0;
    auto copied = for_each_chunk(picture, [&](std::string_view chunk) -> Outcome {
      hash.update(chunk);
      if (auto error = write_all(fd, chunk)) write_error = *error;
      return write_error != 0 ? Outcome(Failure{"write failed"}) : Outcome(Done{});
    });
    if (write_error != 0) return write_error;
    if (auto* failure = failure_of(copied)) return failure->message;
    if (hash.hex_digest() != expected_digest) return picture.read_failure(changed_while_copying);
    return std::monostate{};
  };
}

std::optional<std::uint64_t> file_length(const std::string& path) {
  struct stat details{};
  if (::stat(path.c_str(), &details) != 0) return std::nullopt;
  return std::uint64_t(details.st_size);
}

/// The saving procedure shared by bytes from the page and files on disk.
Result<SavedImage> save_picture(const PictureBytes& picture, std::string_view stem,
                                                   const std::string& project_dir, std::string_view asset_dir_name,
                                                   const std::string& too_large_refusal) {
  if (picture.size == 0) return Failure{"图片内容为空，无法保存"};
  if (picture.size > max_picture_bytes) {
    return Failure{picture_too_large_message(picture.size, too_large_refusal)};
  }

  auto asset_dir = normalise_asset_dir_name(asset_dir_name);
  if (auto* failure = std::get_if<Failure>(&asset_dir)) return *failure;
  const std::string& asset_dir_text = std::get<std::string>(asset_dir);

  std::string leading;
  if (auto error = picture.source.read_at(0, image_signature_length, leading)) {
    return Failure{picture.read_failure(os_error_text(*error))};
  }
  auto format = recognise_image_format(leading);
  if (!format) return Failure{header_failure_message({HeaderFailure::Kind::unrecognised, ""})};
  auto extension = saved_extension(*format);
  if (!extension) {
    return Failure{header_failure_message({HeaderFailure::Kind::unsupported,
                                                                   std::string(image_format_name(*format))})};
  }
  auto header = read_image_size(*format, picture.source);
  if (auto* failure = std::get_if<HeaderFailure>(&header)) return Failure{header_failure_message(*failure)};
  const auto& size = std::get<ImageHeader>(header);

  auto digest = digest_of(picture);
  if (auto* failure = std::get_if<Failure>(&digest)) return *failure;
  const std::string& digest_hex = std::get<std::string>(digest);
  std::string file_name = asset_file_name(stem, digest_hex, *extension);
  std::string target_dir = join_path(project_dir, asset_dir_text);
  if (contains_nul(target_dir)) {
    return Failure{"无法创建资源目录 " + path_text(target_dir) + ": " + nul_in_path_text};
  }
  std::error_code error;
  std::filesystem::create_directories(target_dir, error);
  if (error) {
    return Failure{"无法创建资源目录 " + path_text(target_dir) + ": " + os_error_text(error.value())};
  }

  std::string target = join_path(target_dir, file_name);
  if (!holds_identical_picture(target, picture)) {
    // The safe writer replaces the file at the end of a link. A link planted
    // under a predictable picture name (say, in a cloned repository) would
    // then aim our write at any file of the user's; replace the link itself.
    struct stat details{};
    if (::lstat(target.c_str(), &details) == 0 && S_ISLNK(details.st_mode) && ::unlink(target.c_str()) != 0) {
      return Failure{"保存文件失败 " + path_text(target) + ": " + os_error_text(errno)};
    }
    auto written = write_file_atomically(target, copy_verified(picture, digest_hex));
    if (auto* failure = failure_of(written)) return *failure;
  }

  SavedImage saved;
  saved.relative_path = asset_dir_text + "/" + file_name;
  saved.absolute_path = path_text(target);
  saved.width = size.width;
  saved.height = size.height;
  saved.bytes = file_length(target).value_or(picture.size);
  saved.file_name = file_name;
  return saved;
}

}  // namespace

json to_json(const SavedImage& image) {
  return json{{"relativePath", image.relative_path}, {"absolutePath", image.absolute_path},
              {"width", image.width},                {"height", image.height},
              {"bytes", image.bytes},                {"fileName", image.file_name}};
}

json to_json(const ImageSize& size) { return json{{"width", size.width}, {"height", size.height}}; }

Result<SavedImage> save_image_asset(std::string_view bytes, std::string_view stem,
                                                       const std::string& project_dir,
                                                       std::string_view asset_dir_name) {
  MemoryByteSource source(bytes);
  PictureBytes picture{source, bytes.size(), [](const std::string& error) { return error; }};
  return save_picture(picture, stem, project_dir, asset_dir_name, "无法保存");
}

Result<SavedImage> copy_image_to_assets(const std::string& source, const std::string& project_dir,
                                                           std::string_view asset_dir_name) {
  const auto read_failure = [&source](const std::string& error) {
    return "读取源图片失败 " + path_text(source) + ": " + error;
  };
  const std::string too_large_refusal = "无法复制到资源目录：" + path_text(source);
  if (contains_nul(source)) return Failure{read_failure(nul_in_path_text)};
  auto opened = open_picture_file(source);
  if (auto* refusal = std::get_if<OpenRefusal>(&opened)) {
    if (refusal->kind == OpenRefusal::Kind::too_large) {
      return Failure{picture_too_large_message(refusal->size, too_large_refusal)};
    }
    return Failure{read_failure(refusal_text(*refusal))};
  }
  const auto& file = std::get<RegularFile>(opened);
  FileByteSource bytes(file.handle.get());
  PictureBytes picture{bytes, file.size, read_failure};
  return save_picture(picture, picture_stem(source), project_dir, asset_dir_name, too_large_refusal);
}

Result<ImageSize> image_dimensions(const std::string& path) {
  auto refuse = [&](const std::string& error) {
    return Failure{"无法读取图片尺寸 " + path_text(path) + ": " + error};
  };
  if (contains_nul(path)) return refuse(nul_in_path_text);
  // No size limit: only the header is read, a bounded number of bytes.
  auto opened = open_regular_file(path);
  if (auto* refusal = std::get_if<OpenRefusal>(&opened)) return refuse(refusal_text(*refusal));
  FileByteSource source(std::get<RegularFile>(opened).handle.get());
  auto header = read_image_header(source);
  if (auto* failure = std::get_if<HeaderFailure>(&header)) {
    if (failure->kind == HeaderFailure::Kind::unsupported) return refuse("不支持的图片格式：" + failure->detail);
    return refuse(failure->detail);
  }
  const auto& size = std::get<ImageHeader>(header);
  return ImageSize{size.width, size.height};
}

}  // namespace qv
