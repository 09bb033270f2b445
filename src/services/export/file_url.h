#pragma once
#include <string>
#include <string_view>

namespace qv {

/// A file URL the browser can load for an absolute Linux path. The path's
/// bytes are kept as they are (a Linux file name is bytes, and a backslash
/// is an ordinary character in it); every byte other than ASCII letters,
/// digits and "+-./:=@_~" is written as "%XX" with upper-case hex digits.
/// "/tmp/a b.html" becomes "file:///tmp/a%20b.html".
std::string file_url(std::string_view path);

/// The Windows form: the path as text with "\" turned into "/" and a "/"
/// put in front, then encoded as above. C:\Temp\a b.html becomes
/// file:///C:/Temp/a%20b.html.
std::string windows_file_url(std::string_view path);

}  // namespace qv
