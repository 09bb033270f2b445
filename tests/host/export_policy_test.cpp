// The export policy and the pragma removal, on the documents they meet.
#include "services/export/export_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// policy is the exact element with_export_policy must insert, built from export_content_policy so
// the expectations follow any change to the policy text.
const std::string policy =
    R"(<meta http-equiv="Content-Security-Policy" content=")" + std::string(export_content_policy) + R"(">)";
// A UTF-8 byte order mark; the cases check that nothing is inserted before it.
const std::string bom = "\xEF\xBB\xBF";

// One table row: says is printed when the check fails, html is the input and expected is the whole
// output.
struct Case {
  const char* says;
  std::string html;
  std::string expected;
};

// Trace of the third case: the doctype ends at the first '>', even though that '>' is inside the
// quoted "a>b". So the policy lands between "a>" and "b\"". A doctype that comes after an element,
// or that never closes, counts as no doctype at all, and the policy then goes first, ahead even of
// leading white space.
TEST(WithExportPolicy, ThePolicyIsTheFirstElementAndNothingElseChanges) {
  const Case cases[] = {
      {"the composed page: right after its doctype",
       "<!doctype html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">",
       "<!doctype html>" + policy + "\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">"},
      {"a byte order mark, white space and an upper-case doctype stay in front",
       bom + "\n\t <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>x",
       bom + "\n\t <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">" + policy + "<p>x"},
      {"a doctype ends at its first '>', as the parser ends it",
       "<!doctype html SYSTEM \"a>b\"><p>x", "<!doctype html SYSTEM \"a>" + policy + "b\"><p>x"},
      {"no doctype: first of all", "<p>x</p>", policy + "<p>x</p>"},
      {"no doctype after a byte order mark", bom + "<base href=\"http://a/\">",
       bom + policy + "<base href=\"http://a/\">"},
      {"a doctype after an element is no doctype", "<html><!doctype html>", policy + "<html><!doctype html>"},
      {"a doctype that never ends", " <!doctype html", policy + " <!doctype html"},
      {"an empty document", "", policy},
  };
  for (const auto& c : cases) EXPECT_EQ(with_export_policy(c.html), c.expected) << c.says;
}

// In each exact "http-equiv", matched in any letter case, in tags and text alike, the hyphen
// becomes the reference &#45;. The reference renders as a hyphen, so text reads the same but no
// attribute of that name survives. The near misses show that only the full name is touched.
TEST(WithoutHttpEquiv, NoElementCanCarryAPragma) {
  const Case cases[] = {
      {"a refresh", R"(<meta http-equiv="refresh" content="0; url=file:///k">)",
       R"(<meta http&#45;equiv="refresh" content="0; url=file:///k">)"},
      {"letter case is kept", "<META HTTP-EQUIV=Refresh CONTENT=0>", "<META HTTP&#45;EQUIV=Refresh CONTENT=0>"},
      {"a slash for a space", "<meta/Http-Equiv=refresh>", "<meta/Http&#45;Equiv=refresh>"},
      {"text reads the same", "<p>http-equiv and http-equiv</p>", "<p>http&#45;equiv and http&#45;equiv</p>"},
      {"back to back", "http-equivhttp-equiv", "http&#45;equivhttp&#45;equiv"},
      {"near misses stay", "http-equi http_equiv httpequiv", "http-equi http_equiv httpequiv"},
      {"an empty document", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(without_http_equiv(c.html), c.expected) << c.says;
}

TEST(PrintablePage, DeclaresItsEncodingKeepsItsOwnPolicyAndDropsThePagesPragmas) {
  std::string html = R"(<!doctype html><meta http-equiv="Content-Security-Policy" content="script-src *">)"
                     R"(<meta http-equiv="refresh" content="0; url=file:///k">)";
  EXPECT_EQ(printable_page(html),
            "<!doctype html><meta charset=\"utf-8\">" + policy +
                R"(<meta http&#45;equiv="Content-Security-Policy" content="script-src *">)"
                R"(<meta http&#45;equiv="refresh" content="0; url=file:///k">)");
}

}  // namespace
}  // namespace qv
