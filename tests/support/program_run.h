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

}  // namespace vd::test
