#pragma once
#include <optional>
#include <string>
#include <utility>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

/// What a command answers: a JSON value, or one message string. Handlers
/// never throw across the bridge; they return one of these.
class CommandResult {
 public:
  static CommandResult success(json value = nullptr) { return CommandResult(true, std::move(value), {}); }
  static CommandResult failure(std::string message) { return CommandResult(false, nullptr, std::move(message)); }
  static CommandResult failure(const Failure& failure) { return CommandResult::failure(failure_text(failure)); }

  /// The value through `to_json_value`, or the failure as the bridge sends it.
  template <class T, class ToJson>
  static CommandResult from(Result<T>&& outcome, ToJson to_json_value) {
    if (auto* failed = std::get_if<Failure>(&outcome)) return failure(*failed);
    return success(to_json_value(std::move(std::get<T>(outcome))));
  }
  /// Success without a value, or the failure of an operation that answers
  /// only whether it happened.
  static CommandResult from(Outcome&& outcome) {
    if (auto* failed = failure_of(outcome)) return failure(*failed);
    return success();
  }
  template <class T>
  static CommandResult from(Result<T>&& outcome) {
    return from(std::move(outcome), [](T&& value) { return json(std::move(value)); });
  }

  bool ok() const { return ok_; }
  const json& value() const { return value_; }
  const std::string& error() const { return error_; }

 private:
  CommandResult(bool ok, json value, std::string error)
      : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}
  bool ok_;
  json value_;
  std::string error_;
};

}  // namespace qv
