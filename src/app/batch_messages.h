// The batch command's messages on standard error: one line each, led by the
// program's name and, for a line of standard input, its number.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline constexpr const char* kBatchProgram = "quorvane-batch";

// The text with every control and non-ASCII byte written as \xhh, so that a
// message that echoes what the user gave cannot move the cursor, clear the
// terminal or break a line.
std::string Printable(std::string_view text);

// "quorvane-batch: " + context + message (made printable), then the stream
// is flushed so that the messages keep their place among the records.
void Complain(std::FILE* err, std::string_view context, std::string_view message);

// One character of the user's for a message, in single quotes.
std::string Quoted(char c);

std::string NotANumber(std::string_view what, std::string_view text);
// `value` is the number as the user wrote it, without leading zeros.
std::string OutOfRange(std::string_view what, std::string_view value, long low, long high);
std::string OutOfRange(std::string_view what, long value, long low, long high);
