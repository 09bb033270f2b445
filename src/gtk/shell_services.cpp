#include "gtk/shell_services.h"

#include <limits>

#include "gtk/clipboard_text.h"
#include "gtk/confirmation_box.h"
#include "gtk/file_pickers.h"
#include "gtk/shell_service_rules.h"
#include "gtk/system_opener.h"

#ifndef QV_APP_VERSION
#error "QV_APP_VERSION must name the project version"
#endif

namespace qv::shell {
namespace {

PickerRequest picker_request(const json& args) {
  PickerRequest request{args["title"].get<std::string>(), file_filters_from_json(args.value("filters", json::array())),
                        std::nullopt};
  if (args["defaultPath"].is_string() && !args["defaultPath"].get<std::string>().empty())
    request.default_path = args["defaultPath"].get<std::string>();
  return request;
}

std::function<void(std::optional<std::string>)> path_answer(ShellServices::Answer answer) {
  return [answer = std::move(answer)](std::optional<std::string> path) {
    answer(CommandResult::success(path ? json(*path) : json(nullptr)));
  };
}

}  // namespace

const char* app_version() { return QV_APP_VERSION; }

ShellServices::ShellServices(GtkWindow* window, WebKitWebView* view, EventSink& events)
    : window_(GRef<GtkWindow>::retain(window)), close_requests_(window, view, events) {}

void ShellServices::call(const std::string& name, const json& args, Answer answer) {
  GtkWindow* window = window_.get();
  if (name == "open_file_dialog") return show_open_picker(window, picker_request(args), path_answer(answer));
  if (name == "save_file_dialog") return show_save_picker(window, picker_request(args), path_answer(answer));
  if (name == "pick_folder") return show_folder_picker(window, picker_request(args), path_answer(answer));
  if (name == "confirm_dialog")
    return show_confirmation(window, args["message"].get<std::string>(),
                             [answer](bool agreed) { answer(CommandResult::success(agreed)); });
  if (name == "set_window_title") {
    gtk_window_set_title(window, args["title"].get<std::string>().c_str());
    return answer(CommandResult::success());
  }
  if (name == "watch_close_requests") {
    close_requests_.watch();
    return answer(CommandResult::success());
  }
  if (name == "unwatch_close_requests") {
    answer(CommandResult::success());
    return close_requests_.unwatch();
  }
  if (name == "close_request_received") {
    close_requests_.acknowledge(args["id"].get<std::uint64_t>());
    return answer(CommandResult::success());
  }
  if (name == "answer_close_request") {
    // Reply first: the window (and the page) may be gone right after.
    answer(CommandResult::success());
    return close_requests_.answer(args["id"].get<std::uint64_t>(), args["allow"].get<bool>());
  }
  if (name == "open_url") return answer(CommandResult::from(open_web_address(window, args["url"].get<std::string>())));
  if (name == "open_path") return answer(CommandResult::from(open_local_path(window, args["path"].get<std::string>())));
  if (name == "reveal_path")
    return reveal_local_path(window, args["path"].get<std::string>(),
                             [answer](Outcome outcome) { answer(CommandResult::from(std::move(outcome))); });
  if (name == "read_clipboard_text")
    return read_clipboard_text([answer](std::string text) { answer(CommandResult::success(std::move(text))); });
  if (name == "write_clipboard_text") {
    const auto& text = args["text"].get_ref<const std::string&>();
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<gint>::max()))
      return answer(CommandResult::failure("写入剪贴板失败：文本过大"));
    write_clipboard_text(text);
    return answer(CommandResult::success());
  }
  if (name == "app_version") return answer(CommandResult::success(app_version()));
  answer(CommandResult::failure(unknown_service_message(name)));
}

}  // namespace qv::shell
