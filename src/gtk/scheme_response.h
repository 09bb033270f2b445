#pragma once

// What the app's two URI schemes (the page and local pictures) share: refusing
// a request with an error, accepting only GET, and answering with a stream and
// its headers.

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace qv::shell {

void refuse_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message);

/** Refuses any method but GET and answers whether the request may go on. */
bool accept_only_get(WebKitURISchemeRequest* request);

using HeaderList = std::vector<std::pair<const char*, std::string>>;

/** Answers 200 with `stream` of `size` bytes; `headers` come after the content type. */
void respond_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, const std::string& content_type,
                         const HeaderList& headers);

}  // namespace qv::shell
