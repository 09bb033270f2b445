/*
 * Runs the bridge as a child process wired to three pipes and speaks its newline-delimited JSON
 * protocol. Two background threads read stdout and stderr. Stdout lines are parsed and sorted,
 * under one mutex, into events, replies keyed by integer id and replies without an id; a condition
 * variable wakes whoever waits. Callers send with send or send_raw and then wait, with a timeout,
 * on the matching queue. finish closes stdin, joins both readers and reaps the child, and the
 * destructor calls it.
 */
#include "support/bridge_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qv::test {

namespace {

// Copies the parent environment but drops every variable the options set or unset, then appends
// the set ones. Each overridden name therefore appears once, with the requested value.
std::vector<std::string> build_environment(const BridgeClient::Options& options) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    auto name = entry.substr(0, entry.find('='));
    for (const auto& [key, value] : options.environment)
      if (key == name) return true;
    for (const auto& key : options.unset_environment)
      if (key == name) return true;
    return false;
  };
  for (char** item = environ; *item != nullptr; ++item)
    if (!overridden(*item)) env.emplace_back(*item);
  for (const auto& [key, value] : options.environment) env.push_back(key + "=" + value);
  return env;
}

// The pointers point into items, so items must stay alive and unresized while they are used. The
// trailing nullptr ends the list, as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

BridgeClient::BridgeClient(Options options) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 actions give the child its
  // own copies on descriptors 0 to 2, and dup2 leaves those new descriptors open across exec.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // addchdir_np is a glibc extension.
  if (options.working_directory)
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());
  std::vector<std::string> argv_items{QV_BRIDGE_PATH};
  argv_items.insert(argv_items.end(), options.arguments.begin(), options.arguments.end());
  auto env_items = build_environment(options);
  auto argv = pointers(argv_items);
  auto envp = pointers(env_items);
  // posix_spawn reports failure through its return value rather than errno, which is why rc goes
  // straight to strerror.
  int rc = posix_spawn(&pid_, QV_BRIDGE_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's pipe ends were closed in the parent just above, whether or not the spawn worked.
  // Without that, the stdout reader would never see end of file after the child exits.
  if (rc != 0) throw std::runtime_error(std::string("cannot start bridge: ") + std::strerror(rc));
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  // The threads start only after the descriptors are stored, since both read those members.
  reader_ = std::thread([this] { read_output(); });
  error_reader_ = std::thread([this] { read_errors(); });
}

BridgeClient::~BridgeClient() {
  finish();
}

// Closing stdin ends the bridge's input, and both readers then run until the child closes its
// output. exit_code_ is cached, so later calls, including the one from the destructor, do not wait
// again. A death by signal is reported as 128 plus the signal number.
int BridgeClient::finish() {
  if (stdin_fd_ >= 0) {
    ::close(stdin_fd_);
    stdin_fd_ = -1;
  }
  if (reader_.joinable()) reader_.join();
  if (error_reader_.joinable()) error_reader_.join();
  if (!exit_code_ && pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exit_code_.value_or(-1);
}

// Bytes accumulate in pending until a newline completes a line. Parsing does not throw, so an
// unparsable line becomes a discarded value and lands in the anonymous replies. Messages with an
// event key go to events_, and integer ids go to replies_, where a later reply with the same id
// replaces an earlier one.
void BridgeClient::read_output() {
  std::string pending;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(stdout_fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      json message = json::parse(pending.substr(0, newline), nullptr, false);
      pending.erase(0, newline + 1);
      std::lock_guard lock(mutex_);
      if (message.contains("event")) events_.push_back(message);
      else if (message.contains("id") && message["id"].is_number_integer()) replies_[message["id"].get<long>()] = message;
      else anonymous_replies_.push_back(message);
      changed_.notify_all();
    }
  }
  ::close(stdout_fd_);
  std::lock_guard lock(mutex_);
  // Setting closed_ wakes every waiter so it fails at once instead of running out its timeout.
  closed_ = true;
  changed_.notify_all();
}

void BridgeClient::read_errors() {
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(stderr_fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    std::lock_guard lock(mutex_);
    errors_.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(stderr_fd_);
}

// Loops because a pipe write may accept fewer bytes than asked. A failed or zero-byte write
// throws.
void BridgeClient::send_raw(const std::string& line) {
  std::string data = line + "\n";
  const char* cursor = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t written = ::write(stdin_fd_, cursor, left);
    if (written <= 0) throw std::runtime_error("bridge input closed");
    cursor += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Each send takes the next id from next_id_.
long BridgeClient::send(const std::string& cmd, const json& args) {
  long id = next_id_++;
  send_raw(json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
  return id;
}

// The wait ends on the reply or on closed_, and the second count check tells them apart. A closed
// bridge therefore throws with the captured stderr instead of returning nothing.
json BridgeClient::wait_reply(long id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return replies_.count(id) > 0 || closed_; }) || !replies_.count(id))
    throw std::runtime_error("no reply to request " + std::to_string(id) + "; stderr: " + errors_);
  json reply = replies_[id];
  replies_.erase(id);
  return reply;
}

// Replies without an integer id are taken one at a time in arrival order.
json BridgeClient::wait_reply_without_id(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return !anonymous_replies_.empty() || closed_; }) ||
      anonymous_replies_.empty())
    throw std::runtime_error("no reply without id");
  json reply = anonymous_replies_.front();
  anonymous_replies_.pop_front();
  return reply;
}

json BridgeClient::call(const std::string& cmd, const json& args, std::chrono::milliseconds timeout) {
  return wait_reply(send(cmd, args), timeout);
}

// Unlike the reply waits, a timeout or a closed bridge gives nullopt instead of throwing.
std::optional<json> BridgeClient::next_event(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return !events_.empty() || closed_; }) || events_.empty())
    return std::nullopt;
  json event = events_.front();
  events_.pop_front();
  return event;
}

// Sleeps the whole duration, then drains everything queued, including events that arrived before
// the call.
std::vector<json> BridgeClient::events_during(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
  std::lock_guard lock(mutex_);
  std::vector<json> out(events_.begin(), events_.end());
  events_.clear();
  return out;
}

// Returns a copy taken under the lock, since the stderr thread may still be appending.
std::string BridgeClient::error_output() {
  std::lock_guard lock(mutex_);
  return errors_;
}

}  // namespace qv::test
