/*
 * Validates a bridge call's JSON arguments against its CommandSpec and describes the whole command
 * table as JSON. check_arguments runs fits on each listed argument and builds the message with
 * expected_words; describe_commands maps each ArgType to a fixed English name. Keys the spec does
 * not list are never checked.
 */
#include "lib/command_table.h"

#include <cstdint>

namespace qv {

namespace {

bool is_byte_array(const json& value) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_number_integer()) return false;
    // Unsigned and signed integers are read separately so a large unsigned value is compared as
    // unsigned; [0, 255] passes, [256], [-1] and [1.0] fail, and an empty array passes.
    if (item.is_number_unsigned()) {
      if (item.get<std::uint64_t>() > 255) return false;
    } else {
      auto n = item.get<std::int64_t>();
      if (n < 0 || n > 255) return false;
    }
  }
  return true;
}

bool is_file_filters(const json& value) {
  if (!value.is_array()) return false;
  // Each filter needs a string name and an array of string extensions; other keys are allowed, and
  // an empty array passes.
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

bool fits(ArgType type, const json& value) {
  switch (type) {
    case ArgType::string: return value.is_string();
    case ArgType::string_or_null: return value.is_string() || value.is_null();
    case ArgType::boolean: return value.is_boolean();
    case ArgType::byte_array: return is_byte_array(value);
    case ArgType::unsigned_integer:
      // A negative signed integer fails; a non-negative one stored as signed passes.
      return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ArgType::file_filters: return is_file_filters(value);
  }
  // Reached only for a value outside the enumeration.
  return false;
}

const char* expected_words(ArgType type) {
  switch (type) {
    case ArgType::string: return "字符串";
    case ArgType::string_or_null: return "字符串或 null";
    case ArgType::boolean: return "布尔值";
    case ArgType::byte_array: return "0 到 255 的整数数组";
    case ArgType::unsigned_integer: return "非负整数";
    case ArgType::file_filters: return "过滤器数组（每项含 name 字符串与 extensions 字符串数组）";
  }
  return "";
}

}  // namespace

std::optional<std::string> check_arguments(const CommandSpec& spec, const json& args, std::string_view subject) {
  const std::string named = std::string(subject) + " " + spec.name;
  if (!args.is_object()) {
    // Null stands for "no arguments" only when the spec lists none.
    if (spec.args.empty() && args.is_null()) return std::nullopt;
    return named + " 的参数必须是 JSON 对象";
  }
  // Arguments are checked in the spec's order and the first problem is answered, e.g. "<subject>
  // read_file 缺少参数 path".
  for (const auto& arg : spec.args) {
    auto it = args.find(arg.key);
    if (it == args.end()) return named + " 缺少参数 " + arg.key;
    if (!fits(arg.type, *it)) return named + " 的参数 " + arg.key + " 类型错误，应为" + expected_words(arg.type);
  }
  return std::nullopt;
}

std::string unknown_command_message(std::string_view name) {
  return "未知命令：" + std::string(name);
}

json describe_commands(const CommandTable& table) {
  auto type_name = [](ArgType type) {
    switch (type) {
      case ArgType::string: return "string";
      case ArgType::string_or_null: return "string_or_null";
      case ArgType::boolean: return "boolean";
      case ArgType::byte_array: return "byte_array";
      case ArgType::unsigned_integer: return "unsigned_integer";
      case ArgType::file_filters: return "file_filters";
    }
    return "unknown";
  };
  json commands = json::array();
  for (const auto& spec : table.specs()) {
    json args = json::array();
    for (const auto& arg : spec.args) args.push_back({{"key", arg.key}, {"type", type_name(arg.type)}});
    commands.push_back(
        {{"name", spec.name}, {"mode", spec.mode == RunMode::direct ? "direct" : "task"}, {"args", std::move(args)}});
  }
  return json{{"commands", std::move(commands)}};
}

}  // namespace qv
