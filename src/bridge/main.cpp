// quirevale-bridge: the host's command table over JSON lines on standard
// input and output, for tests and for scripting the host without a window.
// `quirevale-bridge --describe` prints the command table as JSON and exits.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <variant>

#include "bridge/json_lines_server.h"
#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "lib/host_setup.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--describe") {
    std::cout << qv::describe_commands(qv::make_bound_command_table()).dump(2) << std::endl;
    return 0;
  }
  std::ios::sync_with_stdio(false);
  // Requests are read from the descriptor directly and nothing reads
  // std::cin; untie it anyway so no read can ever flush std::cout behind
  // the output lock's back.
  std::cin.tie(nullptr);
  auto setup = qv::prepare_host(std::vector<std::string>(argv, argv + argc));
  if (auto* failure = qv::failure_of(setup)) {
    std::cerr << qv::startup_failure_line(failure->message) << std::endl;
    return 1;
  }
  auto& ready = std::get<qv::HostSetup>(setup);
  // The server outlives the state: the watcher thread may still emit while the
  // state is torn down.
  qv::JsonLinesServer server(std::cout);
  qv::AppState state(ready.cache_dir, ready.startup_file, ready.data_dir);
  qv::CommandTable table = qv::make_bound_command_table();
  qv::TaskPool pool;
  qv::Dispatcher dispatcher(table, qv::CommandContext{state, server}, pool,
                            [&server](std::function<void()> write) { server.deliver(write); });
  server.serve(STDIN_FILENO, dispatcher, pool);
  return 0;
}
