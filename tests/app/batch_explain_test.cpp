// --explain: each line in words after the results table of the text record,
// and in the JSON each line's sentences, partings and play tree; without it
// nothing of the output changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch_test_support.h"
#include "search/analysis.h"
#include "strategy/describe.h"

namespace {

using namespace batch_support;

// The newline is part of the marker, so only a heading that ends its row is found.
constexpr const char* kHeading = "Lines in words:\n";

// The text with every block of lines in words (and the empty line that
// closes it) taken out, and the blocks themselves.
std::string WithoutBlocks(const std::string& text, std::vector<std::string>& blocks) {
  // The search starts again from the front after each cut, which ends because the heading found
  // has just been erased.
  std::string rest = text;
  for (std::size_t at; (at = rest.find(kHeading)) != std::string::npos;) {
    const std::size_t end = rest.find("\n\n", at);
    // A block that is never closed stays in the text, so the caller's comparison with the plain
    // output fails instead of this loop running on.
    if (end == std::string::npos) break;
    // The block keeps the newline of its last row, and the cut below takes the empty line's as
    // well. For "Lines in words:\nA: x\n\n" the end is found at 20: the block is 21 characters and
    // 22 are erased.
    blocks.push_back(rest.substr(at, end + 1 - at));
    rest.erase(at, end + 2 - at);
  }
  return rest;
}

// Text after the last newline would be dropped; the blocks passed in end with one, so nothing is
// lost.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    rows.push_back(text.substr(start, at - start));
  return rows;
}

// The block as the description module tells the lines of the analysis: each
// line's sentences after its letter, then every parting.
void ExpectBlockTellsTheLines(const std::string& block, const Problem& problem) {
  // The descriptions below need the same context as the analysis, so both live until the release
  // at the end.
  AnalysisContext ctx;
  AnalysisResult result = RunAnalysis(ctx, problem);
  ASSERT_TRUE(result.complete);
  std::vector<std::string> told;  // one text per entry, rows joined
  for (const std::string& row : Rows(block)) {
    EXPECT_LE(row.size(), 78u) << row;
    if (row == "Lines in words:") continue;
    // A row indented by three spaces continues the entry above it. Joining with one space undoes
    // the wrapping: "A: one" and "   two" become "A: one two". The first row after the heading
    // must therefore not be indented, as there would be no entry to add to.
    if (row.rfind("   ", 0) == 0)
      told.back() += " " + row.substr(3);
    else
      told.push_back(row);
  }
  // The full set is gathered first because the description of a single line is given all the
  // lines. Letters without a line yield null and are skipped.
  std::vector<const Strategy*> all;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const Strategy* line = LineOf(result.lineTable, letter)) all.push_back(line);
  std::vector<std::string> expected;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const Strategy* line = LineOf(result.lineTable, letter))
      expected.push_back(std::string(1, letter) + ": " + DescribeLineText(ctx, *line, 0, &all));
  // Pairs run A-B, A-C, and so on, then B-C, so no pair comes twice. At Z the inner loop has
  // nothing left to visit.
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = static_cast<char>(a + 1); b <= 'Z'; ++b) {
      const Strategy* x = LineOf(result.lineTable, a);
      const Strategy* y = LineOf(result.lineTable, b);
      if (!x || !y) continue;
      const std::string parting = LinesPart(ctx, *x, a, *y, b);
      // An empty text means that there is nothing to tell of this pair, and the block must then
      // have no row for it.
      if (!parting.empty()) expected.push_back(parting);
    }
  // Comparing the lists whole checks the order and the number of entries too, so an extra sentence
  // or a missing parting fails.
  EXPECT_EQ(told, expected);
  ReleaseResult(ctx, result);
}

TEST_F(BatchTest, ExplainAddsTheLinesInWordsAfterTheResultsTableAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    Problem problem;  // of the last record
  };
  // These problems repeat by hand what the command lines below say, so that the analysis made here
  // is of the same suit. For 4HX that is level 4, denomination 2 and doubled; a change to a case
  // must be made in both places.
  Problem aq92;
  aq92.north = "AQ92";
  aq92.south = "J43";
  Problem kj9 = aq92;
  kj9.north = "KJ9";
  kj9.south = "432";
  kj9.scoring = Scoring::kMatchpoint;
  Problem imp = aq92;
  imp.scoring = Scoring::kImp;
  imp.contract.level = 4;
  imp.contract.denomination = 2;
  imp.contract.doubled = true;
  imp.tricksNeeded = 3;
  Problem known = aq92;
  known.north = "AKJ9";
  known.south = "8765";
  known.knownWest = 1;
  known.knownEast = 2;
  const std::vector<Case> cases = {
      {{"AQ92", "J43"}, "", aq92},
      {{"--matchpoint", "KJ9", "432"}, "", kj9},
      {{"--imp", "4HX", "--tricks", "3", "AQ92", "J43"}, "", imp},
      {{"--stdin", "--line-numbers"}, "KJ9 432\nAKJ9 8765 1 2\n", known},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BatchResult plain = Batch(c.args, c.input);
    std::vector<std::string> args = c.args;
    // The option goes in front, ahead of the hands.
    args.insert(args.begin(), "--explain");
    const BatchResult explained = Batch(args, c.input);
    ASSERT_EQ(explained.status, kBatchOk) << explained.err;
    EXPECT_EQ(explained.err, "");
    std::vector<std::string> blocks;
    // This is the check that nothing else changes: with the blocks cut out, the explained output
    // must equal the plain one byte for byte.
    EXPECT_EQ(WithoutBlocks(explained.out, blocks), plain.out);
    // The case with input has two records and so two blocks. It must hold before the last block is
    // used below.
    ASSERT_EQ(blocks.size(), c.input.empty() ? 1u : 2u);
    // Each block follows the results table and its empty line.
    for (const std::string& block : blocks) {
      const std::size_t at = explained.out.find(block);
      const std::string before = explained.out.substr(0, at);
      EXPECT_EQ(before.substr(before.size() - 2), "\n\n");
      // The search runs backwards because the second record's block has the first record's table
      // before it as well.
      const std::size_t table = before.rfind("Goal Succ prob Tricks Line\n");
      ASSERT_NE(table, std::string::npos);
      // The first empty line after the table's heading must be the one just before the block, so
      // no other section can stand between them.
      EXPECT_EQ(before.find("\n\n", table), before.size() - 2) << "not right after the table";
    }
    ExpectBlockTellsTheLines(blocks.back(), c.problem);
  }
}

TEST_F(BatchTest, ExplainedJsonCarriesEachLinesSentencesAndPlayTree) {
  const BatchResult plain = Batch({"--json", "AQ92", "J43"});
  EXPECT_EQ(plain.out.find("\"description\""), std::string::npos);
  EXPECT_EQ(plain.out.find("\"playTree\""), std::string::npos);
  const BatchResult r = Batch({"--json", "--explain", "AQ92", "J43"});
  ASSERT_EQ(r.status, kBatchOk) << r.err;
  Json j;
  ASSERT_TRUE(JsonReader(r.out).Read(j)) << r.out;

  AnalysisContext ctx;
  Problem problem;
  problem.north = "AQ92";
  problem.south = "J43";
  AnalysisResult result = RunAnalysis(ctx, problem);
  ASSERT_TRUE(result.complete);
  // The loop over A to C and the lookups by letter below count on exactly these three lines.
  ASSERT_EQ(j["lines"].items.size(), 3u);
  std::vector<const Strategy*> all;
  for (char letter = 'A'; letter <= 'C'; ++letter) all.push_back(LineOf(result.lineTable, letter));
  for (const Json& line : j["lines"].items) {
    // The strategy is looked up by the letter in the JSON, so the two sides are matched by name
    // and not by position.
    const char letter = line["letter"].text[0];
    SCOPED_TRACE(letter);
    const Strategy& strategy = *LineOf(result.lineTable, letter);
    const std::vector<TrickSentence> sentences = DescribeLine(ctx, strategy, &all);
    ASSERT_EQ(line["description"].items.size(), sentences.size());
    for (std::size_t i = 0; i < sentences.size(); ++i) {
      EXPECT_EQ(line["description"].items[i]["trick"].Integer(), sentences[i].trick);
      EXPECT_EQ(line["description"].items[i]["text"].text, sentences[i].text);
    }
    // The tree, step by step along the first branch of each step.
    const Json* step = &line["playTree"];
    const PlayStep* expected = nullptr;
    // The view has to stay alive for the whole walk, since the expected step points into it.
    const PlayTreeView view = ViewPlayTree(ctx, strategy);
    expected = &view.first;
    // The walk ends at a step without branches; the bound of 20 only stops one that never gets
    // there.
    for (int depth = 0; expected && depth < 20; ++depth) {
      EXPECT_EQ((*step)["trick"].Integer(), expected->trick);
      EXPECT_EQ((*step)["seat"].text, SeatName(expected->seat));
      EXPECT_EQ((*step)["card"].text, std::string(1, expected->card));
      EXPECT_EQ((*step)["defender"].text, SeatName(expected->defender));
      EXPECT_EQ((*step)["decided"].text, expected->decided);
      const std::vector<Json>& branches = (*step)["branches"].items;
      // Equal counts are required before the branches are read by index. The cards of every branch
      // are compared, though only the first is followed further.
      ASSERT_EQ(branches.size(), expected->branches.size());
      for (std::size_t b = 0; b < branches.size(); ++b)
        EXPECT_EQ(branches[b]["cards"].text, expected->branches[b].cards);
      if (branches.empty()) break;
      step = &branches[0]["reply"];
      expected = &expected->branches[0].reply;
    }
  }
  // A parts from B and C at the first trick; B and C begin alike and part
  // at trick 2.
  const Json& a = j["lines"].items[0];
  const Json& b = j["lines"].items[1];
  ASSERT_EQ(a["partings"].items.size(), 2u);
  EXPECT_EQ(a["partings"].items[0]["with"].text, "B");
  EXPECT_EQ(a["partings"].items[0]["trick"].Integer(), 1);
  // B's list names A as well as C, so a parting appears under both of its lines, and C comes
  // second.
  ASSERT_EQ(b["partings"].items.size(), 2u);
  EXPECT_EQ(b["partings"].items[1]["with"].text, "C");
  EXPECT_EQ(b["partings"].items[1]["trick"].Integer(), 2);
  // The sentence is the one the text record gives for the pair, with the earlier letter first.
  EXPECT_EQ(b["partings"].items[1]["text"].text, LinesPart(ctx, *LineOf(result.lineTable, 'B'), 'B',
                                                           *LineOf(result.lineTable, 'C'), 'C'));
  // The release comes last because the strategies looked up above belong to this result.
  ReleaseResult(ctx, result);
}

}  // namespace
