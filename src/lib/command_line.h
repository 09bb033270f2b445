#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/startup_file.h"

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

/// Why the named file can be neither opened as text nor created ("无法读取文件
/// …", "… 是一个目录，不是文件", "文件不是有效的 UTF-8 文本…", "无法新建文件 …"),
/// the same message the page would show; nothing for a readable file or a
/// new one in an existing folder. Reads an existing file.
std::optional<std::string> named_file_problem(const StartupFile& file);

}  // namespace qv
