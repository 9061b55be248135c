// Every combination with N unknown cards: each set of 13 - N North-South
// ranks, with every split of it between North and South, analysed in a
// process of its own (so that one that runs too long can be stopped and its
// peak resident memory read), T at a time. Prints the distribution of the
// times, the slowest combinations with their peak memory, and a hash of all
// the records, so that two versions can be compared in one run; --records
// writes each combination's record hash to a file for a comparison on the
// combinations both versions finished.
#include "scan.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cards/cards.h"
#include "platform/text_output.h"
#include "search/analysis.h"
#include "search/choices.h"
#include "ui/analysis_file.h"

namespace {

// ParseScan writes the command line over these defaults. RunAll and the forked children then only
// read them. `second` and `third` have an effect only when `choices` is set.
struct ScanSettings {
  int unknown = 8;
  // hardware_concurrency may give 0 when the count is not known, hence the floor of 1.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int threads = 1;  // of each analysis
  int limitSeconds = 60;
  int sample = 1;  // every k-th combination
  Scoring scoring = Scoring::kStandard;
  BestLines bestLines = BestLines::kWhereAllDoNotFit;
  bool belowFloorGoes = false;
  std::string recordsFile;
  // The time of the first card's table of choices after the analysis,
  // instead of the analysis's, and the hash of its figures; with --second
  // of the second card's, after line A's first card.
  bool choices = false;
  bool second = false;
  bool third = false;  // the third card's, after the defender's lowest card
};

struct Job {
  std::string north, south;
};

// Starts as crashed, so a child that ends without a readable line needs no case of its own.
// Collect sets another status only on SIGALRM or a parsed line.
struct Outcome {
  enum Status { kDone, kTooLarge, kTimeout, kCrashed } status = kCrashed;
  double seconds = 0;
  long peakRssKiB = 0;
  std::uint64_t hash = 0;
};

// The multiplication wraps modulo 2^64, and empty text gives the start value. The loop takes
// unsigned char so that bytes above 127 are not sign-extended before the XOR.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Takes each 13-bit set with 13 - unknown bits on, then each way to deal those cards to two hands,
// empty hands included. With 8 unknown that is 1287 sets of 5 cards times 32 splits, 41184 jobs.
// The order is fixed, so --sample picks the same jobs in each run.
std::vector<Job> Combinations(int unknown) {
  std::vector<Job> jobs;
  const int cards = 13 - unknown;
  for (unsigned set = 0; set < (1u << 13); ++set) {
    if (__builtin_popcount(set) != cards) continue;
    std::string ns;
    for (int r = 0; r < 13; ++r)
      if (set & (1u << r)) ns += kRanks[static_cast<std::size_t>(r)];
    for (unsigned split = 0; split < (1u << cards); ++split) {
      Job job;
      for (int i = 0; i < cards; ++i)
        ((split >> i) & 1u ? job.north : job.south) += ns[static_cast<std::size_t>(i)];
      jobs.push_back(job);
    }
  }
  return jobs;
}

Problem ProblemOf(const Job& job, Scoring scoring) {
  Problem p;
  p.north = job.north;
  p.south = job.south;
  p.scoring = scoring;
  if (scoring == Scoring::kImp) {
    p.contract.level = 4;
    p.contract.denomination = 3;
    // The cast comes before the subtraction, so two empty hands would give -1, which the next line
    // raises to 1, and not a wrapped unsigned number. A longer hand of 4 cards needs 3 tricks.
    p.tricksNeeded = static_cast<int>(std::max(job.north.size(), job.south.size())) - 1;
    if (p.tricksNeeded < 1) p.tricksNeeded = 1;
  }
  return p;
}

// Without the dash an empty hand would drop a field from the space-separated record lines.
std::string HandText(const std::string& hand) { return hand.empty() ? "-" : hand; }

// In the child: the record's hash (or 0 when the memory ran out), the
// seconds, written to the pipe as one line.
[[noreturn]] void AnalyseInChild(const Job& job, const ScanSettings& s, int out) {
  ::alarm(static_cast<unsigned>(s.limitSeconds));
  const auto start = std::chrono::steady_clock::now();
  const Scoring scoring = s.scoring;
  AnalysisContext ctx;
  ctx.threads = s.threads;
  ctx.bestLines = s.bestLines;
  ctx.belowFloorGoes = s.belowFloorGoes;
  const Problem problem = ProblemOf(job, scoring);
  AnalysisResult result = RunAnalysis(ctx, problem);
  std::uint64_t hash = 0;
  // The time runs from the start of the analysis unless a table of choices is measured, which
  // moves `from` forward.
  auto from = start;
  if (result.complete && s.choices) {
    std::string played;
    const Strategy* first = result.lineTable[0];
    // `played` stays empty when there is no first line or its card is in neither hand. The first
    // card's table is then the one measured, even with --second or --third.
    if (s.second && first && (CardIn(first->card, ctx.hands[kNorth].holding) ||
                              CardIn(first->card, ctx.hands[kSouth].holding)))
      played = std::string(1, first->card);
    // --third: then the defender's lowest card that some layout allows.
    if (s.third && !played.empty()) {
      const ChoiceTable defence = AnalyseChoices(ctx, played);
      char lowest = '-';
      // The last entry other than '-' wins, so this is the lowest card only while the table lists
      // its cards from high to low.
      for (const Choice& choice : defence.choices)
        if (choice.card != '-') lowest = choice.card;
      played += lowest;
      CheckPlay(ctx, played);
    }
    // Restarted here so that the analysis and the defence table are left out of the time. Building
    // and hashing the figures is still in it.
    from = std::chrono::steady_clock::now();
    const ChoiceTable table = AnalyseChoices(ctx, played);
    std::string figures;
    for (const Choice& choice : table.choices) {
      figures += choice.card;
      for (const std::int32_t e : choice.best.element) figures += " " + std::to_string(e);
    }
    hash = table.complete ? Fnv1a(figures) : 0;
  } else {
    // Also taken by an incomplete analysis under --choices, for which RecordHash gives 0. Writing
    // the record counts in the time.
    hash = RecordHash(ctx, problem, result);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  char line[96];
  // Collect's sscanf reads these three fields back, so both formats must change together.
  const int n = std::snprintf(line, sizeof line, "%d %.6f %016llx\n", result.complete ? 1 : 0,
                              seconds, static_cast<unsigned long long>(hash));
  // _exit skips destructors, exit handlers and the flush of stdio buffers copied from the parent.
  if (::write(out, line, static_cast<std::size_t>(n)) != n) ::_exit(2);
  ::_exit(0);
}

// Kept under the child's pid: its place in both jobs and outcomes, and the read end of its pipe.
struct Running {
  std::size_t index;
  int pipe;
};

// Called once wait4 has reaped the child. The line is short enough for the pipe to hold, so the
// child can write it and exit before anyone reads.
Outcome Collect(int pipe, int status, const rusage& usage) {
  Outcome o;
  o.peakRssKiB = usage.ru_maxrss;
  // Zero-filled and read one byte short, so the text is terminated for sscanf.
  char line[96] = {};
  const ssize_t n = ::read(pipe, line, sizeof line - 1);
  ::close(pipe);
  // Tested before the line is parsed: a child stopped by the alarm counts as a timeout even if it
  // had already written its result.
  if (WIFSIGNALED(status)) {
    o.status = WTERMSIG(status) == SIGALRM ? Outcome::kTimeout : Outcome::kCrashed;
    return o;
  }
  int complete = 0;
  unsigned long long hash = 0;
  if (n <= 0 || std::sscanf(line, "%d %lf %llx", &complete, &o.seconds, &hash) != 3) return o;
  o.status = complete ? Outcome::kDone : Outcome::kTooLarge;
  o.hash = hash;
  return o;
}

// Keeps up to s.jobs children running and starts another as one ends. Outcomes are stored by job
// index, so their order does not depend on which child finishes first.
std::vector<Outcome> RunAll(const std::vector<Job>& jobs, const ScanSettings& s) {
  std::vector<Outcome> outcomes(jobs.size());
  std::map<pid_t, Running> running;
  std::size_t next = 0, done = 0;
  while (done < jobs.size()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < s.jobs) {
      int fds[2];
      if (::pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
      }
      std::fflush(stdout);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        // Does not return, so the child never goes on with the parent's loop.
        AnalyseInChild(jobs[next], s, fds[1]);
      }
      ::close(fds[1]);
      // The parent has closed its write end before the next fork, so no later child inherits it.
      // The read in Collect therefore meets end of file, and does not hang, when this child wrote
      // nothing.
      running[pid] = Running{next, fds[0]};
      ++next;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of the one child it reaps, which makes the peak memory that of a
    // single combination.
    const pid_t pid = ::wait4(-1, &status, 0, &usage);
    if (pid < 0) break;
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    outcomes[it->second.index] = Collect(it->second.pipe, status, usage);
    // A stopped child sent no time, so it is entered at the limit, a lower bound that keeps it
    // among the slowest.
    if (outcomes[it->second.index].status == Outcome::kTimeout)
      outcomes[it->second.index].seconds = s.limitSeconds;
    running.erase(it);
    ++done;
  }
  return outcomes;
}

// Nearest rank, on a copy so that the caller's order stays. With 11 values and p = 0.9, 0.9 * 10 +
// 0.5 = 9.5 is cut to index 9, the tenth smallest.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

// Reads the whole command line again, so options before --scan count too. An option that lacks its
// value falls through to the last branch and is refused like an unknown one.
bool ParseScan(int argc, char** argv, ScanSettings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--scan" && hasValue) {
      s.unknown = std::atoi(argv[++i]);
    } else if (arg == "--jobs" && hasValue) {
      s.jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--threads" && hasValue) {
      s.threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--limit" && hasValue) {
      // At least 1, because alarm(0) sets no alarm and the child would have no limit.
      s.limitSeconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sample" && hasValue) {
      // At least 1, because RunScan steps through the combinations by this number and would not
      // advance with 0.
      s.sample = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--choices") {
      s.choices = true;
    } else if (arg == "--second") {
      s.second = true;
    } else if (arg == "--third") {
      // Implies --second, since the defender's card is added only after a first card.
      s.second = s.third = true;
    } else if (arg == "--records" && hasValue) {
      s.recordsFile = argv[++i];
    } else if (arg == "--best-lines" && hasValue) {
      const std::string when = argv[++i];
      s.bestLines = when == "always" || when == "unbeaten" ? BestLines::kAlways
                    : when == "never" ? BestLines::kNever : BestLines::kWhereAllDoNotFit;
      s.belowFloorGoes = when == "always";
    } else if (arg == "--mode" && hasValue) {
      const std::string m = argv[++i];
      s.scoring = m == "mp" ? Scoring::kMatchpoint : m == "imp" ? Scoring::kImp : Scoring::kStandard;
    } else {
      std::fprintf(stderr, "quorvane_bench: unknown scan argument '%s'\n", arg.c_str());
      return false;
    }
  }
  // Also catches a value that is not a number, which atoi turns into 0. The range leaves 5 to 12
  // cards to deal.
  if (s.unknown < 1 || s.unknown > 8) {
    std::fprintf(stderr, "quorvane_bench: --scan takes 1 to 8 unknown cards\n");
    return false;
  }
  return true;
}

}  // namespace

std::uint64_t RecordHash(AnalysisContext& ctx, const Problem& problem, const AnalysisResult& result) {
  if (!result.complete) return 0;
  StringOut text("\n");
  // The options shape the text that is hashed, so changing them can alter the hashes that saved
  // signature files are checked against.
  WriteAnalysisRecord(ctx, text, RecordOptions{true, true, true, false}, problem, result);
  return Fnv1a(text.Text());
}

// Exit status 2 is for bad arguments and 1 for a crashed child. Timeouts and exhausted memory are
// reported but do not fail the scan.
int RunScan(int argc, char** argv) {
  ScanSettings s;
  if (!ParseScan(argc, argv, s)) return 2;
  std::vector<Job> all = Combinations(s.unknown);
  std::vector<Job> jobs;
  // Takes indices 0, k, 2k and so on: 41184 combinations with --sample 100 give 412 jobs.
  for (std::size_t i = 0; i < all.size(); i += static_cast<std::size_t>(s.sample))
    jobs.push_back(all[i]);
  std::printf("scan: %zu combinations with %d unknown cards, %d at a time, %d thread(s) each, limit %d s\n",
              jobs.size(), s.unknown, s.jobs, s.threads, s.limitSeconds);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Outcome> outcomes = RunAll(jobs, s);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::vector<double> times;
  int over01 = 0, over1 = 0, timeouts = 0, tooLarge = 0, crashed = 0;
  // Fed in job order, so the number of jobs run at a time does not affect it.
  std::uint64_t hash = 1469598103934665603ull;
  std::FILE* records = s.recordsFile.empty() ? nullptr : std::fopen(s.recordsFile.c_str(), "w");
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    times.push_back(o.seconds);
    // The counts overlap: a time of 2 s is in both.
    if (o.seconds > 0.1) ++over01;
    if (o.seconds > 1.0) ++over1;
    const char* mark = "done";
    switch (o.status) {
      case Outcome::kDone: break;
      case Outcome::kTooLarge: ++tooLarge; mark = "memory"; break;
      case Outcome::kTimeout: ++timeouts; mark = "timeout"; break;
      case Outcome::kCrashed: ++crashed; mark = "crashed"; break;
    }
    // Unfinished combinations count by their mark, so that a version that
    // finishes more of them gives another hash.
    const std::uint64_t h = o.status == Outcome::kDone ? o.hash : Fnv1a(mark);
    // Mixes in the low byte first by shifting, so the result does not depend on the machine's byte
    // order.
    for (int b = 0; b < 8; ++b) {
      hash ^= (h >> (8 * b)) & 0xFF;
      hash *= 1099511628211ull;
    }
    if (records)
      std::fprintf(records, "%s %s %s %016llx %.6f %ld\n", HandText(jobs[i].north).c_str(),
                   HandText(jobs[i].south).c_str(), mark, static_cast<unsigned long long>(h),
                   o.seconds, o.peakRssKiB);
  }
  if (records) std::fclose(records);

  std::printf("seconds: p50 %.4f  p90 %.4f  p99 %.4f  max %.3f\n", Percentile(times, 0.5),
              Percentile(times, 0.9), Percentile(times, 0.99), Percentile(times, 1.0));
  std::printf("over 0.1 s: %d   over 1 s: %d   timeouts: %d   out of memory: %d   crashed: %d\n",
              over01, over1, timeouts, tooLarge, crashed);
  // Indices are sorted, not the outcomes, because jobs and outcomes must keep matching by
  // position.
  std::vector<std::size_t> order(outcomes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return outcomes[a].seconds > outcomes[b].seconds; });
  std::printf("slowest:\n");
  for (std::size_t k = 0; k < std::min<std::size_t>(10, order.size()); ++k) {
    const std::size_t i = order[k];
    std::printf("  %-10s %-10s %9.3f s %9ld KiB peak RSS%s\n", HandText(jobs[i].north).c_str(),
                HandText(jobs[i].south).c_str(), outcomes[i].seconds, outcomes[i].peakRssKiB,
                outcomes[i].status == Outcome::kTimeout ? " (stopped at the limit)" : "");
  }
  // Comparable only between runs with the same N, sample and mode, since it covers just the jobs
  // that were run.
  std::printf("records hash: %016llx   wall %.1f s\n", static_cast<unsigned long long>(hash), wall);
  return crashed == 0 ? 0 : 1;
}
