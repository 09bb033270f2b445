#pragma once
#include <string>
#include <string_view>

namespace qv {

/// `path` made absolute by joining a relative one to the current directory
/// (left as it is when the current directory cannot be read). Lexical only.
std::string absolute_watch_path(std::string_view path);

/// The key under which a file is watched: the canonical path (links
/// followed) when it resolves, the absolute path otherwise, as text. Case is
/// kept: on Linux "A.md" and "a.md" are two files.
std::string watch_key(std::string_view path);

/// The key rule of case-insensitive Windows file systems, applied to a path
/// already made absolute (and canonical where it resolves): "\" becomes "/",
/// a leading "//?/" is dropped and ASCII letters are lower-cased, so that
/// C:\Docs\A.md and c:/docs/a.md meet. Also the directory key rule there.
std::string windows_watch_key_text(std::string_view absolute_path_text);

}  // namespace qv
