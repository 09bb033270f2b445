#include "services/mermaid/mmdc_locator.h"

#include <sys/stat.h>
#include <unistd.h>

#include "services/files/path_text.h"
#include "services/mermaid/unicode_trim.h"

namespace qv {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> split_path_list(const std::string& value, char separator, bool strip_quotes) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = value.find(separator, start);
    std::string entry = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (strip_quotes) std::erase(entry, '"');
    if (!entry.empty()) directories.push_back(std::move(entry));
    if (end == std::string::npos) return directories;
    start = end + 1;
  }
}

std::string join_windows(const std::string& directory, const std::string& name) {
  bool has_separator = directory.ends_with('\\') || directory.ends_with('/');
  return directory + (has_separator ? "" : "\\") + name;
}

// A configured path: set when the sidecar value is non-blank.
std::optional<std::string> configured_path(const std::optional<std::string>& sidecar) {
  if (!sidecar) return std::nullopt;
  std::string_view trimmed = trim_unicode(*sidecar);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> find_mmdc_on_path(const std::optional<std::string>& path_variable) {
  if (!path_variable) return std::nullopt;
  for (const auto& directory : split_path_list(*path_variable, ':', false)) {
    std::string candidate = directory + (directory.ends_with('/') ? "" : "/") + "mmdc";
    // A file that cannot be run would only fail later with a worse message.
    if (is_regular_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_mmdc_on_windows_path(const std::optional<std::string>& path_variable,
                                                     const RegularFileTest& is_regular) {
  if (!path_variable) return std::nullopt;
  for (const auto& directory : split_path_list(*path_variable, ';', true))
    for (const char* name : {"mmdc.cmd", "mmdc.exe", "mmdc.bat"}) {
      std::string candidate = join_windows(directory, name);
      if (is_regular(candidate)) return candidate;
    }
  return std::nullopt;
}

std::variant<MmdcProgram, std::string> resolve_mmdc(const std::optional<std::string>& sidecar,
                                                    const std::optional<std::string>& path_variable) {
  if (auto configured = configured_path(sidecar)) {
    // A NUL would cut the path short and run some other file.
    bool intact = configured->find('\0') == std::string::npos;
    if (intact && is_regular_file(*configured)) return MmdcProgram{*configured};
    return "MMDC_UNAVAILABLE|设置里的 mmdc 路径不可用：" + *configured;
  }
  if (auto found = find_mmdc_on_path(path_variable)) return MmdcProgram{*found};
  return std::string(
      "MMDC_UNAVAILABLE|未找到 mmdc（mermaid-cli）：请安装 `npm i -g @mermaid-js/mermaid-cli`，"
      "或在「设置 → 图表渲染」里填写 mmdc 可执行文件路径");
}

std::optional<std::string> detect_mmdc(const std::optional<std::string>& sidecar,
                                       const std::optional<std::string>& path_variable) {
  auto resolved = resolve_mmdc(sidecar, path_variable);
  // Answered as text: a PATH folder's name need not be UTF-8.
  if (auto* program = std::get_if<MmdcProgram>(&resolved)) return path_text(program->path);
  return std::nullopt;
}

}  // namespace qv
