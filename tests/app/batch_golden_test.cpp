// The batch command's text and JSON outputs against the golden files of
// tests/app/golden, written by the program as it was when they were taken
// (make_golden.sh). Any byte that changes fails here, so a change that is
// meant to alter the output must bring the new golden files with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_test_support.h"

namespace {

using namespace batch_support;

const std::filesystem::path kGoldenDir = std::filesystem::path(__FILE__).parent_path() / "golden";

struct GoldenCase {
  std::string name;
  int status = 0;
  std::vector<std::string> args;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<GoldenCase> ReadCases() {
  std::vector<GoldenCase> cases;
  std::istringstream lines(ReadFile(kGoldenDir / "cases.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GoldenCase c;
    std::string word;
    fields >> c.name >> c.status;
    while (fields >> word) c.args.push_back(word);
    cases.push_back(c);
  }
  return cases;
}

// Where two texts first part, with a little of each around it: a JSON object
// is one long line.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(want.begin(), want.begin() + at, '\n'));
  const std::size_t from = at < 30 ? 0 : at - 30;
  return "byte " + std::to_string(at) + " (line " + std::to_string(line) +
         ")\n  golden: " + want.substr(from, 60) + "\n  now:    " + got.substr(from, 60);
}

class BatchGoldenTest : public BatchTest {};

TEST_F(BatchGoldenTest, TextAndJsonAreTheGoldenOnesByteForByte) {
  const std::vector<GoldenCase> cases = ReadCases();
  ASSERT_GE(cases.size(), 20u) << "cases.txt not found in " << kGoldenDir;
  for (const GoldenCase& c : cases) {
    const std::filesystem::path input = kGoldenDir / (c.name + ".in");
    const std::string stdinText = std::filesystem::exists(input) ? ReadFile(input) : "";
    for (const bool json : {false, true}) {
      SCOPED_TRACE(c.name + (json ? ".json" : ".txt"));
      std::vector<std::string> args = c.args;
      if (json) args.insert(args.begin(), "--json");
      const BatchResult r = Batch(args, stdinText);
      EXPECT_EQ(r.status, c.status) << r.err;
      const std::string golden = ReadFile(kGoldenDir / (c.name + (json ? ".json" : ".txt")));
      ASSERT_FALSE(golden.empty());
      EXPECT_TRUE(r.out == golden) << FirstDifference(golden, r.out);
    }
  }
}

}  // namespace
