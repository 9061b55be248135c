// The JSON object of one analysed combination, and the small writer that
// builds it: the writer puts the commas between members and items, so that
// the record only says what goes where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_combination.h"
#include "app/batch_options.h"
#include "app/batch_pipeline.h"
#include "search/choices.h"

// Compact JSON, no blanks. Keys and values must alternate inside an object;
// the writer does not check more than it needs for the commas.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The member name; the next value is its value.
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view text);
  JsonWriter& Int(std::int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // A number already written as JSON, e.g. with a fixed count of decimals.
  JsonWriter& Number(std::string_view text);

  const std::string& Text() const { return text_; }

 private:
  void BeforeValue();
  JsonWriter& Close(char bracket);

  std::string text_;
  std::vector<bool> empty_;  // one for each open object or array: nothing in it yet
  bool afterKey_ = false;
};

// The text of a JSON string: quotes, and escapes for the quote, the
// backslash and every byte outside printable ASCII.
std::string JsonString(std::string_view text);

// The version of the objects' layout, in every object as "schema": a
// reader that knows this one can rely on every field docs/json.md lists.
inline constexpr int kJsonSchema = 1;

// The whole object of an evaluated combination, without a line end. `line`
// is its line of standard input, 0 for a combination of the command line.
// The choices of --choices: their table, after the cards `played`.
struct JsonChoices {
  const ChoiceTable* table;
  std::string played;
};
std::string JsonRecord(AnalysisContext& ctx, const BatchSettings& settings,
                       const Combination& combination, const AnalysisResult& analysis, long line,
                       const JsonChoices* choices = nullptr);

// The object of a line of standard input that gave no record: the exit
// status it gives and the message standard error gets.
std::string JsonLineError(long line, int status, std::string_view message);
