/*
 * Helpers for running external programs from tests. RunTool runs a command line through sh with
 * its input, output and error redirected to files, then reads them back; ShellQuote and TempPath
 * build the pieces it needs. Other helpers locate tools, wrap commands for a private X server,
 * check that a program exists and write raw samples.
 */
#include "support/tool_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vestrel::test {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string ShellQuote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string TempPath(const std::string& name) {
  static int counter = 0;
  // The process id and the counter keep names distinct across test processes and across calls.
  return testing::TempDir() + "vestrel_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
         name;
}

ToolResult RunTool(const std::string& commandLine, const std::string& inputPath) {
  const std::string outPath = TempPath("out");
  const std::string errPath = TempPath("err");
  // The subshell makes the redirections apply to the whole command line, even a pipeline.
  const std::string cmd = "( " + commandLine + " ) < " +
                          ShellQuote(inputPath.empty() ? "/dev/null" : inputPath) + " > " +
                          ShellQuote(outPath) + " 2> " + ShellQuote(errPath);
  const int status = std::system(cmd.c_str());
  ToolResult r;
  // A command killed by a signal, or a failed system call, leaves exitCode at its default.
  if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = ReadWholeFile(outPath);
  r.err = ReadWholeFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

std::string BenchToolPath(const std::string& name) {
  const std::string path = std::string(VESTREL_BENCH_DIR) + "/" + name;
  return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

std::string OnOwnXServer(const std::string& geometry) {
  return ShellQuote(std::string(VESTREL_SOURCE_DIR) + "/tests/support/xvfb-exec.sh") + " " +
         ShellQuote(geometry) + " ";
}

bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + ShellQuote(name) + " > /dev/null 2>&1").c_str()) == 0;
}

bool WriteRawSamples(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream f(path, std::ios::binary);
  for (int16_t s : samples) {
    const auto u = static_cast<uint16_t>(s);
    // Samples are written little-endian whatever the host's byte order: -2 is 0xFFFE, written as
    // FE then FF.
    const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    f.write(b, 2);
  }
  return static_cast<bool>(f);
}

}  // namespace vestrel::test
