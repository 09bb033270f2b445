#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// What the command line asks of the window program before anything else.
enum class CommandLineAction { run, help, version };

/// "--help" or "-h" anywhere after the program path asks for the help text,
/// "--version" for the version line; help wins when both are given.
CommandLineAction command_line_action(const std::vector<std::string>& argv);

/// The text `quirevale --help` prints.
std::string help_text();

/// The line `quirevale --version` prints: "quirevale {version}".
std::string version_line(std::string_view version);

/// The file the user named: the first argument after the program path that
/// does not begin with "-", whatever it names.
std::optional<std::string> named_file_argument(const std::vector<std::string>& argv);

/// Why the named file cannot be opened as text ("无法读取文件 …", "… 是一个
/// 目录，不是文件", "文件不是有效的 UTF-8 文本…"), the same message the page
/// would show; nothing when it can, or when no file is named. Reads the file.
std::optional<std::string> named_file_problem(const std::vector<std::string>& argv);

}  // namespace qv
