// quirevale: the desktop window. Start-up resolves the cache directory and
// the start-up file before any window exists; a failure ends the process
// with one line on standard error and no dialog.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "commands/bind_commands.h"
#include "gtk/app_icon.h"
#include "gtk/automation.h"
#include "gtk/bridge_transport.h"
#include "gtk/file_drops.h"
#include "gtk/file_scheme.h"
#include "gtk/main_thread.h"
#include "gtk/main_window.h"
#include "gtk/page_recovery.h"
#include "gtk/page_scheme.h"
#include "gtk/script_channel.h"
#include "gtk/shell_services.h"
#include "gtk/shell_uris.h"
#include "gtk/startup_trace.h"
#include "gtk/window_placement.h"
#include "lib/app_dirs.h"
#include "lib/app_state.h"
#include "lib/command_line.h"
#include "lib/host_setup.h"

namespace {

constexpr const char* automation_flag = "--automation";

bool has_flag(const std::vector<std::string>& arguments, const std::string& flag) {
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), flag) != arguments.end();
}

int fail(const std::string& description) {
  std::cerr << qv::startup_failure_line(description) << std::endl;
  return 1;
}

// The arguments as the start-up file is looked for in them. GTK first takes
// its own options out (as `gtk_init_check` would later), so the value of
// "--display :1" names no file; no display is opened for that. A launcher
// may name the file by its file: address.
std::vector<std::string> arguments_at_the_door(int& argc, char**& argv) {
  gtk_parse_args(&argc, &argv);
  std::vector<std::string> arguments(argv, argv + argc);
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (auto local = qv::shell::local_path_from_desktop_uri(arguments[i])) arguments[i] = *local;
  return arguments;
}

// Run from a terminal, a named file that can be neither opened nor created
// ends the run with the reason, as any command does. Started from the
// desktop (no terminal to read it), the window opens and the page shows it.
bool refuse_named_file(const std::optional<qv::StartupFile>& file, bool automation) {
  if (automation || !file || !::isatty(STDERR_FILENO)) return false;
  auto problem = qv::named_file_problem(*file);
  if (!problem) return false;
  std::cerr << "quirevale: " << *problem << std::endl;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qv::shell::trace_startup("main");
  std::vector<std::string> arguments(argv, argv + argc);
  switch (qv::command_line_action(arguments)) {
    case qv::CommandLineAction::help: std::cout << qv::help_text(); return 0;
    case qv::CommandLineAction::version: std::cout << qv::version_line(qv::shell::app_version()) << std::endl; return 0;
    case qv::CommandLineAction::run: break;
  }
  bool automation = has_flag(arguments, automation_flag);
  // The application's id names its desktop entry, its icon and, through
  // the program's name and class, its windows, so the desktop can match the
  // windows with the entry.
  g_set_prgname(qv::app_identifier);
  g_set_application_name("Quirevale / 砚舟");
  auto setup = qv::prepare_host(arguments_at_the_door(argc, argv));
  if (auto* failure = qv::failure_of(setup)) return fail(failure->message);
  auto& ready = std::get<qv::HostSetup>(setup);
  if (refuse_named_file(ready.startup_file, automation)) return 1;
  qv::shell::trace_startup("host-prepared");
  if (!gtk_init_check(&argc, &argv)) return fail("无法连接图形显示（DISPLAY 未设置或不可用）");
  // Only after initialisation: it would otherwise set the class from the
  // program's name with its first letter raised.
  gdk_set_program_class(qv::app_identifier);
  qv::shell::trace_startup("gtk-initialised");
  qv::shell::set_application_icon();

  WebKitWebContext* context = webkit_web_context_get_default();
  qv::shell::trace_startup("web-context-created");
  qv::shell::trace_web_processes(context);
  qv::shell::register_page_scheme(context);
  qv::shell::register_file_scheme(context);
  qv::shell::trace_startup("web-context-ready");
  qv::shell::MainWindow window = qv::shell::create_main_window(context, automation);
  // Automated runs open as a first run and leave nothing for the next one.
  qv::shell::WindowPlacement placement(
      window.window, automation ? std::nullopt : std::optional<std::string>(ready.state_dir + "/window.json"));
  if (automation) qv::shell::allow_automation(context, window.view);
  qv::shell::trace_page_startup(window.view, window.content);
  qv::shell::trace_startup("window-created");

  // The transport outlives the state: the watcher thread may still emit while
  // the state is torn down.
  qv::shell::BridgeTransport transport(window.view, window.content);
  qv::AppState state(ready.cache_dir, ready.startup_file, ready.data_dir);
  qv::shell::reload_page_after_crash(window.view, state.page_recovered);
  qv::CommandTable table = qv::make_bound_command_table();
  qv::TaskPool pool;
  qv::Dispatcher dispatcher(table, qv::CommandContext{state, transport}, pool,
                            [](std::function<void()> reply) { qv::shell::run_on_main_thread(std::move(reply)); });
  transport.attach(dispatcher);
  // The window's own services (pickers, title, close requests, ...) travel
  // beside the commands, never through the command table.
  qv::shell::ShellServices services(window.window, window.view, transport);
  qv::shell::ScriptChannel shell_channel(window.view, window.content, qv::shell::shell_channel_shape);
  shell_channel.open([&services](const std::string& name, const qv::json& args, qv::shell::ScriptChannel::Reply reply) {
    services.call(name, args, std::move(reply));
  });
  // Files dragged in from the desktop reach the page as "file-drop" events,
  // never as drops on the page itself.
  qv::shell::FileDrops file_drops(window.view, transport);

  qv::shell::trace_startup("bridge-ready");
  qv::shell::show_main_window(window);
  qv::shell::trace_startup("window-shown");
  if (qv::shell::startup_traced())
    g_idle_add_once([](gpointer) { qv::shell::trace_startup("main-loop-idle"); }, nullptr);
  gtk_main();
  placement.save();
  pool.wait_idle();
  return 0;
}
