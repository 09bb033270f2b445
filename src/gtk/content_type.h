#pragma once
#include <string>
#include <string_view>

namespace qv::shell {

/// The media type served for a file of the page build, from its extension.
std::string page_content_type(std::string_view path);

/// The media type served for a local picture or media file, from its
/// extension. Anything that is not a picture, audio or video is served as
/// "application/octet-stream", so no local document can become a page.
std::string local_media_content_type(std::string_view path);

}  // namespace qv::shell
