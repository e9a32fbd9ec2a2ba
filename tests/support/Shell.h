// Running a program of ours as a user would, from a shell: its exit code and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace shado::test {

struct ShellResult {
  int code = -1;    // exit code; -1 when it did not exit normally
  std::string out;  // standard output, and standard error when asked for
};

inline ShellResult RunShell(const std::string& command, bool withStderr) {
  ShellResult r;
  FILE* p = ::popen((withStderr ? command + " 2>&1" : command).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace shado::test
