#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

/// The largest request line either transport takes. The biggest honest
/// request is a 64 MiB picture sent as an array of numbers ("255," per
/// byte), so the cap leaves room for that and no more.
inline constexpr std::size_t max_request_bytes = std::size_t{320} << 20;
/// No command nests its arguments more than a few levels; deeper requests
/// only serve to exhaust the stack of whoever copies the parsed value.
inline constexpr std::size_t max_request_depth = 64;
/// Objects of the JSON library keep their keys in insertion order and look
/// each new key up linearly, so a huge object costs quadratic time to parse.
inline constexpr std::size_t max_object_members = 1024;

/// The refusal for a request line longer than `max_request_bytes`.
std::string request_too_long_message();

/// Checks the structure of a request's JSON text before it is parsed: its
/// size, how deep arrays and objects nest and how many members any object
/// has. Answers the refusal, or nothing when the text may be parsed. Text
/// that is not JSON at all passes; the parser refuses it.
std::optional<std::string> refuse_request_shape(std::string_view text);

}  // namespace qv
