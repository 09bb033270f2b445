// Pictures into the asset folder, through quirevale-bridge, with pictures
// made by a real encoder (ImageMagick's convert).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/digest.h"
#include "platform/process.h"
#include "support/bridge_client.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

json byte_array(const std::string& bytes) {
  json array = json::array();
  for (unsigned char c : bytes) array.push_back(c);
  return array;
}

std::string hash8(const std::string& bytes) { return sha256_hex(bytes).substr(0, 8); }

class ImageAssets : public ::testing::Test {
 protected:
  ImageAssets() : bridge_(options()) {}

  BridgeClient::Options options() {
    BridgeClient::Options o;
    o.environment = {{"HOME", home_.path()}, {"XDG_CACHE_HOME", home_ / "cache"}};
    return o;
  }

  /// A 7×5 picture encoded by ImageMagick in the format its name implies.
  std::string picture(const std::string& name) {
    std::string path = pictures_ / name;
    auto outcome = run_process({.program = "convert",
                                .arguments = {"-size", "7x5", "gradient:red-blue", path},
                                .timeout = std::chrono::seconds(60)});
    EXPECT_EQ(outcome.state, ProcessOutcome::State::exited) << outcome.start_error;
    EXPECT_EQ(outcome.exit_code, 0) << outcome.error_output;
    return path;
  }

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
    auto size = bridge_.call("image_dimensions", {{"path", source}});
    EXPECT_EQ(size["value"], (json{{"width", 7}, {"height", 5}})) << c.file << size.dump();
  }
}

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
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(std::distance(fs::directory_iterator(project_ / "assets"), fs::directory_iterator()), 1);
  EXPECT_EQ(first["value"]["fileName"], "image-" + hash8(bytes) + ".png");
}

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

TEST_F(ImageAssets, TheFormatDecidesTheExtensionNotTheCaller) {
  std::string bytes = read_bytes(picture("photo.jpg"));
  auto reply = save_bytes(bytes, "assets", "png");
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(reply["value"]["fileName"], "image-" + hash8(bytes) + ".jpg");
}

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
  EXPECT_TRUE(project_is_empty());
}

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
      cut = bytes.substr(0, frame + 6);
    }
    auto reply = save_bytes(cut, "assets");
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("图片数据已损坏，无法解析尺寸: ")) << file << reply.dump();
    write_bytes(pictures_ / "cut", cut);
    auto dims = bridge_.call("image_dimensions", {{"path", pictures_ / "cut"}});
    EXPECT_TRUE(dims["error"].get<std::string>().starts_with("无法读取图片尺寸 " + (pictures_ / "cut") + ": "))
        << dims.dump();
  }
  EXPECT_TRUE(project_is_empty());
}

TEST_F(ImageAssets, SourceNamesBecomeSlugs) {
  std::string source = picture("2024-05 报告.final.png");
  auto reply = copy(source);
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(reply["value"]["fileName"], "2024-05-报告-final-" + hash8(read_bytes(source)) + ".png");
}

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
  EXPECT_EQ(copy(pictures_ / "pipe.png")["error"], "读取源图片失败 " + (pictures_ / "pipe.png") + ": 不是普通文件");
  EXPECT_EQ(bridge_.call("image_dimensions", {{"path", pictures_ / "pipe.png"}})["error"],
            "无法读取图片尺寸 " + (pictures_ / "pipe.png") + ": 不是普通文件");
  EXPECT_TRUE(project_is_empty());
}

TEST_F(ImageAssets, AnAssetPathBlockedByAFileIsReported) {
  write_bytes(project_ / "assets", "not a folder");
  auto reply = save_bytes(read_bytes(picture("a.png")), "assets/sub");
  EXPECT_TRUE(reply["error"].get<std::string>().starts_with("无法创建资源目录 " + (project_ / "assets/sub") + ": "))
      << reply.dump();
}

}  // namespace
}  // namespace qv::test
