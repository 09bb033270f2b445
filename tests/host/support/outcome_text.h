#pragma once
#include <optional>
#include <string>

#include "lib/result.h"

namespace qv::test {

/// The failure as the bridge would send it (code and all), or nothing when
/// the operation succeeded: what a test compares.
template <class T>
std::optional<std::string> failure_text_of(const Result<T>& outcome) {
  if (const auto* failure = failure_of(outcome)) return failure_text(*failure);
  return std::nullopt;
}

}  // namespace qv::test
