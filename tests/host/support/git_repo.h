#pragma once
// Real repositories in temporary folders for the Git tests. Linking this
// file also gives every git the tests start, and every git the program
// starts, a private home and no system configuration, with messages in
// English.
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "services/git/git_status.h"
#include "support/temp_dir.h"

namespace qv {

/// How a failed expectation prints a change.
void PrintTo(const GitChange& change, std::ostream* out);

}  // namespace qv

namespace qv::test {

/// Runs git in `dir` and answers its output; a failure fails the test.
std::string run_git_in(const std::string& dir, std::initializer_list<std::string> arguments);

/// A work tree with an identity and one branch "main".
class Repo {
 public:
  Repo();
  explicit Repo(std::string path);
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string git(std::initializer_list<std::string> arguments) const { return run_git_in(path_, arguments); }
  void write(const std::string& name, const std::string& text) const;
  void commit_file(const std::string& name, const std::string& text) const;

 private:
  void init() const;
  std::unique_ptr<TempDir> owned_;
  std::string path_;
};

}  // namespace qv::test
