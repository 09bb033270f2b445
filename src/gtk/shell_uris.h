#pragma once
#include <optional>
#include <string>
#include <string_view>

// The addresses the window shell deals in. Pure functions, no GTK, so the
// rules that guard the bridge and the navigation policy are unit-tested.
namespace qv::shell {

inline constexpr std::string_view app_scheme = "quirevale";
inline constexpr std::string_view app_host = "app";
/// Read-only scheme through which the page shows pictures from disk.
inline constexpr std::string_view file_scheme = "quirevale-file";

/// The address of the page the window loads at start.
std::string app_page_uri();

/// True only for documents of the app's own origin (quirevale://app/...).
/// Anything else — another host, a look-alike host, other schemes, user info
/// or a port in the authority — is a foreign document.
bool is_app_page_uri(std::string_view uri);

/// True only for the app's own page, the one document any frame of the view
/// may navigate to: the app origin's "/index.html" (or the bare origin),
/// with any query or fragment. Other paths of the app's scheme are assets,
/// never documents to show.
bool is_app_main_page_uri(std::string_view uri);

/// The resource path that a page-scheme address asks for ("/index.html" for
/// the bare origin), or nothing for a foreign address or a path that tries
/// to climb out or carries escapes.
std::optional<std::string> app_resource_path(std::string_view uri);

/// True for addresses the system opener may be given: http, https, mailto.
bool is_system_openable_uri(std::string_view uri);

/// The absolute local path named by a quirevale-file address
/// ("quirevale-file:///home/a%20b/x.png" → "/home/a b/x.png"), or nothing
/// when the address is malformed, names a remote host, is not absolute or
/// decodes to a NUL byte.
std::optional<std::string> local_path_from_file_uri(std::string_view uri);

/// The absolute local path named by a desktop's file: address, as file
/// managers put them in drags ("file:///home/a%20b/x.png" →
/// "/home/a b/x.png"); the same refusals as for quirevale-file addresses.
std::optional<std::string> local_path_from_desktop_uri(std::string_view uri);

}  // namespace qv::shell
