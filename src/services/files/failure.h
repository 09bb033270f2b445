#pragma once
#include <string>

namespace qv {

/// A file operation that did not happen, with the message the user sees.
struct Failure {
  std::string message;
};

}  // namespace qv
