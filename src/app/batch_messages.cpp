#include "app/batch_messages.h"

#include <cctype>

void Complain(std::FILE* err, std::string_view context, std::string_view message) {
  std::fprintf(err, "%s: %.*s%.*s\n", kBatchProgram, static_cast<int>(context.size()),
               context.data(), static_cast<int>(message.size()), message.data());
  std::fflush(err);
}

std::string Quoted(char c) {
  if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(c)));
  return buffer;
}

std::string NotANumber(std::string_view what, std::string_view text) {
  return std::string(what) + ": '" + std::string(text) + "' is not a number";
}

std::string OutOfRange(std::string_view what, long value, long low, long high) {
  return std::string(what) + ": " + std::to_string(value) + " is out of range " +
         std::to_string(low) + ".." + std::to_string(high);
}
