#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

namespace qv::shell {

/// Start-up tracing for the benchmarks (bench/startup-steps.mjs). With the
/// environment variable QUIREVALE_TRACE_STARTUP set, each step of the start-up
/// is written to standard error as one line
///   [quirevale] startup <step> at <wall-clock milliseconds>
/// Without it every call costs one test of a flag read once.
bool startup_traced();

/// Writes the step with the current wall-clock time (nothing when not traced).
void trace_startup(std::string_view step);

/// The same for a step whose time was taken elsewhere (the page's clock).
void trace_startup_at(std::string_view step, gint64 wall_clock_ms);

/// When traced: also writes the launch of each web process of `context`.
void trace_web_processes(WebKitWebContext* context);

/// When traced: also writes the view's load events and the page's own steps. The page reports through the script message
/// handler "quirevaleTrace", which exists only while tracing, and a script
/// added at document start reports the document's parse, its load and the
/// first frame in which the editor holds text ("document-shown").
void trace_page_startup(WebKitWebView* view, WebKitUserContentManager* content);

}  // namespace qv::shell
