#include "services/export/export_policy.h"

namespace qv {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower_ascii(text[at + i]) != prefix[i]) return false;
  return true;
}

// The characters the parser skips before a doctype.
bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

/// Where the first element goes: after the byte order mark and, when the
/// document opens with one, the doctype (a doctype after an element would
/// be dropped and the page laid out in quirks mode).
std::size_t first_element_position(std::string_view html) {
  std::size_t start = html.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t at = start;
  while (at < html.size() && is_html_space(html[at])) ++at;
  if (!starts_with_ignoring_case(html, at, "<!doctype")) return start;
  // A doctype ends at its first ">", quoted identifiers or not.
  std::size_t end = html.find('>', at);
  return end == std::string_view::npos ? start : end + 1;
}

std::string policy_element() {
  return R"(<meta http-equiv="Content-Security-Policy" content=")" + std::string(export_content_policy) + R"(">)";
}

std::string with_leading_elements(std::string_view html, std::string_view elements) {
  std::size_t at = first_element_position(html);
  std::string page;
  page.reserve(html.size() + elements.size());
  page.append(html.substr(0, at));
  page.append(elements);
  page.append(html.substr(at));
  return page;
}

}  // namespace

std::string with_export_policy(std::string_view html) { return with_leading_elements(html, policy_element()); }

std::string without_http_equiv(std::string_view html) {
  static constexpr std::string_view name = "http-equiv";
  std::string page;
  page.reserve(html.size());
  std::size_t copied = 0;
  for (std::size_t at = 0; at < html.size(); ++at) {
    if (lower_ascii(html[at]) != 'h' || !starts_with_ignoring_case(html, at, name)) continue;
    page.append(html.substr(copied, at + 4 - copied));
    page.append("&#45;");
    copied = at + 5;
    at += name.size() - 1;
  }
  page.append(html.substr(copied));
  return page;
}

std::string printable_page(std::string_view html) {
  // A charset given as a pragma is gone with it; the page is written as UTF-8.
  return with_leading_elements(without_http_equiv(html), R"(<meta charset="utf-8">)" + policy_element());
}

}  // namespace qv
