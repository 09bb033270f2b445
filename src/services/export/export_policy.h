#pragma once
#include <string>
#include <string_view>

namespace qv {

/// The Content-Security-Policy every exported page carries: no script, no
/// frame, no plug-in and no load from the network; pictures from local
/// files (the page keeps a picture's path as the document wrote it, so a
/// picture beside the page shows) or data: URLs, fonts only as data: URLs
/// and styles only inline. The page itself turns network paths to pictures
/// (//server/share) into inert text.
inline constexpr std::string_view export_content_policy =
    "default-src 'none'; img-src data: file:; font-src data:; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'; frame-src 'none'; object-src 'none'";

/// `html` with `<meta http-equiv="Content-Security-Policy" content="…">`
/// carrying `export_content_policy` as its first element: after a leading
/// byte order mark, white space and doctype, so the policy covers every
/// element the document has, wherever it stands. Without a doctype (or
/// with one that never ends) the element comes first, after the byte order
/// mark. Nothing else changes.
std::string with_export_policy(std::string_view html);

/// `html` with every "http-equiv", in any letter case, written as
/// "http&#45;equiv". Text and attribute values read the same (the reference
/// is decoded there), but no element can carry an http-equiv attribute any
/// more, so neither a refresh nor any other pragma a policy cannot forbid
/// acts on the page. Only raw-text elements (script, style, xmp and their
/// kind) show the reference as written.
std::string without_http_equiv(std::string_view html);

/// The document as the PDF browser loads it: without pragmas, and with
/// `<meta charset="utf-8">` (the file is written as UTF-8, and a charset
/// given as a pragma is gone) and the export policy as its first elements.
std::string printable_page(std::string_view html);

}  // namespace qv
