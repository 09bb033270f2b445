// Watcher figures: how long after a save the "file-changed" event leaves
// (the 200 ms quiet period of a burst included), alone and among many
// watched files, what one burst costs for a large file, what watching costs
// and what idle watches cost. Prints medians.
//
//   cmake --build build --target watcher_bench && build/watcher_bench
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/event_sink.h"
#include "services/watcher/content_hash.h"
#include "services/watcher/watch_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps only the arrival time of the most recent event; its name and payload are ignored. If two
// events arrive before wait is called, only the later time survives.
class TimedSink : public qv::EventSink {
 public:
  void emit(const std::string&, const qv::json&) override {
    std::lock_guard lock(mutex_);
    arrived_ = Clock::now();
    changed_.notify_all();
  }
  std::optional<Clock::time_point> wait(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate also catches an event that arrived before wait started, and it ignores
    // spurious wakeups.
    changed_.wait_for(lock, limit, [&] { return arrived_.has_value(); });
    auto at = arrived_;
    // Cleared so the next round waits for a new event rather than reusing this one.
    arrived_.reset();
    return at;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> arrived_;
};

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Sorts a copy and takes index size/2, the upper middle for an even count. The round counts of 41
// and 9 give the true middle when every round produced an event.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// CPU time of all the process's threads in milliseconds, so the watcher's own threads are counted.
double process_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

/// Save-to-event times for `rounds` saves of a file of `size` bytes, with
/// `neighbours` other files of its directory watched as well.
std::vector<double> save_to_event(const std::string& path, std::size_t size, int rounds, int neighbours = 0) {
  TimedSink sink;
  // The file exists with its full size before watching starts, so that first write is never timed.
  std::string bytes(size, 'x');
  write_file(path, bytes);
  qv::WatchTable table;
  for (int i = 0; i < neighbours; ++i) {
    std::string other = path + ".n" + std::to_string(i) + ".md";
    write_file(other, "neighbour\n");
    if (auto failure = table.watch(other, sink)) {
      std::fprintf(stderr, "watching neighbour %d: %s\n", i, failure->c_str());
      // An empty result tells main to skip this crowd size.
      return {};
    }
  }
  table.watch(path, sink);
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    std::string round = std::to_string(i) + ";";  // every save differs from the one before
    // Overwrites the first bytes in place, so the size stays `size`: round 12 puts "12;" over the
    // first three bytes.
    bytes.replace(0, round.size(), round);
    write_file(path, bytes);
    // Taken after write_file has closed the file, so the time runs from the completed save.
    auto saved = Clock::now();
    auto event = sink.wait(std::chrono::seconds(30));
    if (!event) {
      std::fprintf(stderr, "no event in round %d\n", i);
      // Rounds that time out are left out, so the printed count may fall below the number of
      // rounds.
      continue;
    }
    times.push_back(ms_between(saved, *event));
  }
  return times;
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / "qv-watcher-bench";
  std::filesystem::create_directories(dir);
  std::string small = (dir / "small.md").string();
  std::string large = (dir / "large.md").string();

  auto small_times = save_to_event(small, 4096, 41);
  std::printf("small file (4 KB), save to event, median of %zu: %.1f ms (%.1f ms beyond the 200 ms quiet period)\n",
              small_times.size(), median(small_times), median(small_times) - 200.0);

  auto large_times = save_to_event(large, 32u << 20, 9);
  std::printf("32 MB file, save to event, median of %zu: %.1f ms (%.1f ms beyond the 200 ms quiet period)\n",
              large_times.size(), median(large_times), median(large_times) - 200.0);

  // Reuses the small file, with the neighbours created beside it under the same name plus a
  // suffix.
  for (int neighbours : {120, 300}) {
    auto crowded_times = save_to_event(small, 4096, 41, neighbours);
    if (crowded_times.empty()) continue;
    std::printf("small file (4 KB) among %d watched neighbours, save to event, median of %zu: %.1f ms\n",
                neighbours, crowded_times.size(), median(crowded_times));
  }

  {
    TimedSink sink;
    qv::WatchTable table;
    // None of these files is written, and watch results are not checked here.
    for (int i = 0; i < 120; ++i) table.watch((dir / ("idle" + std::to_string(i) + ".md")).string(), sink);
    auto cpu_before = process_cpu_ms();
    // Whatever CPU time passes during this idle sleep is the cost of keeping 120 watches.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::printf("120 idle watches, process CPU time over 5 s: %.1f ms\n", process_cpu_ms() - cpu_before);
  }

  std::vector<double> watch_times;
  for (int round = 0; round < 9; ++round) {
    // A new table and sink each round, destroyed at the end of the round, so every round starts
    // with no watches.
    TimedSink sink;
    qv::WatchTable table;
    auto start = Clock::now();
    for (int i = 0; i < 120; ++i) {
      if (auto failure = table.watch((dir / ("w" + std::to_string(i) + ".md")).string(), sink)) {
        std::fprintf(stderr, "watch %d: %s\n", i, failure->c_str());
        return 1;
      }
    }
    watch_times.push_back(ms_between(start, Clock::now()));
  }
  std::printf("120 watch_file calls (files not yet there), median of 9: %.1f ms\n", median(watch_times));

  std::vector<double> hash_times;
  for (int i = 0; i < 9; ++i) {
    auto start = Clock::now();
    auto hash = qv::file_content_hash(large);
    hash_times.push_back(ms_between(start, Clock::now()));
    // Any outcome other than the first alternative ends the program with status 1.
    if (hash.index() != 0) return 1;
  }
  std::printf("32 MB file, one burst's read and SHA-256 alone, median of 9: %.1f ms\n", median(hash_times));
  std::filesystem::remove_all(dir);
  return 0;
}
