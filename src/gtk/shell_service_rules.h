#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

// The window shell's own services (pickers, message box, title, close
// request, opener, clipboard, version): the pure rules behind them, with
// no GTK, so that they are unit-tested.
namespace qv::shell {

/// Name of the page's second message handler:
/// window.webkit.messageHandlers.quirevaleShell. The services form a table
/// of their own beside the bridge's commands, never inside it.
inline constexpr const char* shell_handler_name = "quirevaleShell";

/// Title of every confirmation box.
inline constexpr const char* product_title = "Quirevale / 砚舟";

/// The word for these services in refusals of their arguments.
inline constexpr const char* shell_service_subject = "窗口服务";

std::string unknown_service_message(std::string_view name);

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

/// The filters of a picker request (already checked for shape).
std::vector<FileFilter> file_filters_from_json(const json& filters);

/// The GtkFileFilter pattern that matches `extension` in any letter case
/// ("md" → "*.[mM][dD]"); GTK 3 patterns are case-sensitive, and a user's
/// NOTES.MD is a Markdown file too. Leading dots are ignored; glob
/// characters match only themselves; "*" matches every file. Nothing for
/// an empty extension.
std::optional<std::string> extension_pattern(std::string_view extension);

/// Where a picker starts: the folder it shows and the name it proposes.
struct PickerStart {
  std::optional<std::string> folder;
  std::optional<std::string> name;
};

/// Splits a picker's default path. A directory (known to exist, or written
/// with a trailing slash) is only a folder; otherwise the text after the
/// last slash is the proposed name and the text before it the folder
/// ("/" for a file at the root). A bare name has no folder; an empty path
/// gives neither.
PickerStart split_default_path(std::string_view path, bool is_directory);

/// The refusal of the opener for an address that is not http, https or
/// mailto.
std::string opener_refusal(std::string_view url);

}  // namespace qv::shell
