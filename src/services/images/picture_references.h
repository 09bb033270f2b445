#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

/// How far a search for references goes. Past any limit the search stops
/// and reports itself incomplete rather than guess.
struct ReferenceScanLimits {
  std::size_t max_depth = 12;                   // folder levels below the root
  std::size_t max_entries = 50'000;             // directory entries looked at
  std::size_t max_markdown_files = 5'000;       // Markdown files read
  std::uint64_t max_file_bytes = 4 * 1024 * 1024;  // a longer Markdown file is not read
};

/// Which of the pictures some Markdown file mentions, and whether every
/// Markdown file of the folder was read. Only a complete search can tell
/// that a picture is mentioned nowhere.
struct ReferenceScan {
  std::vector<std::string> referenced;  // the names asked for that were found, in the order asked
  bool complete = true;
};

json to_json(const ReferenceScan& scan);

/// Picture names as the page sends them: separated by "/", which no file
/// name can hold; empty parts dropped. Refuses ".", ".." and NUL.
Result<std::vector<std::string>> picture_names(std::string_view text);

/// True when `markdown` mentions the file name `name` anywhere: as written,
/// or once percent escapes, backslash escapes and "&amp;" are read, in any
/// ASCII letter case. Deliberately wider than a link target: a picture that
/// might be used is counted as used.
bool mentions_picture(std::string_view markdown, std::string_view name);

/// True for Markdown file names: a stem and .md, .markdown, .mdown or
/// .markdn in any ASCII letter case (hidden files too).
bool is_markdown_document_name(std::string_view name);

/// Reads the Markdown files under `folder` (hidden folders, node_modules and
/// links to folders are not entered) and answers which of `names` any of
/// them mentions. A folder that cannot be listed, a Markdown file that
/// cannot be read or is too long, a link to a folder, or a limit reached
/// makes the answer incomplete. Refuses a `folder` that is not a directory.
Result<ReferenceScan> find_picture_references(const std::string& folder, const std::vector<std::string>& names,
                                              const ReferenceScanLimits& limits = {});

}  // namespace qv
