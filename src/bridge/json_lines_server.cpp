#include "bridge/json_lines_server.h"

#include <iostream>

namespace qv {

std::string wire_text(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

void JsonLinesServer::serve(std::istream& in, Dispatcher& dispatcher, TaskPool& pool) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    handle_line(line, dispatcher);
  }
  pool.wait_idle();
}

void JsonLinesServer::handle_line(const std::string& line, Dispatcher& dispatcher) {
  json request = json::parse(line, nullptr, false);
  json id = request.is_object() && request.contains("id") ? request["id"] : json(nullptr);
  auto answer = [this, id](const CommandResult& result) {
    json reply{{"id", id}, {"ok", result.ok()}};
    if (result.ok()) reply["value"] = result.value();
    else reply["error"] = result.error();
    write_line(reply);
  };
  if (request.is_discarded() || !request.is_object())
    return answer(CommandResult::failure("无法解析请求：每行必须是一个 JSON 对象"));
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string())
    return answer(CommandResult::failure("请求缺少字符串字段 cmd"));
  json args = request.contains("args") ? request["args"] : json::object();
  dispatcher.call(cmd->get<std::string>(), args, answer);
}

void JsonLinesServer::emit(const std::string& name, const json& payload) {
  write_line(json{{"event", name}, {"payload", payload}});
}

void JsonLinesServer::deliver(const std::function<void()>& write) {
  std::lock_guard lock(out_mutex_);
  write();
}

void JsonLinesServer::write_line(const json& message) {
  std::lock_guard lock(out_mutex_);
  out_ << wire_text(message) << '\n';
  out_.flush();
}

}  // namespace qv
