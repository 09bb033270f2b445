#include "services/export/pdf_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/digest.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "services/export/export_policy.h"
#include "services/export/file_url.h"
#include "services/export/print_isolation.h"
#include "services/files/path_text.h"

namespace qv {

namespace {

// TMPDIR as given: a folder that does not exist is reported, not replaced.
std::string temporary_folder() {
  const char* value = std::getenv("TMPDIR");
  return value && *value ? value : "/tmp";
}

/// The printed page's source: created exclusively (owner-only) in the
/// temporary folder and removed when the export ends, however it ends.
class TemporaryHtml {
 public:
  TemporaryHtml() = default;
  ~TemporaryHtml() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryHtml(const TemporaryHtml&) = delete;
  TemporaryHtml& operator=(const TemporaryHtml&) = delete;

  /// Done when `candidate` holds `html`.
  Outcome write(const std::string& candidate, const std::string& html) {
    FileHandle file(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.is_open()) return Failure{failure(candidate, errno)};
    path_ = candidate;
    std::size_t written = 0;
    int write_error = 0;
    while (written < html.size()) {
      ssize_t n = ::write(file.get(), html.data() + written, html.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        write_error = n < 0 ? errno : EIO;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    if (int close_error = file.close(); close_error != 0 && write_error == 0) write_error = close_error;
    if (write_error != 0) return Failure{failure(candidate, write_error)};
    return Done{};
  }
  const std::string& path() const { return path_; }

 private:
  static std::string failure(const std::string& path, int error_number) {
    return "写入临时 HTML 失败 " + path_text(path) + ": " + os_error_text(error_number);
  }
  std::string path_;
};

std::string output_folder(const std::string& output_path) {
  std::string parent = std::filesystem::path(output_path).parent_path().string();
  return parent.empty() ? "." : parent;
}

Outcome create_output_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Failure{"无法创建导出目录 " + path_text(folder) + ": " + os_error_text(error.value())};
  return Done{};
}

/// Enough of a file's identity to tell whether the browser wrote it.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  bool same_as(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

Outcome browser_outcome(const ProcessOutcome& outcome, const std::string& browser) {
  using State = ProcessOutcome::State;
  switch (outcome.state) {
    case State::not_started:
      return Failure{"无法启动浏览器 " + path_text(browser) + ": " + outcome.start_error};
    case State::timed_out:
      return Failure{std::string("导出 PDF 超时（30 秒）")};
    case State::signalled:
      return Failure{std::string("浏览器导出 PDF 失败（进程被信号终止）")};
    case State::output_too_large:
      // A printing browser says little; one that floods its pipes is broken.
      return Failure{std::string("浏览器导出 PDF 失败（输出过多，进程已终止）")};
    case State::exited:
      if (outcome.exit_code != 0) return Failure{"浏览器导出 PDF 失败（退出码 " + std::to_string(outcome.exit_code) + "）"};
      return Done{};
  }
  return Done{};
}

}  // namespace

json to_json(const PdfExportResult& result) { return json{{"browser", result.browser}, {"bytes", result.bytes}}; }

Result<PdfExportResult> export_pdf(const std::string& html, const std::string& output_path,
                                   const std::optional<std::string>& browser) {
  if (!browser) return Failure{"未找到 Edge/Chrome，无法导出 PDF"};
  std::string folder = output_folder(output_path);
  // The browser's argument would end at the NUL and print somewhere else.
  if (contains_nul(output_path)) return Failure{"无法创建导出目录 " + path_text(folder) + ": " + nul_in_path_text};
  if (auto made = create_output_folder(folder); failure_of(made)) return *failure_of(made);

  std::string stem = join_path(temporary_folder(), "quirevale-export-" + random_uuid_v4());
  TemporaryHtml page;
  if (auto written = page.write(stem + ".html", printable_page(html)); failure_of(written)) return *failure_of(written);
  PrintProfile profile;
  if (auto created = profile.create(stem + ".profile"); failure_of(created)) return *failure_of(created);
  auto closed_port = ClosedPort::reserve();
  if (auto* failure = failure_of(closed_port)) return *failure;

  auto before = identity_of(output_path);
  ProcessRequest print;
  // A bare name would be searched in PATH again; the program found is the one to run.
  print.program = browser->find('/') == std::string::npos ? "./" + *browser : *browser;
  print.arguments = print_arguments({.output_path = output_path,
                                     .page_url = file_url(page.path()),
                                     .profile_path = profile.path(),
                                     .closed_port = std::get<ClosedPort>(closed_port).number()});
  print.timeout = browser_time_limit;
  if (auto printed = browser_outcome(run_process(print), *browser); failure_of(printed)) return *failure_of(printed);

  std::string empty_result = "导出 PDF 失败：产物为空（浏览器 " + path_text(*browser) + "）";
  auto after = identity_of(output_path);
  // An earlier export's file that the browser never touched is the user's,
  // not a result: keep it, but do not report it as the new PDF.
  if (after && before && after->same_as(*before)) return Failure{empty_result};
  if (!after || after->size <= 0) {
    ::unlink(output_path.c_str());
    return Failure{empty_result};
  }
  return PdfExportResult{path_text(*browser), static_cast<std::uint64_t>(after->size)};
}

}  // namespace qv
