/*
 * Builds the text of the batch command's complaints and prints them. The helpers return plain
 * strings that still hold the user's own bytes, and Complain escapes the whole line once, just
 * before it is printed.
 */
#include "app/batch_messages.h"

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
      continue;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(u));
    out += buffer;
  }
  return out;
}

void Complain(std::FILE* err, std::string_view context, std::string_view message) {
  // Context and message are escaped together, so callers pass raw text; a newline in either comes
  // out as \x0a and the message stays on one line.
  const std::string line = Printable(std::string(context) + std::string(message));
  std::fprintf(err, "%s: %s\n", kBatchProgram, line.c_str());
  std::fflush(err);
}

std::string Quoted(char c) { return std::string("'") + c + "'"; }

std::string NotANumber(std::string_view what, std::string_view text) {
  return std::string(what) + ": '" + std::string(text) + "' is not a number";
}

std::string OutOfRange(std::string_view what, std::string_view value, long low, long high) {
  return std::string(what) + ": " + std::string(value) + " is out of range " + std::to_string(low) +
         ".." + std::to_string(high);
}

std::string OutOfRange(std::string_view what, long value, long low, long high) {
  return OutOfRange(what, std::to_string(value), low, high);
}
