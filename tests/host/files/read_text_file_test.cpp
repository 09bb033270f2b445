// Reading documents as text: what is answered unchanged and what is refused.
#include "services/files/read_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

// Records a failed read without stopping the test and returns an empty string, so the comparison
// that follows fails with the bytes shown.
std::string text_of(const std::variant<std::string, Failure>& read) {
  if (auto* failure = std::get_if<Failure>(&read)) ADD_FAILURE() << failure->message;
  return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : std::string();
}

// Expects a failure: a successful read is recorded as an error and gives an empty message.
std::string message_of(const std::variant<std::string, Failure>& read) {
  if (!std::holds_alternative<Failure>(read)) ADD_FAILURE() << "expected a failure";
  return std::holds_alternative<Failure>(read) ? std::get<Failure>(read).message : std::string();
}

// Sparse: the size is in the details, the blocks are never written.
void make_sparse_file(const std::string& path, off_t size) {
  write_bytes(path, "");
  // truncate extends the empty file to the size without writing its blocks, so a 64 MiB test file
  // costs little disk.
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

TEST(ReadTextFile, AnswersTheBytesUnchangedWithMarkAndLineEndings) {
  TempDir dir;
  const std::string cases[] = {
      "\xEF\xBB\xBF# 标题\r\n\r\n正文\r\n",
      "no final newline",
      "mixed\r\nendings\rkept\n",
      "",
  };
  // Each case overwrites doc.md. The empty file must give an empty string, not a failure.
  for (const auto& bytes : cases) {
    write_bytes(dir / "doc.md", bytes);
    EXPECT_EQ(text_of(read_text_file(dir / "doc.md")), bytes);
  }
}

TEST(ReadTextFile, ReadsAFileOfExactlyTheLimit) {
  TempDir dir;
  // Exactly 67'108'864 bytes is still read: the limit is inclusive. The zero bytes of the sparse
  // file are valid UTF-8.
  make_sparse_file(dir / "big.md", 67'108'864);
  EXPECT_EQ(text_of(read_text_file(dir / "big.md")).size(), 67'108'864u);
}

TEST(ReadTextFile, RefusesOneByteMoreThanTheLimitWithItsSize) {
  TempDir dir;
  make_sparse_file(dir / "big.md", 67'108'865);
  // The message gives both the file's real size and the limit.
  EXPECT_EQ(message_of(read_text_file(dir / "big.md")),
            "文件过大（67108865 字节，超过上限 67108864 字节），无法以文本方式打开：" + dir / "big.md");
}

TEST(ReadTextFile, RefusesLatin1Bytes) {
  TempDir dir;
  write_bytes(dir / "latin1.txt", "caf\xE9\n");
  EXPECT_EQ(message_of(read_text_file(dir / "latin1.txt")),
            "文件不是有效的 UTF-8 文本（可能是二进制文件），无法打开：" + dir / "latin1.txt");
}

TEST(ReadTextFile, RefusesADirectory) {
  TempDir dir;
  EXPECT_EQ(message_of(read_text_file(dir.path())), dir.path() + " 是一个目录，不是文件");
}

TEST(ReadTextFile, ReportsAMissingFileWithTheSystemText) {
  TempDir dir;
  EXPECT_EQ(message_of(read_text_file(dir / "missing.md")),
            "无法读取文件 " + dir / "missing.md" + ": No such file or directory");
}

TEST(ReadTextFile, RefusesAPathWithANulByteInsteadOfReadingAShorterOne) {
  TempDir dir;
  write_bytes(dir / "a.md", "secret");
  std::string path = dir / "a.md";
  // After the NUL comes ".txt". Reading must fail instead of opening the "a.md" prefix, and only
  // the message's prefix is checked.
  path += std::string("\0.txt", 5);
  EXPECT_EQ(message_of(read_text_file(path)).rfind("无法读取文件 ", 0), 0u);
}

TEST(ReadTextFile, FollowsLinks) {
  TempDir dir;
  write_bytes(dir / "real.md", "through the link");
  std::filesystem::create_symlink("real.md", dir / "link.md");
  EXPECT_EQ(text_of(read_text_file(dir / "link.md")), "through the link");
}

TEST(ReadTextFile, RefusesADeviceThatNeverEndsWithoutReadingIt) {
  // /dev/zero is a character device. Refusing it by its type, before reading, is what keeps the
  // read from running forever.
  EXPECT_EQ(message_of(read_text_file("/dev/zero")), "无法读取文件 /dev/zero: 不是普通文件（字符设备）");
}

TEST(ReadTextFile, RefusesAPipeWithoutWriterInsteadOfAnsweringNothing) {
  // An empty answer would open as an empty document, and saving it would
  // then write nothing over the pipe's place.
  TempDir dir;
  // The pipe has no writer, and nothing is ever written to it.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(message_of(read_text_file(dir / "pipe")), "无法读取文件 " + dir / "pipe" + ": 不是普通文件（命名管道）");
}

TEST(ReadTextFile, RefusesKernelPseudoFilesThatClaimToBeEmpty) {
  // A /proc file can report size zero while holding content, so it is refused as a pseudo-file
  // instead of being answered as empty text.
  EXPECT_EQ(message_of(read_text_file("/proc/self/environ")),
            "无法读取文件 /proc/self/environ: 不是普通文件（系统伪文件）");
}

}  // namespace
}  // namespace qv::test
