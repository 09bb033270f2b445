#pragma once
#include <string>
#include <utility>
#include <variant>

namespace qv {

/// An operation that did not happen: the message the user sees and, for the
/// few failures the page tells apart ("NOT_A_REPO", "NOTHING_TO_COMMIT",
/// "MMDC_UNAVAILABLE", "MMDC_TIMEOUT"), their code; empty for every other.
struct Failure {
  explicit Failure(std::string message, std::string code = {})
      : message(std::move(message)), code(std::move(code)) {}
  std::string message;
  std::string code;
};

/// What a service answers: its value, or why there is none.
template <class T>
using Result = std::variant<T, Failure>;

/// The value of an operation that answers only whether it happened.
struct Done {
  bool operator==(const Done&) const = default;
};

/// What an operation without a value answers: done, or why not.
using Outcome = Result<Done>;

/// The failure inside `result`, or nothing when it holds a value.
template <class T>
const Failure* failure_of(const Result<T>& result) {
  return std::get_if<Failure>(&result);
}

/// A failure as the bridge sends it: "CODE|message" when it has a code (the
/// page splits it there), the message alone otherwise.
inline std::string failure_text(const Failure& failure) {
  return failure.code.empty() ? failure.message : failure.code + "|" + failure.message;
}

}  // namespace qv
