/*
 * Builds, in one string, the JSON object of an analysed combination or of an input line that
 * failed. JsonRecord fixes the order of the members and passes a single JsonWriter through the
 * Write helpers, which append their own keys and values. The writer's comma state is shared by
 * them all, so a helper has to close whatever it opens before it returns. Chances and averages
 * arrive as integer sums of layout weights; they are divided by the total weight only when
 * written, in Ratio. A line is known by its slot in the line table, slot 0 being A, and empty
 * slots are skipped without renumbering the others.
 */
#include "app/batch_json.h"

#include <cstdio>
#include <numeric>

#include "cards/deal.h"
#include "layouts/layout_table.h"
#include "layouts/masks.h"
#include "scoring/contract.h"
#include "strategy/describe.h"
#include "strategy/payoff.h"
#include "ui/line_words.h"

// ---- the writer -----------------------------------------------------------

void JsonWriter::BeforeValue() {
  // A value that follows its key needs no comma: Key has already called this function for the pair
  // and cleared the object's empty flag. In {"a":1,"b":2} the comma comes from the second Key, not
  // from the 2.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // No open object or array means the value is the outermost one, which has no neighbours to be
  // parted from.
  if (empty_.empty()) return;
  if (!empty_.back()) text_ += ',';
  empty_.back() = false;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  // The call above has already marked the enclosing level as filled, so only the new level needs a
  // flag of its own.
  text_ += '{';
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  empty_.push_back(true);
  return *this;
}

// Needs a matching Begin, since it pops that level's flag without a check. It does not go through
// BeforeValue: a closing bracket takes no comma, and the enclosing level was marked as filled when
// this one was opened.
JsonWriter& JsonWriter::Close(char bracket) {
  text_ += bracket;
  empty_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::EndObject() { return Close('}'); }
JsonWriter& JsonWriter::EndArray() { return Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  text_ += JsonString(name);
  text_ += ':';
  // Makes the next value skip the comma logic. It stays raised until a value is written, so a key
  // must not be left without one.
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  text_ += JsonString(text);
  return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) { return Number(std::to_string(value)); }
JsonWriter& JsonWriter::Bool(bool value) { return Number(value ? "true" : "false"); }
JsonWriter& JsonWriter::Null() { return Number("null"); }

// The text goes in unquoted and unchecked, so the caller must pass a complete JSON literal. Int,
// Bool and Null all end here.
JsonWriter& JsonWriter::Number(std::string_view text) {
  BeforeValue();
  text_ += text;
  return *this;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Through unsigned char, because a plain char may be signed and bytes from 0x80 up would then
    // compare as negative, and print as long hex numbers.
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

// ---- the record -----------------------------------------------------------

namespace {

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// value / total as "numerator" and "denominator", reduced, and as the
// decimal `name` scaled by `scale` (100 for percent).
void Ratio(JsonWriter& j, std::int64_t value, std::int64_t total, const char* name, double scale,
           int decimals) {
  // With value 6 and total 8 the divisor is 2, giving 3 over 4 and, at scale 100 with four
  // decimals, 75.0000. A value of 0 has the total itself as divisor and so becomes 0 over 1.
  std::int64_t g = std::gcd(value < 0 ? -value : value, total);
  if (g == 0) g = 1;
  j.Key("numerator").Int(value / g).Key("denominator").Int(total / g);
  // The decimal is computed from the unreduced figures and rounded; a reader that needs the exact
  // chance takes numerator and denominator.
  j.Key(name).Number(
      Fixed(static_cast<double>(value) * scale / static_cast<double>(total), decimals));
}

// A goal is shown when some line is listed for it. The best figures, each line's goals and the
// choices all ask this, so their goal lists agree.
bool GoalShown(const GoalLinesArray& goalLines, int goal) {
  return !goalLines[static_cast<std::size_t>(goal)].empty();
}

char Letter(std::size_t index) { return static_cast<char>('A' + index); }

// A hand as the JSON gives it: its cards, or "-" for a void.
std::string Hand(std::string_view cards) { return cards.empty() ? "-" : std::string(cards); }

// Cuts a class text at its first " - ", three characters wide: what stands before is West's, what
// follows is East's. A text without the separator gives "-" for either side.
std::string ClassSide(const std::string& text, bool west) {
  const std::size_t split = text.find(" - ");
  if (split == std::string::npos) return "-";
  return Hand(west ? text.substr(0, split) : text.substr(split + 3));
}

// The letters of a letter text ("[ABC]", or a cycle "A<B<C<A") in order, as
// an array of one-letter strings.
void WriteLetters(JsonWriter& j, std::string_view text) {
  j.BeginArray();
  // Only capitals are kept, which drops brackets and "<". The cycle "A<B<C<A" gives A, B, C, A:
  // the closing letter stays in the array.
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') j.String(std::string(1, c));
  j.EndArray();
}

// The lines no other line beats at matchpoints or IMPs: a set of lines, or,
// when each is beaten by another, the cycle of them, each beaten by the next.
void WriteSpecialBest(JsonWriter& j, const BatchSettings& settings, const AnalysisResult& a) {
  const std::string& text = a.specialBest;
  j.Key("specialBest");
  // Null says that no comparison was made, as opposed to kind "none", where it was made and its
  // text is empty.
  if ((!settings.matchpoint && !settings.imp) || a.comparisonLeftOut) {
    j.Null();
    return;
  }
  const char* kind = text.empty() ? "none" : text.find('<') != std::string::npos ? "cycle" : "set";
  j.BeginObject().Key("text").String(text).Key("kind").String(kind).Key("lines");
  WriteLetters(j, text);
  j.EndObject();
}

void WriteContract(JsonWriter& j, const BatchSettings& settings) {
  if (!settings.imp) {
    // Both keys are written outside the IMP analysis too, as null, so that a reader finds them in
    // every record.
    j.Key("contract").Null().Key("tricksNeeded").Null();
    return;
  }
  const Contract& c = settings.contract;
  j.Key("contract").BeginObject();
  j.Key("text").String(ContractFileText(c));
  j.Key("level").Int(c.level);
  j.Key("denomination").String(std::string(1, DenominationLetters[c.denomination]));
  j.Key("doubled").Bool(c.doubled).Key("redoubled").Bool(c.redoubled);
  j.Key("vulnerable").Bool(c.vulnerable);
  j.EndObject();
  j.Key("tricksNeeded").Int(settings.tricksNeeded);
}

void WriteBestGoals(JsonWriter& j, const BatchSettings& settings, const AnalysisResult& a,
                    std::int64_t total) {
  j.Key("goals").BeginArray();
  // Goals run from 10 down to 1. Index 0 of the same arrays is no goal: it holds the weighted sum
  // of tricks, written below as the expected tricks.
  for (int g = 10; g >= 1; --g) {
    if (!GoalShown(a.goalLines, g)) continue;
    j.BeginObject().Key("goal").Int(g);
    Ratio(j, a.best[static_cast<std::size_t>(g)], total, "percent", 100.0, 4);
    j.Key("lines");
    WriteLetters(j, a.goalLines[static_cast<std::size_t>(g)]);
    j.EndObject();
  }
  j.EndArray();
  j.Key("expectedTricks").BeginObject();
  // Scale 1, as this is an average and not a chance: a sum of 250 over a total weight of 100 gives
  // 5 over 2 and 2.5000.
  Ratio(j, a.best[0], total, "tricks", 1.0, 4);
  j.Key("lines");
  WriteLetters(j, a.goalLines[0]);
  j.EndObject();
  WriteSpecialBest(j, settings, a);
}

void WritePayoffs(AnalysisContext& ctx, JsonWriter& j, const BatchSettings& settings, const Strategy& s,
                  const LineTableArray& lines, std::int64_t total) {
  j.Key("payoffs").BeginArray();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The index k still counts an empty slot, so the letters of later lines stay right. The line's
    // own slot is not left out, so it also appears against itself.
    if (!lines[k]) continue;
    j.BeginObject().Key("against").String(std::string(1, Letter(k)));
    const std::int32_t value = GetValue(ctx, s, *lines[k]);
    if (settings.imp)
      Ratio(j, value, total, "imps", 1.0, 4);
    else
      Ratio(j, value, total, "percent", 100.0, 2);
    j.EndObject();
  }
  j.EndArray();
}

void WritePlayStep(JsonWriter& j, const PlayStep& step) {
  j.BeginObject();
  j.Key("trick").Int(step.trick);
  j.Key("seat").String(SeatName(step.seat));
  j.Key("card").String(std::string(1, step.card));
  j.Key("defender").String(SeatName(step.defender));
  j.Key("branches").BeginArray();
  for (const DefenceBranch& branch : step.branches) {
    j.BeginObject().Key("cards").String(branch.cards).Key("reply");
    // The reply is a whole step with branches of its own, so the tree is written depth first and
    // ends at steps without branches.
    WritePlayStep(j, branch.reply);
    j.EndObject();
  }
  j.EndArray();
  j.Key("decided").String(step.decided);
  j.EndObject();
}

// --explain: the line in words, where it parts from the lines that begin
// alike, and its play tree.
void WriteExplanation(AnalysisContext& ctx, JsonWriter& j, const LineTableArray& lines,
                      char letter) {
  // The letter must belong to a filled slot, because the line found for it below is dereferenced.
  // WriteLine passes the letter of the line it is writing.
  const LineWords words = DescribeLetteredLine(ctx, lines, letter);
  j.Key("description").BeginArray();
  for (const TrickSentence& sentence : words.sentences)
    j.BeginObject().Key("trick").Int(sentence.trick).Key("text").String(sentence.text).EndObject();
  j.EndArray();
  j.Key("partings").BeginArray();
  for (const LineParting& parting : words.partings) {
    j.BeginObject().Key("with").String(std::string(1, parting.other));
    j.Key("trick").Int(parting.trick).Key("text").String(parting.text).EndObject();
  }
  j.EndArray();
  j.Key("playTree");
  const Strategy& line = *LineOf(lines, letter);
  // With limited entries a line may have no lead at all, and no tree.
  if (CardIn(line.card, ctx.hands[kNorth].holding) || CardIn(line.card, ctx.hands[kSouth].holding))
    WritePlayStep(j, ViewPlayTree(ctx, line).first);
  else
    j.Null();
}

void WriteLine(AnalysisContext& ctx, JsonWriter& j, const BatchSettings& settings, const AnalysisResult& a,
               std::size_t index, std::int64_t total) {
  // JsonRecord calls this only for slots that hold a line with goals; neither pointer is checked
  // here.
  const Strategy& s = *a.lineTable[index];
  j.BeginObject();
  j.Key("letter").String(std::string(1, Letter(index)));
  // "-": with limited entries declarer may have no lead at all.
  const bool leads =
      CardIn(s.card, ctx.hands[kNorth].holding) || CardIn(s.card, ctx.hands[kSouth].holding);
  j.Key("firstCard").String(std::string(1, leads ? s.card : '-'));
  j.Key("expectedTricks").BeginObject();
  Ratio(j, s.goals->element[0], total, "tricks", 1.0, 4);
  j.EndObject();
  j.Key("goals").BeginArray();
  for (int g = 10; g >= 1; --g) {
    if (!GoalShown(a.goalLines, g)) continue;
    j.BeginObject().Key("goal").Int(g);
    Ratio(j, s.goals->element[g], total, "percent", 100.0, 4);
    j.EndObject();
  }
  j.EndArray();
  // The exact sums behind the chances, in units of the layout weights.
  j.Key("goalTotals").BeginObject();
  j.Key("weightedTricks").Int(s.goals->element[0]);
  j.Key("weightAtLeast").BeginArray();
  // All ten goals are written, smallest first, even those the goals array leaves out, so position
  // i always stands for goal i + 1.
  for (int g = 1; g <= 10; ++g) j.Int(s.goals->element[g]);
  j.EndArray().EndObject();
  if ((settings.matchpoint || settings.imp) && !a.comparisonLeftOut)
    WritePayoffs(ctx, j, settings, s, a.lineTable, total);
  if (settings.explain) WriteExplanation(ctx, j, a.lineTable, Letter(index));
  j.EndObject();
}

void WriteLayoutClasses(AnalysisContext& ctx, JsonWriter& j, const AnalysisResult& a,
                        std::int64_t total) {
  j.Key("layoutClasses").BeginArray();
  const char limit = SmallCardLimit(ctx);
  const int unknown = static_cast<int>(UnknownCards(ctx).size());
  // NextClass gives 0 after the last class. The test stands at the end of the loop so that a first
  // class of 0 would still be handled; the continue below goes through that test as well.
  LayoutMask c = ClassFirst(ctx, 0, limit);
  do {
    // The classes that no possible layout belongs to are left out.
    if (!ClassPossible(ctx, c, limit)) {
      c = NextClass(ctx, c, limit);
      continue;
    }
    // At its natural width the class text is not padded.
    const std::string text = ClassText(ctx, c, unknown + 3, limit);
    j.BeginObject();
    j.Key("west").String(ClassSide(text, true)).Key("east").String(ClassSide(text, false));
    Ratio(j, ClassWeight(ctx, c, limit), total, "percent", 100.0, 4);
    // One value for each line, in letter order, worked out once and written twice: as the
    // character the table shows in cells, and as a number in tricks. The two arrays match item by
    // item.
    std::vector<std::uint8_t> values;
    for (const Strategy* s : a.lineTable)
      if (s) values.push_back(ClassValue(ctx, c, LayoutsOf(ctx, *s), limit, ClassConsistent(ctx, c, limit)));
    j.Key("cells").BeginArray();
    for (const std::uint8_t value : values) j.String(std::string(1, ValueChar(value)));
    j.EndArray();
    j.Key("tricks").BeginArray();
    for (const std::uint8_t value : values) {
      if (value <= 13)
        j.Int(value);
      else
        j.Null();  // no layout of the class in the line's list, or they differ
    }
    j.EndArray();
    j.EndObject();
    c = NextClass(ctx, c, limit);
  } while (c != 0);
  j.EndArray();
}

// Only when some condition is set: West's lengths (null for any), and the
// cards placed with each defender ("-" for none).
void WriteConditions(JsonWriter& j, const LayoutConditions& conditions) {
  if (!conditions.Set()) return;
  j.Key("conditions").BeginObject().Key("westLengths");
  if (conditions.westLengths == kAnyWestLength) {
    j.Null();
  } else {
    j.BeginArray();
    // Bit k stands for k cards with West: a mask of 28, with bits 2, 3 and 4 set, gives [2,3,4].
    for (int k = 0; k <= 13; ++k)
      if ((conditions.westLengths >> k) & 1u) j.Int(k);
    j.EndArray();
  }
  j.Key("westHas").String(Hand(conditions.westHas));
  j.Key("eastHas").String(Hand(conditions.eastHas));
  j.EndObject();
}

// Only when an entry count or the starting hand is set: null for unlimited.
void WriteEntries(JsonWriter& j, const EntryLimits& entries) {
  if (!entries.Set()) return;
  j.Key("entries").BeginObject();
  for (const auto& [name, count] : {std::pair{"north", entries.north}, {"south", entries.south}}) {
    j.Key(name);
    if (count == kUnlimitedEntries)
      j.Null();
    else
      j.Int(count);
  }
  j.Key("start").String(entries.start == kNorth   ? "north"
                        : entries.start == kSouth ? "south"
                                                  : "either");
  j.EndObject();
}

// --choices: the play so far, whose turn it is, and each card's figures
// with whether it is the best of its column.
void WriteChoices(JsonWriter& j, const AnalysisResult& a, const JsonChoices& choices, std::int64_t total) {
  const ChoiceTable& table = *choices.table;
  j.Key("after").String(PlayText(choices.played));
  j.Key("turn").String(table.over ? "over" : table.declarer ? "declarer" : "defender");
  j.Key("tricksAtEnd");
  // The trick count is written only once the play is over; before that the member is null.
  if (table.over)
    j.Int(table.tricks);
  else
    j.Null();
  j.Key("choices").BeginArray();
  for (const Choice& choice : table.choices) {
    j.BeginObject();
    // The ten is written "10" here, as in the notation of --after, while firstCard and the play
    // tree write their card as the single character it is stored as.
    j.Key("card").String(choice.card == 'T' ? "10" : std::string(1, choice.card));
    j.Key("hand").String(SeatName(choice.seat));
    j.Key("goals").BeginArray();
    for (int g = 10; g >= 1; --g) {
      if (!GoalShown(a.goalLines, g)) continue;
      j.BeginObject().Key("goal").Int(g);
      Ratio(j, choice.best.element[g], total, "percent", 100.0, 4);
      // The weight sums are compared, not the rounded percentages, so cards that tie exactly are
      // all marked best and cards that merely round alike are not.
      j.Key("best").Bool(choice.best.element[g] == BestFigure(table, g));
      j.EndObject();
    }
    j.EndArray();
    j.Key("expectedTricks").BeginObject();
    Ratio(j, choice.best.element[0], total, "tricks", 1.0, 4);
    j.Key("best").Bool(choice.best.element[0] == BestFigure(table, 0));
    j.EndObject();
    j.EndObject();
  }
  j.EndArray();
}

void WriteHeader(JsonWriter& j, long line) {
  j.Key("schema").Int(kJsonSchema).Key("line");
  if (line > 0)
    j.Int(line);
  else
    j.Null();
}

}  // namespace

std::string JsonRecord(AnalysisContext& ctx, const BatchSettings& settings,
                       const Combination& combination, const AnalysisResult& a, long line,
                       const JsonChoices* choices) {
  // The one denominator of every ratio in the record.
  const std::int64_t total = TotalWeight(ctx);
  JsonWriter j;
  j.BeginObject();
  WriteHeader(j, line);
  j.Key("combination").String(combination.Text());
  j.Key("north").String(Hand(combination.north)).Key("south").String(Hand(combination.south));
  j.Key("knownWest").Int(combination.knownWest).Key("knownEast").Int(combination.knownEast);
  WriteConditions(j, combination.conditions);
  WriteEntries(j, combination.entries);
  j.Key("mode").String(settings.imp ? "imp" : settings.matchpoint ? "matchpoint" : "standard");
  WriteContract(j, settings);
  j.Key("totalWeight").Int(total);
  WriteBestGoals(j, settings, a, total);
  // Present only where the matchpoint or IMP comparison was left out.
  if (a.comparisonLeftOut) {
    // The note is asked for through a Problem in which only the scoring is filled in, according to
    // the analysis that was run.
    Problem problem;
    problem.scoring = settings.imp ? Scoring::kImp : Scoring::kMatchpoint;
    j.Key("comparisonLeftOut").String(ComparisonLeftOutNote(problem, a));
  }
  j.Key("lines").BeginArray();
  // A slot needs both a line and its goals, which WriteLine reads without asking.
  for (std::size_t i = 0; i < a.lineTable.size(); ++i)
    if (a.lineTable[i] && a.lineTable[i]->goals) WriteLine(ctx, j, settings, a, i, total);
  j.EndArray();
  WriteLayoutClasses(ctx, j, a, total);
  if (choices) WriteChoices(j, a, *choices, total);
  j.EndObject();
  return j.Text();
}

// Shares only schema and line with a record; the presence of "error" tells the two apart. The
// message may echo the user's bytes, which String escapes.
std::string JsonLineError(long line, int status, std::string_view message) {
  JsonWriter j;
  j.BeginObject();
  WriteHeader(j, line);
  j.Key("status").Int(status).Key("error").String(message);
  j.EndObject();
  return j.Text();
}
