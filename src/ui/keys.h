// Key codes, saving and restoring the console around drawing elsewhere, and
// the two-line message area at the foot of the screen.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyCtrlK = 11;
inline constexpr int kKeyCtrlL = 12;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyPgUp = 201;
inline constexpr int kKeyLeft = 203;
inline constexpr int kKeyRight = 205;
inline constexpr int kKeyDown = 208;
inline constexpr int kKeyPgDn = 209;
inline constexpr int kKeyF1 = 187;
inline constexpr int kKeyF2 = 188;

inline constexpr int kWhite = 15;
inline constexpr int kDarkGrey = 8;
inline constexpr int kGreen = 2;

// One key: a character code, or scan code + 128 for an extended key.
int GetKey();

struct ConsoleState {
  std::uint8_t attr;
  int left, top, right, bottom;  // window corners on the screen
  int x, y;                      // cursor inside the window
};

void SaveConsole(ConsoleState& state);
void RestoreConsole(const ConsoleState& state);

// Replaces the message area (columns 10-70, rows 22-24) by two lines.
void ShowMessage(std::string_view first, std::string_view second);
// The same with a note on the area's third row, where the two lines leave
// the cursor; it is cut to the row.
void ShowMessage(std::string_view first, std::string_view second, std::string_view third);
