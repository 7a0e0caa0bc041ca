/*
 * Starts the built program as a child process, waits for it and hands back its exit state with the
 * text it wrote. Both kinds of run share one path: file actions redirect the standard streams and
 * set the working directory, the child is spawned with an environment built here, and its captured
 * output is read once it has ended. A signalled run adds a polling phase between the spawn and the
 * final wait.
 */
#include "tests/e2e/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace kelpod3::e2e {

namespace fs = std::filesystem;

ProgramRun Scratch::run(const std::string& relative, const std::vector<std::string>& environment,
                        const std::vector<std::string>& arguments) const {
  // Signal 0 skips the polling phase, so the empty ready function is never called.
  return runAndSignal(0, {}, relative, environment, arguments);
}

ProgramRun Scratch::runAndSignal(int signal, const std::function<bool()>& ready,
                                 const std::string& relative,
                                 const std::vector<std::string>& environment,
                                 const std::vector<std::string>& arguments,
                                 bool startIgnored) const {
  std::string outputFile = pathOf(".stdout");
  std::string errorFile = pathOf(".stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::string directory = pathOf(relative);
  // The exec comes after the file actions, so a relative KELPOD3_BINARY would be looked up from
  // this directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  // The child inherits nothing from the test's own environment, so a KELPOD3_DRIVE_ variable set
  // there cannot change a result.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // The pointers lead into the strings of env, which must not grow or change until the spawn is
  // done.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = KELPOD3_BINARY;
  std::vector<std::string> args = arguments;
  std::vector<char*> argv = {binary.data()};
  for (std::string& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // An ignored signal stays ignored across the exec.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // This changes the test process itself, as the child can only inherit the setting; it is put
  // back right after the spawn, even a failed one.
  if (startIgnored) sigaction(signal, &ignore, &previous);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  if (startIgnored) sigaction(signal, &previous, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno, so any nonzero value is a
  // failure.
  if (failed != 0) throw std::runtime_error("cannot start " + binary);
  int wstatus = 0;
  bool ended = false;
  if (signal != 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The order matters: a child that has ended is reaped first and ready is not asked again. When
    // the minute runs out, the signal is sent although ready never held.
    while (!(ended = waitpid(pid, &wstatus, WNOHANG) == pid) && !ready() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    // A child not yet reaped keeps its pid, so the signal cannot reach another process.
    if (!ended) kill(pid, signal);
  }
  // Skipped for a child reaped in the loop, whose wstatus is already filled in.
  if (!ended) waitpid(pid, &wstatus, 0);

  ProgramRun result;
  // SIGTERM is 15 and gives 143. A program that exits with 143 gives the same status, and killedBy
  // tells the two apart.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.killedBy = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  result.output = read(".stdout");
  result.errorOutput = read(".stderr");
  fs::remove(outputFile);
  fs::remove(errorFile);
  return result;
}

std::string crlf(const std::string& lines) {
  std::string out;
  for (char c : lines) {
    // A line that already ends in CR LF would come out with two CRs, so callers pass plain LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace kelpod3::e2e
