/*
 * Pure helpers behind the window services: turning picker filters from JSON into FileFilter
 * values, building case-insensitive glob patterns for extensions, splitting a picker's default
 * path and composing refusal texts. None touches GTK; each takes plain values and returns plain
 * values.
 */
#include "gtk/shell_service_rules.h"

#include <cctype>

namespace qv::shell {

std::string unknown_service_message(std::string_view name) { return "未知的窗口服务：" + std::string(name); }

std::vector<FileFilter> file_filters_from_json(const json& filters) {
  std::vector<FileFilter> out;
  if (!filters.is_array()) return out;
  for (const auto& filter : filters) {
    // A missing name becomes empty, and non-string extensions are skipped. A filter is still added
    // even when none of its extensions is usable.
    FileFilter item{filter.value("name", std::string()), {}};
    if (auto it = filter.find("extensions"); it != filter.end() && it->is_array())
      for (const auto& extension : *it)
        if (extension.is_string()) item.extensions.push_back(extension.get<std::string>());
    out.push_back(std::move(item));
  }
  return out;
}

std::optional<std::string> extension_pattern(std::string_view extension) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty()) return std::nullopt;
  if (extension == "*") return std::string("*");
  std::string pattern = "*.";
  for (char c : extension) {
    unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII letters get the bracket form; other bytes, including those of multibyte names,
    // pass through unchanged.
    if (std::isalpha(u) && u < 0x80) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

PickerStart split_default_path(std::string_view path, bool is_directory) {
  if (path.empty()) return {};
  if (is_directory || path.back() == '/') {
    std::string_view folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return {std::string(folder), std::nullopt};
  }
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::nullopt, std::string(path)};
  // For "/a.md" the slash is at 0, so the folder becomes "/" instead of empty and the name "a.md".
  std::string folder(path.substr(0, slash == 0 ? 1 : slash));
  return {folder, std::string(path.substr(slash + 1))};
}

std::string opener_refusal(std::string_view url) {
  return "只能用系统程序打开 http、https 或 mailto 地址：" + std::string(url);
}

}  // namespace qv::shell
