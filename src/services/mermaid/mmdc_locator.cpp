#include "services/mermaid/mmdc_locator.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/search_path.h"
#include "services/files/path_text.h"
#include "services/mermaid/unicode_trim.h"

namespace qv {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
  for (const auto& directory : split_search_path(*path_variable, ':', false)) {
    std::string candidate = join_posix_path(directory, "mmdc");
    // A file that cannot be run would only fail later with a worse message.
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_mmdc_on_windows_path(const std::optional<std::string>& path_variable,
                                                     const RegularFileTest& is_regular) {
  if (!path_variable) return std::nullopt;
  for (const auto& directory : split_search_path(*path_variable, ';', true))
    for (const char* name : {"mmdc.cmd", "mmdc.exe", "mmdc.bat"}) {
      std::string candidate = join_windows_path(directory, name);
      if (is_regular(candidate)) return candidate;
    }
  return std::nullopt;
}

Result<MmdcProgram> resolve_mmdc(const std::optional<std::string>& sidecar,
                                 const std::optional<std::string>& path_variable) {
  if (auto configured = configured_path(sidecar)) {
    // A NUL would cut the path short and run some other file.
    bool intact = configured->find('\0') == std::string::npos;
    if (intact && is_regular_file(*configured)) return MmdcProgram{*configured};
    return Failure{"设置里的 mmdc 路径不可用：" + *configured, "MMDC_UNAVAILABLE"};
  }
  if (auto found = find_mmdc_on_path(path_variable)) return MmdcProgram{*found};
  return Failure{
      "未找到 mmdc（mermaid-cli）：请安装 `npm i -g @mermaid-js/mermaid-cli`，"
      "或在「设置 → 图表渲染」里填写 mmdc 可执行文件路径",
      "MMDC_UNAVAILABLE"};
}

std::optional<std::string> detect_mmdc(const std::optional<std::string>& sidecar,
                                       const std::optional<std::string>& path_variable) {
  auto resolved = resolve_mmdc(sidecar, path_variable);
  // Answered as text: a PATH folder's name need not be UTF-8.
  if (auto* program = std::get_if<MmdcProgram>(&resolved)) return path_text(program->path);
  return std::nullopt;
}

}  // namespace qv
