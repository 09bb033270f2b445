#include "bridge/line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace qv {
namespace {
constexpr std::size_t chunk_size = 1 << 16;
}

bool LineReader::fill() {
  if (at_end_) return false;
  // Drop what was handed out before growing, so the buffer only ever holds
  // the line being read.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + chunk_size);
  ssize_t count;
  do {
    count = ::read(fd_, buffer_.data() + old_size, chunk_size);
  } while (count < 0 && errno == EINTR);
  buffer_.resize(old_size + static_cast<std::size_t>(count > 0 ? count : 0));
  if (count <= 0) at_end_ = true;
  return count > 0;
}

LineReader::Status LineReader::next(std::string& line) {
  bool dropping = false;
  // How much of the current line has been searched for a line feed already,
  // counted from start_ (fill() may move the line to the buffer's front).
  std::size_t searched = 0;
  for (;;) {
    std::size_t newline = buffer_.find('\n', start_ + searched);
    if (newline != std::string::npos) {
      std::size_t begin = start_;
      start_ = newline + 1;
      if (dropping || newline - begin > limit_) return Status::too_long;
      std::size_t end = newline;
      if (end > begin && buffer_[end - 1] == '\r') --end;
      line.assign(buffer_, begin, end - begin);
      return Status::line;
    }
    if (buffer_.size() - start_ > limit_) {
      dropping = true;
      buffer_.clear();
      start_ = 0;
    }
    searched = buffer_.size() - start_;
    if (!fill()) break;
  }
  // End of input: what is left is a last line without a line feed.
  std::size_t begin = start_;
  std::size_t end = buffer_.size();
  if (end > begin && buffer_[end - 1] == '\r') --end;
  Status status = dropping ? Status::too_long : begin < buffer_.size() ? Status::line : Status::end;
  if (status == Status::line) line.assign(buffer_, begin, end - begin);
  buffer_.clear();
  start_ = 0;
  return status;
}

}  // namespace qv
