#include "lib/request_limits.h"

#include <vector>

namespace qv {

std::string request_too_long_message() {
  return "请求过长：每个请求最多 " + std::to_string(max_request_bytes >> 20) + " MiB";
}

std::optional<std::string> refuse_request_shape(std::string_view text) {
  if (text.size() > max_request_bytes) return request_too_long_message();
  // One entry per open array or object: for objects, the members seen so far
  // (each member has exactly one colon outside strings); arrays never count.
  struct Open {
    bool object;
    std::size_t members;
  };
  std::vector<Open> open;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '{':
      case '[':
        if (open.size() == max_request_depth)
          return "请求嵌套过深：最多 " + std::to_string(max_request_depth) + " 层";
        open.push_back({c == '{', 0});
        break;
      case '}':
      case ']':
        if (!open.empty()) open.pop_back();
        break;
      case ':':
        if (!open.empty() && open.back().object && ++open.back().members > max_object_members)
          return "请求中的对象成员过多：每个对象最多 " + std::to_string(max_object_members) + " 个";
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace qv
