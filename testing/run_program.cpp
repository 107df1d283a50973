// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testing/run_program.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velumin::testing {

#ifdef _WIN32
// Under Windows neither function starts anything: both give exit code -1 and a message naming the
// program or script.
ProgramResult RunProgram(const std::vector<std::string>& args) {
  return {-1, "no Linux program runs under Wine: " + (args.empty() ? std::string() : args[0])};
}

ProgramResult RunPython(const std::filesystem::path& script, const std::vector<std::string>&) {
  return {-1, "the Python checks run in the Linux build: " + script.string()};
}
#else
ProgramResult RunProgram(const std::vector<std::string>& args) {
  if (args.empty()) return {-1, "no program"};
  // One pipe serves both standard output and standard error, so the two streams arrive interleaved
  // in the order the child writes them.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {-1, "pipe failed"};
  std::vector<char*> argv;
  // The pointers come from args' own strings and stay valid while args lives; execvp needs the
  // closing nullptr.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return {-1, "fork failed"};
  }
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    // execvp searches PATH for a bare name; if it returns, _exit(127) leaves without running the
    // parent's exit handlers or flushing the copied stdio buffers.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent must close its write end, or read would never see end of file while the parent
  // itself still held a writer.
  close(pipe_ends[1]);
  ProgramResult result;
  char buffer[4096];
  // Reading to end of file before waitpid keeps a child with much output from blocking on a full
  // pipe; EINTR retries, any other error keeps the output read so far.
  for (;;) {
    const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1; exit code 127 with no output is taken as a failed start,
  // e.g. a program missing from PATH.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.exit_code == 127 && result.output.empty()) result.output = "cannot start " + args[0];
  return result;
}

ProgramResult RunPython(const std::filesystem::path& script, const std::vector<std::string>& args) {
  // e.g. script s.py with args {"a"} runs {VELUMIN_PYTHON, "s.py", "a"}.
  std::vector<std::string> all{VELUMIN_PYTHON, script.string()};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(all);
}
#endif

}  // namespace velumin::testing
