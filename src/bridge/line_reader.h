#pragma once
#include <cstddef>
#include <string>

namespace qv {

/// Reads newline-separated lines from a descriptor without ever holding
/// more than `limit` bytes of one line: the rest of a longer line is read
/// and dropped, and the line is reported as too long, so one huge line can
/// neither exhaust memory nor desynchronise the lines after it.
class LineReader {
 public:
  enum class Status { line, too_long, end };

  LineReader(int fd, std::size_t limit) : fd_(fd), limit_(limit) {}

  /// The next line without its line feed (and without a carriage return
  /// before it). A last line without a line feed still counts.
  Status next(std::string& line);

 private:
  bool fill();
  int fd_;
  std::size_t limit_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool at_end_ = false;
};

}  // namespace qv
