/*
 * Builds the table of window services the page reaches through its second message handler, and
 * dispatches each call after its arguments pass the declared types. ShellServices holds the
 * window, close-request tracking and spell checking. make_table's handlers capture the window
 * pointer and references to those members, so they stay valid only as long as the ShellServices
 * object. call refuses unknown names or bad arguments with a failure answer; otherwise the handler
 * answers at once or from a later callback, such as a picker, dialog or clipboard read.
 * Compilation stops unless QV_APP_VERSION is defined.
 */
#include "gtk/shell_services.h"

#include <limits>

#include "gtk/clipboard_picture.h"
#include "gtk/clipboard_text.h"
#include "gtk/confirmation_box.h"
#include "gtk/desktop_trash.h"
#include "gtk/file_pickers.h"
#include "gtk/shell_service_rules.h"
#include "gtk/spelling_rules.h"
#include "gtk/system_opener.h"

#ifndef QV_APP_VERSION
#error "QV_APP_VERSION must name the project version"
#endif

namespace qv::shell {
namespace {

using Answer = ShellServices::Answer;
using Service = CommandOf<ShellServices::ServiceHandler>;

constexpr auto S = ArgType::string;
constexpr auto SN = ArgType::string_or_null;
constexpr auto B = ArgType::boolean;
constexpr auto ID = ArgType::unsigned_integer;
constexpr auto FILTERS = ArgType::file_filters;

/// One service as the table declares it; every service runs on the thread
/// that delivered it, the window's.
Service service(std::string name, std::vector<ArgSpec> args, ShellServices::ServiceHandler handler) {
  return Service{CommandSpec{std::move(name), std::move(args), RunMode::direct}, std::move(handler)};
}

// Arguments were checked against the spec before any handler runs, so the key is expected present
// and a string here. at and get_ref would throw otherwise.
const std::string& text(const json& args, const char* key) { return args.at(key).get_ref<const std::string&>(); }

PickerRequest picker_request(const json& args) {
  // Filters default to an empty array when absent, as for pick_folder, whose spec declares no
  // filters.
  PickerRequest request{text(args, "title"), file_filters_from_json(args.value("filters", json::array())),
                        std::nullopt};
  const json& start = args.at("defaultPath");
  // A null or empty defaultPath leaves default_path unset, so the picker keeps its own start.
  if (start.is_string() && !start.get_ref<const std::string&>().empty()) request.default_path = start.get<std::string>();
  return request;
}

PickedPath path_answer(Answer answer) {
  return [answer = std::move(answer)](std::optional<std::string> path) {
    // A picker that yields no path answers success with null, not a failure.
    answer(CommandResult::success(path ? json(*path) : json(nullptr)));
  };
}

// Pictures cross the bridge as one base64 string: far shorter than an array
// of numbers, and the page decodes it with atob.
json base64_text(const std::string& bytes) {
  // The encoded text is newly allocated by GLib; it is copied into the JSON value and then freed.
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  json text = encoded;
  g_free(encoded);
  return text;
}

// The page's menu shows a handful of replacements, as other editors do.
constexpr std::size_t max_spelling_suggestions = 5;

// Starting from json::array() makes an empty list serialise as [] rather than null.
json string_list(const std::vector<std::string>& items) {
  json list = json::array();
  for (const auto& item : items) list.push_back(item);
  return list;
}

}  // namespace

const char* app_version() { return QV_APP_VERSION; }

// The library loaded now, not the headers built against: a system update of
// WebKitGTK shows without a rebuild.
std::string web_engine() { return "WebKitGTK " + std::to_string(webkit_get_major_version()); }

// make_table reads window_, close_requests_ and spelling_, so those members must be constructed
// before table_.
ShellServices::ShellServices(GtkWindow* window, WebKitWebView* view, EventSink& events)
    : window_(GRef<GtkWindow>::retain(window)), close_requests_(window, view, events),
      spelling_(webkit_web_view_get_context(view)),
      table_(make_table()) {}

void ShellServices::call(const std::string& name, const json& args, Answer answer) {
  const CommandSpec* spec = table_.find(name);
  if (!spec) return answer(CommandResult::failure(unknown_service_message(name)));
  if (auto refusal = check_arguments(*spec, args, shell_service_subject))
    return answer(CommandResult::failure(*refusal));
  (*table_.handler(name))(args, std::move(answer));
}

ShellServices::Table ShellServices::make_table() {
  // The window pointer and the two member references are copied into locals so each lambda
  // captures only what it uses, not `this`.
  GtkWindow* window = window_.get();
  CloseRequests& close = close_requests_;
  SpellChecking& spelling = spelling_;
  // The two file pickers share one argument list. pick_folder declares its own list without
  // filters.
  const std::vector<ArgSpec> picker_args = {{"title", S}, {"filters", FILTERS}, {"defaultPath", SN}};
  return Table({
      service("open_file_dialog", picker_args,
              [window](const json& args, Answer answer) {
                show_open_picker(window, picker_request(args), path_answer(std::move(answer)));
              }),
      service("save_file_dialog", picker_args,
              [window](const json& args, Answer answer) {
                show_save_picker(window, picker_request(args), path_answer(std::move(answer)));
              }),
      service("pick_folder", {{"title", S}, {"defaultPath", SN}},
              [window](const json& args, Answer answer) {
                show_folder_picker(window, picker_request(args), path_answer(std::move(answer)));
              }),
      service("confirm_dialog", {{"message", S}},
              [window](const json& args, Answer answer) {
                show_confirmation(window, text(args, "message"),
                                  [answer = std::move(answer)](bool agreed) { answer(CommandResult::success(agreed)); });
              }),
      service("set_window_title", {{"title", S}},
              [window](const json& args, Answer answer) {
                gtk_window_set_title(window, text(args, "title").c_str());
                answer(CommandResult::success());
              }),
      service("watch_close_requests", {},
              [&close](const json&, Answer answer) {
                close.watch();
                answer(CommandResult::success());
              }),
      service("unwatch_close_requests", {},
              [&close](const json&, Answer answer) {
                answer(CommandResult::success());
                close.unwatch();
              }),
      service("close_request_received", {{"id", ID}},
              [&close](const json& args, Answer answer) {
                // ID was validated as an unsigned integer, so get<std::uint64_t> does not throw
                // here.
                close.acknowledge(args.at("id").get<std::uint64_t>());
                answer(CommandResult::success());
              }),
      service("answer_close_request", {{"id", ID}, {"allow", B}},
              [&close](const json& args, Answer answer) {
                // Reply first: the window (and the page) may be gone right after.
                answer(CommandResult::success());
                // The answer is sent before the close request is answered.
                close.answer(args.at("id").get<std::uint64_t>(), args.at("allow").get<bool>());
              }),
      service("open_url", {{"url", S}},
              [window](const json& args, Answer answer) {
                answer(CommandResult::from(open_web_address(window, text(args, "url"))));
              }),
      service("open_path", {{"path", S}},
              [window](const json& args, Answer answer) {
                answer(CommandResult::from(open_local_path(window, text(args, "path"))));
              }),
      service("reveal_path", {{"path", S}},
              [window](const json& args, Answer answer) {
                reveal_local_path(window, text(args, "path"), [answer = std::move(answer)](Outcome outcome) {
                  answer(CommandResult::from(std::move(outcome)));
                });
              }),
      service("move_to_trash", {{"path", S}},
              [](const json& args, Answer answer) { answer(CommandResult::from(move_to_trash(text(args, "path")))); }),
      service("read_clipboard_text", {},
              [](const json&, Answer answer) {
                read_clipboard_text(
                    [answer = std::move(answer)](std::string text) { answer(CommandResult::success(std::move(text))); });
              }),
      service("write_clipboard_text", {{"text", S}},
              [](const json& args, Answer answer) {
                const std::string& clip = text(args, "text");
                // Text longer than a gint can hold is refused before the clipboard is touched.
                if (clip.size() > static_cast<std::size_t>(std::numeric_limits<gint>::max()))
                  return answer(CommandResult::failure("写入剪贴板失败：文本过大"));
                write_clipboard_text(clip);
                answer(CommandResult::success());
              }),
      service("read_clipboard_image", {},
              [](const json&, Answer answer) {
                read_clipboard_picture_png([answer = std::move(answer)](Result<std::string> png) {
                  // Successful PNG bytes go through base64_text, so the page receives one base64
                  // string.
                  answer(CommandResult::from(std::move(png), base64_text));
                });
              }),
      service("app_version", {}, [](const json&, Answer answer) { answer(CommandResult::success(app_version())); }),
      service("web_engine", {}, [](const json&, Answer answer) { answer(CommandResult::success(web_engine())); }),
      service("set_spell_checking", {{"enabled", B}, {"languages", S}},
              [&spelling](const json& args, Answer answer) {
                LanguageList requested = parse_language_list(text(args, "languages"));
                // An unparsable language list is refused before spell checking is changed.
                if (requested.refusal) return answer(CommandResult::failure(*requested.refusal));
                // The answer reports the languages configure actually used and every available
                // one, which the page can compare with what it asked for.
                const auto used = spelling.configure(args.at("enabled").get<bool>(), requested.codes);
                answer(CommandResult::success(
                    json{{"languages", string_list(used)}, {"available", string_list(SpellChecking::available())}}));
              }),
      service("spelling_suggestions", {{"word", S}},
              [&spelling](const json& args, Answer answer) {
                const std::string& word = text(args, "word");
                // A refused word is answered as a failure before any lookup.
                if (auto refusal = spelling_word_refusal(word)) return answer(CommandResult::failure(*refusal));
                // The lookup returns at most max_spelling_suggestions replacements.
                const auto verdict = spelling.look_up(word, max_spelling_suggestions);
                answer(CommandResult::success(
                    json{{"misspelled", verdict.misspelled}, {"suggestions", string_list(verdict.suggestions)}}));
              }),
  });
}

}  // namespace qv::shell
