#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/result.h"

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
/// A target that exists and is not a regular file (a named pipe, a device,
/// a socket) is refused and left as it is: replacing it would silently cut
/// whatever reads from it. A directory in its place fails at the rename.
///
/// The target is never deleted or truncated, and no temporary file is left
/// behind after a failure. After a successful save, temporary files of this
/// exact naming that an earlier save left in the same folder (killed before
/// it could clean up) are removed when they belong to this user and are
/// older than `stale_temporary_age`; nothing else in the folder is touched.
/// Answers done, or the failure the user sees: "无法创建目录 …",
/// "非法文件路径：…", "写入临时文件失败 …" or "保存文件失败 …".
Outcome write_file_atomically(const std::string& path, std::string_view bytes);

/// What a content writer answers: nothing when all its bytes are written;
/// the errno of a failed write; or a whole message of its own when it could
/// not produce the content (the save then fails with exactly that message).
using ContentOutcome = std::variant<std::monostate, int, std::string>;

/// Writes the new content into the open temporary file, in as many pieces
/// as it likes.
using ContentWriter = std::function<ContentOutcome(int fd)>;

/// The same safe save for content that is written in pieces (a picture
/// copied from its file) instead of being held whole.
Outcome write_file_atomically(const std::string& path, const ContentWriter& write_content);

/// Writes all of `bytes` to `fd`; answers the errno of a failed write.
std::optional<int> write_all(int fd, std::string_view bytes);

/// The temporary sibling's name for a target named `name`.
std::string temporary_file_name(std::string_view name, std::string_view uuid);

/// True for names made by `temporary_file_name`: ".", a non-empty name,
/// ".quirevale-", a lower-case version-4 UUID and ".tmp".
bool is_temporary_file_name(std::string_view name);

/// A temporary file untouched for this long belongs to a save that died.
inline constexpr int stale_temporary_age_seconds = 60;

}  // namespace qv
