/*
 * Forks a child whose standard output feeds a pipe, passes it the path of a link to create, and
 * collects its output and exit status. The constructor keeps the read end of the pipe, ready()
 * polls the file system for the link, and summary() drains the pipe and then reaps the child.
 * ended() judges the status summary() stored, so it is false until a summary() call has seen the
 * exit.
 */
#include "simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "terminal_session.h"

SimulatorProcess::SimulatorProcess(const std::filesystem::path& folder,
                                   const std::vector<std::string>& options)
    : link_((folder / "COM1").string()) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  std::vector<std::string> args = {ZOLMAR_SIM_BINARY, "--link", link_};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With this copy closed only the child's side holds the write end, so summary() reads an end of
  // file when the child exits instead of waiting out its deadline.
  close(out[1]);
  out_ = out[0];
}

SimulatorProcess::~SimulatorProcess() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

bool SimulatorProcess::ready() const {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  struct stat info;
  // lstat looks at the link itself, so a link whose target does not exist counts as in place.
  while (lstat(link_.c_str(), &info) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string SimulatorProcess::summary() {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{out_, POLLIN, 0};
    if (left.count() <= 0 ||
        poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    const ssize_t count = read(out_, buffer, sizeof buffer);
    if (count <= 0) break;
    output_.append(buffer, static_cast<size_t>(count));
  }
  // Its standard output closes as it exits; the exit itself follows.
  while (!ended_ && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      // Once reaped, the pid may be reused; this flag keeps the destructor from signalling it.
      ended_ = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return output_;
}

bool SimulatorProcess::ended() const {
  return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}
