#pragma once
#include <string>
#include <string_view>
#include <vector>

// Which drags onto the window the shell takes from the page, and what a
// taken drop names. Pure functions, no GTK, so they are unit-tested.
namespace qv::shell {

/// The data type the shell asks a dropped drag for.
inline constexpr std::string_view uri_list_type = "text/uri-list";

/// True when a drag is the desktop's files rather than the page's business:
/// it starts outside the web view and offers a uri-list but no HTML. Drags
/// inside the page (moving text, pictures) and links dragged from a browser,
/// which also offer HTML, stay with the page.
bool shell_takes_drag(bool starts_in_view, const std::vector<std::string>& offered_types);

/// The local paths a text/uri-list names, in its order: each file: address
/// with no host or "localhost", percent-decoded. Comment lines ("#…"),
/// blank lines, other schemes, remote hosts and undecodable addresses are
/// skipped. Lines may end in CRLF or LF.
std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list);

}  // namespace qv::shell
