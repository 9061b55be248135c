// quorvane-batch --choices and --after: the table of the next card's choices
// in the text record, and a play that cannot be played named in the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch.h"
#include "app/batch_test_support.h"

namespace {

using namespace batch_support;

// The block of the record that begins with `head`, up to its empty line.
std::string Block(const std::string& record, const std::string& head) {
  const std::size_t at = record.find(head);
  if (at == std::string::npos) return "";
  return record.substr(at, record.find("\n\n", at) - at + 1);
}

TEST_F(BatchTest, ChoicesFollowTheStrategyGoalTable) {
  struct Case {
    std::vector<std::string> args;
    std::string table;
  };
  const Case cases[] = {
      {{"--choices", "AQ2", "543"},
       "Choices for the first card (* the best for declarer):\n"
       "Card Hand     2        max\n"
       "A    North  50.4845%*  1.5048*\n"
       "Q    North   0.0000%   1.0000\n"
       "2    North  50.4845%*  1.5048*\n"
       "5    South  50.4845%*  1.5048*\n"
       "4    South  50.4845%*  1.5048*\n"
       "3    South  50.4845%*  1.5048*\n"},
      // After West's 6 the queen at once no longer has the bare king with
      // East.
      {{"--choices", "--after", "5 6", "AQ2", "543"},
       "Choices after 5 6 (* the best for declarer):\n"
       "Card Hand     2        max\n"
       "A    North  50.4845%*  1.5048*\n"
       "Q    North  50.0000%   1.5000\n"
       "2    North  50.4845%*  1.5048*\n"},
      // West holds the jack: East is not offered it.
      {{"--choices", "--after", "2 6 Q", "--west-has", "J", "AQ93", "842"},
       "Choices after 2 6 Q (* the best defence):\n"},
      {{"--choices", "--after", "5,-", "AQ2", "543"},
       "Choices after 5 -: the play of the suit has ended, 1 trick for declarer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BatchResult r = Batch(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string block = Block(r.out, "Choices");
    EXPECT_EQ(block.substr(0, c.table.size()), c.table);
    // The table stands after the strategy x goal table, before the tricks table.
    EXPECT_LT(r.out.find("\nLine "), r.out.find("Choices"));
    EXPECT_GT(r.out.find(" prob."), r.out.find("Choices"));
    if (c.args[2] == "2 6 Q") {
      EXPECT_EQ(block.find("\nJ "), std::string::npos) << block;
      EXPECT_NE(block.find("\nK    East"), std::string::npos) << block;
    }
  }
  // Without --choices the record is as it was.
  EXPECT_EQ(Batch({"AQ2", "543"}).out.find("Choices"), std::string::npos);
}

TEST_F(BatchTest, ABadPlayOrOptionIsRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--choices", "--after", "5 4", "AQ2", "543"},
       "quorvane-batch: --after: card 2 of the play, '4': West is to play, and South holds it\n"},
      {{"--choices", "--after", "5 6 J", "AQ2", "543"},
       "quorvane-batch: --after: card 3 of the play, 'J': North is to play, and does not hold it\n"},
      {{"--choices", "--after", "5 6 Q 11", "AQ2", "543"},
       "quorvane-batch: --after: card 4 of the play, '11': not a card (AKQJT98765432, 10 for the ten, - "
       "for a show-out)\n"},
      {{"--after", "5", "AQ2", "543"}, "quorvane-batch: --after needs --choices\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const BatchResult r = Batch(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // With --stdin the line is named, and the other lines are analysed.
  const BatchResult r = Batch({"--stdin", "--choices", "--after", "5 6"}, "AQ2 543\nKQ2 643\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "quorvane-batch: line 2: --after: card 1 of the play, '5': neither North nor South holds it\n");
  EXPECT_NE(r.out.find("Choices after 5 6"), std::string::npos);
}

// The page's engine asks BatchJson: the object with its choices is the
// batch command's, and a bad card gets the same message and status.
TEST_F(BatchTest, TheEngineOfThePageGivesTheChoicesToo) {
  const std::vector<std::string> asked[] = {
      {"--choices", "AQ2", "543"},
      {"--choices", "--after", "5 6 Q", "--west-has", "K", "AQ2", "543"},
  };
  for (const std::vector<std::string>& args : asked) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<std::string> withJson{"--json"};
    withJson.insert(withJson.end(), args.begin(), args.end());
    const BatchResult r = Batch(withJson);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string json, message;
    EXPECT_EQ(BatchJson(args, json, message), kBatchOk) << message;
    EXPECT_EQ(json + "\n", r.out);
  }
  std::string json, message;
  EXPECT_EQ(BatchJson({"--choices", "--after", "5 4", "AQ2", "543"}, json, message), kBatchUsage);
  EXPECT_EQ(message, "--after: card 2 of the play, '4': West is to play, and South holds it");
  EXPECT_EQ(json, "");
}

}  // namespace
