#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vd::test {
namespace {

// One pipe's two ends, closed when the owner goes away.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read_end >= 0; }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

// Reads both pipes to their ends (reading one at a time could block the program on the other).
void drain(Pipe& out, Pipe& err, ProgramResult& result) {
  pollfd fds[2] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

int wait_exit_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv) {
  ProgramResult result;
  Pipe out, err;
  if (!out.ok() || !err.ok()) {
    result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write_end, 1);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write_end, 2);

  std::vector<std::string> storage(argv);
  std::vector<char*> arguments;
  for (std::string& argument : storage) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, arguments[0], &spawn.actions, nullptr, arguments.data(), environ);
  out.close_write();
  err.close_write();
  if (failed != 0) {
    result.error = "cannot run " + argv[0] + ": " + std::strerror(failed);
    return result;
  }
  drain(out, err, result);
  result.exit_status = wait_exit_status(pid);
  return result;
}

std::vector<std::string> strace_killing_at(const std::string& calls, int when) {
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr)
    command.insert(command.end(), {"-E", std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"});
  command.insert(command.end(), {"-e", "trace=" + calls, "-e",
                                 "inject=" + calls + ":signal=KILL:when=" + std::to_string(when)});
  return command;
}

}  // namespace vd::test
