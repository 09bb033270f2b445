/*
 * Decides from the arguments whether to run, print help or print the version; it also holds those
 * two texts and checks a start-up file before the window opens. named_file_problem reads an
 * existing file with read_text_file, so a terminal run can report the same failure the page would
 * show.
 */
#include "lib/command_line.h"

#include <algorithm>
#include <variant>

#include "services/files/read_text_file.h"

namespace qv {

CommandLineAction command_line_action(const std::vector<std::string>& argv) {
  auto given = [&argv](std::initializer_list<std::string_view> names) {
    // argv[0] is the program path and is skipped; only exact matches count, so "--help=x" asks for
    // nothing.
    return std::any_of(argv.begin() + (argv.empty() ? 0 : 1), argv.end(), [&names](const std::string& argument) {
      return std::find(names.begin(), names.end(), argument) != names.end();
    });
  };
  // Help is tested first, so it wins over --version.
  if (given({"--help", "-h"})) return CommandLineAction::help;
  if (given({"--version"})) return CommandLineAction::version;
  return CommandLineAction::run;
}

std::string help_text() {
  return "用法：quirevale [选项] [文件]\n"
         "砚舟（Quirevale）：在所见即所得的编辑器中编辑 Markdown 文件，文件本身仍是纯 Markdown。\n"
         "\n"
         "  文件          启动时打开的文件（Markdown 或其他 UTF-8 文本）\n"
         "  -h, --help    显示此帮助并退出\n"
         "  --version     显示版本并退出\n"
         "\n"
         "每次运行打开一个窗口，只打开第一个文件；不指定文件时，重新打开上次的文件夹和文档。\n"
         "文件可以写成相对路径、~/ 开头的路径或 file:// 地址。\n"
         "文件还不存在时，只要所在文件夹存在，就打开一个空文档，第一次保存时创建它。\n"
         "在终端中运行时，所在文件夹不存在或文件不是可读的文本文件会报错，退出状态为 1。\n";
}

std::string version_line(std::string_view version) { return "quirevale " + std::string(version); }

std::optional<std::string> named_file_problem(const StartupFile& file) {
  // A problem already found, or a new file, is answered without reading, since a new file has
  // nothing to read yet.
  if (file.problem || file.is_new) return file.problem;
  auto text = read_text_file(file.path);
  // Only the failure message matters; text that was read is discarded.
  if (auto* failure = std::get_if<Failure>(&text)) return failure->message;
  return std::nullopt;
}

}  // namespace qv
