#include "services/images/image_assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "services/files/atomic_write.h"
#include "services/files/path_text.h"
#include "services/images/asset_naming.h"
#include "services/images/image_header.h"

namespace qv {
namespace {

constexpr const char* supported_list = "（仅支持 png/jpg/gif/webp/bmp）";

/// Owns one open descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

/// Opens a regular file for reading, or answers why not. Devices and pipes
/// are refused before any read: a pipe would block the caller for good and
/// a device such as /dev/zero never ends.
std::variant<int, std::string> open_regular_file(const std::string& path) {
  using Outcome = std::variant<int, std::string>;
  if (contains_nul(path)) return Outcome(std::in_place_index<1>, nul_in_path_text);
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Outcome(std::in_place_index<1>, os_error_text(errno));
  struct stat details{};
  std::optional<std::string> refusal;
  if (::fstat(fd, &details) != 0) {
    refusal = os_error_text(errno);
  } else if (S_ISDIR(details.st_mode)) {
    refusal = os_error_text(EISDIR);
  } else if (!S_ISREG(details.st_mode)) {
    refusal = "不是普通文件";
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (refusal) {
    ::close(fd);
    return Outcome(std::in_place_index<1>, *refusal);
  }
  return Outcome(std::in_place_index<0>, fd);
}

/// The whole file, or the system's description of why not.
std::variant<std::string, std::string> read_whole_file(const std::string& path) {
  using Outcome = std::variant<std::string, std::string>;
  auto opened = open_regular_file(path);
  if (opened.index() == 1) return Outcome(std::in_place_index<1>, std::get<1>(opened));
  FileDescriptor file(std::get<0>(opened));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Outcome(std::in_place_index<1>, os_error_text(errno));
    if (got == 0) break;
    bytes.append(buffer, std::size_t(got));
  }
  return Outcome(std::in_place_index<0>, std::move(bytes));
}

std::string header_failure_message(const HeaderFailure& failure) {
  switch (failure.kind) {
    case HeaderFailure::Kind::unrecognised: return std::string("无法识别的图片格式") + supported_list;
    case HeaderFailure::Kind::unsupported: return "不支持的图片格式：" + failure.detail + supported_list;
    case HeaderFailure::Kind::input: return "无法读取图片头信息: " + failure.detail;
    case HeaderFailure::Kind::damaged: return "图片数据已损坏，无法解析尺寸: " + failure.detail;
  }
  return failure.detail;
}

/// True when `path` is a regular file (not a link) holding exactly `bytes`.
/// The name carries only 32 bits of the hash, so equal length alone would
/// not prove equal content.
bool holds_identical_picture(const std::string& path, std::string_view bytes) {
  struct stat details{};
  if (::lstat(path.c_str(), &details) != 0 || !S_ISREG(details.st_mode)) return false;
  if (std::uint64_t(details.st_size) != bytes.size()) return false;
  auto existing = read_whole_file(path);
  return existing.index() == 0 && std::get<0>(existing) == bytes;
}

std::optional<std::uint64_t> file_length(const std::string& path) {
  struct stat details{};
  if (::stat(path.c_str(), &details) != 0) return std::nullopt;
  return std::uint64_t(details.st_size);
}

}  // namespace

json to_json(const SavedImage& image) {
  return json{{"relativePath", image.relative_path}, {"absolutePath", image.absolute_path},
              {"width", image.width},                {"height", image.height},
              {"bytes", image.bytes},                {"fileName", image.file_name}};
}

json to_json(const ImageSize& size) { return json{{"width", size.width}, {"height", size.height}}; }

std::variant<SavedImage, std::string> save_image_asset(std::string_view bytes, std::string_view stem,
                                                       const std::string& project_dir,
                                                       std::string_view asset_dir_name) {
  using Outcome = std::variant<SavedImage, std::string>;
  if (bytes.empty()) return Outcome(std::in_place_index<1>, "图片内容为空，无法保存");

  auto asset_dir = normalise_asset_dir_name(asset_dir_name);
  if (asset_dir.index() == 1) return Outcome(std::in_place_index<1>, std::get<1>(asset_dir));
  const std::string& asset_dir_text = std::get<0>(asset_dir);

  auto format = recognise_image_format(bytes);
  if (!format) return Outcome(std::in_place_index<1>, header_failure_message({HeaderFailure::Kind::unrecognised, ""}));
  auto extension = saved_extension(*format);
  if (!extension) {
    return Outcome(std::in_place_index<1>, header_failure_message({HeaderFailure::Kind::unsupported,
                                                                   std::string(image_format_name(*format))}));
  }
  MemoryByteSource source(bytes);
  auto header = read_image_size(*format, source);
  if (auto* failure = std::get_if<HeaderFailure>(&header)) return Outcome(std::in_place_index<1>, header_failure_message(*failure));
  const auto& size = std::get<ImageHeader>(header);

  std::string file_name = asset_file_name(stem, bytes, *extension);
  std::string target_dir = join_path(project_dir, asset_dir_text);
  if (contains_nul(target_dir)) {
    return Outcome(std::in_place_index<1>, "无法创建资源目录 " + path_text(target_dir) + ": " + nul_in_path_text);
  }
  std::error_code error;
  std::filesystem::create_directories(target_dir, error);
  if (error) {
    return Outcome(std::in_place_index<1>, "无法创建资源目录 " + path_text(target_dir) + ": " + os_error_text(error.value()));
  }

  std::string target = join_path(target_dir, file_name);
  if (!holds_identical_picture(target, bytes)) {
    // The safe writer replaces the file at the end of a link. A link planted
    // under a predictable picture name (say, in a cloned repository) would
    // then aim our write at any file of the user's; replace the link itself.
    struct stat details{};
    if (::lstat(target.c_str(), &details) == 0 && S_ISLNK(details.st_mode) && ::unlink(target.c_str()) != 0) {
      return Outcome(std::in_place_index<1>, "保存文件失败 " + path_text(target) + ": " + os_error_text(errno));
    }
    if (auto failure = write_file_atomically(target, bytes)) return Outcome(std::in_place_index<1>, *failure);
  }

  SavedImage saved;
  saved.relative_path = asset_dir_text + "/" + file_name;
  saved.absolute_path = path_text(target);
  saved.width = size.width;
  saved.height = size.height;
  saved.bytes = file_length(target).value_or(bytes.size());
  saved.file_name = file_name;
  return saved;
}

std::variant<SavedImage, std::string> copy_image_to_assets(const std::string& source, const std::string& project_dir,
                                                           std::string_view asset_dir_name) {
  auto bytes = read_whole_file(source);
  if (bytes.index() == 1) {
    return std::variant<SavedImage, std::string>(std::in_place_index<1>,
                                                 "读取源图片失败 " + path_text(source) + ": " + std::get<1>(bytes));
  }
  return save_image_asset(std::get<0>(bytes), picture_stem(source), project_dir, asset_dir_name);
}

std::variant<ImageSize, std::string> image_dimensions(const std::string& path) {
  using Outcome = std::variant<ImageSize, std::string>;
  auto refuse = [&](const std::string& error) {
    return Outcome(std::in_place_index<1>, "无法读取图片尺寸 " + path_text(path) + ": " + error);
  };
  auto opened = open_regular_file(path);
  if (opened.index() == 1) return refuse(std::get<1>(opened));
  FileDescriptor file(std::get<0>(opened));
  FileByteSource source(file.get());
  auto header = read_image_header(source);
  if (auto* failure = std::get_if<HeaderFailure>(&header)) {
    if (failure->kind == HeaderFailure::Kind::unsupported) return refuse("不支持的图片格式：" + failure->detail);
    return refuse(failure->detail);
  }
  const auto& size = std::get<ImageHeader>(header);
  return ImageSize{size.width, size.height};
}

}  // namespace qv
