/*
 * Compares the JSON writer's whole output with literal text: nested objects and arrays built by
 * chained calls show where the commas go, and string values and a key show the escapes.
 */
#include "app/batch_json.h"

#include <gtest/gtest.h>

#include <string>

#include "app/batch_test_support.h"

namespace {

using namespace batch_support;

TEST(JsonWriterTest, CommasStandBetweenMembersAndItemsAtEveryDepth) {
  JsonWriter j;
  j.BeginObject();
  j.Key("empty").BeginArray().EndArray();
  j.Key("none").BeginObject().EndObject();
  j.Key("list").BeginArray().Int(1).Null().BeginArray().EndArray().BeginObject();
  // Number writes its text unchanged, so the final zero of -0.50 survives.
  j.Key("a").Bool(true).Key("b").Number("-0.50").EndObject().String("x").EndArray();
  j.Key("n").Int(-12345678901);
  j.EndObject();
  EXPECT_EQ(j.Text(), R"({"empty":[],"none":{},"list":[1,null,[],{"a":true,"b":-0.50},"x"],)"
                      R"("n":-12345678901})");
  EXPECT_TRUE(ValidJson(j.Text()));
}

TEST(JsonWriterTest, StringsEscapeQuotesBackslashesAndEveryByteOutsidePrintableAscii) {
  EXPECT_EQ(JsonString("AQ9 - J8765"), R"("AQ9 - J8765")");
  EXPECT_EQ(JsonString("a\"b\\c"), R"("a\"b\\c")");
  // Escaping goes byte by byte: the two bytes c3 a9 give two escapes, not one character.
  EXPECT_EQ(JsonString("\x1b[2J\n\x7f\xc3\xa9"), R"("\u001b[2J\u000a\u007f\u00c3\u00a9")");
  EXPECT_EQ(JsonString(""), R"("")");
  JsonWriter keys;
  keys.BeginObject().Key("tab\there").Int(1).EndObject();
  EXPECT_EQ(keys.Text(), R"({"tab\u0009here":1})");
}

}  // namespace
