#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "test_support.h"
#include "ui/keys.h"

namespace {

class KeyDecoderTest : public ConsoleTest {
 protected:
  // All key codes that the given terminal bytes decode to.
  std::vector<int> KeysOf(const std::string& bytes) {
    keys().QueueBytes(bytes);
    std::vector<int> codes;
    while (keys().Pending() > 0) codes.push_back(GetKey());
    return codes;
  }
};

// Bytes as a terminal sends them, with pauses: a pause is longer than the wait
// that tells a lone Esc from the start of a sequence.
constexpr int kPause = -2;

std::vector<int> DecodeStream(const std::vector<int>& stream) {
  std::size_t pos = 0;
  auto next = [&](int timeoutMs) -> int {
    while (pos < stream.size() && stream[pos] == kPause) {
      if (timeoutMs >= 0) return -1;  // nothing arrives within the wait
      ++pos;
    }
    if (pos < stream.size()) return stream[pos++];
    return -1;
  };
  std::vector<int> raw;
  while (pos < stream.size()) con::DecodeKey(next, raw);
  return raw;
}

TEST_F(KeyDecoderTest, ExtendedKeysBecomeZeroAndScanCode) {
  struct Case { const char* bytes; int scan; const char* name; };
  const Case cases[] = {
      {"\x1b[A", 72, "Up"},         {"\x1b[B", 80, "Down"},      {"\x1b[C", 77, "Right"},
      {"\x1b[D", 75, "Left"},       {"\x1bOA", 72, "Up (SS3)"},  {"\x1bOD", 75, "Left (SS3)"},
      {"\x1b[5~", 73, "PgUp"},      {"\x1b[6~", 81, "PgDn"},     {"\x1b[H", 71, "Home"},
      {"\x1b[1~", 71, "Home (1~)"}, {"\x1b[7~", 71, "Home (7~)"}, {"\x1bOH", 71, "Home (SS3)"},
      {"\x1b[F", 79, "End"},        {"\x1b[4~", 79, "End (4~)"}, {"\x1b[8~", 79, "End (8~)"},
      {"\x1bOF", 79, "End (SS3)"},  {"\x1b[2~", 82, "Ins"},      {"\x1b[3~", 83, "Del"},
      {"\x1bOP", 59, "F1"},         {"\x1bOQ", 60, "F2"},        {"\x1bOR", 61, "F3"},
      {"\x1bOS", 62, "F4"},         {"\x1b[11~", 59, "F1 (11~)"}, {"\x1b[12~", 60, "F2 (12~)"},
      {"\x1b[13~", 61, "F3 (13~)"}, {"\x1b[14~", 62, "F4 (14~)"}, {"\x1b[15~", 63, "F5"},
      {"\x1b[17~", 64, "F6"},       {"\x1b[18~", 65, "F7"},      {"\x1b[19~", 66, "F8"},
      {"\x1b[20~", 67, "F9"},       {"\x1b[21~", 68, "F10"},     {"\x1b[23~", 133, "F11"},
      {"\x1b[24~", 134, "F12"},     {"\x1b[1;5A", 72, "Ctrl+Up"}, {"\x1b[5;2~", 73, "Shift+PgUp"},
      {"\x1b[1;2P", 59, "Shift+F1"},
  };
  for (const Case& c : cases) {
    keys().QueueBytes(c.bytes);
    ASSERT_EQ(keys().Pending(), 2u) << c.name;
    EXPECT_EQ(con::ReadRawChar(), 0) << c.name;
    EXPECT_EQ(con::ReadRawChar(), c.scan) << c.name;
  }
}

TEST_F(KeyDecoderTest, KeyCodesOfTheDialogKeys) {
  struct Case { const char* bytes; int code; };
  const Case cases[] = {{"\x1b[A", kKeyUp},    {"\x1b[B", kKeyDown}, {"\x1b[D", kKeyLeft},
                        {"\x1b[C", kKeyRight}, {"\x1b[5~", kKeyPgUp}, {"\x1b[6~", kKeyPgDn},
                        {"\x1bOP", kKeyF1},    {"\x7f", kKeyBackspace}, {"\b", kKeyBackspace},
                        {"\r", kKeyEnter},     {"\n", kKeyEnter},    {"\x0b", kKeyCtrlK},
                        {"\x1b", kKeyEsc},     {"\x1b[3~", 211},     {"\x1b[H", 199},
                        {"\x1b[F", 207}};
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.bytes), std::vector<int>{c.code}) << c.code;
}

TEST_F(KeyDecoderTest, OrdinaryCharactersPassThrough) {
  EXPECT_EQ(KeysOf("Ak5x?-"), (std::vector<int>{'A', 'k', '5', 'x', '?', '-'}));
  EXPECT_EQ(KeysOf(" "), std::vector<int>{' '});
}

TEST_F(KeyDecoderTest, EscFollowedByAKeyGivesEscThenThatKey) {
  EXPECT_EQ(KeysOf("\x1bx"), (std::vector<int>{kKeyEsc, 'x'}));
  EXPECT_EQ(KeysOf("\x1b\x7f"), (std::vector<int>{kKeyEsc, kKeyBackspace}));
  EXPECT_EQ(KeysOf("\x1b\x1b"), (std::vector<int>{kKeyEsc, kKeyEsc}));
  EXPECT_EQ(KeysOf("\x1b\x1b[A"), (std::vector<int>{kKeyEsc, kKeyUp}));
  EXPECT_EQ(KeysOf("\x1b\r"), (std::vector<int>{kKeyEsc, kKeyEnter}));
}

TEST_F(KeyDecoderTest, SequencesRunTogetherDecodeOneByOne) {
  EXPECT_EQ(KeysOf("\x1b[A\x1b[B1\x1b[6~\r"),
            (std::vector<int>{kKeyUp, kKeyDown, '1', kKeyPgDn, kKeyEnter}));
}

TEST_F(KeyDecoderTest, UnknownSequencesAreDropped) {
  EXPECT_EQ(KeysOf("\x1b[Zq"), std::vector<int>{'q'});        // Shift+Tab
  EXPECT_EQ(KeysOf("\x1b[99~q"), std::vector<int>{'q'});
  EXPECT_EQ(KeysOf("\x1b[200~q"), std::vector<int>{'q'});     // start of a paste
  EXPECT_EQ(KeysOf("\x1bOzq"), std::vector<int>{'q'});
  EXPECT_EQ(KeysOf(std::string("\0q", 2)), std::vector<int>{'q'});  // Ctrl+Space
}

TEST_F(KeyDecoderTest, BytesOfNonAsciiCharactersAreNotReadAsKeys) {
  // UTF-8 lead bytes would otherwise look like extended key codes: 0xD0 is
  // the code of Down, 0xC8 that of Up.
  EXPECT_EQ(KeysOf("\xd0\x96q"), std::vector<int>{'q'});
  EXPECT_EQ(KeysOf("\xc8\x80q"), std::vector<int>{'q'});
  EXPECT_EQ(KeysOf("\xc3\xa9\xe2\x82\xac" "1"), std::vector<int>{'1'});
}

TEST(KeyDecoderTiming, LoneEscIsToldFromASequenceByThePauseAfterIt) {
  EXPECT_EQ(DecodeStream({27, kPause, '[', 'A'}), (std::vector<int>{27, '[', 'A'}));
  EXPECT_EQ(DecodeStream({27, '[', 'A'}), (std::vector<int>{0, 72}));
  EXPECT_EQ(DecodeStream({27, kPause, 27, kPause}), (std::vector<int>{27, 27}));
  EXPECT_EQ(DecodeStream({27, 'O', kPause, 'A'}), std::vector<int>{'A'});
}

TEST(KeyDecoderTiming, FirstByteIsAwaitedWithoutTimeout) {
  EXPECT_EQ(DecodeStream({kPause, kPause, 'k'}), std::vector<int>{'k'});
}

}  // namespace
