/*
 * Turns the command line into BatchSettings and supplies the help text, both from the one table
 * kOptions. ParseBatchArguments takes the words in order, looks each option up and lets TakeOption
 * store its value in the way its Takes kind asks for; other words are collected as hands. Rules
 * between options are checked by CombinedProblem after the last word, so options may come in any
 * order. The parsers of single values return a message, or "" for success, and leave the printing
 * to their caller. TakeCondition takes its key without dashes, so the same code serves conditions
 * written as KEY=VALUE. Defaults that depend on the machine are resolved only when Budget, Threads
 * or Jobs is called.
 */
#include "app/batch_options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <span>

#include "app/batch.h"
#include "app/batch_messages.h"
#include "app/batch_scan.h"
#include "layouts/length_set.h"
#include "search/choices.h"
#include "platform/workers.h"

namespace {

// Held in 64 bits whatever the width of size_t. The upper end of --memory in the table and the
// conversion in Budget are both worked out from it and should go on sharing it.
constexpr std::uint64_t kSizeMax = std::numeric_limits<std::size_t>::max();
// Caps --threads and --jobs and also the defaults taken from the number of cores, so a machine
// with 300 cores gets 256.
constexpr int kMaxThreads = 256;

// How an option's value is read. A kFlag takes none; kHelp and kVersion end the parsing before
// TakeOption is reached; the remaining kinds need a value, after "=" or as the next word.
enum class Takes { kFlag, kNumber, kContract, kCondition, kPlay, kPart, kHelp, kVersion };

// One row of the option table. A kFlag row must set flag and a kNumber row must set number,
// because TakeOption writes through them without a check. The limits low and high, both inclusive,
// are read for kNumber rows only.
struct OptionEntry {
  std::string_view name;
  std::string_view alias;     // a short name, or empty
  std::string_view argument;  // the value's name in the help text
  Takes takes;
  bool BatchSettings::*flag = nullptr;
  int BatchSettings::*number = nullptr;
  long low = 0, high = 0;
  // Continuation lines are indented to the description column.
  std::string_view help;
};

// In the order of the help text.
constexpr OptionEntry kOptions[] = {
    {"--known-west", "", "N", Takes::kNumber, nullptr, &BatchSettings::knownWest, 0, 13,
     "known cards of West in the other suits (0..13)"},
    {"--known-east", "", "N", Takes::kNumber, nullptr, &BatchSettings::knownEast, 0, 13,
     "known cards of East (0..13, at most 13 - West + N/S cards)"},
    {"--west-length", "", "SET", Takes::kCondition, nullptr, nullptr, 0, 0,
     "West's possible lengths in the suit: a number (3), a range\n"
     "(2-4), a list (1,3,5), odd or even"},
    {"--west-has", "", "CARDS", Takes::kCondition, nullptr, nullptr, 0, 0,
     "defenders' cards known to be with West"},
    {"--east-has", "", "CARDS", Takes::kCondition, nullptr, nullptr, 0, 0,
     "defenders' cards known to be with East"},
    {"--entries-north", "", "N", Takes::kCondition, nullptr, nullptr, 0, 0,
     "times declarer can reach North from outside the suit\n"
     "(0..9, or unlimited: the default)"},
    {"--entries-south", "", "N", Takes::kCondition, nullptr, nullptr, 0, 0,
     "the same for South"},
    {"--start", "", "HAND", Takes::kCondition, nullptr, nullptr, 0, 0,
     "the hand declarer is in when the suit is first led:\n"
     "north, south or either (the default)"},
    {"--matchpoint", "", "", Takes::kFlag, &BatchSettings::matchpoint, nullptr, 0, 0,
     "matchpoint analysis"},
    {"--imp", "", "CONTRACT", Takes::kContract, nullptr, nullptr, 0, 0,
     "IMP analysis; CONTRACT is a level and C, D, H, S, N or NT,\n"
     "optionally followed by X or XX (3NT, 4S, 6HX, 2CXX)"},
    {"--tricks", "", "N", Takes::kNumber, nullptr, &BatchSettings::tricksNeeded, 0, 13,
     "tricks needed from the suit (with --imp)"},
    {"--vulnerable", "", "", Takes::kFlag, &BatchSettings::vulnerable, nullptr, 0, 0,
     "the contract is vulnerable (with --imp)"},
    {"--stdin", "", "", Takes::kFlag, &BatchSettings::fromStdin, nullptr, 0, 0,
     "read one combination a line: NORTH SOUTH [WEST EAST];\n"
     "blank lines are skipped, and so is a word starting with #\n"
     "and the rest of its line. After the hands and counts, words\n"
     "KEY=VALUE set the line's own conditions, the keys being the\n"
     "six options above without their dashes, each once; a key\n"
     "replaces that option for the line:\n"
     "AQ2 543 west-has=K entries-south=1"},
    {"--scan", "", "N", Takes::kNumber, nullptr, &BatchSettings::scan, 1, 8,
     "every combination with N unknown cards (1..8) instead of\n"
     "NORTH SOUTH: each set of 13 - N ranks with each split\n"
     "between North and South (at most 9 a hand), numbered as\n"
     "lines from 1 (see docs/json.md)"},
    {"--part", "", "I/K", Takes::kPart, nullptr, nullptr, 0, 0,
     "with --scan, only combinations I, I + K, I + 2K, ..."},
    {"--jobs", "", "N", Takes::kNumber, nullptr, &BatchSettings::jobs, 1, kMaxThreads,
     "with --scan, the analyses run side by side (default: one\n"
     "per core, each with one thread); each has its own memory\n"
     "budget"},
    {"--line-numbers", "", "", Takes::kFlag, &BatchSettings::lineNumbers, nullptr, 0, 0,
     "with --stdin, \"# line N\" before each text record"},
    {"--explain", "", "", Takes::kFlag, &BatchSettings::explain, nullptr, 0, 0,
     "each line in words after the results table, and where lines\n"
     "that begin alike part; with --json also each line's play\n"
     "tree"},
    {"--choices", "", "", Takes::kFlag, &BatchSettings::choices, nullptr, 0, 0,
     "with the record, the table of the first card's choices: each\n"
     "card that may be played, its hand, its best chance for each\n"
     "goal of the results table and its best expected tricks\n"
     "(* the best of each column)"},
    {"--after", "", "PLAY", Takes::kPlay, nullptr, nullptr, 0, 0,
     "with --choices, the choices of the card after PLAY, the\n"
     "cards played so far in order, as the walk writes them:\n"
     "\"4 5 9 10 3\", - for a show-out"},
    {"--json", "", "", Takes::kFlag, &BatchSettings::json, nullptr, 0, 0,
     "one JSON object a combination instead of the text; with\n"
     "--stdin also one for a line that fails (see docs/json.md)"},
    {"--memory", "", "MIB", Takes::kNumber, nullptr, &BatchSettings::memoryMib, 1,
     LargestMemoryMib(kSizeMax),
     "memory budget in MiB (default 1024)"},
    {"--threads", "", "N", Takes::kNumber, nullptr, &BatchSettings::threads, 1, kMaxThreads,
     "threads for one analysis (default: all cores; with --scan\n"
     "1); the results are the same for any number"},
    {"--help", "-h", "", Takes::kHelp, nullptr, nullptr, 0, 0, "this text"},
    {"--version", "", "", Takes::kVersion, nullptr, nullptr, 0, 0, "the version"},
};

// Must exceed the longest left part. "  --west-length SET" and "  --entries-north N" take 19
// characters, which leaves one blank before the description.
constexpr std::size_t kHelpColumn = 20;

const char* const kUsageHead =
    "Usage: quorvane-batch [options] NORTH SOUTH\n"
    "       quorvane-batch [options] --stdin\n"
    "       quorvane-batch [options] --scan N\n"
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
    "Options:\n";

const char* const kUsageTail =
    "\n"
    "Exit status: 0 success, 2 bad usage or an impossible combination,\n"
    "3 not enough memory, 4 an internal error was reported, 5 a write to\n"
    "standard output failed (a full disk, a closed output, a reader that went\n"
    "away), 6 standard input could not be read. With --stdin or --scan the\n"
    "worst status of all lines counts.\n";

std::string UsageText() {
  std::string text = kUsageHead;
  for (const OptionEntry& option : kOptions) {
    std::string left = "  ";
    if (!option.alias.empty()) left += std::string(option.alias) + ", ";
    left += option.name;
    if (!option.argument.empty()) left += " " + std::string(option.argument);
    // Pads the left part to the column, but would also cut off a longer one; a new option with a
    // long name needs a larger kHelpColumn.
    left.resize(kHelpColumn, ' ');
    std::string_view help = option.help;
    // Each line break in the help ends one output line. After the first, the left part is only
    // blanks, so the continuation lines stand under the description. The last piece has no break
    // and is added after the loop.
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      text += left + std::string(help.substr(0, end)) + "\n";
      left.assign(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += left + std::string(help) + "\n";
  }
  return text + kUsageTail;
}

// Names must match in full; abbreviations are not recognised. The pointer leads into kOptions
// itself, and ParseBatchArguments relies on that to work out the row's index.
const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& option : kOptions)
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  return nullptr;
}

// A level 1..7, a denomination C, D, H, S, N or NT, then nothing, X or XX.
bool ParseContract(std::string_view text, Contract& contract) {
  // Works on an upper-case copy, so "3nt" reads like "3NT". Fields are filled in as the parts are
  // recognised, so after a false the contract may be half written and must not be used.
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
  // Index 4 is N, the only denomination that may be followed by a T. "3NT" and "3N" therefore give
  // the same contract, while "4ST" leaves a "T" over and is refused.
  if (d == 4 && pos < t.size() && t[pos] == 'T') ++pos;
  const std::string_view rest = std::string_view(t).substr(pos);
  if (rest.empty()) {
    contract.doubled = contract.redoubled = false;
  } else if (rest == "X") {
    contract.doubled = true;
    contract.redoubled = false;
  } else if (rest == "XX") {
    // A redoubled contract carries both flags: "2CXX" gives level 2, clubs, doubled and redoubled.
    contract.doubled = contract.redoubled = true;
  } else {
    return false;
  }
  return true;
}

// The words of the command line after the program's name, one at a time.
class Words {
 public:
  // With argc of 0 or 1 both ends are argv + 1 and the span is empty. The words are not copied, so
  // argv must outlive this object and the views it hands out.
  Words(int argc, char** argv) : words_(argv + 1, argv + (argc > 1 ? argc : 1)) {}
  bool Done() const { return next_ >= words_.size(); }
  // Only to be called while Done() is false; it does not check the end itself.
  std::string_view Next() { return words_[next_++]; }

 private:
  std::span<char*> words_;
  std::size_t next_ = 0;
};

// An option word: "--name", "-h" or "--name=value".
struct OptionWord {
  std::string_view name, value;
  bool hasValue = false;
};

// Splits at the first "=", so a value may contain more of them. Only names with two dashes are
// split: "-h=x" stays whole and is then an unknown option. "--after=" counts as having a value, an
// empty one.
OptionWord SplitOption(std::string_view arg) {
  const std::size_t eq = arg.find('=');
  if (arg.substr(0, 2) == "--" && eq != std::string_view::npos)
    return {arg.substr(0, eq), arg.substr(eq + 1), true};
  return {arg, {}, false};
}

// Stores one option with its value; false after a message.
bool TakeOption(const OptionEntry& option, OptionWord word, Words& words, BatchSettings& settings,
                std::FILE* err) {
  const std::string name(word.name);
  if (option.takes == Takes::kFlag) {
    if (word.hasValue) {
      Complain(err, "", "option " + name + " takes no value");
      return false;
    }
    settings.*option.flag = true;
    return true;
  }
  if (!word.hasValue) {
    if (words.Done()) {
      Complain(err, "", "option " + name + " needs a value");
      return false;
    }
    // The next word is taken whatever it looks like, even with a leading dash. This lets
    // "--west-has -" or "--tricks -1" reach the value's own parser, but also means that in
    // "--tricks --json" the second word is read as the number and refused.
    word.value = words.Next();
  }
  if (option.takes == Takes::kCondition) {
    // Dropping the two dashes turns the option into its key: "--west-has" becomes "west-has". This
    // needs every kCondition row to have a name with two dashes and no alias. The full name goes
    // along for the messages.
    const std::string problem = TakeCondition(word.name.substr(2), word.value, name,
                                              settings.conditions, settings.entries);
    if (problem.empty()) return true;
    Complain(err, "", problem);
    return false;
  }
  if (option.takes == Takes::kPlay) {
    const std::string problem = ParsePlay(word.value, settings.after);
    if (!problem.empty()) {
      Complain(err, "", name + ": " + problem);
      return false;
    }
    // Remembered apart from the play itself, so that CombinedProblem can refuse --after without
    // --choices whatever the play contains.
    settings.afterGiven = true;
    return true;
  }
  if (option.takes == Takes::kPart) {
    const std::string problem = ParsePart(name, word.value, settings.partIndex,
                                          settings.partCount);
    if (problem.empty()) return true;
    Complain(err, "", problem);
    return false;
  }
  if (option.takes == Takes::kContract) {
    if (!ParseContract(word.value, settings.contract)) {
      Complain(err, "",
               "bad contract '" + std::string(word.value) +
                   "': give a level 1-7 and C, D, H, S, N or NT, optionally X or XX");
      return false;
    }
    // Giving a contract is what selects the IMP analysis; no separate flag exists for it.
    settings.imp = true;
    return true;
  }
  long n = 0;
  const NumberParse parse = ParseNumber(word.value, n);
  if (parse == NumberParse::kNotANumber) {
    Complain(err, "", NotANumber(name, word.value));
    return false;
  }
  if (parse == NumberParse::kTooBig) {
    // The parsed number was capped on the way, so the message repeats the user's digits instead,
    // without their leading zeros.
    Complain(err, "", OutOfRange(name, WithoutLeadingZeros(word.value), option.low, option.high));
    return false;
  }
  if (n < option.low || n > option.high) {
    Complain(err, "", OutOfRange(name, n, option.low, option.high));
    return false;
  }
  settings.*option.number = static_cast<int>(n);
  return true;
}

// The options that only make sense together, and the hands.
std::string CombinedProblem(const BatchSettings& settings) {
  if (settings.matchpoint && settings.imp) return "--matchpoint and --imp cannot be used together";
  // A negative tricksNeeded means that --tricks was not given. Zero is a real value, as "--tricks
  // 0" is within the option's range.
  if (settings.imp && settings.tricksNeeded < 0) return "--imp needs --tricks N";
  if (!settings.imp && settings.tricksNeeded >= 0) return "--tricks needs --imp";
  if (!settings.imp && settings.vulnerable) return "--vulnerable needs --imp";
  if (settings.scan > 0 && settings.fromStdin) return "--scan and --stdin cannot be used together";
  if (settings.scan > 0 && !settings.hands.empty()) return "--scan takes no NORTH SOUTH arguments";
  if (settings.scan == 0 && settings.partCount > 1) return "--part needs --scan";
  if (settings.scan == 0 && settings.jobs > 0) return "--jobs needs --scan";
  if (settings.lineNumbers && !settings.fromStdin) return "--line-numbers needs --stdin";
  if (settings.afterGiven && !settings.choices) return "--after needs --choices";
  if (settings.fromStdin && !settings.hands.empty())
    return "--stdin takes no NORTH SOUTH arguments";
  // Only a plain run needs hands, and exactly two of them. This comes last because --scan and
  // --stdin have refused any hands above.
  if (!settings.fromStdin && settings.scan == 0 && settings.hands.size() != 2)
    return "expected NORTH and SOUTH (see --help)";
  return "";
}

}  // namespace

namespace {

// Cards from AKQJT98765432 in any order and either case, 10 for T, each once.
std::string ParseCards(std::string_view text, std::string_view what, Holding& cards) {
  // Starts from nothing, so an earlier value is replaced rather than added to. After an error the
  // cards read before it remain in the result.
  cards.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    // Two characters make one card: "q10" gives Q and T. A 1 without a 0 behind it falls through
    // to the unknown character message.
    if (c == '1' && i + 1 < text.size() && text[i + 1] == '0') {
      c = 'T';
      ++i;
    }
    if (kRanks.find(c) == std::string_view::npos)
      return std::string(what) + ": unknown character " + Quoted(text[i]) + " in \"" +
             std::string(text) + "\"";
    if (CardIn(c, cards)) return std::string(what) + ": card '" + std::string(1, c) + "' twice";
    InsertCard(c, cards);
  }
  return "";
}

std::string ParseEntries(std::string_view text, std::string_view what, int& entries) {
  // Must be written exactly like this, in lower case, unlike the hands of --start, which may be in
  // either case.
  if (text == "unlimited") {
    entries = kUnlimitedEntries;
    return "";
  }
  long n = 0;
  switch (ParseNumber(text, n)) {
    case NumberParse::kNotANumber:
      return std::string(what) + ": '" + std::string(text) +
             "' is not a number of entries (0..9 or unlimited)";
    case NumberParse::kTooBig:
      return OutOfRange(what, WithoutLeadingZeros(text), 0, kMaxEntries);
    case NumberParse::kOk:
      break;
  }
  // Only the upper end needs a test, as ParseNumber accepts digits alone and so cannot give a
  // negative number.
  if (n > kMaxEntries) return OutOfRange(what, n, 0, kMaxEntries);
  entries = static_cast<int>(n);
  return "";
}

std::string ParseStart(std::string_view text, std::string_view what, Seat& start) {
  // Compared in lower case, while the message repeats the word as the user wrote it. "either" is
  // stored as kNone.
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "north") start = kNorth;
  else if (lower == "south") start = kSouth;
  else if (lower == "either") start = kNone;
  else
    return std::string(what) + ": '" + std::string(text) + "' is not north, south or either";
  return "";
}

}  // namespace

// Sets the one condition that `key` names and gives "" or the message. `what` serves only the
// messages, so each caller can name the condition as its user wrote it. An unknown key changes
// nothing and gives kNoSuchCondition.
std::string TakeCondition(std::string_view key, std::string_view value, std::string_view what,
                          LayoutConditions& conditions, EntryLimits& entries) {
  if (key == "west-length") {
    if (ParseLengthSet(value, conditions.westLengths)) return "";
    return std::string(what) + ": '" + std::string(value) +
           "' is not a set of lengths (3, 2-4, 1,3,5, odd or even)";
  }
  if (key == "west-has") return ParseCards(value, what, conditions.westHas);
  if (key == "east-has") return ParseCards(value, what, conditions.eastHas);
  if (key == "entries-north") return ParseEntries(value, what, entries.north);
  if (key == "entries-south") return ParseEntries(value, what, entries.south);
  if (key == "start") return ParseStart(value, what, entries.start);
  return std::string(kNoSuchCondition);
}

std::size_t BatchSettings::Budget() const {
  return static_cast<std::size_t>(MemoryBudgetBytes(memoryMib, kSizeMax));
}

// The analyses of --scan run side by side, one per core: more threads in
// each would only wait for one another.
int BatchSettings::Threads() const {
  // A number given with --threads counts even with --scan; the single thread is only the default
  // there.
  if (threads > 0) return threads;
  return scan > 0 ? 1 : std::min(HardwareThreads(), kMaxThreads);
}

// Without --jobs one analysis for each core, up to the cap. A jobs value of 0 stands for not
// given, as the option's own range starts at 1.
int BatchSettings::Jobs() const { return jobs > 0 ? jobs : std::min(HardwareThreads(), kMaxThreads); }

// Accepts decimal digits only: no sign, no blanks, and not an empty text. For kTooBig `value`
// holds the cap and not the number, so callers must look at the result before they use it.
NumberParse ParseNumber(std::string_view text, long& value) {
  if (text.empty()) return NumberParse::kNotANumber;
  bool tooBig = false;
  value = 0;
  for (char c : text) {
    // Reading goes on after the cap is reached, so a long run of digits with a letter at its end
    // is reported as not a number and not as too big.
    if (c < '0' || c > '9') return NumberParse::kNotANumber;
    value = value * 10 + (c - '0');
    if (value > kLargestNumber) {
      tooBig = true;
      value = kLargestNumber;  // keeps the sum from overflowing; the digits still count
    }
  }
  return tooBig ? NumberParse::kTooBig : NumberParse::kOk;
}

// "007" becomes "7", and a text of zeros only becomes "0" rather than nothing.
std::string WithoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

ParseOutcome ParseBatchArguments(int argc, char** argv, BatchSettings& settings, std::FILE* out,
                                 std::FILE* err) {
  Words words(argc, argv);
  bool optionsEnded = false;
  // A second value would silently win over the first, which is rarely what
  // was meant.
  bool given[std::size(kOptions)] = {};
  while (!words.Done()) {
    const std::string_view arg = words.Next();
    // A single "-" is shorter than two characters and so passes as a hand, the void, instead of an
    // option. How many hands there are is checked only at the end.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      settings.hands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      // Every later word is a hand, whatever it starts with. The first "--" itself is dropped.
      optionsEnded = true;
      continue;
    }
    const OptionWord word = SplitOption(arg);
    const OptionEntry* option = FindOption(word.name);
    if (!option) {
      Complain(err, "", "unknown option '" + std::string(arg) + "' (see --help)");
      return ParseOutcome::kFailed;
    }
    // Help and version act as soon as they are met: a mistake in an earlier word has already ended
    // the parsing, and later words are not looked at. Neither goes through CombinedProblem, so
    // "--imp 3NT --help" still prints the help.
    if (option->takes == Takes::kHelp) {
      std::fputs(UsageText().c_str(), out);
      return ParseOutcome::kDone;
    }
    if (option->takes == Takes::kVersion) {
      std::fprintf(out, "%s %s\n", kBatchProgram, kBatchVersion);
      return ParseOutcome::kDone;
    }
    // The pointer's distance from the start of the table is the row number.
    bool& seen = given[static_cast<std::size_t>(option - kOptions)];
    if (seen) {
      Complain(err, "", "option " + std::string(option->name) + " given twice");
      return ParseOutcome::kFailed;
    }
    seen = true;
    if (!TakeOption(*option, word, words, settings, err)) return ParseOutcome::kFailed;
  }
  const std::string problem = CombinedProblem(settings);
  if (!problem.empty()) {
    Complain(err, "", problem);
    return ParseOutcome::kFailed;
  }
  // Copied only now, because --vulnerable may stand before or after --imp and ParseContract does
  // not set this field.
  settings.contract.vulnerable = settings.vulnerable;
  return ParseOutcome::kRun;
}
