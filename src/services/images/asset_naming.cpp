/*
 * Turns user input into names for stored pictures: it vets and normalises the asset directory
 * name, takes a picture's stem from its path, and builds a file name from a slug of the stem plus
 * the first eight hex digits of the content's digest. Trimming uses the unicode_blanks list;
 * slugify_stem walks code points with next_code_point and keeps those is_unicode_alphanumeric
 * accepts.
 */
#include "services/images/asset_naming.h"

#include <filesystem>
#include <vector>

#include "platform/text.h"
#include "services/images/unicode_alnum.h"

namespace qv {
namespace {

// Counts code points, not bytes; a run of separators counts as one for its single '-'.
constexpr std::size_t max_slug_characters = 48;

// Unicode White_Space: a full-width or no-break space typed around the
// name is trimmed like an ASCII one.
constexpr std::string_view unicode_blanks[] = {
    "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
    "\u3000"};

// Repeats passes until none removes anything, since each blank is tried once per pass: " \ta"
// loses its space in the first pass and its tab only in the second, because the tab is tried
// before the space.
std::string_view trim(std::string_view text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (auto blank : unicode_blanks) {
      if (text.starts_with(blank)) text.remove_prefix(blank.size()), trimmed = true;
      if (text.ends_with(blank)) text.remove_suffix(blank.size()), trimmed = true;
    }
  }
  return text;
}

/// Decodes one UTF-8 sequence of well-formed text at `i`, advancing `i`.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return char32_t(std::uint8_t(text[k])); };
  char32_t lead = byte(i);
  // The length comes from the lead byte alone, relying on well-formed text; a sequence that would
  // run past the end is read as one byte so indexing stays inside the text.
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) length = 1;
  char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (byte(i + k) & 0x3F);
  i += length;
  return cp;
}

}  // namespace

Result<std::string> normalise_asset_dir_name(std::string_view asset_dir_name) {
  std::string name(trim(asset_dir_name));
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // After backslashes became slashes, every leading and trailing '/' goes: "\assets\img\" becomes
  // "assets/img"; a name of only slashes is refused as empty.
  std::size_t first = name.find_first_not_of('/');
  if (first == std::string::npos) return Failure{"资源目录名不能为空"};
  name = name.substr(first, name.find_last_not_of('/') - first + 1);

  auto refuse = [&](std::string_view text) {
    // The refusal quotes the name as given, before trimming and slash changes.
    return Result<std::string>(Failure{std::string(text) + std::string(asset_dir_name)});
  };
  // A NUL would silently cut the path short at the system call, so the
  // folder written to would differ from the one answered.
  if (std::filesystem::path(name).is_absolute() || name.find(':') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    // A ':' is refused alongside absolute paths, so a drive-letter form such as "C:x" is caught
    // even where is_absolute does not flag it.
    return refuse("资源目录必须是相对于项目目录的相对路径：");
  }
  std::size_t start = 0;
  // Checks every part between slashes, the last included, and refuses one that is exactly "..":
  // "a/..b" passes, "a/../b" does not; empty parts from "a//b" pass.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (std::string_view(name).substr(start, end - start) == "..") return refuse("资源目录不允许包含父级引用（..）：");
    start = end + 1;
  }
  return name;
}

std::string picture_stem(std::string_view path) {
  std::filesystem::path p{std::string(path)};
  // A path ending in a separator, or naming "." or "..", has no usable file name.
  if (!p.has_filename() || p.filename() == "." || p.filename() == "..") return "image";
  return lossy_utf8(p.stem().native());
}

std::string slugify_stem(std::string_view stem) {
  std::string text = lossy_utf8(stem);
  std::string slug;
  std::size_t characters = 0;
  // "My photo (1)" builds "My-photo-1-": the space and "(" share one '-', ")" adds the last one,
  // which is cut below.
  for (std::size_t i = 0; i < text.size() && characters < max_slug_characters;) {
    std::size_t start = i;
    char32_t cp = next_code_point(text, i);
    if (cp == '-' || cp == '_' || is_unicode_alphanumeric(cp)) {
      slug.append(text, start, i - start);
      ++characters;
    } else if (slug.empty() || slug.back() != '-') {
      slug.push_back('-');
      ++characters;
    }
  }
  // Dashes at the ends are cut after the 48-character cap, so the slug can end shorter; a stem
  // yielding only dashes, or nothing, gives "image".
  std::size_t first = slug.find_first_not_of('-');
  if (first == std::string::npos) return "image";
  return slug.substr(first, slug.find_last_not_of('-') - first + 1);
}

std::string asset_file_name(std::string_view stem, std::string_view sha256_hex_digest, std::string_view extension) {
  // Stem "a b", a digest starting "0123abcd", and extension "png" give "a-b-0123abcd.png"; a
  // digest shorter than 8 is used whole.
  return slugify_stem(stem) + "-" + std::string(sha256_hex_digest.substr(0, 8)) + "." + std::string(extension);
}

}  // namespace qv
