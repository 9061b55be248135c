#include "app/batch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/batch_combination.h"
#include "app/batch_heap.h"
#include "app/batch_json.h"
#include "app/batch_messages.h"
#include "app/batch_options.h"
#include "app/batch_pipeline.h"
#include "app/batch_scan.h"
#include "cards/cards.h"
#include "layouts/layout_list.h"
#include "platform/text_output.h"
#include "search/choices.h"
#include "ui/analysis_file.h"

namespace {

BatchProbe g_probe = nullptr;

// Internal reports are shown on standard error as the error window would
// show them.
void ShowReport(std::FILE* err, std::string_view message) {
  std::fprintf(err, "Error:\n  %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(err);
}

// One run of the command: its settings, its streams, its analysis context,
// and what ended it early.
struct BatchRun {
  const BatchSettings& settings;
  AnalysisContext& ctx;
  std::FILE* out;
  std::FILE* err;
  int writeError = 0;          // errno of the first write to `out` that failed
  bool heapExhausted = false;  // a std::bad_alloc cut an analysis short

  bool Ended() const { return writeError != 0 || heapExhausted; }
};

constexpr const char* kTooLargeLines[] = {
    "Not enough memory for evaluating this",
    "suit combination. You may try a",
    "similar suit combination using more",
    "sequential cards in each hand.",
};

// Where a combination came from: its line of standard input, or 0 for the
// command line.
std::string Context(long line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

// Each record is flushed at once, so that a reader of a long --stdin run
// sees it and a failed write is noticed at the record that failed.
void Write(BatchRun& run, std::string_view text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), run.out);
  std::fflush(run.out);
  if (std::ferror(run.out) && run.writeError == 0) run.writeError = errno != 0 ? errno : EIO;
}

// A line of standard input that gives no record: with --json it gets an
// object of its own, so that there is one object for each combination line.
void WriteLineError(BatchRun& run, long line, int status, std::string_view message) {
  if (run.settings.json && line > 0)
    Write(run, JsonLineError(line, status, Printable(message)) + "\n");
}

// The message on standard error, and the object of the line; gives `status`.
int Refuse(BatchRun& run, long line, int status, std::string_view message) {
  Complain(run.err, Context(line), message);
  WriteLineError(run, line, status, message);
  return status;
}

// The message of a combination too large, on one line as a JSON object has it.
std::string TooLargeText() {
  std::string oneLine;
  for (const char* text : kTooLargeLines) {
    if (!oneLine.empty()) oneLine += ' ';
    oneLine += text;
  }
  return oneLine;
}

void ReportTooLarge(BatchRun& run, const Combination& combination, long line) {
  if (line > 0) Complain(run.err, Context(line), combination.Text());
  for (const char* text : kTooLargeLines) std::fprintf(run.err, "%s\n", text);
  std::fflush(run.err);
  WriteLineError(run, line, kBatchMemory, TooLargeText());
}

// The text record of an analysed combination, or with --json its object
// with the line end; `choices`: those of --choices, after the cards `played`.
std::string Record(AnalysisContext& ctx, const BatchSettings& settings, const Combination& combination,
                   const AnalysisResult& a, long line, const ChoiceTable* choices = nullptr,
                   const std::string& played = "") {
  if (settings.json) {
    const JsonChoices asked{choices, played};
    return JsonRecord(ctx, settings, combination, a, line, choices ? &asked : nullptr) + "\n";
  }
  StringOut text("\n");
  TextOut& record = text;
  if (settings.lineNumbers) record.WriteLn("# line " + std::to_string(line));
  RecordOptions options{true, true, true, false};
  options.linesInWords = settings.explain;
  options.choices = choices;
  options.played = played;
  WriteAnalysisRecord(ctx, record, options, BatchProblem(settings, combination), a);
  return text.Text();
}

void WriteRecord(BatchRun& run, const Combination& combination, const AnalysisResult& a,
                 long line, const ChoiceTable* choices = nullptr, const std::string& played = "") {
  Write(run, Record(run.ctx, run.settings, combination, a, line, choices, played));
}

// --choices: the play of --after is checked on the deal, and its next
// card's choices analysed, before the analysis itself, so that a bad card is
// told at once and the choices have all the memory. False when they could
// not be analysed (out of memory); a bad card's message goes to `badPlay`.
bool AnalyseChoicesFirst(AnalysisContext& ctx, const BatchSettings& settings, const Combination& combination,
                         std::string& played, ChoiceTable& table, std::string& badPlay) {
  SetUpPlay(ctx, BatchProblem(settings, combination));
  played = settings.after;
  badPlay = CheckPlay(ctx, played);
  if (!badPlay.empty()) return true;
  table = AnalyseChoices(ctx, played);
  return table.complete;
}

int Analyse(BatchRun& run, HeapGuard& heap, const Combination& combination, long line) {
  AnalysisContext& ctx = run.ctx;
  const int reportsBefore = ctx.reports.Count();
  const auto status = [&](int ok) {
    return ctx.reports.Count() != reportsBefore ? kBatchInternal : ok;
  };
  AnalysisResult analysis;
  bool complete = true;
  std::string badPlay, played;
  ChoiceTable choices;
  try {
    if (run.settings.choices) {
      complete = AnalyseChoicesFirst(run.ctx, run.settings, combination, played, choices, badPlay);
    }
    if (complete && badPlay.empty()) {
      analysis = RunAnalysis(ctx, BatchProblem(run.settings, combination));
      complete = analysis.complete;
    }
    if (complete && badPlay.empty()) {
      if (g_probe) g_probe(ctx);
      WriteRecord(run, combination, analysis, line, run.settings.choices ? &choices : nullptr, played);
    }
  } catch (const std::bad_alloc&) {
    // What the unwound search still held cannot be reached any more; the
    // run ends here, with what is reachable given back. The record is made
    // whole before it is written, so none of it went out.
    complete = false;
    run.heapExhausted = true;
  }
  ReleaseResult(ctx, analysis);
  heap.Rearm();
  if (!badPlay.empty()) return status(Refuse(run, line, kBatchUsage, "--after: " + badPlay));
  if (complete) return status(kBatchOk);
  ReportTooLarge(run, combination, line);
  return status(kBatchMemory);
}

// What a combination brings besides its hands.
struct Knowledge {
  int knownWest = 0, knownEast = 0;
  LayoutConditions conditions;
  EntryLimits entries;
};

Knowledge SettingsKnowledge(const BatchSettings& settings) {
  return Knowledge{settings.knownWest, settings.knownEast, settings.conditions, settings.entries};
}

// Checks and analyses one combination; the known counts and the conditions
// come with it.
int Run(BatchRun& run, HeapGuard& heap, std::string_view north, std::string_view south,
        const Knowledge& knowledge, long line) {
  Combination combination;
  std::string problem = MakeCombination(north, south, combination);
  combination.knownWest = knowledge.knownWest;
  combination.knownEast = knowledge.knownEast;
  combination.conditions = knowledge.conditions;
  combination.entries = knowledge.entries;
  if (problem.empty()) problem = CheckCounts(run.settings, combination);
  if (!problem.empty()) return Refuse(run, line, kBatchUsage, problem);
  return Analyse(run, heap, combination, line);
}

// The blank-separated fields of a line, up to a field that begins with "#":
// the rest of the line is a comment.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i < line.size() && line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A known count of a line of standard input; the message, or "". Counts in
// range are checked with the hands; a huge one is refused here with the
// widest range a count can have.
std::string ReadCount(std::string_view what, std::string_view text, long& value) {
  switch (ParseNumber(text, value)) {
    case NumberParse::kOk:
      return "";
    case NumberParse::kTooBig:
      return OutOfRange(what, WithoutLeadingZeros(text), 0, 13);
    case NumberParse::kNotANumber:
      break;
  }
  return NotANumber(what, text);
}

// The KEY=VALUE words at the end of a line, into the line's conditions; the
// message, or "". `fields` keeps the words before them. A key of the line
// replaces the option of that name for the line; the options it does not
// name still hold. A key given twice is refused, as an option is: the
// second value would silently win.
std::string ReadConditions(std::vector<std::string_view>& fields, Knowledge& knowledge) {
  std::size_t first = fields.size();
  while (first > 0 && fields[first - 1].find('=') != std::string_view::npos) --first;
  for (std::size_t i = 0; i < first; ++i)
    if (fields[i].find('=') != std::string_view::npos)
      return "the conditions (KEY=VALUE) come after the hands and the known counts";
  std::vector<std::string_view> taken;
  for (std::size_t i = first; i < fields.size(); ++i) {
    const std::string_view word = fields[i];
    const std::size_t eq = word.find('=');
    const std::string_view key = word.substr(0, eq);
    if (std::find(taken.begin(), taken.end(), key) != taken.end())
      return "condition " + std::string(key) + " given twice";
    const std::string problem = TakeCondition(key, word.substr(eq + 1), key, knowledge.conditions,
                                              knowledge.entries);
    if (problem == kNoSuchCondition)
      return "unknown condition '" + std::string(word) + "' (see --help)";
    if (!problem.empty()) return problem;
    taken.push_back(key);
  }
  fields.resize(first);
  return "";
}

int RunLine(BatchRun& run, HeapGuard& heap, std::vector<std::string_view> fields, long line) {
  Knowledge knowledge = SettingsKnowledge(run.settings);
  const std::string conditions = ReadConditions(fields, knowledge);
  if (!conditions.empty()) return Refuse(run, line, kBatchUsage, conditions);
  if (fields.size() != 2 && fields.size() != 4)
    return Refuse(run, line, kBatchUsage,
                  "expected NORTH SOUTH, optionally followed by the two known counts");
  long west = run.settings.knownWest;
  long east = run.settings.knownEast;
  if (fields.size() == 4) {
    std::string problem = ReadCount("known West cards", fields[2], west);
    if (problem.empty()) problem = ReadCount("known East cards", fields[3], east);
    if (!problem.empty()) return Refuse(run, line, kBatchUsage, problem);
  }
  knowledge.knownWest = static_cast<int>(west);
  knowledge.knownEast = static_cast<int>(east);
  return Run(run, heap, fields[0], fields[1], knowledge, line);
}

// A read error is not the end of the input: the lines after it were never
// seen, and the line it cut short is not analysed.
int ReadFailed(BatchRun& run, int error) {
  Complain(run.err, "", std::string("read error on standard input: ") + std::strerror(error));
  return kBatchRead;
}

int RunLines(BatchRun& run, HeapGuard& heap, std::FILE* in) {
  int worst = kBatchOk;
  long number = 0;
  std::string line;
  while (!run.Ended()) {
    line.clear();
    int c = 0;
    errno = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && std::ferror(in))
      return std::max(worst, ReadFailed(run, errno != 0 ? errno : EIO));
    if (c == EOF && line.empty()) break;
    ++number;
    const std::vector<std::string_view> fields = Fields(line);
    if (!fields.empty()) worst = std::max(worst, RunLine(run, heap, fields, number));
    if (c == EOF) return worst;
  }
  if (run.heapExhausted && std::fgetc(in) != EOF)
    Complain(run.err, "", "the lines after line " + std::to_string(number) + " are not read");
  return worst;
}

// The spare nodes go back; what is still held past `heldBefore` is a leak,
// except after a std::bad_alloc (caught here or in the analysis): the blocks
// of the unwound search are out of reach, and that is the shortage already
// reported.
void CheckNothingHeld(AnalysisContext& ctx, std::size_t heldBefore, bool heapExhausted) {
  DisposeSpareNodes(ctx);
  if (ctx.memory.Held() != heldBefore && !heapExhausted && !ctx.memory.HeldOutOfReach())
    ctx.reports.Report("Er lekt geheugen! (" +
                       std::to_string(static_cast<long long>(ctx.memory.Held()) -
                                      static_cast<long long>(heldBefore)) +
                       ")");
}

int RunScan(BatchRun& run);

int RunCombinations(BatchRun& run, std::FILE* in) {
  if (run.settings.scan > 0) return RunScan(run);
  AnalysisContext& ctx = run.ctx;
  ctx.memory.SetLimit(run.settings.Budget());
  ctx.threads = run.settings.Threads();
  std::FILE* err = run.err;
  ctx.reports.SetHook([err](std::string_view message) { ShowReport(err, message); });
  HeapGuard heap(ctx);
  const std::size_t heldBefore = ctx.memory.Held();

  int status = kBatchOk;
  if (run.settings.fromStdin) {
    status = RunLines(run, heap, in);
  } else {
    status = Run(run, heap, run.settings.hands[0], run.settings.hands[1],
                 SettingsKnowledge(run.settings), 0);
  }

  CheckNothingHeld(ctx, heldBefore, run.heapExhausted);
  if (ctx.reports.Count() != 0) status = std::max(status, kBatchInternal);
  return status;
}

// A write that failed ends the run with status 5 and a message. A broken
// pipe gets no message (the reader has gone, as after `| head`), but the
// status still tells that records were lost.
int WithWriteError(const BatchRun& run, int status) {
  if (run.writeError == 0) return status;
  if (run.writeError != EPIPE)
    Complain(run.err, "", std::string("write error: ") + std::strerror(run.writeError));
  return std::max(status, kBatchWrite);
}

int RunBatchCommand(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  BatchSettings settings;
  AnalysisContext ctx;
  BatchRun run{settings, ctx, out, err};
  const ParseOutcome parsed = ParseBatchArguments(argc, argv, settings, out, err);
  if (parsed == ParseOutcome::kFailed) return kBatchUsage;
  if (parsed == ParseOutcome::kDone) {
    // The help is longer than the stream's buffer: a write during it may
    // have failed already, with its reason in errno.
    if (std::ferror(out) && errno != 0) run.writeError = errno;
    Write(run, "");
    return WithWriteError(run, kBatchOk);
  }
  return WithWriteError(run, RunCombinations(run, in));
}

// ---- one combination for a caller in the process ---------------------------

// A stream whose text is kept in memory, for the messages that the option
// parser writes.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {
    if (!file_) throw std::bad_alloc();
  }
  ~MemoryStream() {
    std::fclose(file_);
    std::free(buffer_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::FILE* File() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// What Complain wrote, without the program's name and the line end.
std::string WithoutProgramName(std::string text) {
  const std::string prefix = std::string(kBatchProgram) + ": ";
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

constexpr int kSettingsComplete = -1;

// Reads the arguments as the command line would be read. Gives
// kSettingsComplete, or the status with the message (or with the text of
// --help or --version in `json`).
int ParseArguments(const std::vector<std::string>& arguments, BatchSettings& settings,
                   std::string& json, std::string& message) {
  std::vector<std::string> words = {kBatchProgram};
  for (const std::string& argument : arguments) {
    // A C string would end at the byte, and the rest would go unseen.
    if (argument.find('\0') != std::string::npos) {
      message = "an argument holds a NUL byte: '" + Printable(argument) + "'";
      return kBatchUsage;
    }
    words.push_back(argument);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  MemoryStream out, err;
  switch (ParseBatchArguments(static_cast<int>(words.size()), argv.data(), settings, out.File(),
                              err.File())) {
    case ParseOutcome::kFailed:
      message = WithoutProgramName(err.Text());
      return kBatchUsage;
    case ParseOutcome::kDone:
      json = out.Text();
      return kBatchOk;
    case ParseOutcome::kRun:
      break;
  }
  if (settings.fromStdin) {
    message = "--stdin cannot be used here: give NORTH and SOUTH";
    return kBatchUsage;
  }
  if (settings.scan > 0) {
    message = "--scan cannot be used here: give NORTH and SOUTH";
    return kBatchUsage;
  }
  return kSettingsComplete;
}

// A context for analyses of the settings apart from the command's own: a
// caller's in the process, or a worker's of --scan, which keeps it from one
// combination to the next (its spare nodes, its slabs and its threads).
void SetUpApart(AnalysisContext& ctx, const BatchSettings& settings,
                const BatchControls& controls) {
  ctx.memory.SetLimit(settings.Budget());
  ctx.memory.AlsoDrawOn(controls.memory);
  ctx.memory.SetStopFlag(controls.stop);
  ctx.threads = settings.Threads();
}

// One analysis in such a context: the record (Record) in `output`, or the
// status with its message; the internal reports made meanwhile go to
// `message` too, one a line. A heap that runs out fails this analysis alone,
// as its budget would, and sets `heapExhausted`: the blocks of the unwound
// search are out of reach, and the context is fit for nothing more.
int AnalyseApart(AnalysisContext& ctx, const BatchSettings& settings,
                 const Combination& combination, long line, std::string& output,
                 std::string& message, bool& heapExhausted) {
  ctx.reports.SetHook([&message](std::string_view report) {
    if (!message.empty()) message += '\n';
    message += report;
  });
  const int reportsBefore = ctx.reports.Count();
  AnalysisResult analysis;
  heapExhausted = false;
  std::string badPlay, played;
  ChoiceTable choices;
  try {
    bool choicesComplete = true;
    if (settings.choices) {
      choicesComplete = AnalyseChoicesFirst(ctx, settings, combination, played, choices, badPlay);
    }
    if (choicesComplete && badPlay.empty()) {
      analysis = RunAnalysis(ctx, BatchProblem(settings, combination));
      if (analysis.complete) {
        output = Record(ctx, settings, combination, analysis, line,
                        settings.choices ? &choices : nullptr, played);
      }
    }
  } catch (const std::bad_alloc&) {
    heapExhausted = true;
    output.clear();
  }
  const bool complete = analysis.complete && !heapExhausted;
  const bool stopped = analysis.stopped;
  ReleaseResult(ctx, analysis);
  if (ctx.reports.Count() != reportsBefore) return kBatchInternal;
  if (!badPlay.empty()) {
    message = Printable("--after: " + badPlay);
    return kBatchUsage;
  }
  if (complete) return kBatchOk;
  if (stopped) {
    message = "the analysis was stopped";
    return kBatchStopped;
  }
  message = TooLargeText();
  return kBatchMemory;
}

int AnalyseToJson(BatchSettings settings, const BatchControls& controls,
                  const Combination& combination, std::string& json, std::string& message) {
  settings.json = true;
  AnalysisContext ctx;
  SetUpApart(ctx, settings, controls);
  const std::size_t heldBefore = ctx.memory.Held();
  bool heapExhausted = false;
  int status = AnalyseApart(ctx, settings, combination, 0, json, message, heapExhausted);
  const int reportsBefore = ctx.reports.Count();
  CheckNothingHeld(ctx, heldBefore, heapExhausted);
  if (ctx.reports.Count() != reportsBefore) status = kBatchInternal;
  if (!json.empty() && json.back() == '\n') json.pop_back();
  return status;
}

int CombinationToJson(const std::vector<std::string>& arguments, const BatchControls& controls,
                      std::string& json, std::string& message) {
  BatchSettings settings;
  const int parsed = ParseArguments(arguments, settings, json, message);
  if (parsed != kSettingsComplete) return parsed;
  Combination combination;
  std::string problem = MakeCombination(settings.hands[0], settings.hands[1], combination);
  combination.knownWest = settings.knownWest;
  combination.knownEast = settings.knownEast;
  combination.conditions = settings.conditions;
  combination.entries = settings.entries;
  if (problem.empty()) problem = CheckCounts(settings, combination);
  if (!problem.empty()) {
    message = Printable(problem);
    return kBatchUsage;
  }
  return AnalyseToJson(settings, controls, combination, json, message);
}

// ---- --scan: every combination with N unknown cards --------------------------

// What an analysis of the scan made of its combination, for the writer.
struct Scanned {
  int status = kBatchOk;
  Combination combination;
  std::string output;   // its record or object, when it has one
  std::string message;  // a refusal, or the internal reports one a line
};

// What a worker's context may keep for reuse from one analysis to the next.
constexpr std::size_t kScanKept = std::size_t{64} << 20;

// A worker's context, kept from one combination to the next and made anew
// after a heap that ran out. The leak check comes when it goes, at the end
// of the worker: what it still holds then, besides its spare nodes, is
// reported after the records.
class ScanContext {
 public:
  ScanContext(const BatchSettings& settings, const BatchControls& controls)
      : settings_(settings), controls_(controls) {}

  AnalysisContext& Get() {
    if (!ctx_) {
      ctx_ = std::make_unique<AnalysisContext>();
      SetUpApart(*ctx_, settings_, controls_);
      heldBefore_ = ctx_->memory.Held();
    }
    return *ctx_;
  }
  // After a heap that ran out: the context is dropped, unchecked.
  void Drop() { ctx_.reset(); }
  // The leak check; its report, or "".
  std::string Close() {
    std::string report;
    if (ctx_) {
      ctx_->reports.SetHook([&report](std::string_view message) { report = message; });
      CheckNothingHeld(*ctx_, heldBefore_, false);
    }
    ctx_.reset();
    return report;
  }

 private:
  const BatchSettings& settings_;
  const BatchControls& controls_;
  std::unique_ptr<AnalysisContext> ctx_;
  std::size_t heldBefore_ = 0;
};

Scanned AnalyseScanned(ScanContext& context, const BatchSettings& settings,
                       const ScanHands& hands, long line) {
  Scanned scanned;
  Combination& combination = scanned.combination;
  std::string problem = MakeCombination(hands.north, hands.south, combination);
  const Knowledge knowledge = SettingsKnowledge(settings);
  combination.knownWest = knowledge.knownWest;
  combination.knownEast = knowledge.knownEast;
  combination.conditions = knowledge.conditions;
  combination.entries = knowledge.entries;
  if (problem.empty()) problem = CheckCounts(settings, combination);
  if (!problem.empty()) {
    scanned.status = kBatchUsage;
    scanned.message = problem;
    return scanned;
  }
  bool heapExhausted = false;
  scanned.status = AnalyseApart(context.Get(), settings, combination, line, scanned.output,
                                scanned.message, heapExhausted);
  if (heapExhausted) {
    context.Drop();
  } else if (context.Get().memory.Used() > kScanKept) {
    // What a large combination left for reuse would be of little use to the
    // small ones after it, and would count against the machine's limit.
    DisposeSpareNodes(context.Get());
  }
  return scanned;
}

// Writes what the line's analysis made, as the line of --stdin would have
// it; gives its status.
int WriteScanned(BatchRun& run, const Scanned& scanned, long line) {
  switch (scanned.status) {
    case kBatchUsage:
      return Refuse(run, line, kBatchUsage, scanned.message);
    case kBatchMemory:
      ReportTooLarge(run, scanned.combination, line);
      return kBatchMemory;
    case kBatchStopped:
      return kBatchOk;
    default:
      break;
  }
  if (scanned.status == kBatchInternal) {
    std::string_view reports = scanned.message;
    while (!reports.empty()) {
      const std::size_t end = std::min(reports.find('\n'), reports.size());
      ShowReport(run.err, reports.substr(0, end));
      reports.remove_prefix(std::min(end + 1, reports.size()));
    }
  }
  if (!scanned.output.empty()) Write(run, scanned.output);
  return scanned.status;
}

// The records that may be done and waiting for one before them to be
// written, in bytes: enough that the others go on for minutes while one
// slow combination is analysed (a record of 8 unknown cards has some 12 KB),
// bounded all the same.
constexpr std::size_t kScanAheadBytes = std::size_t{256} << 20;

// The combinations of the scan (of its part) are analysed by --jobs threads
// side by side, each in a context of its own with its own budget, and all
// within one limit of the machine's memory; this thread writes the records
// in the order of the scan as they come. A failed write stops the analyses.
int RunScan(BatchRun& run) {
  const BatchSettings& settings = run.settings;
  const std::vector<ScanHands> all = ScanCombinations(settings.scan);
  std::vector<std::size_t> chosen;
  for (std::size_t i = static_cast<std::size_t>(settings.partIndex - 1); i < all.size();
       i += static_cast<std::size_t>(settings.partCount))
    chosen.push_back(i);
  mem::SharedLimit machine(mem::SharedLimit::MachineDefault());
  volatile std::sig_atomic_t stop = 0;
  const BatchControls controls{&stop, &machine};
  const auto lineOf = [&](std::size_t position) { return static_cast<long>(chosen[position]) + 1; };

  std::mutex mutex;
  std::condition_variable made, taken;
  std::map<std::size_t, Scanned> done;  // by position in `chosen`
  std::size_t next = 0, written = 0, waitingBytes = 0;
  bool ending = false, heapExhausted = false;
  std::vector<std::string> leaks;
  const auto work = [&] {
    ScanContext context(settings, controls);
    std::unique_lock lock(mutex);
    for (;;) {
      taken.wait(lock, [&] {
        return ending || next >= chosen.size() || waitingBytes < kScanAheadBytes;
      });
      if (ending || next >= chosen.size()) break;
      const std::size_t position = next++;
      lock.unlock();
      try {
        Scanned scanned = AnalyseScanned(context, settings, all[chosen[position]],
                                         lineOf(position));
        lock.lock();
        waitingBytes += scanned.output.size();
        done.emplace(position, std::move(scanned));
      } catch (const std::bad_alloc&) {
        // Outside an analysis: the record or a message could not be made.
        if (!lock.owns_lock()) lock.lock();
        heapExhausted = ending = true;
      }
      made.notify_all();
    }
    lock.unlock();
    std::string leak = context.Close();
    lock.lock();
    if (!leak.empty()) leaks.push_back(std::move(leak));
  };
  std::vector<std::thread> workers;
  for (int j = 0; j < settings.Jobs(); ++j) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  int worst = kBatchOk;
  if (workers.empty()) {
    // No thread to be had: one analysis after the other, here.
    ScanContext context(settings, controls);
    for (std::size_t position = 0; position < chosen.size() && !run.Ended(); ++position)
      worst = std::max(worst, WriteScanned(run, AnalyseScanned(context, settings,
                                                               all[chosen[position]],
                                                               lineOf(position)),
                                           lineOf(position)));
    leaks.push_back(context.Close());
  }
  std::unique_lock lock(mutex);
  while (!workers.empty() && written < chosen.size() && !ending) {
    made.wait(lock, [&] { return ending || done.count(written) != 0; });
    if (ending) break;
    const auto it = done.find(written);
    const Scanned scanned = std::move(it->second);
    done.erase(it);
    waitingBytes -= scanned.output.size();
    lock.unlock();
    worst = std::max(worst, WriteScanned(run, scanned, lineOf(written)));
    lock.lock();
    ++written;
    if (run.Ended()) {
      ending = true;
      stop = 1;
    }
    taken.notify_all();
  }
  ending = true;
  taken.notify_all();
  lock.unlock();
  for (std::thread& worker : workers) worker.join();
  for (const std::string& leak : leaks) {
    if (leak.empty()) continue;
    ShowReport(run.err, leak);
    worst = std::max(worst, kBatchInternal);
  }
  if (heapExhausted) {
    Complain(run.err, "", "not enough memory: the combinations after line " +
                              std::to_string(written > 0 ? lineOf(written - 1) : 0) +
                              " are not analysed");
    worst = std::max(worst, kBatchMemory);
  }
  return worst;
}

}  // namespace

int BatchJson(const std::vector<std::string>& arguments, std::string& json, std::string& message) {
  return BatchJson(arguments, BatchControls{}, json, message);
}

int BatchJson(const std::vector<std::string>& arguments, const BatchControls& controls,
              std::string& json, std::string& message) {
  json.clear();
  message.clear();
  try {
    return CombinationToJson(arguments, controls, json, message);
  } catch (const std::bad_alloc&) {
    // Outside an analysis: reading the arguments or building a message.
    json.clear();
    message = "not enough memory";
    return kBatchMemory;
  }
}

void SetBatchProbe(BatchProbe probe) { g_probe = probe; }

int RunBatch(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return RunBatch(argc, argv, stdin, out, err);
}

int RunBatch(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  try {
    return RunBatchCommand(argc, argv, in, out, err);
  } catch (const std::bad_alloc&) {
    // Outside an analysis (reading the arguments or a line): nothing of the
    // engine's is held.
    std::fputs("quorvane-batch: not enough memory\n", err);
    return kBatchMemory;
  }
}
