/*
 * Answers requests read line by line from a descriptor through LineReader. Each line is checked
 * for shape, parsed, split into cmd and args and handed to the dispatcher, whose callback writes
 * the reply. Replies, refusals and events all pass through write_line, which serialises outside
 * the lock and writes inside it. deliver lets the dispatcher run its own writes under the same
 * recursive lock, so a write that reaches write_line from inside deliver does not deadlock.
 */
#include "bridge/json_lines_server.h"

#include <ostream>

#include "bridge/line_reader.h"
#include "lib/request_limits.h"

namespace qv {

std::string wire_text(const json& message) {
  // No indentation and no escaping of non-ASCII. Ill-formed UTF-8 is replaced rather than made to
  // throw, so one bad string cannot lose a whole reply.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

void JsonLinesServer::serve(int in_fd, Dispatcher& dispatcher, TaskPool& pool) {
  LineReader reader(in_fd, max_request_bytes);
  std::string line;
  for (;;) {
    auto status = reader.next(line);
    if (status == LineReader::Status::end) break;
    if (status == LineReader::Status::too_long) {
      answer_without_id(request_too_long_message());
      continue;
    }
    // Lines of only spaces or tabs get no reply at all, not even an error.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    handle_line(line, dispatcher);
  }
  // Task replies may still be pending when input ends; waiting here lets them be written before
  // serve returns.
  pool.wait_idle();
}

void JsonLinesServer::handle_line(std::string_view line, Dispatcher& dispatcher) {
  // Checked before parsing: the parsed value is copied and destroyed
  // recursively, and huge objects parse in quadratic time.
  if (auto refusal = refuse_request_shape(line)) return answer_without_id(*refusal);
  json request = json::parse(line, nullptr, false);
  // The id is captured by value in the answer lambda, so a task reply sent later still carries it.
  // It is null when the line is not an object or has no id.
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
  // A missing args becomes an empty object; a present args of any type is passed on as it is.
  json args = request.contains("args") ? request["args"] : json::object();
  dispatcher.call(cmd->get<std::string>(), args, answer);
}

void JsonLinesServer::answer_without_id(const std::string& message) {
  write_line(json{{"id", nullptr}, {"ok", false}, {"error", message}});
}

void JsonLinesServer::emit(const std::string& name, const json& payload) {
  write_line(json{{"event", name}, {"payload", payload}});
}

void JsonLinesServer::deliver(const std::function<void()>& write) {
  std::lock_guard lock(out_mutex_);
  write();
}

void JsonLinesServer::write_line(const json& message) {
  std::string text = wire_text(message);
  text.push_back('\n');
  std::lock_guard lock(out_mutex_);
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed per line so a reader on the other end sees each reply as soon as it is complete.
  out_.flush();
}

}  // namespace qv
