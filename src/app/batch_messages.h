// The batch command's messages on standard error: one line each, led by the
// program's name and, for a line of standard input, its number.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline constexpr const char* kBatchProgram = "quorvane-batch";

// "quorvane-batch: " + context + message, then the stream is flushed so that
// the messages keep their place among the records.
void Complain(std::FILE* err, std::string_view context, std::string_view message);

// One character for a message: 'c' when printable, else its code (\x1B).
std::string Quoted(char c);

std::string NotANumber(std::string_view what, std::string_view text);
std::string OutOfRange(std::string_view what, long value, long low, long high);
