#include "lib/command_table.h"

#include <stdexcept>

namespace qv {

CommandTable::CommandTable(std::vector<Command> commands) {
  specs_.reserve(commands.size());
  for (auto& command : commands) {
    const std::string& name = command.spec.name;
    if (!command.handler) throw std::logic_error("command without a handler: " + name);
    auto [it, inserted] = handlers_.emplace(name, std::move(command.handler));
    if (!inserted) throw std::logic_error("command listed twice: " + name);
    specs_.push_back(std::move(command.spec));
  }
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  for (const auto& spec : specs_)
    if (spec.name == name) return &spec;
  return nullptr;
}

const Handler* CommandTable::handler(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

namespace {

bool is_byte_array(const json& value) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_number_integer()) return false;
    if (item.is_number_unsigned()) {
      if (item.get<std::uint64_t>() > 255) return false;
    } else {
      auto n = item.get<std::int64_t>();
      if (n < 0 || n > 255) return false;
    }
  }
  return true;
}

bool fits(ArgType type, const json& value) {
  switch (type) {
    case ArgType::string: return value.is_string();
    case ArgType::string_or_null: return value.is_string() || value.is_null();
    case ArgType::boolean: return value.is_boolean();
    case ArgType::byte_array: return is_byte_array(value);
  }
  return false;
}

const char* expected_words(ArgType type) {
  switch (type) {
    case ArgType::string: return "字符串";
    case ArgType::string_or_null: return "字符串或 null";
    case ArgType::boolean: return "布尔值";
    case ArgType::byte_array: return "0 到 255 的整数数组";
  }
  return "";
}

}  // namespace

std::optional<std::string> check_arguments(const CommandSpec& spec, const json& args) {
  if (!args.is_object()) {
    if (spec.args.empty() && args.is_null()) return std::nullopt;
    return "命令 " + spec.name + " 的参数必须是 JSON 对象";
  }
  for (const auto& arg : spec.args) {
    auto it = args.find(arg.key);
    if (it == args.end()) return "命令 " + spec.name + " 缺少参数 " + arg.key;
    if (!fits(arg.type, *it))
      return "命令 " + spec.name + " 的参数 " + arg.key + " 类型错误，应为" + expected_words(arg.type);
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
