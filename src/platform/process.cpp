/*
 * Runs an external program with its standard streams on pipes and reports its output, its error
 * output and how it ended. run_process merges the environment, resolves a bare name through that
 * environment's PATH and spawns the child as leader of its own process group. One poll loop then
 * writes the input, reads both outputs, watches for the exit and enforces the timeout and the
 * output limit. When either limit is exceeded, kill_tree_and_reap stops and kills the child and
 * every descendant found in /proc.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <cstdlib>
#include <cstring>

#include "platform/file_handle.h"
#include "platform/search_path.h"

extern char** environ;

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  FileHandle read_end, write_end;
  bool open() {
    int fds[2];
    // O_CLOEXEC keeps these descriptors out of the child, except where the spawn's dup2 actions
    // place them on 0, 1 and 2, since dup2 clears the flag on the copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = FileHandle(fds[0]);
    write_end = FileHandle(fds[1]);
    return true;
  }
};

std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** item = environ; *item != nullptr; ++item) {
    std::string entry = *item;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited entry is dropped when any extra key matches its name, so an extra {PATH,
    // /opt/bin} replaces the inherited PATH instead of adding a second one.
    for (const auto& [key, value] : extra) replaced = replaced || key == name;
    if (!replaced) env.push_back(std::move(entry));
  }
  for (const auto& [key, value] : extra) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  // The pointers point into items, which must outlive the returned vector and must not be resized;
  // the trailing null ends the list, as exec expects.
  for (auto& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

void record_status(ProcessOutcome& outcome, int status) {
  if (WIFEXITED(status)) {
    outcome.state = ProcessOutcome::State::exited;
    outcome.exit_code = WEXITSTATUS(status);
  } else {
    outcome.state = ProcessOutcome::State::signalled;
  }
}

// Parent of every process on the machine, read from /proc.
std::map<pid_t, std::vector<pid_t>> children_by_parent() {
  std::map<pid_t, std::vector<pid_t>> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name may hold blanks and parentheses; the fields after it do not.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = 0;
    // After the closing parenthesis come the state letter and then the parent pid; for example, ")
    // S 1" gives parent 1.
    rest >> state >> parent;
    children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return children;
}

std::set<pid_t> descendants_of(pid_t root) {
  auto children = children_by_parent();
  std::set<pid_t> found;
  std::vector<pid_t> queue{root};
  while (!queue.empty()) {
    pid_t pid = queue.back();
    queue.pop_back();
    for (pid_t child : children[pid])
      if (found.insert(child).second) queue.push_back(child);
  }
  return found;
}

// The child leads its own process group, but what it starts may leave the
// group (a browser calls setsid): on a timeout the whole tree is frozen
// first, so nothing can fork away, then killed. Nothing may outlive it.
void kill_tree_and_reap(pid_t pid) {
  ::kill(pid, SIGSTOP);
  std::set<pid_t> tree;
  // Each round rereads /proc, because a child forked before its parent was stopped shows up only
  // in a later snapshot. The loop ends when a round after the first adds no pid, or after eight
  // rounds.
  for (int round = 0; round < 8; ++round) {
    std::size_t before = tree.size();
    for (pid_t descendant : descendants_of(pid))
      if (tree.insert(descendant).second) ::kill(descendant, SIGSTOP);
    if (round > 0 && tree.size() == before) break;
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // Killing the group reaches members the walk missed, and killing each descendant by pid reaches
  // those that left the group.
  for (pid_t descendant : tree) ::kill(descendant, SIGKILL);
  int status = 0;
  // waitpid is retried when a signal interrupts it, so the child has been reaped before this
  // returns.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<std::string> find_in_path(const std::string& name, const std::optional<std::string>& path_variable) {
  if (name.empty()) return std::nullopt;
  auto executable = is_executable_file;
  if (name.find('/') != std::string::npos) return executable(name) ? std::optional(name) : std::nullopt;
  if (!path_variable) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path_variable->find(':', start);
    std::string dir = path_variable->substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry, as in "/usr/bin::/bin" or after a trailing colon, stands for the
    // current directory.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (executable(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

ProcessOutcome run_process(const ProcessRequest& request) {
  ProcessOutcome outcome;
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) {
    outcome.start_errno = errno;
    outcome.start_error = std::strerror(errno);
    return outcome;
  }

  // PATH of the child's environment decides where a bare name is found.
  auto env_items = merged_environment(request.environment);
  std::optional<std::string> path_variable;
  for (const auto& entry : env_items)
    if (entry.rfind("PATH=", 0) == 0) path_variable = entry.substr(5);
  std::string program = request.program;
  if (program.find('/') == std::string::npos) {
    auto found = find_in_path(program, path_variable);
    if (!found) {
      outcome.start_errno = ENOENT;
      outcome.start_error = std::strerror(ENOENT);
      return outcome;
    }
    program = *found;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), 2);
  if (request.working_directory)
    posix_spawn_file_actions_addchdir_np(&actions, request.working_directory->c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child leads a new process group (pgroup 0 means its own pid) and starts with an empty
  // signal mask and the default SIGPIPE action, so it does not inherit what the host set.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  // argv[0] is the name as requested, while the resolved path is what gets executed.
  std::vector<std::string> argv_items{request.program};
  argv_items.insert(argv_items.end(), request.arguments.begin(), request.arguments.end());
  auto argv = c_strings(argv_items);
  auto envp = c_strings(env_items);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent closes the child's ends, so reads on out and err see end of file once the child and
  // everything it started have closed theirs.
  in.read_end.close();
  out.write_end.close();
  err.write_end.close();
  if (rc != 0) {
    outcome.start_errno = rc;
    outcome.start_error = std::strerror(rc);
    return outcome;
  }

  // Writing to a child that has closed its input must not kill the host.
  ::signal(SIGPIPE, SIG_IGN);
  ::fcntl(in.write_end.get(), F_SETFL, O_NONBLOCK);
  // written counts the input bytes delivered so far. The non-blocking input pipe lets one loop
  // interleave partial writes with reading output, so a child that fills its output pipe before
  // reading all its input cannot stall both sides.
  std::size_t written = 0;
  if (request.input.empty()) in.write_end.close();
  std::optional<Clock::time_point> deadline;
  // The limit starts again once the input is written; until then it bounds
  // the writing, or a child that never reads a large input would hang forever.
  if (request.timeout) deadline = Clock::now() + *request.timeout;

  // Readable once the child has ended: waiting for the exit after its
  // output is read then costs no poll interval. Without it (an old kernel)
  // the exit is looked for between short waits.
  FileHandle ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  // ended stays closed when pidfd_open fails, which leaves it out of the poll set.
  bool exited = false;
  int status = 0;
  std::optional<Clock::time_point> drain_until;
  char buffer[65536];
  while (out.read_end.is_open() || err.read_end.is_open() || !exited) {
    pollfd fds[4];
    int count = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out.read_end.is_open()) fds[out_index = count++] = {out.read_end.get(), POLLIN, 0};
    if (err.read_end.is_open()) fds[err_index = count++] = {err.read_end.get(), POLLIN, 0};
    if (in.write_end.is_open()) fds[in_index = count++] = {in.write_end.get(), POLLOUT, 0};
    if (!exited && ended.is_open()) fds[count++] = {ended.get(), POLLIN, 0};
    // With nothing to poll, the loop checks for the exit every 2 ms; otherwise poll waits at most
    // 50 ms, cut to whatever remains before the deadline.
    int wait_ms = count == 0 ? 2 : 50;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        kill_tree_and_reap(pid);
        outcome.state = ProcessOutcome::State::timed_out;
        return outcome;
      }
      wait_ms = static_cast<int>(std::min<long long>(left, wait_ms));
    }
    int ready = ::poll(fds, static_cast<nfds_t>(count), wait_ms);
    if (ready < 0 && errno != EINTR) break;
    bool over_limit = false;
    auto drain = [&](int index, FileHandle& fd, std::string& sink) {
      // POLLHUP and POLLERR also lead to a read, so a closed stream shows up as a zero-length read
      // and its handle is closed.
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        // The limit covers both streams together: with a 1000-byte limit, 600 bytes of output
        // followed by a 500-byte read of error output exceeds it.
        if (outcome.output.size() + outcome.error_output.size() + static_cast<std::size_t>(n) > request.output_limit)
          over_limit = true;
        else
          sink.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fd.close();
      }
    };
    if (ready > 0) {
      drain(out_index, out.read_end, outcome.output);
      drain(err_index, err.read_end, outcome.error_output);
      if (over_limit) {
        if (!exited) kill_tree_and_reap(pid);
        outcome = ProcessOutcome{};
        outcome.state = ProcessOutcome::State::output_too_large;
        return outcome;
      }
      if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
        ssize_t n = ::write(in.write_end.get(), request.input.data() + written, request.input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // A hard write error or a full delivery closes the input, so the child sees end of file,
        // and restarts the timeout for the rest of the run.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == request.input.size()) {
          in.write_end.close();
          if (request.timeout) deadline = Clock::now() + *request.timeout;
        }
      }
    }
    if (!exited) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        exited = true;
        // Something the child started may hold the pipes open; read what is
        // already there, then stop waiting for the end of the streams.
        drain_until = Clock::now() + std::chrono::milliseconds(200);
      }
    } else if (drain_until && Clock::now() > *drain_until) {
      // The loop ends 200 ms after the exit, even if a descendant still holds a pipe open.
      break;
    }
  }
  // This is reached only after a poll error; the child is then waited for with no timeout.
  if (!exited) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  record_status(outcome, status);
  return outcome;
}

}  // namespace qv
