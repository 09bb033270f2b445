// libFuzzer target for the bridge's request path: the JSON-lines server's
// line handling (shape checks, parsing, the envelope), the dispatcher and
// the command table's argument checks, with direct and task commands. The
// handlers are stand-ins that answer their arguments, so the fuzzer never
// touches the file system or starts programs. Build and run with
// fuzz/run.sh request_line.
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "bridge/json_lines_server.h"
#include "lib/app_state.h"
#include "lib/command_table.h"
#include "lib/dispatcher.h"
#include "lib/task_pool.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct Host {
  NullBuffer sink;
  std::ostream out{&sink};
  qv::JsonLinesServer server{out};
  qv::AppState state{"/nonexistent-fuzz-cache", std::nullopt};
  qv::CommandTable table = echo_table();
  qv::TaskPool pool{2};
  qv::Dispatcher dispatcher{table, qv::CommandContext{state, server}, pool,
                            [this](std::function<void()> write) { server.deliver(write); }};

  static qv::CommandTable echo_table() {
    qv::CommandTable table;
    for (const auto& spec : table.specs())
      table.bind(spec.name, [](const qv::json& args, qv::CommandContext&) {
        return qv::CommandResult::success(args);
      });
    return table;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Each line of the input is one request, as the server reads them.
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    host.server.handle_line(input.substr(start, end - start), host.dispatcher);
    start = end + 1;
  }
  host.pool.wait_idle();
  return 0;
}
