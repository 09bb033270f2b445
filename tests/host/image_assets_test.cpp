// Pictures into the asset folder, through quirevale-bridge, with pictures
// made by a real encoder (ImageMagick's convert).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/digest.h"
#include "platform/process.h"
#include "services/images/image_assets.h"
#include "services/images/picture_file.h"
#include "support/bridge_client.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The bridge takes the data as a JSON array of numbers. Iterating as unsigned char keeps bytes
// from 0x80 up as 128–255 rather than negative values.
json byte_array(const std::string& bytes) {
  json array = json::array();
  for (unsigned char c : bytes) array.push_back(c);
  return array;
}

// The first eight hex digits of the SHA-256, which every expected asset name ends with, as in
// "image-<hash8>.png".
std::string hash8(const std::string& bytes) { return sha256_hex(bytes).substr(0, 8); }

// 64 MiB (2^26 bytes). The refusal messages quote this exact number.
constexpr std::uint64_t limit = 67'108'864;

// Most significant byte first, as PNG stores lengths and sizes; for example, 13 becomes 00 00 00
// 0D.
std::string big_endian32(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

/// The first 29 bytes of a PNG picture of the given size: signature and
/// header chunk, enough for the format and the size to be read.
std::string png_head(std::uint32_t width, std::uint32_t height) {
  // 8 signature bytes, a 4-byte length, "IHDR", 4-byte width and height, then bit depth 8, colour
  // type 2, and zero compression, filter and interlace: 29 bytes. There is no CRC or pixel data.
  // The s suffix keeps the NUL bytes that a plain literal would cut off.
  return "\x89PNG\r\n\x1a\n"s + big_endian32(13) + "IHDR" + big_endian32(width) + big_endian32(height) +
         "\x08\x02\x00\x00\x00"s;
}

// Each test gets fresh temporary home, project and picture folders and its own bridge client.
class ImageAssets : public ::testing::Test {
 protected:
  // options() reads home_, which is ready here because members are built in declaration order and
  // bridge_ is declared last.
  ImageAssets() : bridge_(options()) {}

  BridgeClient::Options options() {
    BridgeClient::Options o;
    // Points the bridge's HOME and cache directory into the temporary home.
    o.environment = {{"HOME", home_.path()}, {"XDG_CACHE_HOME", home_ / "cache"}};
    return o;
  }

  /// A 7×5 picture encoded by ImageMagick in the format its name implies.
  std::string picture(const std::string& name) {
    std::string path = pictures_ / name;
    // convert picks the output format from the file extension, so the name alone decides the
    // encoding.
    auto outcome = run_process({.program = "convert",
                                .arguments = {"-size", "7x5", "gradient:red-blue", path},
                                .timeout = std::chrono::seconds(60)});
    // EXPECT rather than ASSERT: the path is returned even on failure, and the later reads then
    // fail with their own messages.
    EXPECT_EQ(outcome.state, ProcessOutcome::State::exited) << outcome.start_error;
    EXPECT_EQ(outcome.exit_code, 0) << outcome.error_output;
    return path;
  }

  // The extension argument is passed through, but TheFormatDecidesTheExtensionNotTheCaller shows
  // the saved name follows the content.
  json save_bytes(const std::string& bytes, const std::string& asset_dir, const std::string& extension = "png") {
    return bridge_.call("save_image_bytes", {{"data", byte_array(bytes)},
                                             {"projectDir", project_.path()},
                                             {"assetDirName", asset_dir},
                                             {"extension", extension}});
  }

  json copy(const std::string& source, const std::string& asset_dir = "assets") {
    return bridge_.call("copy_image_to_assets",
                        {{"source", source}, {"projectDir", project_.path()}, {"assetDirName", asset_dir}});
  }

  bool project_is_empty() { return fs::is_empty(project_.path()); }

  TempDir home_;
  TempDir project_;
  TempDir pictures_;
  BridgeClient bridge_;
};

// A copied picture is named after its source stem plus hash8 and the extension of the detected
// format. The reply reports both paths, the 7×5 size and the byte count.
TEST_F(ImageAssets, CopiesEachSupportedFormatUnderItsContentName) {
  struct Case {
    const char* file;
    const char* extension;
  } cases[] = {{"shot.png", "png"}, {"shot.jpg", "jpg"}, {"shot.gif", "gif"}, {"shot.webp", "webp"}, {"shot.bmp", "bmp"}};
  for (const auto& c : cases) {
    std::string source = picture(c.file);
    std::string bytes = read_bytes(source);
    auto reply = copy(source);
    ASSERT_TRUE(reply["ok"]) << reply.dump();
    std::string file_name = "shot-" + hash8(bytes) + "." + c.extension;
    std::string target = project_ / ("assets/" + file_name);
    EXPECT_EQ(reply["value"], (json{{"relativePath", "assets/" + file_name},
                                    {"absolutePath", target},
                                    {"width", 7},
                                    {"height", 5},
                                    {"bytes", bytes.size()},
                                    {"fileName", file_name}}));
    EXPECT_EQ(read_bytes(target), bytes);
    // image_dimensions reads the source file itself, not the copy.
    auto size = bridge_.call("image_dimensions", {{"path", source}});
    EXPECT_EQ(size["value"], (json{{"width", 7}, {"height", 5}})) << c.file << size.dump();
  }
}

// Saving identical bytes again returns the same reply and leaves the file untouched. Data saved
// without a source name gets the stem "image".
TEST_F(ImageAssets, TheSamePictureTwiceIsOneFileWrittenOnce) {
  std::string bytes = read_bytes(picture("a.png"));
  auto first = save_bytes(bytes, "assets");
  ASSERT_TRUE(first["ok"]) << first.dump();
  struct stat before{};
  ASSERT_EQ(::stat(first["value"]["absolutePath"].get<std::string>().c_str(), &before), 0);
  auto second = save_bytes(bytes, "assets");
  EXPECT_EQ(second["value"], first["value"]);
  struct stat after{};
  ASSERT_EQ(::stat(first["value"]["absolutePath"].get<std::string>().c_str(), &after), 0);
  // The safe writer always renames a new file in; the same inode means no write.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Nanosecond mtime as well as the inode, so a rewrite in place would also be caught.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // Exactly one entry: no second name and no leftover temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(project_ / "assets"), fs::directory_iterator()), 1);
  EXPECT_EQ(first["value"]["fileName"], "image-" + hash8(bytes) + ".png");
}

// The existing file is replaced both when only its content differs at the same length and when it
// is shorter. A name match alone is not taken as proof the content matches.
TEST_F(ImageAssets, AFileOfThatNameWithOtherBytesIsReplaced) {
  std::string bytes = read_bytes(picture("a.png"));
  std::string name = "image-" + hash8(bytes) + ".png";
  fs::create_directory(project_ / "assets");
  std::string other = bytes;
  other.back() ^= 0x55;  // same length, different content
  write_bytes(project_ / ("assets/" + name), other);
  ASSERT_TRUE(save_bytes(bytes, "assets")["ok"]);
  EXPECT_EQ(read_bytes(project_ / ("assets/" + name)), bytes);
  write_bytes(project_ / ("assets/" + name), "short");
  ASSERT_TRUE(save_bytes(bytes, "assets")["ok"]);
  EXPECT_EQ(read_bytes(project_ / ("assets/" + name)), bytes);
}

// A symlink at the target name is replaced by a regular file, and the file it pointed to keeps its
// content.
TEST_F(ImageAssets, ALinkUnderThePictureNameIsReplacedNotFollowed) {
  std::string bytes = read_bytes(picture("a.png"));
  std::string name = "image-" + hash8(bytes) + ".png";
  write_bytes(home_ / "precious.txt", "keep me");
  fs::create_directory(project_ / "assets");
  fs::create_symlink(home_ / "precious.txt", project_ / ("assets/" + name));
  auto reply = save_bytes(bytes, "assets");
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(read_bytes(home_ / "precious.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(project_ / ("assets/" + name)));
  EXPECT_EQ(read_bytes(project_ / ("assets/" + name)), bytes);
}

// JPEG bytes saved with "png" requested still end in ".jpg".
TEST_F(ImageAssets, TheFormatDecidesTheExtensionNotTheCaller) {
  std::string bytes = read_bytes(picture("photo.jpg"));
  auto reply = save_bytes(bytes, "assets", "png");
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(reply["value"]["fileName"], "image-" + hash8(bytes) + ".jpg");
}

// Backslashes become slashes and the outer separators are dropped, so "\img\shots\" gives
// "img/shots". A leading "./" is kept as given in relativePath.
TEST_F(ImageAssets, AssetDirectoryNamesAreNormalised) {
  std::string bytes = read_bytes(picture("a.gif"));
  auto backslashed = save_bytes(bytes, R"(\img\shots\)");
  ASSERT_TRUE(backslashed["ok"]) << backslashed.dump();
  std::string name = "image-" + hash8(bytes) + ".gif";
  EXPECT_EQ(backslashed["value"]["relativePath"], "img/shots/" + name);
  EXPECT_EQ(backslashed["value"]["absolutePath"], project_ / ("img/shots/" + name));
  EXPECT_TRUE(fs::is_regular_file(project_ / ("img/shots/" + name)));
  auto dotted = save_bytes(bytes, "./img");
  ASSERT_TRUE(dotted["ok"]) << dotted.dump();
  EXPECT_EQ(dotted["value"]["relativePath"], "./img/" + name);
}

// The rows fix the order of the checks. Empty data is reported before a bad directory ("../x").
// Directory checks (blank, only slashes, drive path, "..", embedded NUL) come before the format
// check, as the SVG rows show. Format comes before the size: the 20-byte PNG head is recognised
// but lacks its height.
TEST_F(ImageAssets, RefusalsComeInTheirOrderAndLeaveNothingBehind) {
  std::string png = read_bytes(picture("a.png"));
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)";
  const std::string unrecognised = "无法识别的图片格式（仅支持 png/jpg/gif/webp/bmp）";
  struct Case {
    std::string bytes;
    std::string asset_dir;
    std::string message;
  } cases[] = {
      {"", "../x", "图片内容为空，无法保存"},
      {png, "  ", "资源目录名不能为空"},
      {png, "//", "资源目录名不能为空"},
      {svg, "C:/x", "资源目录必须是相对于项目目录的相对路径：C:/x"},
      {svg, "../x", "资源目录不允许包含父级引用（..）：../x"},
      {png, "a/../b", "资源目录不允许包含父级引用（..）：a/../b"},
      {png, "a\0b"s, "资源目录必须是相对于项目目录的相对路径：a\0b"s},
      {svg, "assets", unrecognised},
      {"hello", "assets", unrecognised},
      {png.substr(0, 20), "assets", "图片数据已损坏，无法解析尺寸: PNG 文件头不完整"},
  };
  for (const auto& c : cases) {
    auto reply = save_bytes(c.bytes, c.asset_dir);
    EXPECT_FALSE(reply["ok"]);
    EXPECT_EQ(reply["error"], c.message) << c.asset_dir;
  }
  // No refusal creates the asset folder or any file.
  EXPECT_TRUE(project_is_empty());
}

// TIFF and ICO are recognised and named in the error but not accepted, and image_dimensions
// refuses TIFF the same way.
TEST_F(ImageAssets, OtherFormatsAreRefusedByName) {
  auto tiff = copy(picture("scan.tiff"));
  EXPECT_EQ(tiff["error"], "不支持的图片格式：Tiff（仅支持 png/jpg/gif/webp/bmp）");
  auto ico = copy(picture("icon.ico"));
  EXPECT_EQ(ico["error"], "不支持的图片格式：Ico（仅支持 png/jpg/gif/webp/bmp）");
  auto dims = bridge_.call("image_dimensions", {{"path", pictures_ / "scan.tiff"}});
  EXPECT_EQ(dims["error"], "无法读取图片尺寸 " + (pictures_ / "scan.tiff") + ": 不支持的图片格式：Tiff");
  EXPECT_TRUE(project_is_empty());
}

TEST_F(ImageAssets, TruncatedPicturesOfEachFormatAreReportedDamaged) {
  struct Case {
    const char* file;
    std::size_t keep;  // long enough to be recognised, too short for the size
  } cases[] = {{"t.png", 20}, {"t.gif", 8}, {"t.webp", 24}, {"t.bmp", 20}, {"t.jpg", 0}};
  for (const auto& [file, keep] : cases) {
    std::string bytes = read_bytes(picture(file));
    std::string cut = bytes.substr(0, keep);
    if (keep == 0) {
      // Cut inside the frame header, after every segment before it.
      auto frame = bytes.find("\xFF\xC0");
      ASSERT_NE(frame, std::string::npos);
      // After the FF C0 marker come a 2-byte length, a 1-byte precision and then the height, so
      // frame + 6 keeps only the first height byte.
      cut = bytes.substr(0, frame + 6);
    }
    auto reply = save_bytes(cut, "assets");
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("图片数据已损坏，无法解析尺寸: ")) << file << reply.dump();
    // The same cut bytes go through image_dimensions from a file, whose error names that file's
    // path.
    write_bytes(pictures_ / "cut", cut);
    auto dims = bridge_.call("image_dimensions", {{"path", pictures_ / "cut"}});
    EXPECT_TRUE(dims["error"].get<std::string>().starts_with("无法读取图片尺寸 " + (pictures_ / "cut") + ": "))
        << dims.dump();
  }
  EXPECT_TRUE(project_is_empty());
}

// "2024-05 报告.final.png" gives "2024-05-报告-final-<hash8>.png". The blank and inner dot become
// hyphens, non-ASCII letters stay, and the source extension is replaced.
TEST_F(ImageAssets, SourceNamesBecomeSlugs) {
  std::string source = picture("2024-05 报告.final.png");
  auto reply = copy(source);
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(reply["value"]["fileName"], "2024-05-报告-final-" + hash8(read_bytes(source)) + ".png");
}

// Read failures name the path followed by the system error text, for a missing file or a directory
// alike.
TEST_F(ImageAssets, MissingSourcesAndPathsAreNamed) {
  auto reply = copy(pictures_ / "none.png");
  EXPECT_EQ(reply["error"], "读取源图片失败 " + (pictures_ / "none.png") + ": No such file or directory");
  auto dims = bridge_.call("image_dimensions", {{"path", pictures_ / "none.png"}});
  EXPECT_EQ(dims["error"], "无法读取图片尺寸 " + (pictures_ / "none.png") + ": No such file or directory");
  auto folder = bridge_.call("copy_image_to_assets",
                             {{"source", pictures_.path()}, {"projectDir", project_.path()}, {"assetDirName", "a"}});
  EXPECT_EQ(folder["error"], "读取源图片失败 " + pictures_.path() + ": Is a directory");
  // A pipe would block the reader for good; it is refused before any read.
  ASSERT_EQ(::mkfifo((pictures_ / "pipe.png").c_str(), 0600), 0);
  EXPECT_EQ(copy(pictures_ / "pipe.png")["error"],
            "读取源图片失败 " + (pictures_ / "pipe.png") + ": 不是普通文件（命名管道）");
  EXPECT_EQ(bridge_.call("image_dimensions", {{"path", pictures_ / "pipe.png"}})["error"],
            "无法读取图片尺寸 " + (pictures_ / "pipe.png") + ": 不是普通文件（命名管道）");
  EXPECT_TRUE(project_is_empty());
}

// A plain file at "assets" blocks "assets/sub", and the error names the folder that could not be
// made.
TEST_F(ImageAssets, AnAssetPathBlockedByAFileIsReported) {
  write_bytes(project_ / "assets", "not a folder");
  auto reply = save_bytes(read_bytes(picture("a.png")), "assets/sub");
  EXPECT_TRUE(reply["error"].get<std::string>().starts_with("无法创建资源目录 " + (project_ / "assets/sub") + ": "))
      << reply.dump();
}

TEST_F(ImageAssets, PicturesAboveTheLimitAreRefusedBeforeAnyByteIsCopied) {
  // One byte over the limit and 2 GiB (2 << 30). Both are sparse files, so the test needs almost
  // no disk space.
  for (std::uint64_t size : {limit + 1, std::uint64_t(2) << 30}) {
    std::string source = pictures_ / ("big-" + std::to_string(size) + ".png");
    ASSERT_TRUE(make_sparse_file(source, png_head(640, 480), off_t(size)));
    EXPECT_EQ(copy(source)["error"], "图片过大（" + std::to_string(size) +
                                         " 字节，超过上限 67108864 字节），无法复制到资源目录：" + source);
    // Only the header is read for the size, however large the file.
    EXPECT_EQ(bridge_.call("image_dimensions", {{"path", source}})["value"], (json{{"width", 640}, {"height", 480}}));
  }
  EXPECT_TRUE(project_is_empty());
}

TEST_F(ImageAssets, PicturesLargerThanOnePieceAreCopiedAndComparedUnchanged) {
  std::string bytes = png_head(9, 9);
  // Grows the file from 29 bytes in 4-byte steps until it reaches at least 2,621,447 bytes, ending
  // at 2,621,449. The values change with i and wrap modulo 2^32.
  for (std::uint32_t i = 0; bytes.size() < (5u << 19) + 7; ++i) bytes += big_endian32(i * 2654435761u);
  std::string source = pictures_ / "pieces.png";
  write_bytes(source, bytes);
  auto first = copy(source);
  ASSERT_TRUE(first["ok"]) << first.dump();
  std::string target = first["value"]["absolutePath"];
  EXPECT_EQ(first["value"]["fileName"], "pieces-" + hash8(bytes) + ".png");
  EXPECT_EQ(read_bytes(target), bytes);

  struct stat before{};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  // A second copy of the large file is recognised as identical: same reply, same inode.
  EXPECT_EQ(copy(source)["value"], first["value"]);
  struct stat after{};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // Same name and length, one byte off in the last piece: replaced.
  std::string damaged = bytes;
  // Flips one bit three bytes from the end, so only a comparison that reads to the last byte can
  // notice the difference.
  damaged[damaged.size() - 3] ^= 0x20;
  write_bytes(target, damaged);
  EXPECT_EQ(copy(source)["value"], first["value"]);
  EXPECT_EQ(read_bytes(target), bytes);
}

TEST_F(ImageAssets, SpecialFilesAreRefusedAsSourcesWithoutWaiting) {
  struct Case {
    std::string path;
    std::string kind;
  };
  // Sources that exist on any Linux host: a character device, the bridge's own standard input, and
  // a /proc pseudo-file.
  std::vector<Case> cases = {{"/dev/null", "字符设备"},
                             {"/proc/self/fd/0", "命名管道"},  // the bridge's own requests
                             {"/proc/self/status", "系统伪文件"}};
  // Each extra case is added only when its helper succeeds, since creating a socket or device node
  // may not be permitted.
  if (make_fifo(pictures_ / "pipe.png")) cases.push_back({pictures_ / "pipe.png", "命名管道"});
  if (make_socket(pictures_ / "socket.png")) cases.push_back({pictures_ / "socket.png", "套接字"});
  if (make_null_device(pictures_ / "device.png")) cases.push_back({pictures_ / "device.png", "字符设备"});
  for (const auto& c : cases) {
    EXPECT_EQ(copy(c.path)["error"], "读取源图片失败 " + c.path + ": 不是普通文件（" + c.kind + "）");
    EXPECT_EQ(bridge_.call("image_dimensions", {{"path", c.path}})["error"],
              "无法读取图片尺寸 " + c.path + ": 不是普通文件（" + c.kind + "）");
  }
  EXPECT_TRUE(project_is_empty());
}

// Unlike a symlink, a FIFO at the asset name is reported and left in place.
TEST_F(ImageAssets, AnAssetNameTakenBySpecialFileIsLeftAlone) {
  std::string bytes = read_bytes(picture("a.png"));
  std::string name = "image-" + hash8(bytes) + ".png";
  fs::create_directory(project_ / "assets");
  ASSERT_TRUE(make_fifo(project_ / ("assets/" + name)));
  EXPECT_EQ(save_bytes(bytes, "assets")["error"],
            "保存文件失败 " + (project_ / ("assets/" + name)) + ": 目标是命名管道，不是普通文件，未作改动");
  EXPECT_TRUE(fs::is_fifo(project_ / ("assets/" + name)));
}

TEST(SavePictureBytes, RefusesBytesAboveTheLimit) {
  TempDir project;
  std::string bytes = png_head(4, 4);
  // Zero-padded past the header to one byte over the limit.
  bytes.resize(limit + 1);
  auto saved = save_image_asset(bytes, "image", project.path(), "assets");
  // Index 1 of the returned variant is the refusal.
  ASSERT_EQ(saved.index(), 1u);
  EXPECT_EQ(std::get<1>(saved).message, "图片过大（67108865 字节，超过上限 67108864 字节），无法保存");
  EXPECT_TRUE(fs::is_empty(project.path()));
}

// What the picture scheme serves: the same rule, checked before streaming.
TEST(OpenPictureFile, OpensUpToTheLimitAndRefusesBeyondWithTheSize) {
  // A file of exactly the limit opens and reports its size. One byte more is refused as too_large
  // and carries its size for the message. A FIFO is refused with its kind.
  TempDir dir;
  ASSERT_TRUE(make_sparse_file(dir / "limit.png", png_head(1, 1), off_t(limit)));
  ASSERT_TRUE(make_sparse_file(dir / "over.png", png_head(1, 1), off_t(limit + 1)));
  auto fits = open_picture_file(dir / "limit.png");
  ASSERT_TRUE(std::holds_alternative<RegularFile>(fits));
  EXPECT_EQ(std::get<RegularFile>(fits).size, limit);
  auto over = open_picture_file(dir / "over.png");
  ASSERT_TRUE(std::holds_alternative<OpenRefusal>(over));
  EXPECT_EQ(std::get<OpenRefusal>(over).kind, OpenRefusal::Kind::too_large);
  EXPECT_EQ(picture_too_large_message(std::get<OpenRefusal>(over).size, "无法显示：" + dir / "over.png"),
            "图片过大（67108865 字节，超过上限 67108864 字节），无法显示：" + dir / "over.png");
  ASSERT_TRUE(make_fifo(dir / "pipe.png"));
  auto pipe = open_picture_file(dir / "pipe.png");
  ASSERT_TRUE(std::holds_alternative<OpenRefusal>(pipe));
  EXPECT_EQ(refusal_text(std::get<OpenRefusal>(pipe)), "不是普通文件（命名管道）");
}

}  // namespace
}  // namespace qv::test
