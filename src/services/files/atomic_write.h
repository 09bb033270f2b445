#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qv {

/// Replaces the file at `path` with `bytes` so that a failure or a crash at
/// any moment leaves the old content or the new content, never a mix and
/// never an empty file.
///
/// Missing parent directories are created. The bytes go to a fresh sibling
/// ".{name}.quirevale-{uuid}.tmp", created exclusively and readable only by
/// the owner while it is written; it is synced, given the old file's owner
/// and permission bits (a new file gets the usual 0666 less the umask),
/// renamed over the target, and the directory is synced. A symbolic link at
/// `path` stays a link: the file at the end of its chain is replaced.
///
/// The target is never deleted or truncated, and no temporary file is left
/// behind after a failure. Answers nothing on success, or the message for
/// the user: "无法创建目录 …", "非法文件路径：…", "写入临时文件失败 …" or
/// "保存文件失败 …".
std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes);

/// The temporary sibling's name for a target named `name`.
std::string temporary_file_name(std::string_view name, std::string_view uuid);

}  // namespace qv
