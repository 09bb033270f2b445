#include "services/mermaid/mermaid_renderer.h"

#include <iostream>

#include "lib/event_sink.h"
#include "platform/process.h"
#include "platform/text.h"
#include "services/mermaid/mmdc_locator.h"
#include "services/mermaid/svg_output.h"
#include "services/mermaid/unicode_trim.h"
#include "services/files/path_text.h"
#include "services/render_cache/render_cache.h"

namespace qv {

namespace {

constexpr const char* diagram_kind = "mermaid";

// mmdc reads a whole diagram from standard input; a final line feed keeps
// its parser from treating the last line as unfinished.
std::string diagram_input(const std::string& code) {
  if (code.ends_with('\n')) return code;
  return code + "\n";
}

// A bare name would be searched in PATH by the runner; the configured file
// was checked relative to the working folder, so that is the one to run.
std::string runnable_path(const std::string& program) {
  return program.find('/') == std::string::npos ? "./" + program : program;
}

Result<RenderResult> judge_outcome(const ProcessOutcome& outcome, const std::string& program) {
  using State = ProcessOutcome::State;
  switch (outcome.state) {
    case State::not_started:
      return Failure{"无法启动 mmdc（" + path_text(program) + "）: " + outcome.start_error};
    case State::timed_out:
      return Failure{"mmdc 渲染超时（超过 10 秒），进程已终止；请检查图表规模或 mermaid-cli 是否正常", "MMDC_TIMEOUT"};
    case State::output_too_large:
      return Failure{"mmdc 输出过大（超过 " + std::to_string(mmdc_output_limit >> 20) +
                     " MiB），进程已终止；请检查图表规模或 mermaid-cli 是否正常"};
    case State::exited:
    case State::signalled:
      break;
  }
  std::string output = lossy_utf8(outcome.output);
  std::string errors = lossy_utf8(outcome.error_output);
  if (outcome.state == State::exited && outcome.exit_code == 0) {
    if (auto svg = extract_svg(output)) return RenderResult{*svg, false};
    std::string_view trimmed = trim_unicode(output);
    return Failure{"mmdc 没有输出 SVG: " + (trimmed.empty() ? std::string("标准输出为空") : tail_chars(trimmed, 200))};
  }
  std::string_view trimmed_errors = trim_unicode(errors);
  if (!trimmed_errors.empty()) return Failure{"mmdc 渲染失败: " + tail_chars(trimmed_errors, 400)};
  // Killed by a signal from elsewhere: there is no exit code to quote.
  if (outcome.state == State::signalled) return Failure{"mmdc 渲染失败: 进程被信号终止"};
  return Failure{"mmdc 渲染失败: 进程退出码 " + std::to_string(outcome.exit_code)};
}

}  // namespace

json to_json(const RenderResult& result) { return json{{"svg", result.svg}, {"cached", result.cached}}; }

Result<RenderResult> render_mermaid(const MermaidRenderRequest& request, const RenderCache& cache, EventSink& events,
                                    const std::optional<std::string>& path_variable) {
  std::string theme = normalize_mmdc_theme(request.theme);
  if (auto hit = cache.lookup(diagram_kind, request.code, theme)) return RenderResult{*hit, true};

  auto resolved = resolve_mmdc(request.sidecar, path_variable);
  if (auto* failure = std::get_if<Failure>(&resolved)) return *failure;
  const std::string& program = std::get<MmdcProgram>(resolved).path;

  ProcessRequest run;
  run.program = runnable_path(program);
  run.arguments = {"-i", "-", "-o", "-", "-t", theme};
  run.input = diagram_input(request.code);
  run.timeout = mmdc_time_limit;
  run.output_limit = mmdc_output_limit;
  auto drawn = judge_outcome(run_process(run), program);
  if (auto* result = std::get_if<RenderResult>(&drawn)) {
    auto stored = cache.store_and_announce(diagram_kind, request.code, theme, result->svg, events);
    if (auto* failure = failure_of(stored)) std::cerr << "[quirevale] 写入渲染缓存失败：" << failure->message << std::endl;
  }
  return drawn;
}

}  // namespace qv
