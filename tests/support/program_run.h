// Runs a program found on PATH, without a shell, and collects what it wrote.
//
//   vd::test::ProgramResult made = vd::test::run_program({"openssl", "version"});
//   if (made.exit_status != 0) ... made.error, made.err ...
//
// The program reads an empty standard input. Safe to call from several threads at once: the pipes are
// close-on-exec, so a program started at the same time by another thread does not inherit them.
#pragma once

#include <string>
#include <vector>

namespace vd::test {

struct ProgramResult {
  int exit_status = -1;  // the exit code, 128 + the signal that ended it, or -1 when it did not start
  std::string out;       // standard output
  std::string err;       // standard error
  std::string error;     // why the program could not be run; empty when it ran
};

// argv[0] is the program's name or path; argv must not be empty.
ProgramResult run_program(const std::vector<std::string>& argv);

// The start of a command line that runs a program under strace with the syscalls given and SIGKILL
// injected at the when-th of them: strace -f -qq -o /dev/null -e trace=CALLS -e inject=...:when=N. Under
// AddressSanitizer the traced program runs without leak detection, which cannot work under ptrace and
// would end a program that got to its end with an abort instead of its own exit status.
std::vector<std::string> strace_killing_at(const std::string& calls, int when);

}  // namespace vd::test
