#include "app/batch.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/layout_table.h"
#include "layouts/masks.h"
#include "platform/memory.h"
#include "platform/text_output.h"
#include "scoring/contract.h"
#include "search/analysis.h"
#include "strategy/evaluate.h"
#include "strategy/results.h"
#include "strategy/payoff.h"
#include "strategy/strategy.h"
#include "ui/analysis_file.h"
#include "ui/entry.h"

namespace {

constexpr const char* kProgram = "quorvane-batch";
constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr long kMaxMemoryMib = 1L << 20;  // 1 TiB; anything above is a typing error

const char* const kUsage =
    "Usage: quorvane-batch [options] NORTH SOUTH\n"
    "       quorvane-batch [options] --stdin\n"
    "\n"
    "Analyses the play of one suit for North-South and writes the record that\n"
    "Quorvane appends to its analysis file (results table, strategy x goal\n"
    "table, tricks table, and the payoff table in the matchpoint and IMP\n"
    "analyses).\n"
    "\n"
    "NORTH and SOUTH are cards from AKQJT98765432 in any order and either case;\n"
    "10 may stand for T, - for a void hand, and x for a small card (each x\n"
    "becomes the lowest card neither hand holds, North's first). At most 9\n"
    "cards a hand, 5 to 12 together.\n"
    "\n"
    "Options:\n"
    "  --known-west N    known cards of West in the other suits (0..13)\n"
    "  --known-east N    known cards of East (0..13, at most 13 - West + N/S cards)\n"
    "  --matchpoint      matchpoint analysis\n"
    "  --imp CONTRACT    IMP analysis; CONTRACT is a level and C, D, H, S, N or NT,\n"
    "                    optionally followed by X or XX (3NT, 4S, 6HX, 2CXX)\n"
    "  --tricks N        tricks needed from the suit (with --imp)\n"
    "  --vulnerable      the contract is vulnerable (with --imp)\n"
    "  --stdin           read one combination a line: NORTH SOUTH [WEST EAST]\n"
    "  --json            one JSON object a combination instead of the text\n"
    "  --memory MIB      memory budget in MiB (default 1024)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 success, 2 bad usage or an impossible combination,\n"
    "3 not enough memory, 4 an internal error was reported.\n";

struct Settings {
  bool json = false;
  bool fromStdin = false;
  bool matchpoint = false;
  bool imp = false;
  bool vulnerable = false;
  Contract contract;
  int tricksNeeded = -1;  // -1: not given
  int knownWest = 0;
  int knownEast = 0;  // its upper bound depends on the hands
  std::size_t budget = mem::kDefaultBudget;
  std::vector<std::string> hands;
};

struct Combination {
  Holding north, south;
  int knownWest = 0, knownEast = 0;
};

BatchProbe g_probe = nullptr;

void ShowReport(std::FILE* err, std::string_view message) {
  std::fprintf(err, "Error:\n  %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(err);
}

void Complain(std::FILE* err, const std::string& context, const std::string& message) {
  std::fprintf(err, "%s: %s%s\n", kProgram, context.c_str(), message.c_str());
  std::fflush(err);
}

std::string Quoted(char c) {
  if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(c)));
  return buffer;
}

// A decimal number of at most seven digits; false for anything else.
bool ParseNumber(std::string_view text, long& value) {
  if (text.empty() || text.size() > 7) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string NotANumber(std::string_view what, std::string_view text) {
  return std::string(what) + ": '" + std::string(text) + "' is not a number";
}

std::string OutOfRange(std::string_view what, long value, long low, long high) {
  return std::string(what) + ": " + std::to_string(value) + " is out of range " +
         std::to_string(low) + ".." + std::to_string(high);
}

// A level 1..7, a denomination C, D, H, S, N or NT, then nothing, X or XX.
bool ParseContract(std::string_view text, Contract& contract) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t.size() < 2 || t[0] < '1' || t[0] > '7') return false;
  contract.level = static_cast<std::uint8_t>(t[0] - '0');
  std::size_t pos = 1;
  const std::string_view letters = DenominationLetters;
  const std::size_t d = letters.find(t[pos]);
  if (d == std::string_view::npos) return false;
  contract.denomination = static_cast<std::int8_t>(d);
  ++pos;
  if (d == 4 && pos < t.size() && t[pos] == 'T') ++pos;
  const std::string_view rest = std::string_view(t).substr(pos);
  if (rest.empty()) {
    contract.doubled = contract.redoubled = false;
  } else if (rest == "X") {
    contract.doubled = true;
    contract.redoubled = false;
  } else if (rest == "XX") {
    contract.doubled = contract.redoubled = true;
  } else {
    return false;
  }
  return true;
}

// The cards of one hand, highest first, and the number of x's in it.
std::string ParseHand(std::string_view text, const char* seat, Holding& cards, int& small) {
  cards.clear();
  small = 0;
  if (text == "-") return "";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == '1' && i + 1 < text.size() && text[i + 1] == '0') {
      c = 'T';
      ++i;
    }
    if (c == 'X') {
      ++small;
      continue;
    }
    if (kRanks.find(c) == std::string_view::npos)
      return "unknown character " + Quoted(text[i]) + " in " + seat + "'s cards \"" +
             std::string(text) + "\"";
    if (CardIn(c, cards)) return "card '" + std::string(1, c) + "' twice in " + seat + "'s cards";
    InsertCard(c, cards);
  }
  return "";
}

// The lowest card that neither hand holds; there is one whenever the two
// hold fewer than 13 cards.
char LowestFreeCard(const Holding& north, const Holding& south) {
  char card = '2';
  while (card != 'A' && (CardIn(card, north) || CardIn(card, south))) card = NextHigherOf(card);
  return card;
}

// Checks the combination as the entry dialogs do and fills in the x's.
std::string MakeCombination(std::string_view northText, std::string_view southText,
                            Combination& combination) {
  int northSmall = 0, southSmall = 0;
  std::string problem = ParseHand(northText, "North", combination.north, northSmall);
  if (problem.empty()) problem = ParseHand(southText, "South", combination.south, southSmall);
  if (!problem.empty()) return problem;
  for (char c : combination.north)
    if (CardIn(c, combination.south)) return "card '" + std::string(1, c) + "' in both hands";
  const std::size_t northCount = combination.north.size() + static_cast<std::size_t>(northSmall);
  const std::size_t southCount = combination.south.size() + static_cast<std::size_t>(southSmall);
  if (northCount > kMaxEntryCards)
    return "too many cards in North's hand: " + std::to_string(northCount) + " (at most " +
           std::to_string(kMaxEntryCards) + ")";
  if (southCount > kMaxEntryCards)
    return "too many cards in South's hand: " + std::to_string(southCount) + " (at most " +
           std::to_string(kMaxEntryCards) + ")";
  if (northCount + southCount < kMinPartnershipCards) return "N/S need at least 5 cards in suit";
  if (northCount + southCount > kMaxPartnershipCards) return "Defenders need at least one card";
  for (int i = 0; i < northSmall; ++i)
    InsertCard(LowestFreeCard(combination.north, combination.south), combination.north);
  for (int i = 0; i < southSmall; ++i)
    InsertCard(LowestFreeCard(combination.north, combination.south), combination.south);
  return "";
}

// The known counts with the limits of the entry dialogs.
std::string CheckKnownCounts(const Combination& combination) {
  if (combination.knownWest < 0 || combination.knownWest > 13)
    return OutOfRange("known West cards", combination.knownWest, 0, 13);
  const int nsCards = static_cast<int>(combination.north.size() + combination.south.size());
  const int eastHigh = std::min(13, 13 - combination.knownWest + nsCards);
  if (combination.knownEast < 0 || combination.knownEast > eastHigh)
    return OutOfRange("known East cards", combination.knownEast, 0, eastHigh);
  return "";
}

// The range that the analysis loop gives the tricks chooser.
std::string CheckTricksNeeded(const Settings& settings, const Combination& combination) {
  if (!settings.imp) return "";
  const int longest =
      static_cast<int>(std::max(combination.north.size(), combination.south.size()));
  const int low = std::max(longest + settings.contract.level - 7, 0);
  const int high = settings.contract.level + 6;
  if (settings.tricksNeeded < low || settings.tricksNeeded > high)
    return OutOfRange("tricks needed", settings.tricksNeeded, low, high);
  return "";
}

// ---- JSON ---------------------------------------------------------------

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(u));
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// "numerator":n,"denominator":d of value / total, reduced.
std::string FractionFields(std::int64_t value, std::int64_t total) {
  std::int64_t g = std::gcd(value < 0 ? -value : value, total);
  if (g == 0) g = 1;
  return "\"numerator\":" + std::to_string(value / g) + ",\"denominator\":" +
         std::to_string(total / g);
}

std::string Ratio(std::int64_t value, std::int64_t total, const char* name, double scale,
                  int decimals) {
  return FractionFields(value, total) + ",\"" + name + "\":" +
         Fixed(static_cast<double>(value) * scale / static_cast<double>(total), decimals);
}

bool GoalShown(const GoalLinesArray& goalLines, int goal) {
  return !goalLines[static_cast<std::size_t>(goal)].empty();
}

std::string ClassSide(const std::string& text, bool west) {
  const std::size_t split = text.find(" - ");
  if (split == std::string::npos) return "";
  return west ? text.substr(0, split) : text.substr(split + 3);
}

std::string JsonRecord(AnalysisContext& ctx, const Settings& settings, const Combination& combination,
                       const BestTotalsArray& best, const LineTableArray& lines,
                       const GoalLinesArray& goalLines, const std::string& special) {
  const std::int64_t total = TotalWeight(ctx);
  std::string j = "{";
  j += "\"combination\":" + JsonString(combination.north + " - " + combination.south);
  j += ",\"north\":" + JsonString(combination.north);
  j += ",\"south\":" + JsonString(combination.south);
  j += ",\"knownWest\":" + std::to_string(combination.knownWest);
  j += ",\"knownEast\":" + std::to_string(combination.knownEast);
  j += ",\"mode\":";
  j += settings.imp ? "\"imp\"" : settings.matchpoint ? "\"matchpoint\"" : "\"standard\"";
  if (settings.imp) {
    const Contract& c = settings.contract;
    j += ",\"contract\":{\"text\":" + JsonString(ContractFileText(c)) +
         ",\"level\":" + std::to_string(c.level) + ",\"denomination\":\"" +
         DenominationLetters[c.denomination] + "\",\"doubled\":" + (c.doubled ? "true" : "false") +
         ",\"redoubled\":" + (c.redoubled ? "true" : "false") +
         ",\"vulnerable\":" + (c.vulnerable ? "true" : "false") + "}";
    j += ",\"tricksNeeded\":" + std::to_string(settings.tricksNeeded);
  } else {
    j += ",\"contract\":null,\"tricksNeeded\":null";
  }
  j += ",\"totalWeight\":" + std::to_string(total);

  j += ",\"goals\":[";
  bool first = true;
  for (int g = 10; g >= 1; --g) {
    if (!GoalShown(goalLines, g)) continue;
    if (!first) j += ',';
    first = false;
    j += "{\"goal\":" + std::to_string(g) + "," +
         Ratio(best[static_cast<std::size_t>(g)], total, "percent", 100.0, 4) +
         ",\"lines\":" + JsonString(goalLines[static_cast<std::size_t>(g)]) + "}";
  }
  j += "]";
  j += ",\"expectedTricks\":{" + Ratio(best[0], total, "value", 1.0, 4) +
       ",\"lines\":" + JsonString(goalLines[0]) + "}";
  j += ",\"specialBest\":" + JsonString(special);

  const bool withPayoffs = settings.matchpoint || settings.imp;
  j += ",\"lines\":[";
  first = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Strategy* s = lines[i];
    if (!s || !s->goals) continue;
    if (!first) j += ',';
    first = false;
    j += "{\"letter\":\"" + std::string(1, static_cast<char>('A' + i)) + "\"";
    j += ",\"firstCard\":" + JsonString(std::string(1, s->card));
    j += ",\"expectedTricks\":{" + Ratio(s->goals->element[0], total, "value", 1.0, 4) + "}";
    j += ",\"goals\":[";
    bool firstGoal = true;
    for (int g = 10; g >= 1; --g) {
      if (!GoalShown(goalLines, g)) continue;
      if (!firstGoal) j += ',';
      firstGoal = false;
      j += "{\"goal\":" + std::to_string(g) + "," +
           Ratio(s->goals->element[g], total, "percent", 100.0, 4) + "}";
    }
    j += "],\"goalTotals\":[";
    for (int e = 0; e <= 10; ++e) {
      if (e > 0) j += ',';
      j += std::to_string(s->goals->element[e]);
    }
    j += "]";
    if (withPayoffs) {
      j += ",\"payoffs\":[";
      bool firstPayoff = true;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k]) continue;
        if (!firstPayoff) j += ',';
        firstPayoff = false;
        const std::int32_t value = GetValue(ctx, *s, *lines[k]);
        j += "{\"against\":\"" + std::string(1, static_cast<char>('A' + k)) + "\"," +
             (settings.imp ? Ratio(value, total, "imps", 1.0, 4)
                           : Ratio(value, total, "percent", 100.0, 2)) +
             "}";
      }
      j += "]";
    }
    j += "}";
  }
  j += "]";

  j += ",\"layoutClasses\":[";
  const char limit = SmallCardLimit(ctx);
  const int unknown = static_cast<int>(UnknownCards(ctx).size());
  LayoutMask c = ClassFirst(ctx, 0, limit);
  first = true;
  do {
    if (!first) j += ',';
    first = false;
    // At its natural width the class text is not padded.
    const std::string text = ClassText(ctx, c, unknown + 3, limit);
    j += "{\"west\":" + JsonString(ClassSide(text, true)) +
         ",\"east\":" + JsonString(ClassSide(text, false)) + "," +
         Ratio(ClassWeight(ctx, c, limit), total, "percent", 100.0, 4);
    std::string cells, values;
    for (const Strategy* s : lines) {
      if (!s) continue;
      const std::uint8_t value = ClassValue(ctx, c, LayoutsOf(ctx, *s), limit, ClassConsistent(ctx, c, limit));
      cells += ValueChar(value);
      if (!values.empty()) values += ',';
      values += value <= 13 ? std::to_string(value) : std::string("null");
    }
    j += ",\"cells\":" + JsonString(cells) + ",\"values\":[" + values + "]}";
    c = NextClass(ctx, c, limit);
  } while (c != 0);
  j += "]}";
  return j;
}

// ---- one combination ----------------------------------------------------

Problem ProblemOf(const Settings& settings, const Combination& combination) {
  Problem problem;
  problem.north = combination.north;
  problem.south = combination.south;
  problem.knownWest = combination.knownWest;
  problem.knownEast = combination.knownEast;
  problem.scoring = settings.imp          ? Scoring::kImp
                    : settings.matchpoint ? Scoring::kMatchpoint
                                          : Scoring::kStandard;
  problem.contract = settings.contract;
  problem.tricksNeeded = settings.tricksNeeded;
  return problem;
}

int Analyse(AnalysisContext& ctx, const Settings& settings, const Combination& combination,
            const std::string& context, std::FILE* out, std::FILE* err) {
  const int reportsBefore = ctx.reports.Count();
  AnalysisResult result = RunAnalysis(ctx, ProblemOf(settings, combination));
  const BestTotalsArray& best = result.best;
  const LineTableArray& lines = result.lineTable;
  const GoalLinesArray& goalLines = result.goalLines;
  const std::string& special = result.specialBest;
  if (!result.complete) {
    ReleaseResult(ctx, result);
    if (!context.empty()) Complain(err, context, combination.north + " - " + combination.south);
    std::fputs(
        "Not enough memory for evaluating this\n"
        "suit combination. You may try a\n"
        "similar suit combination using more\n"
        "sequential cards in each hand.\n",
        err);
    std::fflush(err);
    return ctx.reports.Count() != reportsBefore ? kBatchInternal : kBatchMemory;
  }
  if (g_probe) g_probe(ctx);
  if (settings.json) {
    const std::string record = JsonRecord(ctx, settings, combination, best, lines, goalLines, special);
    std::fprintf(out, "%s\n", record.c_str());
  } else {
    StringOut text("\n");
    const RecordOptions options{true, true, true, false};
    WriteAnalysisRecord(ctx, text, options, combination.north + " - " + combination.south,
                        combination.knownWest, combination.knownEast, best, lines, goalLines,
                        special, settings.contract, settings.tricksNeeded);
    std::fwrite(text.Text().data(), 1, text.Text().size(), out);
  }
  std::fflush(out);
  ReleaseResult(ctx, result);
  return ctx.reports.Count() != reportsBefore ? kBatchInternal : kBatchOk;
}

// Checks and analyses one combination; the known counts come with it.
int Run(AnalysisContext& ctx, const Settings& settings, std::string_view north, std::string_view south,
        int knownWest, int knownEast, const std::string& context, std::FILE* out,
        std::FILE* err) {
  Combination combination;
  std::string problem = MakeCombination(north, south, combination);
  combination.knownWest = knownWest;
  combination.knownEast = knownEast;
  if (problem.empty()) problem = CheckKnownCounts(combination);
  if (problem.empty()) problem = CheckTricksNeeded(settings, combination);
  if (!problem.empty()) {
    Complain(err, context, problem);
    return kBatchUsage;
  }
  return Analyse(ctx, settings, combination, context, out, err);
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

int RunLines(AnalysisContext& ctx, const Settings& settings, std::FILE* in, std::FILE* out, std::FILE* err) {
  int worst = kBatchOk;
  long number = 0;
  std::string line;
  for (;;) {
    line.clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) break;
    ++number;
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty()) continue;
    const std::string context = "line " + std::to_string(number) + ": ";
    int status = kBatchOk;
    if (fields.size() != 2 && fields.size() != 4) {
      Complain(err, context, "expected NORTH SOUTH, optionally followed by the two known counts");
      status = kBatchUsage;
    } else {
      long west = settings.knownWest;
      long east = settings.knownEast;
      if (fields.size() == 4 && !ParseNumber(fields[2], west)) {
        Complain(err, context, NotANumber("known West cards", fields[2]));
        status = kBatchUsage;
      } else if (fields.size() == 4 && !ParseNumber(fields[3], east)) {
        Complain(err, context, NotANumber("known East cards", fields[3]));
        status = kBatchUsage;
      } else {
        status = Run(ctx, settings, fields[0], fields[1], static_cast<int>(west),
                     static_cast<int>(east), context, out, err);
      }
    }
    worst = std::max(worst, status);
    if (c == EOF) break;
  }
  return worst;
}

// ---- options ------------------------------------------------------------

enum class Parse { kRun, kDone, kFailed };

Parse ParseArguments(int argc, char** argv, Settings& settings, std::FILE* out, std::FILE* err) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      settings.hands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg;
    std::string_view value;
    bool hasValue = false;
    const std::size_t eq = arg.find('=');
    if (arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    const auto flag = [&](bool& target) {
      if (hasValue) {
        Complain(err, "", "option " + std::string(name) + " takes no value");
        return false;
      }
      target = true;
      return true;
    };
    const auto needValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= argc) {
        Complain(err, "", "option " + std::string(name) + " needs a value");
        return false;
      }
      value = argv[++i];
      return true;
    };
    const auto number = [&](long low, long high, long& result) {
      if (!needValue()) return false;
      if (!ParseNumber(value, result)) {
        Complain(err, "", NotANumber(name, value));
        return false;
      }
      if (result < low || result > high) {
        Complain(err, "", OutOfRange(name, result, low, high));
        return false;
      }
      return true;
    };
    long n = 0;
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, out);
      return Parse::kDone;
    } else if (name == "--version") {
      std::fprintf(out, "%s %s\n", kProgram, kBatchVersion);
      return Parse::kDone;
    } else if (name == "--json") {
      if (!flag(settings.json)) return Parse::kFailed;
    } else if (name == "--stdin") {
      if (!flag(settings.fromStdin)) return Parse::kFailed;
    } else if (name == "--matchpoint") {
      if (!flag(settings.matchpoint)) return Parse::kFailed;
    } else if (name == "--vulnerable") {
      if (!flag(settings.vulnerable)) return Parse::kFailed;
    } else if (name == "--known-west") {
      if (!number(0, 13, n)) return Parse::kFailed;
      settings.knownWest = static_cast<int>(n);
    } else if (name == "--known-east") {
      if (!number(0, 13, n)) return Parse::kFailed;
      settings.knownEast = static_cast<int>(n);
    } else if (name == "--tricks") {
      if (!number(0, 13, n)) return Parse::kFailed;
      settings.tricksNeeded = static_cast<int>(n);
    } else if (name == "--memory") {
      if (!number(1, kMaxMemoryMib, n)) return Parse::kFailed;
      settings.budget = static_cast<std::size_t>(n) * kMebibyte;
    } else if (name == "--imp") {
      if (!needValue()) return Parse::kFailed;
      if (!ParseContract(value, settings.contract)) {
        Complain(err, "",
                 "bad contract '" + std::string(value) +
                     "': give a level 1-7 and C, D, H, S, N or NT, optionally X or XX");
        return Parse::kFailed;
      }
      settings.imp = true;
    } else {
      Complain(err, "", "unknown option '" + std::string(arg) + "' (see --help)");
      return Parse::kFailed;
    }
  }

  std::string problem;
  if (settings.matchpoint && settings.imp)
    problem = "--matchpoint and --imp cannot be used together";
  else if (settings.imp && settings.tricksNeeded < 0)
    problem = "--imp needs --tricks N";
  else if (!settings.imp && settings.tricksNeeded >= 0)
    problem = "--tricks needs --imp";
  else if (!settings.imp && settings.vulnerable)
    problem = "--vulnerable needs --imp";
  else if (settings.fromStdin && !settings.hands.empty())
    problem = "--stdin takes no NORTH SOUTH arguments";
  else if (!settings.fromStdin && settings.hands.size() != 2)
    problem = "expected NORTH and SOUTH (see --help)";
  if (!problem.empty()) {
    Complain(err, "", problem);
    return Parse::kFailed;
  }
  settings.contract.vulnerable = settings.vulnerable;
  return Parse::kRun;
}

}  // namespace

void SetBatchProbe(BatchProbe probe) { g_probe = probe; }

int RunBatch(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return RunBatch(argc, argv, stdin, out, err);
}

int RunBatch(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  Settings settings;
  const Parse parsed = ParseArguments(argc, argv, settings, out, err);
  if (parsed == Parse::kDone) {
    std::fflush(out);
    return kBatchOk;
  }
  if (parsed == Parse::kFailed) return kBatchUsage;

  AnalysisContext ctx;
  ctx.memory.SetLimit(settings.budget);
  ctx.reports.SetHook([err](std::string_view message) { ShowReport(err, message); });
  const std::size_t heldBefore = ctx.memory.Held();

  int status = kBatchOk;
  if (settings.fromStdin) {
    status = RunLines(ctx, settings, in, out, err);
  } else {
    status = Run(ctx, settings, settings.hands[0], settings.hands[1], settings.knownWest,
                 settings.knownEast, "", out, err);
  }

  DisposeSpareNodes(ctx);
  if (ctx.memory.Held() != heldBefore)
    ctx.reports.Report("Er lekt geheugen! (" +
                       std::to_string(static_cast<long long>(ctx.memory.Held()) -
                                      static_cast<long long>(heldBefore)) +
                       ")");
  if (ctx.reports.Count() != 0) status = std::max(status, kBatchInternal);
  return status;
}
