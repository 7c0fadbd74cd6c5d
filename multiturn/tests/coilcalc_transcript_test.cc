// SPDX-License-Identifier: GPL-3.0-or-later
// Redirected sessions of the program itself: answers from a file on
// standard input, the dialogue as plain text on standard output, compared
// line by line with a transcript written out by hand from the worked
// examples.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/test_support.h"

namespace {

using console::testing::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Result {
  int exit_code = -1;
  std::string output;
};

// Runs the program with standard input from `input` (a path) and standard
// output into a temporary file.
Result RunRedirected(const std::string& input) {
  char out_path[] = "/tmp/coilcalc_transcript_XXXXXX";
  const int out_fd = mkstemp(out_path);
  EXPECT_GE(out_fd, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in_fd = open(input.c_str(), O_RDONLY);
    if (in_fd < 0) _exit(126);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    execl(COILCALC_BINARY, COILCALC_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  Result result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  close(out_fd);
  result.output = ReadFile(out_path);
  unlink(out_path);
  return result;
}

void ExpectSameLines(const std::string& got, const std::string& want, const std::string& name) {
  const std::vector<std::string> g = Lines(got), w = Lines(want);
  for (size_t i = 0; i < std::min(g.size(), w.size()); ++i)
    ASSERT_EQ(g[i], w[i]) << name << ", line " << i + 1;
  EXPECT_EQ(g.size(), w.size()) << name << ": number of lines";
  EXPECT_EQ(got, want) << name << ": whole output";
}

const std::string kFixtures = COILCALC_FIXTURES;

TEST(CoilcalcTranscriptTest, WorkedExamplesAsRedirectedSessions) {
  // copper: examples 1 and 5, both too-big cases, turns above 4, a bad entry,
  // the end by 0. aluminium: examples 2 and 3, the end by an empty entry.
  // iron: a rejected selection, example 4, the input ending at a prompt.
  for (const char* name : {"copper", "aluminium", "iron"}) {
    const std::string base = kFixtures + "/transcript_" + name;
    const Result r = RunRedirected(base + ".in");
    EXPECT_EQ(r.exit_code, 0) << name;
    ExpectSameLines(r.output, ReadFile(base + ".out"), name);
  }
}

TEST(CoilcalcTranscriptTest, CarriageReturnLineEndsReadTheSame) {
  const std::string lf = ReadFile(kFixtures + "/transcript_copper.in");
  for (const char* line_end : {"\r\n", "\r"}) {
    std::string converted;
    for (char c : lf) converted += c == '\n' ? std::string(line_end) : std::string(1, c);
    char in_path[] = "/tmp/coilcalc_input_XXXXXX";
    const int fd = mkstemp(in_path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, converted.data(), converted.size()), static_cast<ssize_t>(converted.size()));
    close(fd);
    const Result r = RunRedirected(in_path);
    unlink(in_path);
    EXPECT_EQ(r.exit_code, 0);
    ExpectSameLines(r.output, ReadFile(kFixtures + "/transcript_copper.out"), "copper with other line ends");
  }
}

}  // namespace
