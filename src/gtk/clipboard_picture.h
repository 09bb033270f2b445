#pragma once
#include <functional>
#include <string>

#include "lib/result.h"

namespace qv::shell {

/// The failure when the CLIPBOARD selection offers no picture.
inline constexpr const char* no_clipboard_picture_message = "剪贴板里没有图片";

/// Reads the picture on the CLIPBOARD selection asynchronously (the owner may
/// be another program, offering any format GdkPixbuf reads) and answers it
/// encoded as PNG bytes. Fails with "剪贴板里没有图片" when the clipboard
/// holds no picture, and with "剪贴板图片编码为 PNG 失败：…" when encoding
/// fails.
void read_clipboard_picture_png(std::function<void(Result<std::string>)> answer);

}  // namespace qv::shell
