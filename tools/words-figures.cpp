// The lines in words measured on random combinations: the words per line
// (p50, p90, max), and the lines whose words, followed, take fewer tricks
// than the layout table says on some layout (a finesse, an overtake or an
// unblock left unsaid where the words say "cash the winners" or stop), or
// more.
//
//   words-figures [--count N] [--seed S] [--jobs J] [--show K] [--all]
//
// N random combinations (default 2000) of 5 to 12 cards, neither hand above
// nine, standard analysis; J at a time (default 8). --show prints the first K
// lines that miss, with their words; --all every line, its count of words
// first.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "search/analysis.h"
#include "strategy/describe.h"
#include "strategy/line_check.h"

namespace {

struct Combination {
  std::string north, south;
};

std::vector<Combination> RandomCombinations(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Combination> combinations;
  while (static_cast<int>(combinations.size()) < count) {
    const int total = std::uniform_int_distribution<int>(5, 12)(random);
    std::string deck(kRanks);
    std::shuffle(deck.begin(), deck.end(), random);
    const int north = std::uniform_int_distribution<int>(0, total)(random);
    if (north > 9 || total - north > 9) continue;
    Combination c;
    for (char card : kRanks) {
      const std::size_t at = deck.find(card);
      if (at < static_cast<std::size_t>(north)) c.north += card;
      else if (at < static_cast<std::size_t>(total)) c.south += card;
    }
    combinations.push_back(c);
  }
  return combinations;
}

int Words(const std::string& text) {
  int words = 0;
  bool in = false;
  for (char c : text) {
    const bool blank = c == ' ';
    if (!blank && !in) ++words;
    in = !blank;
  }
  return words;
}

struct Found {
  std::vector<int> words;
  int lines = 0, fewer = 0, more = 0;
  std::vector<std::string> examples;
  std::vector<std::string> all;
};

void Measure(const Combination& c, Found& found, int show, bool all) {
  AnalysisContext ctx;
  Problem problem;
  problem.north = c.north;
  problem.south = c.south;
  AnalysisResult result = RunAnalysis(ctx, problem);
  if (result.complete) {
    // The words as the front ends tell them, among all the lines.
    std::vector<const Strategy*> lines;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (const Strategy* line = LineOf(result.lineTable, letter)) lines.push_back(line);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const Strategy* line = LineOf(result.lineTable, letter);
      if (!line) continue;
      const std::vector<TrickSentence> sentences = DescribeLine(ctx, *line, &lines);
      std::string text;
      for (const TrickSentence& s : sentences) text += (text.empty() ? "" : " ") + s.text;
      ++found.lines;
      found.words.push_back(Words(text));
      if (all) found.all.push_back(std::to_string(Words(text)) + "\t" + c.north + " - " + c.south + " " + letter + ": " + text);
      const std::vector<WordsMiss> misses = WordsMisses(ctx, *line);
      bool fewer = false, more = false;
      for (const WordsMiss& miss : misses) {
        fewer = fewer || miss.words < miss.table;
        more = more || miss.words > miss.table;
      }
      found.fewer += fewer ? 1 : 0;
      found.more += more ? 1 : 0;
      const bool unsaid = !misses.empty();
      if (unsaid && static_cast<int>(found.examples.size()) < show)
        found.examples.push_back(c.north + " - " + c.south + " " + letter + " (West " + misses.front().west + ", East " +
                                 misses.front().east + ": " + std::to_string(misses.front().words) + " for " +
                                 std::to_string(misses.front().table) + "): " + text);
    }
  }
  ReleaseResult(ctx, result);
}

int Percentile(const std::vector<int>& sorted, int p) {
  if (sorted.empty()) return 0;
  const std::size_t at = (sorted.size() - 1) * static_cast<std::size_t>(p) / 100;
  return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
  int count = 2000, jobs = 8, show = 0;
  bool everyLine = false;
  for (int i = 1; i < argc; ++i) everyLine = everyLine || std::strcmp(argv[i], "--all") == 0;
  unsigned seed = 33;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--jobs") == 0) jobs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--show") == 0) show = std::atoi(argv[i + 1]);
  }
  const std::vector<Combination> combinations = RandomCombinations(count, seed);
  std::vector<Found> found(combinations.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j)
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < combinations.size(); i = next++) Measure(combinations[i], found[i], show, everyLine);
    });
  for (std::thread& t : threads) t.join();
  Found all;
  for (const Found& f : found) {
    all.words.insert(all.words.end(), f.words.begin(), f.words.end());
    all.lines += f.lines;
    all.fewer += f.fewer;
    all.more += f.more;
    for (const std::string& e : f.examples)
      if (static_cast<int>(all.examples.size()) < show) all.examples.push_back(e);
  }
  std::sort(all.words.begin(), all.words.end());
  std::printf("combinations %d, lines %d\n", count, all.lines);
  std::printf("words per line: p50 %d, p90 %d, max %d\n", Percentile(all.words, 50), Percentile(all.words, 90),
              all.words.empty() ? 0 : all.words.back());
  std::printf("lines whose words take fewer tricks than the table on some layout: %d; more: %d\n", all.fewer,
              all.more);
  for (const std::string& e : all.examples) std::printf("  %s\n", e.c_str());
  if (everyLine)
    for (const Found& f : found)
      for (const std::string& line : f.all) std::printf("%s\n", line.c_str());
  return 0;
}
