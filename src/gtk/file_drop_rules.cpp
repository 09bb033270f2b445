/*
 * Keeps the drag and uri-list rules apart from GTK. A uri-list is cut at the first NUL byte and
 * split on LF. Each line is trimmed, which also drops a CR. Blank and '#' lines are skipped, and
 * only lines that local_path_from_desktop_uri accepts are kept, in order.
 */
#include "gtk/file_drop_rules.h"

#include <algorithm>

#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

std::string_view trimmed(std::string_view line) {
  constexpr std::string_view blanks = " \t\r\n";
  auto first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // first was found, so find_last_not_of also finds a character and the length cannot wrap.
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

bool offers(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

bool shell_takes_drag(bool starts_in_view, const std::vector<std::string>& offered_types) {
  return !starts_in_view && offers(offered_types, uri_list_type) && !offers(offered_types, "text/html");
}

std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list) {
  // Some sources end the list with a NUL byte.
  uri_list = uri_list.substr(0, uri_list.find('\0'));
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    auto end = uri_list.find('\n');
    auto line = trimmed(uri_list.substr(0, end));
    // The rest of the list is advanced before the checks below, so a skipped line cannot make the
    // loop repeat.
    uri_list = end == std::string_view::npos ? std::string_view{} : uri_list.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = local_path_from_desktop_uri(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace qv::shell
