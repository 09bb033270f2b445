// Which pictures the Markdown files of a folder tree mention, read from real
// files; the search through the bridge as the page calls it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "services/images/picture_references.h"
#include "support/bridge_client.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Each case gives Markdown text, the bare picture name, and whether the name counts as mentioned.
TEST(PictureMentions, CountsEveryWayATargetCanNameThePicture) {
  struct Case {
    const char* markdown;
    const char* name;
    bool mentioned;
  };
  for (const Case& c : {
           // The cases cover a relative path with "..", a title after the path, an angle-bracket
           // target with a space, percent escapes including escaped UTF-8, a Markdown backslash
           // escape, an HTML entity, different case, and even a bare name in prose. Only a
           // different name or extension is not a mention.
           Case{"![](assets/cat.png)", "cat.png", true},
           Case{"![](../assets/cat.png \"title\")", "cat.png", true},
           Case{"[ref]: <assets/my cat.png>", "my cat.png", true},
           Case{"![](assets/my%20cat.png)", "my cat.png", true},
           Case{"![](assets/%E7%8C%AB.png)", "猫.png", true},
           Case{"![](assets/cat\\_1.png)", "cat_1.png", true},
           Case{"<img src=\"assets/a&amp;b.png\">", "a&b.png", true},
           Case{"![](assets/CAT.PNG)", "cat.png", true},
           Case{"a cat.png mentioned in prose", "cat.png", true},
           Case{"![](assets/dog.png)", "cat.png", false},
           Case{"![](assets/cat.jpg)", "cat.png", false},
           Case{"", "cat.png", false},
       })
    EXPECT_EQ(mentions_picture(c.markdown, c.name), c.mentioned) << c.markdown << " / " << c.name;
}

TEST(PictureMentions, MarkdownNamesAndPictureNameLists) {
  // The extension decides, in any case, and a dot-file with a stem counts; a bare ".md", a name
  // with no dot, and a later extension such as ".bak" do not.
  for (const char* name : {"a.md", "B.MARKDOWN", "c.mdown", "d.Markdn", ".hidden.md"})
    EXPECT_TRUE(is_markdown_document_name(name)) << name;
  for (const char* name : {"a.txt", "a.png", ".md", "md", "a.md.bak"}) EXPECT_FALSE(is_markdown_document_name(name)) << name;
  // Names are separated by "/", and empty parts from doubled or trailing slashes are dropped.
  auto names = picture_names("cat.png//my dog.jpg/");
  ASSERT_FALSE(failure_of(names));
  EXPECT_EQ(std::get<std::vector<std::string>>(names), (std::vector<std::string>{"cat.png", "my dog.jpg"}));
  // A ".." part makes the whole list fail.
  EXPECT_TRUE(failure_of(picture_names("a.png/..")));
}

class PictureReferences : public ::testing::Test {
 protected:
  // Creates the parent folders first, so nested relative paths can be written in one call.
  void write(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(root_ / relative).parent_path());
    write_bytes(root_ / relative, text);
  }
  // A failed search is recorded as a test failure and an empty ReferenceScan comes back, so later
  // expectations fail instead of std::get throwing.
  ReferenceScan scan(const std::vector<std::string>& names, const ReferenceScanLimits& limits = {}) {
    auto result = find_picture_references(root_.path(), names, limits);
    EXPECT_FALSE(failure_of(result)) << (failure_of(result) ? failure_of(result)->message : "");
    return failure_of(result) ? ReferenceScan{} : std::get<ReferenceScan>(result);
  }

  TempDir root_;
};

TEST_F(PictureReferences, FindsThePicturesOtherDocumentsStillUse) {
  // doc.md no longer links cat.png, so cat.png must not be reported although the file exists.
  write("doc.md", "# Doc\n\nNo pictures now.\n");
  write("assets/cat.png", "png");
  write("notes/deep/other.markdown", "![](../../assets/dog.png)\n");
  write("notes/plain.txt", "![](assets/fish.png)\n");       // not Markdown
  write(".hidden/skipped.md", "![](../assets/owl.png)\n");  // hidden folder
  write("node_modules/pkg/readme.md", "![](bird.png)\n");
  // Only dog.png is mentioned in a scanned file: fish.png is in a .txt, owl.png under a hidden
  // folder and bird.png under node_modules. Skipping those does not make the answer incomplete.
  auto found = scan({"cat.png", "dog.png", "fish.png", "owl.png", "bird.png"});
  EXPECT_TRUE(found.complete);
  EXPECT_EQ(found.referenced, (std::vector<std::string>{"dog.png"}));
}

TEST_F(PictureReferences, AnUncertainSearchSaysItIsIncomplete) {
  write("doc.md", "![](assets/cat.png)\n");
  write("sub/a.md", "text\n");
  write("sub/b.md", "text\n");
  write("sub/deeper/c.md", "text\n");
  struct Case {
    const char* what;
    ReferenceScanLimits limits;
  };
  // Each limit is set small enough for this four-document tree to exceed: two files, depth one,
  // three entries, and four bytes against doc.md's longer line. Hitting a limit gives an
  // incomplete result, not a failure.
  for (const Case& c : {Case{"too many files", {.max_markdown_files = 2}}, Case{"too deep", {.max_depth = 1}},
                        Case{"too many entries", {.max_entries = 3}}, Case{"too long a file", {.max_file_bytes = 4}}})
    EXPECT_FALSE(scan({"dog.png"}, c.limits).complete) << c.what;

  // A link to a folder is not followed, and makes the answer uncertain.
  fs::create_directory_symlink(root_.path() + "/sub", root_ / "linked");
  // The folder symlink created just above is not followed, and its presence alone makes the result
  // incomplete.
  EXPECT_FALSE(scan({"dog.png"}).complete);
  fs::remove(root_ / "linked");

  // An unreadable folder too (root reads every folder whatever its mode).
  ::chmod((root_ / "sub").c_str(), 0);
  // When running as root the folder stays readable after chmod 0, so the check is made only when
  // reading is really denied.
  bool readable = fs::exists(root_ / "sub/a.md") && ::access((root_ / "sub").c_str(), R_OK) == 0;
  if (!readable) EXPECT_FALSE(scan({"dog.png"}).complete);
  ::chmod((root_ / "sub").c_str(), 0755);

  // With the mode restored, the full tree is scanned completely, and only cat.png, linked from
  // doc.md, is referenced.
  auto found = scan({"cat.png", "dog.png"});
  EXPECT_TRUE(found.complete);
  EXPECT_EQ(found.referenced, (std::vector<std::string>{"cat.png"}));
}

TEST_F(PictureReferences, ThroughTheBridgeAsTheWindowCallsIt) {
  write("doc.md", "![](assets/my%20cat.png)\n");
  BridgeClient bridge;
  // Names travel as one slash-separated string, and the percent-escaped link in doc.md matches the
  // decoded name "my cat.png".
  auto reply = bridge.call("find_picture_references", {{"folder", root_.path()}, {"names", "my cat.png/dog.png"}});
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply.dump();
  EXPECT_EQ(reply["value"], (json{{"referenced", {"my cat.png"}}, {"complete", true}}));
  // A file given as the folder is refused with an error message instead of being scanned.
  auto refused = bridge.call("find_picture_references", {{"folder", root_ / "doc.md"}, {"names", "cat.png"}});
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_NE(refused["error"].get<std::string>().find("不是文件夹"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
