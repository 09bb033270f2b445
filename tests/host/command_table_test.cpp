/*
 * Checks the bound command table. Every listed name is found once and has a handler, and the
 * self-description keeps the table's order, argument keys, types and run modes. Slow commands are
 * marked as tasks, and construction throws on a missing handler or a repeated name. A
 * parameterised suite feeds argument objects to check_arguments and compares the refusal text. The
 * last test builds specs by hand to exercise the file-filter, unsigned-integer and boolean types
 * under a different opening word.
 */
#include <gtest/gtest.h>

#include "commands/bind_commands.h"
#include "lib/command_table.h"

namespace qv {
namespace {

TEST(CommandTable, ListsEveryCommandOnce) {
  CommandTable table = make_bound_command_table();
  // How many there are is the page's to check, against --describe.
  for (const auto& spec : table.specs()) EXPECT_EQ(table.find(spec.name), &spec);
  // A name that is not listed gives a null pointer rather than throwing.
  EXPECT_EQ(table.find("eval"), nullptr);
}

TEST(CommandTable, BothProgramsServeEveryListedCommand) {
  CommandTable table = make_bound_command_table();
  for (const auto& spec : table.specs()) EXPECT_NE(table.handler(spec.name), nullptr) << spec.name;
}

TEST(CommandTable, DescribesItselfInOrderWithKeysTypesAndModes) {
  CommandTable table = make_bound_command_table();
  json described = describe_commands(table)["commands"];
  // One described entry per spec, and the first entry is the table's first spec, so the
  // description follows the table's order.
  ASSERT_EQ(described.size(), table.specs().size());
  EXPECT_EQ(described[0]["name"], table.specs()[0].name);
  json save_image;
  for (const auto& command : described)
    if (command["name"] == "save_image_bytes") save_image = command;
  EXPECT_EQ(save_image["mode"], "direct");
  // Each described argument is an object with exactly its key and its type name, at the position
  // the spec gives it.
  EXPECT_EQ(save_image["args"][0], (json{{"key", "data"}, {"type", "byte_array"}}));
  EXPECT_EQ(save_image["args"][3], (json{{"key", "extension"}, {"type", "string"}}));
}

TEST(CommandTable, SlowCommandsRunAsTasks) {
  CommandTable table = make_bound_command_table();
  for (const char* name : {"git_status", "git_diff", "git_commit", "render_mermaid", "get_cached_render",
                           "put_cached_render", "get_cache_size", "clear_cache", "export_pdf"})
    EXPECT_EQ(table.find(name)->mode, RunMode::task) << name;
  // read_file stays direct, so this also catches every command being turned into a task.
  EXPECT_EQ(table.find("read_file")->mode, RunMode::direct);
}

TEST(CommandTable, ACommandWithoutHandlerOrListedTwiceIsAProgrammingError) {
  auto noop = [](const json&, CommandContext&) { return CommandResult::success(); };
  // A null handler is refused when the table is built, not when the command is first called.
  EXPECT_THROW(CommandTable({command("read_file", {}, direct, nullptr)}), std::logic_error);
  EXPECT_THROW(CommandTable({command("read_file", {}, direct, noop), command("read_file", {}, direct, noop)}),
               std::logic_error);
  // The same single spec with a handler is accepted, so the two throws above come from the null
  // handler and the duplicate name, not from the spec itself.
  EXPECT_NO_THROW(CommandTable({command("read_file", {}, direct, noop)}));
}

struct ArgumentCase {
  const char* command;
  const char* args;
  const char* refusal;  // empty when accepted
};

class ArgumentChecks : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentChecks, RefuseBeforeTheHandler) {
  CommandTable table = make_bound_command_table();
  const auto& c = GetParam();
  // check_arguments gives an optional refusal; value_or("") turns acceptance into the empty
  // string, so one comparison covers both outcomes.
  auto refusal = check_arguments(*table.find(c.command), json::parse(c.args));
  EXPECT_EQ(refusal.value_or(""), c.refusal);
}

// The cases show the following rules. Extra keys are allowed. A null is not a string, but null is
// accepted where the type allows it. A byte array takes only integers from 0 to 255, so 256, -1
// and 1.5 are refused. get_app_dirs accepts both null and an empty object.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentChecks,
    ::testing::Values(
        ArgumentCase{"read_file", R"({"path":"a.md"})", ""},
        ArgumentCase{"read_file", R"({"path":"a.md","extra":1})", ""},
        ArgumentCase{"read_file", R"({})", "命令 read_file 缺少参数 path"},
        ArgumentCase{"read_file", R"({"path":7})", "命令 read_file 的参数 path 类型错误，应为字符串"},
        ArgumentCase{"read_file", R"({"path":null})", "命令 read_file 的参数 path 类型错误，应为字符串"},
        ArgumentCase{"read_file", R"(["a.md"])", "命令 read_file 的参数必须是 JSON 对象"},
        ArgumentCase{"write_file", R"({"path":"a.md"})", "命令 write_file 缺少参数 content"},
        ArgumentCase{"detect_diagram_tools", R"({"sidecar":null})", ""},
        ArgumentCase{"detect_diagram_tools", R"({})", "命令 detect_diagram_tools 缺少参数 sidecar"},
        ArgumentCase{"render_mermaid", R"({"code":"a","theme":"dark","sidecar":false})",
                     "命令 render_mermaid 的参数 sidecar 类型错误，应为字符串或 null"},
        ArgumentCase{"git_diff", R"({"repoPath":"r","path":"p","staged":"yes"})",
                     "命令 git_diff 的参数 staged 类型错误，应为布尔值"},
        ArgumentCase{"save_image_bytes", R"({"data":[0,255],"projectDir":"d","assetDirName":"a","extension":"png"})", ""},
        ArgumentCase{"save_image_bytes", R"({"data":[0,256],"projectDir":"d","assetDirName":"a","extension":"png"})",
                     "命令 save_image_bytes 的参数 data 类型错误，应为0 到 255 的整数数组"},
        ArgumentCase{"save_image_bytes", R"({"data":[-1],"projectDir":"d","assetDirName":"a","extension":"png"})",
                     "命令 save_image_bytes 的参数 data 类型错误，应为0 到 255 的整数数组"},
        ArgumentCase{"save_image_bytes", R"({"data":[1.5],"projectDir":"d","assetDirName":"a","extension":"png"})",
                     "命令 save_image_bytes 的参数 data 类型错误，应为0 到 255 的整数数组"},
        ArgumentCase{"get_app_dirs", R"(null)", ""},
        ArgumentCase{"get_app_dirs", R"({})", ""}));

// The window's own services are checked by the same rules under their own
// word; a picker's filters and a close request's id are their special types.
TEST(CommandArguments, FiltersAndIdsOfTheWindowServices) {
  // Built by hand, so only check_arguments is under test here, not the bound table.
  const CommandSpec open{"open_file_dialog",
                         {{"title", ArgType::string}, {"filters", ArgType::file_filters},
                          {"defaultPath", ArgType::string_or_null}},
                         RunMode::direct};
  json good = {{"title", "打开 Markdown 文件"},
               {"filters", json::array({{{"name", "Markdown"}, {"extensions", {"md", "txt"}}}})},
               {"defaultPath", nullptr}};
  // The third argument replaces the word that opens every refusal, as the expected texts below
  // show.
  EXPECT_EQ(check_arguments(open, good, "窗口服务"), std::nullopt);

  struct Case {
    json args;
    std::string refusal;
  } cases[] = {
      {json::array(), "窗口服务 open_file_dialog 的参数必须是 JSON 对象"},
      {{{"filters", json::array()}, {"defaultPath", nullptr}}, "窗口服务 open_file_dialog 缺少参数 title"},
      {{{"title", "t"}, {"filters", json::array()}}, "窗口服务 open_file_dialog 缺少参数 defaultPath"},
      {{{"title", 1}, {"filters", json::array()}, {"defaultPath", nullptr}},
       "窗口服务 open_file_dialog 的参数 title 类型错误，应为字符串"},
  };
  // Comparing the optional with a string means an accepted case, which holds nullopt, fails
  // against the expected text.
  for (const auto& c : cases) EXPECT_EQ(check_arguments(open, c.args, "窗口服务"), c.refusal) << c.args.dump();

  // Each of these is refused: filters that are not an array, an array of plain strings, an entry
  // without extensions, and extensions that are not strings.
  for (json filters : {json("md"), json::array({"md"}), json::array({{{"name", "M"}}}),
                       json::array({{{"name", "M"}, {"extensions", {1}}}})}) {
    // Starting from the accepted arguments and changing only filters means any refusal comes from
    // the filters.
    json args = good;
    args["filters"] = filters;
    EXPECT_NE(check_arguments(open, args, "窗口服务"), std::nullopt) << filters.dump();
  }

  const CommandSpec answer{"answer_close_request",
                           {{"id", ArgType::unsigned_integer}, {"allow", ArgType::boolean}},
                           RunMode::direct};
  // An unsigned integer refuses a negative number and a fraction, and a boolean refuses a string;
  // only the first call is accepted.
  EXPECT_EQ(check_arguments(answer, {{"id", 3}, {"allow", true}}), std::nullopt);
  EXPECT_NE(check_arguments(answer, {{"id", -3}, {"allow", true}}), std::nullopt);
  EXPECT_NE(check_arguments(answer, {{"id", 3.5}, {"allow", true}}), std::nullopt);
  EXPECT_NE(check_arguments(answer, {{"id", 3}, {"allow", "yes"}}), std::nullopt);
}

}  // namespace
}  // namespace qv
