#include "strategy/describe.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

#include "cards/play.h"
#include "search/analysis.h"

namespace {

// Records every card echoed, to show that reading a line echoes none.
class RecordingEcho : public PlayEcho {
 public:
  void Write(char c) override { written += c; }
  void EraseLast() override { written += '<'; }
  std::string written;
};

struct PlayStateCopy {
  std::string holding[5], played[5];
  char trickCard[5];
  int won[5];
  PlayStateRecord play;
  PlayEcho* echo;
};

PlayStateCopy Copy(const DealContext& ctx) {
  PlayStateCopy copy{};
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    copy.holding[seat] = ctx.hands[seat].holding;
    copy.played[seat] = ctx.hands[seat].played;
    copy.trickCard[seat] = ctx.hands[seat].trickCard;
    copy.won[seat] = ctx.hands[seat].tricksWon;
  }
  copy.play = ctx.play;
  copy.echo = ctx.echo;
  return copy;
}

void ExpectSame(const PlayStateCopy& a, const PlayStateCopy& b) {
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    EXPECT_EQ(a.holding[seat], b.holding[seat]) << SeatName(seat);
    EXPECT_EQ(a.played[seat], b.played[seat]) << SeatName(seat);
    EXPECT_EQ(a.trickCard[seat], b.trickCard[seat]) << SeatName(seat);
    EXPECT_EQ(a.won[seat], b.won[seat]) << SeatName(seat);
  }
  EXPECT_EQ(a.play.toPlay, b.play.toPlay);
  EXPECT_EQ(a.play.trickCount, b.play.trickCount);
  EXPECT_EQ(a.play.autoComplete, b.play.autoComplete);
  EXPECT_EQ(a.play.echoDepth, b.play.echoDepth);
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(a.play.trickLeader[k], b.play.trickLeader[k]);
    EXPECT_EQ(a.play.trickWinner[k], b.play.trickWinner[k]);
  }
  EXPECT_EQ(a.echo, b.echo);
}

// A combination and its conditions, for the table of textbook lines.
struct Deal {
  const char* north;
  const char* south;
  int entriesSouth = kUnlimitedEntries;
  Seat start = kNone;
  std::uint16_t westLengths = kAnyWestLength;
};

class DescribeTest : public ::testing::Test {
 protected:
  void Analyse(const char* north, const char* south) { Analyse(Deal{north, south}); }
  void Analyse(const Deal& deal) {
    ReleaseResult(ctx, result_);
    Problem problem;
    problem.north = deal.north;
    problem.south = deal.south;
    problem.entries.south = deal.entriesSouth;
    problem.entries.start = deal.start;
    problem.conditions.westLengths = deal.westLengths;
    result_ = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result_.complete);
  }
  void TearDown() override { ReleaseResult(ctx, result_); }

  const Strategy& Line(char letter) {
    const Strategy* line = LineOf(result_.lineTable, letter);
    EXPECT_NE(line, nullptr) << letter;
    return *line;
  }

  // Every line of the analysis, as the front ends give them to the words.
  std::vector<const Strategy*> All() {
    std::vector<const Strategy*> all;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (const Strategy* line = LineOf(result_.lineTable, letter)) all.push_back(line);
    return all;
  }

  std::vector<std::string> Texts(char letter) {
    std::vector<std::string> texts;
    for (const TrickSentence& s : DescribeLine(ctx, Line(letter))) texts.push_back(s.text);
    return texts;
  }

  AnalysisContext ctx;

 private:
  AnalysisResult result_;
};

struct BookCase {
  Deal deal;
  char letter;
  const char* words;        // the line's words, whole, or one sentence of them; null for none
  bool whole = true;
  const char* absent = nullptr;  // a phrase the whole line must not hold
  char with = 0;                 // the line it parts from, where that is told
  const char* parting = nullptr;
};

// Each line reads as a bridge book tells the combination.
const BookCase kBookCases[] = {
    // A simple finesse: the queen can win only with the king sitting
    // before it, with West, so the lead comes from the other hand.
    {{"AQ", "32"}, 'A', "Lead low from South and finesse the queen."},
    // Two finesses against two honours: the second as the first.
    {{"AQJ", "432"}, 'A', "Lead low from South and finesse the queen, then the jack."},
    // A double finesse with A-Q-10: finesse the ten first, which loses only
    // to an honour with East.
    {{"AQT", "432"}, 'A', "Lead low from South and finesse the ten; if West plays the jack, cover with the queen.",
     false},
    // The deep finesse for all four tricks with A-Q-9-x opposite J-x-x: the
    // 9 wins only with both the king and the ten with West.
    {{"AQ92", "J43"}, 'A', "Lead low from South and finesse the 9; if West plays the ten, cover with the queen.",
     false},
    // With A-J-10 the jack is finessed, and when it loses the ten next time:
    // two sentences, nothing said of the ways the winners are cashed.
    {{"AJT", "432"}, 'A', "Lead low from South and finesse the jack. If the jack loses, finesse the ten."},
    // K-J-x opposite A-x-x: cash the ace first, which costs nothing and
    // catches a singleton queen; then finesse. So with eight cards missing
    // the queen ("eight ever, nine never").
    {{"KJ2", "A43"}, 'A', "Cash the ace, then finesse the jack."},
    {{"AKJ32", "654"}, 'A', "Cash the ace, then finesse the jack."},
    // Nine cards missing the queen: play for the drop; but when East shows
    // out on the ace, West's queen is caught by the finesse of the jack.
    {{"AKJ32", "7654"}, 'A', "Cash the ace. If East shows out, finesse the jack."},
    // The same with the ten: after East's show-out the ten is finessed.
    {{"AKQT", "5432"}, 'A', "Cash the ace and king. If East shows out, finesse the ten."},
    // With West known to hold four cards the first card is a low one, and
    // the jack is finessed.
    {{"AKJ32", "7654", kUnlimitedEntries, kNone, 1u << 4}, 'A', "Lead low from North, then finesse the jack."},
    // After a show-out every card is known: the finesses are named, not
    // narrated card by card.
    {{"AKJ9", "8765"}, 'A', "If East shows out, finesse the 9, then the jack.", false},
    // An overtake: with no entry to South, the queen is overtaken by the ace
    // so that South's small cards can be run.
    {{"KQ", "AJ432", 0, kNorth}, 'A', "Cash the king, then lead the queen and overtake with the ace."},
    // A-6-4 opposite T-2: the ten under the ace would unblock, but no layout
    // lets it matter: the ace is all, and no line does better.
    {{"A64", "T2"}, 'A', "Cash the ace; no line does better against good defence."},
    {{"AT9", "432"}, 'A', "Cash the ace; no line does better against good defence."},
    // Spot cards are named only where they change the play: a 9 that East
    // drops after West shows out does not.
    {{"QT4", "AK8732"}, 'A', "Cash the ace. If East shows out, finesse the ten."},
    // Where the line wins the trick over the defender's honour, the honour
    // is what tells the way, and the win is said.
    {{"AKT2", "6543"}, 'A',
     "Lead low from South and finesse the ten. If West plays the jack or queen, win with the ace, then finesse "
     "the ten."},
    // A free duck says why: it gains where another line's first trick loses.
    {{"KQ952", "6"}, 'B',
     "Lead low from South and duck (it gains when East holds the ace alone or doubleton), then lead low from "
     "North, then the king."},
    // Lines that part at the first trick say so: one cashes a winner first.
    {{"AKT32", "654"}, 'A', nullptr, true, nullptr, 'B',
     "A and B differ at trick 1: A finesses the ten at once, B cashes the ace first."},
    // Once the ace has gone nothing is left to decide, and no way of the
    // trick needs words of its own: the second lead toward the king, or the
    // queen, is told once.
    {{"K32", "654"}, 'A', "Lead low from North and duck, then lead low toward the king."},
    {{"Q32", "A54"}, 'A', "Cash the ace, then lead low toward the queen."},
    {{"KQ2", "543"}, 'A', "Lead low toward the king, then toward the queen."},
    // An honour led toward small cards is not "let run": nothing could cover
    // it; and a spot card is played, not risen with.
    {{"KJT", "432"}, 'A',
     "Lead low from South and finesse the jack; if West plays the queen, cover with the king. If the queen "
     "appears or West shows out, cash the winners. Otherwise finesse the ten; if West plays the queen, cover with "
     "the king."},
    {{"QJ2", "543"}, 'A', "Lead low toward the queen. If the queen loses, lead low toward the jack."},
    {{"AT95", "432"}, 'A', "Lead low from South and finesse the ten.", false, "rise with the 9"},
};

TEST_F(DescribeTest, TextbookCombinationsReadAsInTheBooks) {
  for (const BookCase& book : kBookCases) {
    SCOPED_TRACE(std::string(book.deal.north) + " - " + book.deal.south);
    Analyse(book.deal);
    const std::vector<const Strategy*> all = All();
    const std::string text = DescribeLineText(ctx, Line(book.letter), 0, &all);
    if (book.words && book.whole) {
      EXPECT_EQ(text, book.words);
    } else if (book.words) {
      bool found = false;
      for (const TrickSentence& s : DescribeLine(ctx, Line(book.letter), &all)) found = found || s.text == book.words;
      EXPECT_TRUE(found) << book.words << "\nin: " << text;
    }
    if (book.absent) {
      EXPECT_EQ(text.find(book.absent), std::string::npos) << text;
    }
    if (book.parting) {
      EXPECT_EQ(LinesPart(ctx, Line(book.letter), book.letter, Line(book.with), book.with), book.parting);
    }
  }
}

TEST_F(DescribeTest, WholeLineInOrderWithBranchesToldOnce) {
  Analyse("AKJ9", "8765");
  // The ways of the first trick that go on alike are told once, the show-out
  // first, those that need no words of their own last, as "otherwise".
  EXPECT_EQ(Texts('A'), (std::vector<std::string>{
                            "Cash the ace.", "If East shows out, finesse the 9, then the jack.",
                            "If West plays low and the ten or queen falls, finesse the jack, then the 9.",
                            "Otherwise finesse the jack."}));
  const std::vector<TrickSentence> sentences = DescribeLine(ctx, Line('A'));
  ASSERT_EQ(sentences.size(), 4u);
  EXPECT_EQ(sentences[0].trick, 1);
  EXPECT_EQ(sentences[1].trick, 2);
  EXPECT_EQ(sentences[3].trick, 2);
  EXPECT_EQ(sentences[0].positions, std::vector<std::string>{"A"});
  EXPECT_GT(sentences[3].positions.size(), 1u);  // several ways, one sentence
  // A sentence told of two tricks speaks for the leads of both.
  bool third = false;
  for (const std::string& position : sentences[1].positions) third = third || position.size() == 9;
  EXPECT_TRUE(third);
}

TEST_F(DescribeTest, WhereLinesPart) {
  Analyse("AQ92", "J43");
  EXPECT_EQ(LinesPart(ctx, Line('A'), 'A', Line('B'), 'B'),
            "A and B differ at trick 1: A finesses the 9, B finesses the queen.");
  EXPECT_EQ(LinesPart(ctx, Line('B'), 'B', Line('C'), 'C'),
            "B and C differ at trick 2: B runs the jack, C finesses the 9.");
  EXPECT_EQ(LinesPart(ctx, Line('C'), 'C', Line('C'), 'C'), "");
  Analyse("KQ952", "6");
  EXPECT_EQ(LinesPart(ctx, Line('A'), 'A', Line('B'), 'B'),
            "A and B differ at trick 1: A leads toward the king, B ducks.");
}

TEST_F(DescribeTest, ReadingLeavesThePlayStateAndEchoesNothing) {
  Analyse("AQ92", "J43");
  RecordingEcho echo;
  ctx.echo = &echo;
  AutoCompleteOff(ctx);  // as in the walk
  SetEchoDepth(ctx, 10);
  const PlayStateCopy before = Copy(ctx);
  EXPECT_FALSE(DescribeLine(ctx, Line('A')).empty());
  EXPECT_FALSE(DescribeLineText(ctx, Line('B'), 40).empty());
  EXPECT_FALSE(LinesPart(ctx, Line('B'), 'B', Line('C'), 'C').empty());
  EXPECT_FALSE(ViewPlayTree(ctx, Line('C')).first.branches.empty());
  ExpectSame(before, Copy(ctx));
  EXPECT_EQ(echo.written, "");
  EXPECT_EQ(ctx.reports.Count(), 0);
  ctx.echo = nullptr;
  AutoCompleteOn(ctx);
}

TEST_F(DescribeTest, NothingIsReadOnceCardsArePlayed) {
  Analyse("AQ92", "J43");
  PlayCard(ctx, '4');
  const PlayStateCopy before = Copy(ctx);
  EXPECT_TRUE(DescribeLine(ctx, Line('A')).empty());
  EXPECT_EQ(LinesPart(ctx, Line('A'), 'A', Line('B'), 'B'), "");
  EXPECT_TRUE(ViewPlayTree(ctx, Line('A')).first.branches.empty());
  ExpectSame(before, Copy(ctx));
  PlayBackCard(ctx);
}

TEST_F(DescribeTest, SentenceOfTheTrickInPlayFollowsTheWalk) {
  Analyse("AKJ9", "8765");
  const std::vector<TrickSentence> sentences = DescribeLine(ctx, Line('A'));
  const auto textInPlay = [&]() {
    const TrickSentence* s = SentenceInPlay(ctx, sentences);
    return s ? s->text : std::string("(none)");
  };
  AutoCompleteOff(ctx);
  EXPECT_EQ(textInPlay(), "(none)");  // nothing played yet
  PlayCard(ctx, 'A');
  EXPECT_EQ(textInPlay(), "Cash the ace.");
  // Small cards other than the ones the tree holds count as the same.
  PlayCard(ctx, '4');
  PlayCard(ctx, '8');
  PlayCard(ctx, '3');
  EXPECT_EQ(textInPlay(), "Cash the ace.");  // four cards down, trick not completed
  CompleteTrick(ctx);
  PlayCard(ctx, '7');
  const PlayStateCopy before = Copy(ctx);
  EXPECT_EQ(textInPlay(), "Otherwise finesse the jack.");
  ExpectSame(before, Copy(ctx));
  PlayBackCard(ctx);
  PlayBackCard(ctx);  // reopens the first trick
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  PlayCard(ctx, 'Q');  // East drops the queen
  PlayCard(ctx, '8');
  PlayCard(ctx, '2');
  CompleteTrick(ctx);
  PlayCard(ctx, '7');
  EXPECT_EQ(textInPlay(), "If West plays low and the ten or queen falls, finesse the jack, then the 9.");
  PlayBackCard(ctx);
  for (int i = 0; i < 4; ++i) PlayBackCard(ctx);
  AutoCompleteOn(ctx);
  EXPECT_EQ(ctx.play.trickCount, 0);
}

TEST_F(DescribeTest, PlayTreeViewNamesTheCardsOfEachBranch) {
  Analyse("AQ", "32");
  const PlayTreeView view = ViewPlayTree(ctx, Line('A'));
  const PlayStep& lead = view.first;
  EXPECT_EQ(lead.trick, 1);
  EXPECT_EQ(lead.seat, kSouth);
  EXPECT_EQ(lead.card, '3');
  EXPECT_EQ(lead.defender, kWest);
  ASSERT_EQ(lead.branches.size(), 2u);
  // Every card below the king is one choice for West: nothing of North-South
  // lies between them and they are all small or next to small ones.
  EXPECT_EQ(lead.branches[0].cards, "JT987654");
  EXPECT_EQ(lead.branches[0].reply.card, 'Q');
  EXPECT_EQ(lead.branches[0].reply.seat, kNorth);
  EXPECT_EQ(lead.branches[0].reply.defender, kEast);
  EXPECT_EQ(lead.branches[1].cards, "K");
  EXPECT_EQ(lead.branches[1].reply.card, 'A');
  EXPECT_EQ(lead.decided, "-");  // a show-out leaves the rest to the known cards
  const PlayStep& queen = lead.branches[0].reply;
  ASSERT_FALSE(queen.branches.empty());
  const PlayStep& next = queen.branches[0].reply;
  EXPECT_EQ(next.trick, 2);
  EXPECT_EQ(next.seat, kNorth);
  EXPECT_EQ(next.card, 'A');
}

TEST(WrapWordsTest, BreaksAtBlanksWithinTheWidth) {
  EXPECT_EQ(WrapWords("Lead low from South and finesse the queen.", 20),
            (std::vector<std::string>{"Lead low from South", "and finesse the", "queen."}));
  EXPECT_EQ(WrapWords("  two   blanks ", 0), (std::vector<std::string>{"two blanks"}));
  EXPECT_EQ(WrapWords("a unbreakablewordhere b", 6),
            (std::vector<std::string>{"a", "unbreakablewordhere", "b"}));
  EXPECT_TRUE(WrapWords("", 10).empty());
}

TEST_F(DescribeTest, TextForThePanelKeepsToItsWidth) {
  Analyse("AQ92", "J43");
  const std::string text = DescribeLineText(ctx, Line('A'), 40);
  std::string joined, row;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      EXPECT_LE(row.size(), 40u) << row;
      joined += (joined.empty() ? "" : " ") + row;
      row.clear();
    } else {
      row += text[i];
    }
  }
  EXPECT_EQ(joined, DescribeLineText(ctx, Line('A'), 0));
}

}  // namespace
