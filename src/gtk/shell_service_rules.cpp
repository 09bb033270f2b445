#include "gtk/shell_service_rules.h"

#include <cctype>
#include <cstdint>

namespace qv::shell {
namespace {

bool is_file_filters(const json& value) {
  if (!value.is_array()) return false;
  for (const auto& filter : value) {
    if (!filter.is_object()) return false;
    auto name = filter.find("name");
    auto extensions = filter.find("extensions");
    if (name == filter.end() || !name->is_string()) return false;
    if (extensions == filter.end() || !extensions->is_array()) return false;
    for (const auto& extension : *extensions)
      if (!extension.is_string()) return false;
  }
  return true;
}

bool fits(ServiceArg type, const json& value) {
  switch (type) {
    case ServiceArg::string: return value.is_string();
    case ServiceArg::string_or_null: return value.is_string() || value.is_null();
    case ServiceArg::boolean: return value.is_boolean();
    case ServiceArg::integer: return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ServiceArg::file_filters: return is_file_filters(value);
  }
  return false;
}

const char* expected_words(ServiceArg type) {
  switch (type) {
    case ServiceArg::string: return "字符串";
    case ServiceArg::string_or_null: return "字符串或 null";
    case ServiceArg::boolean: return "布尔值";
    case ServiceArg::integer: return "非负整数";
    case ServiceArg::file_filters: return "过滤器数组（每项含 name 字符串与 extensions 字符串数组）";
  }
  return "";
}

}  // namespace

const std::vector<ServiceSpec>& shell_service_specs() {
  using A = ServiceArg;
  static const std::vector<ServiceSpec> specs = {
      {"open_file_dialog", {{"title", A::string}, {"filters", A::file_filters}, {"defaultPath", A::string_or_null}}},
      {"save_file_dialog", {{"title", A::string}, {"filters", A::file_filters}, {"defaultPath", A::string_or_null}}},
      {"pick_folder", {{"title", A::string}, {"defaultPath", A::string_or_null}}},
      {"confirm_dialog", {{"message", A::string}}},
      {"set_window_title", {{"title", A::string}}},
      {"watch_close_requests", {}},
      {"unwatch_close_requests", {}},
      {"close_request_received", {{"id", A::integer}}},
      {"answer_close_request", {{"id", A::integer}, {"allow", A::boolean}}},
      {"open_url", {{"url", A::string}}},
      {"open_path", {{"path", A::string}}},
      {"reveal_path", {{"path", A::string}}},
      {"read_clipboard_text", {}},
      {"write_clipboard_text", {{"text", A::string}}},
      {"app_version", {}},
  };
  return specs;
}

const ServiceSpec* find_shell_service(std::string_view name) {
  for (const auto& spec : shell_service_specs())
    if (spec.name == name) return &spec;
  return nullptr;
}

std::optional<std::string> check_service_arguments(const ServiceSpec& spec, const json& args) {
  if (!args.is_object()) return "窗口服务 " + spec.name + " 的参数必须是 JSON 对象";
  for (const auto& arg : spec.args) {
    auto it = args.find(arg.key);
    if (it == args.end()) return "窗口服务 " + spec.name + " 缺少参数 " + arg.key;
    if (!fits(arg.type, *it))
      return "窗口服务 " + spec.name + " 的参数 " + arg.key + " 类型错误，应为" + expected_words(arg.type);
  }
  return std::nullopt;
}

std::string unknown_service_message(std::string_view name) { return "未知的窗口服务：" + std::string(name); }

std::vector<FileFilter> file_filters_from_json(const json& filters) {
  std::vector<FileFilter> out;
  if (!filters.is_array()) return out;
  for (const auto& filter : filters) {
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
  std::string folder(path.substr(0, slash == 0 ? 1 : slash));
  return {folder, std::string(path.substr(slash + 1))};
}

std::string opener_refusal(std::string_view url) {
  return "只能用系统程序打开 http、https 或 mailto 地址：" + std::string(url);
}

}  // namespace qv::shell
