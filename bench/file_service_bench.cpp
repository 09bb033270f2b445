// Where the time of a large read_file/write_file goes on the host side: the
// file service itself, against parsing the request line and writing the
// reply line with the host's JSON library. Complements
// bench/file_throughput.mjs, which measures the whole bridge round trip.
//
//   build/file_service_bench [folder]   (default: the system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/json.h"
#include "services/files/atomic_write.h"
#include "services/files/read_text_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the action `runs` times and returns the middle of the sorted times. For 21 runs that is the
// 11th fastest, for 5 runs the 3rd. runs must be at least one.
double median_ms(int runs, const std::function<void()>& action) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    action();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Appends whole paragraphs until the length reaches `bytes`, so the result may overshoot by up to
// one paragraph less a byte. The reserve covers that, and the callers report text.size() rather
// than the target.
std::string document_of_size(std::size_t bytes) {
  const std::string paragraph =
      "## 第 N 节\n\nQuirevale 把每个块的原文保留下来：未改动的块原样写回。Lorem ipsum dolor sit amet, **bold** and `code`.\n\n";
  std::string text;
  text.reserve(bytes + paragraph.size());
  while (text.size() < bytes) text += paragraph;
  return text;
}

void row(const char* what, const char* label, std::size_t bytes, double ms) {
  // Decimal megabytes per second: 1,048,576 bytes in 2.0 ms gives 1.048576 / 0.002 ≈ 524 MB/s.
  std::printf("| %s %s | %.1f | %.0f |\n", what, label, ms, bytes / 1e6 / (ms / 1e3));
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::string path = (folder / "qv-file-service-bench.md").string();
  std::printf("| case | median ms | MB/s |\n|---|---|---|\n");
  // Each case is a label, a target size and a run count; the 32 MiB case gets fewer runs.
  for (auto [label, bytes, runs] : {std::tuple{"1 MiB", std::size_t{1} << 20, 21}, std::tuple{"32 MiB", std::size_t{32} << 20, 5}}) {
    std::string text = document_of_size(bytes);
    // Writing first leaves a file of exactly this text for the read case that follows.
    row("write_file_atomically", label, text.size(), median_ms(runs, [&] {
          auto written = qv::write_file_atomically(path, text);
          // A failed write is reported but its time still counts toward the median.
          if (auto* failure = qv::failure_of(written)) std::fprintf(stderr, "%s\n", failure->message.c_str());
        }));
    row("read_text_file", label, text.size(), median_ms(runs, [&] { auto read = qv::read_text_file(path); }));
    // The request line is built once outside the timing, so only the parse is measured.
    std::string request = qv::json{{"id", 1}, {"cmd", "write_file"}, {"args", {{"path", path}, {"content", text}}}}.dump();
    row("JSON parse of the request", label, text.size(), median_ms(runs, [&] { qv::json parsed = qv::json::parse(request); }));
    qv::json reply{{"id", 1}, {"ok", true}, {"value", text}};
    row("JSON dump of the reply", label, text.size(), median_ms(runs, [&] { std::string line = reply.dump(); }));
  }
  // Only the single file the writes left behind is removed.
  std::filesystem::remove(path);
  return 0;
}
