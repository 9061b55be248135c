// The JSON objects of the batch command against docs/json.schema.json, with
// a small checker of the part of JSON Schema that the file uses (a keyword it
// does not know is a failure, so that nothing in the schema goes unchecked),
// and docs/json.md against both: its examples must be valid and every field
// of the schema must be described there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_test_support.h"

namespace {

using namespace batch_support;

// Three parent_path() steps climb from tests/app/batch_schema_test.cpp through tests/app and tests
// to the top directory. __FILE__ is the path the compiler was given, so a relative one resolves
// against the directory the test runs in, and moving this source changes the number of steps.
const std::filesystem::path kDocs =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs";

// A file that cannot be opened gives an empty string and no error, so callers have to notice it:
// the documentation test asserts that its text is not empty.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Goes by the spelling, not the value: 3 is an integer, while 3.0 and 3e0 are not.
bool IsInteger(const Json& v) {
  return v.type == Json::kNumber && v.text.find_first_of(".eE") == std::string::npos;
}

// Serves const and enum. Numbers compare by value, so 1 equals 1.0, but a number never equals the
// string of the same text, since the types must agree first.
bool SameValue(const Json& a, const Json& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case Json::kNull:
      return true;
    case Json::kBool:
      return a.boolean == b.boolean;
    case Json::kNumber:
      return a.Number() == b.Number();
    case Json::kString:
      return a.text == b.text;
    default:
      return false;  // the schema compares scalars only
  }
}

// Walks a value and a schema together, by mutual recursion between Check and Keyword. Each step
// returns the first problem as text, with "" for success. `at` is the path to the current value:
// it starts as "$" and grows on the way down, as in "$.lines[0].cells".
class SchemaChecker {
 public:
  // The schema is held by reference, so it must outlive the checker. Problem() meets this with a
  // temporary checker over the fixture's own schema_.
  explicit SchemaChecker(const Json& root) : root_(root) {}

  // Where `value` first breaks `schema`, or "" when it keeps it.
  std::string Check(const Json& value, const Json& schema, const std::string& at) const {
    // The keywords of a schema are all conditions on the same value, so the first one that fails
    // decides the result. A schema without keywords accepts any value.
    for (const auto& [keyword, argument] : schema.members) {
      const std::string problem = Keyword(keyword, argument, value, schema, at);
      if (!problem.empty()) return problem;
    }
    return "";
  }

  std::string CheckRoot(const Json& value) const { return Check(value, root_, "$"); }

 private:
  // Judges one keyword. `schema` is the object the keyword stands in, needed because
  // additionalProperties depends on the `properties` beside it, and `if` on the `then` and `else`
  // beside it.
  std::string Keyword(const std::string& keyword, const Json& arg, const Json& value,
                      const Json& schema, const std::string& at) const {
    // These make no check by themselves. `then` and `else` are read when `if` is reached, and
    // `$defs` when a `$ref` is resolved; without this set they would end as unknown keywords.
    static const std::set<std::string> kNotes = {"$schema", "title", "description",
                                                 "$defs",   "then",  "else"};
    if (kNotes.count(keyword)) return "";
    // Keywords beside a $ref still count, as Check goes on to them afterwards. A definition may
    // refer to itself as long as it does so through a member or an item: the value then gets
    // smaller at each turn and the recursion ends.
    if (keyword == "$ref") return Check(value, Resolve(arg.text), at);
    if (keyword == "type") return TypeOk(value, arg.text) ? "" : at + ": not " + arg.text;
    if (keyword == "const") return SameValue(value, arg) ? "" : at + ": not " + arg.text;
    if (keyword == "enum") {
      for (const Json& option : arg.items)
        if (SameValue(value, option)) return "";
      return at + ": '" + value.text + "' not in the enum";
    }
    if (keyword == "minimum" || keyword == "maximum") {
      // A value of another type passes here, as it does for the other keywords that concern one
      // type. Rejecting it is the work of `type`, so a schema that must refuse strings has to say
      // so.
      if (value.type != Json::kNumber) return "";
      const bool ok =
          keyword == "minimum" ? value.Number() >= arg.Number() : value.Number() <= arg.Number();
      return ok ? "" : at + ": " + value.text + " breaks " + keyword + " " + arg.text;
    }
    if (keyword == "pattern") {
      if (value.type != Json::kString) return "";
      // regex_search accepts a match anywhere in the text, so a pattern that must cover the whole
      // string needs its own ^ and $.
      return std::regex_search(value.text, std::regex(arg.text))
                 ? ""
                 : at + ": '" + value.text + "' does not match " + arg.text;
    }
    if (keyword == "minItems" || keyword == "maxItems") {
      if (value.type != Json::kArray) return "";
      const auto count = static_cast<long long>(value.items.size());
      const bool ok = keyword == "minItems" ? count >= arg.Integer() : count <= arg.Integer();
      return ok ? "" : at + ": " + std::to_string(count) + " items break " + keyword;
    }
    if (keyword == "items") {
      if (value.type != Json::kArray) return "";
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        const std::string problem = Check(value.items[i], arg, at + "[" + std::to_string(i) + "]");
        if (!problem.empty()) return problem;
      }
      return "";
    }
    if (keyword == "properties") {
      if (value.type != Json::kObject) return "";
      // Goes through the members the value has, not those the schema lists: a missing one is left
      // to `required`, and an unlisted one to additionalProperties.
      for (const auto& [name, member] : value.members)
        if (arg.Has(name)) {
          const std::string problem = Check(member, arg[name], at + "." + name);
          if (!problem.empty()) return problem;
        }
      return "";
    }
    if (keyword == "required") {
      if (value.type != Json::kObject) return "";
      for (const Json& name : arg.items)
        if (!value.Has(name.text)) return at + ": no " + name.text;
      return "";
    }
    if (keyword == "additionalProperties") {
      if (value.type != Json::kObject || arg.type != Json::kBool || arg.boolean) return "";
      // Without `properties` beside it, any member is unexpected, and `listed` avoids looking up a
      // keyword that is not there. Names listed in an allOf part or behind a $ref do not count, so
      // an object put together from such parts must list its names again beside
      // additionalProperties.
      const bool listed = schema.Has("properties");
      for (const auto& member : value.members)
        if (!listed || !schema["properties"].Has(member.first))
          return at + ": unexpected member " + member.first;
      return "";
    }
    if (keyword == "allOf") {
      for (const Json& part : arg.items) {
        const std::string problem = Check(value, part, at);
        if (!problem.empty()) return problem;
      }
      return "";
    }
    if (keyword == "oneOf") {
      // Every branch is tried, since a second match is as much a failure as none. The problems of
      // the branches are dropped, and the message gives just the count: 0 means that no layout
      // fits, 2 that the layouts overlap.
      int valid = 0;
      for (const Json& part : arg.items)
        if (Check(value, part, at).empty()) ++valid;
      return valid == 1 ? "" : at + ": " + std::to_string(valid) + " branches of oneOf hold";
    }
    if (keyword == "not") return Check(value, arg, at).empty() ? at + ": the not holds" : "";
    if (keyword == "if") {
      // A failed condition is no problem in itself: it selects `else` instead of `then`. If the
      // selected branch is absent, the value passes.
      const char* branch = Check(value, arg, at).empty() ? "then" : "else";
      return schema.Has(branch) ? Check(value, schema[branch], at) : "";
    }
    return at + ": the checker does not know the keyword " + keyword;
  }

  // Takes a single type name. For an unknown name, ADD_FAILURE fails the running test even where
  // the caller discards the returned false, as oneOf does with the problems of its branches.
  static bool TypeOk(const Json& value, const std::string& type) {
    if (type == "integer") return IsInteger(value);
    if (type == "number") return value.type == Json::kNumber;
    if (type == "string") return value.type == Json::kString;
    if (type == "boolean") return value.type == Json::kBool;
    if (type == "null") return value.type == Json::kNull;
    if (type == "object") return value.type == Json::kObject;
    if (type == "array") return value.type == Json::kArray;
    ADD_FAILURE() << "unknown type " << type;
    return false;
  }

  // Handles references straight into $defs: "#/$defs/line" looks up "line" there. rfind with
  // position 0 tests that the reference begins with the prefix. The result refers into the root
  // schema and is not a copy.
  const Json& Resolve(const std::string& ref) const {
    const std::string prefix = "#/$defs/";
    EXPECT_EQ(ref.rfind(prefix, 0), 0u) << ref;
    return root_["$defs"][ref.substr(prefix.size())];
  }

  const Json& root_;
};

// Parses the schema anew before each test. The fatal assertion in SetUp keeps the test body from
// running when the schema cannot be read, so no test judges objects against an empty schema.
class BatchSchemaTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    ASSERT_TRUE(JsonReader(ReadFile(kDocs / "json.schema.json")).Read(schema_))
        << "docs/json.schema.json is not JSON";
  }
  // Returns "" for an object that keeps the schema. Text that does not parse is a problem too, so
  // the edits in the tests below must leave well-formed JSON: otherwise the object is rejected
  // before the schema is consulted, and the case proves nothing.
  std::string Problem(const std::string& object) const {
    Json value;
    if (!JsonReader(object).Read(value)) return "not JSON";
    return SchemaChecker(schema_).CheckRoot(value);
  }

  Json schema_;
};

TEST_F(BatchSchemaTest, EveryObjectOfATableOfRunsKeepsTheSchema) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {{"AQ9", "J8765"}, ""},
      {{"--known-west", "13", "--known-east", "7", "AKQ", "5432"}, ""},
      {{"-", "AQT98"}, ""},
      {{"AKQJT98", "65432"}, ""},
      {{"--matchpoint", "AQT953", "876"}, ""},
      {{"--matchpoint", "AQJ98", "-"}, ""},
      {{"--matchpoint", "--known-west", "2", "--known-east", "1", "KJ9", "8765"}, ""},
      {{"--imp", "3ntxx", "--tricks", "4", "--vulnerable", "AQ9", "J8765"}, ""},
      {{"--imp", "7NT", "--tricks", "7", "AKQJT98", "65"}, ""},
      {{"--imp", "1C", "--tricks", "2", "KJx", "Qxxx"}, ""},
      // The choices of the first card, of a later one, and after the end.
      {{"--choices", "AQ2", "543"}, ""},
      {{"--choices", "--after", "5 6 Q 10", "AQ2", "543"}, ""},
      {{"--choices", "--after", "5 -", "AQ2", "543"}, ""},
      // Every line does not fit: the comparison is left out.
      {{"--matchpoint", "--memory", "2", "A963", "KJ7"}, ""},
      // Error objects: a bad line, too few cards, a count out of range, and
      // a combination beyond the budget.
      {{"--stdin", "--memory", "1"},
       "AQJT9 8765\n# comment\nAK 2\nAQJT9 87\x1b\n\nAQJT9 8765 0 99\nKJ75 9\nAQ9\n"},
      {{"--stdin", "--imp", "4S", "--tricks", "3"}, "AQ9 J8765\nKJ9 8765 2 1\n"},
  };
  // The counts show that the runs wrote what was meant: a run without output would otherwise pass,
  // as the loop over its lines would check nothing.
  int objects = 0, errors = 0, leftOut = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--json");
    SCOPED_TRACE(testing::PrintToString(args));
    const BatchResult r = Batch(args, c.input);
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_EQ(Problem(line), "") << line;
      ++objects;
      // The search cannot hit the inside of a JSON string, because quotes are escaped there: the
      // closing quote of the name would have a backslash before it.
      if (line.find("\"error\":") != std::string::npos) ++errors;
      if (line.find("\"comparisonLeftOut\":") != std::string::npos) ++leftOut;
    }
  }
  // The 14 runs with hands as arguments give one object each. The first input has eight lines but
  // gives six objects, as the comment and the blank line give none, and the second gives two: 14 +
  // 6 + 2 = 22. A new case changes these totals.
  EXPECT_EQ(objects, 22);
  EXPECT_EQ(errors, 5);
  EXPECT_EQ(leftOut, 1);
}

TEST_F(BatchSchemaTest, ObjectsThatBreakTheLayoutAreRejected) {
  const std::string mp = Batch({"--json", "--matchpoint", "AQJ98", "-"}).out;
  const std::string standard = Batch({"--json", "AQ9", "J8765"}).out;
  const std::string imp = Batch({"--json", "--imp", "4S", "--tricks", "3", "AQ9", "J8765"}).out;
  // The unedited objects must be valid first; only then does a rejection below come from the edit.
  ASSERT_EQ(Problem(mp), "");
  ASSERT_EQ(Problem(standard), "");
  ASSERT_EQ(Problem(imp), "");
  struct Case {
    const std::string* object;
    const char* from;
    const char* to;
  };
  // Some edits break a single field, others the agreement between fields: a contract is refused in
  // the standard analysis, and a null tricksNeeded in the IMP one, though null may be right
  // elsewhere.
  const Case cases[] = {
      {&standard, R"("schema":1,)", ""},
      {&standard, R"("schema":1)", R"("schema":2)"},
      {&standard, R"("line":null)", R"("line":0)"},
      {&standard, R"("mode":)", R"("extra":0,"mode":)"},
      {&standard, R"("lines":["C"])", R"("lines":"[C]")"},
      {&standard, R"("tricks":)", R"("value":)"},
      {&standard, R"("specialBest":null)", R"("specialBest":{"text":"","kind":"none","lines":[]})"},
      {&standard, R"("contract":null)", R"("contract":{"text":"3N"})"},
      {&standard, R"("weightAtLeast":[)", R"("weightAtLeast":[0,)"},
      {&standard, R"("cells":[")", R"("cells":["x",")"},
      {&mp, R"("north":"AQJ98")", R"("north":"AQJ98x")"},
      {&mp, R"("south":"-")", R"("south":"")"},
      {&mp, R"("payoffs":)", R"("payoffz":)"},
      {&mp, R"("percent":0.00})", R"("imps":0.0000})"},
      {&mp, R"("kind":"set")", R"("kind":"best")"},
      // The note of a comparison left out: never in the standard analysis,
      // and never beside the comparison's own fields.
      {&standard, R"("lines":[{)", R"("comparisonLeftOut":"The matchpoint comparison needs every line: left out for lack of memory.","lines":[{)"},
      {&mp, R"("lines":[{)", R"("comparisonLeftOut":"The matchpoint comparison needs every line: left out for lack of memory.","lines":[{)"},
      {&imp, R"("tricksNeeded":3)", R"("tricksNeeded":null)"},
      {&imp, R"("denomination":"S")", R"("denomination":"NT")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string broken = *c.object;
    // Only the first occurrence is edited. The assertion catches a `from` that no longer appears
    // in the output; without it the case would have nothing to replace.
    const std::size_t at = broken.find(c.from);
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, std::string(c.from).size(), c.to);
    EXPECT_NE(Problem(broken), "");
  }
  // Written by hand: an error object is accepted with a line number and a message, and refused
  // when the line is null or the message is missing.
  EXPECT_EQ(Problem(R"({"schema":1,"line":3,"status":2,"error":"N/S need at least 5 cards"})"), "");
  EXPECT_NE(Problem(R"({"schema":1,"line":null,"status":2,"error":"x"})"), "");
  EXPECT_NE(Problem(R"({"schema":1,"line":3,"status":2})"), "");
}

TEST_F(BatchSchemaTest, ExplainedObjectsKeepTheSchemaAndBrokenOnesDoNot) {
  const std::vector<std::vector<std::string>> runs = {
      {"AQ9", "J8765"},
      {"-", "AQT98"},
      {"AKQJT98", "65432"},
      {"--matchpoint", "AQJ98", "-"},
      {"--matchpoint", "KJ9", "432"},
      {"--imp", "4S", "--tricks", "3", "KQ952", "6"},
      {"--known-west", "12", "AQT98", "6432"},
  };
  std::string sample;
  for (std::vector<std::string> args : runs) {
    args.insert(args.begin(), {"--json", "--explain"});
    SCOPED_TRACE(testing::PrintToString(args));
    const BatchResult r = Batch(args);
    ASSERT_EQ(r.status, kBatchOk) << r.err;
    // Drops the line end, so that the sample edited below is the bare object.
    const std::string object = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(Problem(object), "");
    EXPECT_NE(object.find("\"playTree\":{"), std::string::npos);
    // Picks the run of AQ9 opposite J8765 by its last argument. If that run is changed, this test
    // must change with it, or the assertion after the loop fails.
    if (args.back() == "J8765") sample = object;
  }
  ASSERT_FALSE(sample.empty());
  struct Case {
    const char* from;
    const char* to;
  };
  // Several edits move the old value to a made-up name to keep the JSON well-formed:
  // "seat":"North" would become "seat":"East","x":"North".
  const Case cases[] = {
      {R"("partings":[)", R"("partingz":[)"},
      {R"("description":[{"trick":1,)", R"("description":[{"trick":0,)"},
      {R"("playTree":{"trick":1,"seat":")", R"("playTree":{"trick":1,"seat":"East","x":")"},
      {R"("defender":")", R"("defender":"None","y":")"},
      {R"("branches":[{"cards":")", R"("branches":[{"cards":"x)"},
      {R"("description":[)", R"("description":[],"d":[)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string broken = sample;
    const std::size_t at = broken.find(c.from);
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, std::string(c.from).size(), c.to);
    EXPECT_NE(Problem(broken), "");
  }
  // All three come together or not at all.
  std::string noTree = sample;
  const std::size_t tree = noTree.find(R"(,"playTree":)");
  ASSERT_NE(tree, std::string::npos);
  // Replaces just the comma and the opening quote, so that ,"playTree": becomes
  // ,"x":0,"zzplayTree": and the tree stays in place under a name that is not its own.
  noTree.replace(tree, 2, R"(,"x":0,"zz)");
  EXPECT_NE(Problem(noTree), "");
}

TEST_F(BatchSchemaTest, ConditionedObjectsKeepTheSchemaAndBrokenOnesAreRejected) {
  const std::vector<std::vector<std::string>> runs = {
      {"--west-length", "2-4", "--east-has", "K", "AQ2", "543"},
      {"--west-length", "odd", "--entries-north", "0", "--entries-south", "2", "--start", "south",
       "AQJ", "432"},
      {"--entries-south", "0", "--start", "north", "-", "AKQJT"},
      {"--explain", "--entries-south", "0", "--start", "north", "-", "AKQJT"},
      {"--explain", "--entries-south", "1", "--start", "north", "--west-has", "K", "AQJ", "432"},
      {"--matchpoint", "--west-has", "Q", "--entries-north", "1", "AKJ9", "8765"},
  };
  std::string conditioned;
  for (std::vector<std::string> args : runs) {
    args.insert(args.begin(), "--json");
    const BatchResult r = Batch(args);
    ASSERT_EQ(r.status, kBatchOk) << r.err;
    EXPECT_EQ(Problem(r.out), "") << r.out;
    // Keeps the output of the first run, whose options give the westLengths [2,3,4] and the
    // eastHas "K" that the edits look for. Another run put before it would break those cases.
    if (conditioned.empty()) conditioned = r.out;
  }
  const std::string entries =
      Batch({"--json", "--entries-north", "3", "--start", "north", "AQ2", "543"}).out;
  struct Case {
    const std::string* object;
    const char* from;
    const char* to;
  };
  // The pattern "north":3 finds the number of entries and not the hand of the same name, whose
  // value begins with a quote.
  const Case cases[] = {
      {&conditioned, R"("eastHas":"K")", R"("eastHas":"")"},
      {&conditioned, R"("westLengths":[2,3,4])", R"("westLengths":[])"},
      {&conditioned, R"("westLengths":[2,3,4])", R"("westLengths":"2-4")"},
      {&conditioned, R"("westHas":"-",)", ""},
      {&entries, R"("north":3)", R"("north":10)"},
      {&entries, R"("start":"north")", R"("start":"N")"},
      {&entries, R"("south":null,)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string broken = *c.object;
    const std::size_t at = broken.find(c.from);
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, std::string(c.from).size(), c.to);
    EXPECT_NE(Problem(broken), "");
  }
}

// JSON text without the blanks and line ends between its tokens.
std::string Compact(const std::string& text) {
  // For example, {"a": "x y"} becomes {"a":"x y"}: blanks inside strings stay. Tabs and carriage
  // returns are kept as well, so examples must be indented with blanks and end their lines with a
  // plain newline.
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\') out += text[++i];
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      out += c;
    }
  }
  return out;
}

// The names of every property the schema lists, at any depth.
void PropertyNames(const Json& schema, std::set<std::string>& names) {
  // Goes down through every keyword, not only `properties`, so names under $defs, items or then
  // are found too. A $ref is a string and is not followed; its definition is reached through
  // $defs, which also keeps self-referring definitions from recursing without end.
  for (const auto& [keyword, value] : schema.members) {
    if (keyword == "properties")
      for (const auto& member : value.members) names.insert(member.first);
    if (value.type == Json::kObject) PropertyNames(value, names);
    for (const Json& item : value.items)
      if (item.type == Json::kObject) PropertyNames(item, names);
  }
}

TEST_F(BatchSchemaTest, TheDocumentationDescribesEveryFieldAndItsExamplesKeepTheSchema) {
  const std::string doc = ReadFile(kDocs / "json.md");
  ASSERT_FALSE(doc.empty());
  std::set<std::string> names;
  PropertyNames(schema_, names);
  // Guards the loop below, which would pass without checking anything if the walk found no names.
  EXPECT_GT(names.size(), 40u);
  for (const std::string& name : names)
    EXPECT_NE(doc.find("`" + name + "`"), std::string::npos) << name << " is not described";

  int examples = 0;
  const std::string open = "```json\n";
  // `at` moves past the opening fence in each turn, so the next search starts inside the current
  // example. Its closing fence lacks the "json" and is not taken for an opening one.
  for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
    at += open.size();
    const std::size_t end = doc.find("```", at);
    ASSERT_NE(end, std::string::npos);
    const std::string example = doc.substr(at, end - at);
    EXPECT_EQ(Problem(example), "") << example.substr(0, 200);
    ++examples;
    // The command stands on the last line before the example that starts
    // with it; its output is the example without the blanks between tokens.
    const std::string command = "`quorvane-batch ";
    // The newline in the search text ties the command to the start of a line. commandAt is the
    // position of that newline, hence the + 1 below, and the arguments run from the end of the
    // command name to the closing backquote.
    const std::size_t commandAt = doc.rfind("\n" + command, at);
    ASSERT_NE(commandAt, std::string::npos);
    std::istringstream words(
        doc.substr(commandAt + 1 + command.size(),
                   doc.find('`', commandAt + 1 + command.size()) - commandAt - 1 - command.size()));
    std::vector<std::string> args;
    // Splits at white space with no shell quoting, so a documented command cannot have an argument
    // with a blank in it. Nothing is added to the arguments: the command must name --json itself.
    for (std::string word; words >> word;) args.push_back(word);
    EXPECT_EQ(Batch(args).out, Compact(example) + "\n") << "the example is not the program's";
  }
  EXPECT_EQ(examples, 3) << "one example for each analysis";
}

}  // namespace
