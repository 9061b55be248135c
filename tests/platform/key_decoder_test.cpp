#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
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

// Feeds a stream to one decoder and counts its reads.
struct StreamDecoding {
  std::vector<int> raw;    // the raw characters decoded
  std::size_t reads = 0;   // calls of the byte source
  std::size_t decodes = 0; // calls of Decode
};

StreamDecoding DecodeCounted(const std::vector<int>& stream) {
  StreamDecoding result;
  std::size_t pos = 0;
  auto next = [&](int timeoutMs) -> int {
    ++result.reads;
    while (pos < stream.size() && stream[pos] == kPause) {
      if (timeoutMs >= 0) return -1;  // nothing arrives within the wait
      ++pos;
    }
    if (pos < stream.size()) return stream[pos++];
    return -1;
  };
  con::KeyDecoder decoder;
  while (pos < stream.size() || decoder.HasHeldByte()) {
    decoder.Decode(next, result.raw);
    ++result.decodes;
  }
  return result;
}

std::vector<int> DecodeStream(const std::vector<int>& stream) { return DecodeCounted(stream).raw; }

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

// A number in a sequence is capped: ten digits and more do not overflow, and a
// capped number names no key (wrapping would turn 4294967301 into 5, PgUp).
TEST_F(KeyDecoderTest, LongNumbersInASequenceSaturate) {
  struct Case { std::string bytes; std::vector<int> keys; };
  const std::string digits(5000, '9');
  const Case cases[] = {
      {"\x1b[4294967301~q", {'q'}},
      {"\x1b[2147483648~q", {'q'}},
      {"\x1b[" + digits + "~q", {'q'}},
      {"\x1b[000000000000000000005~", {kKeyPgUp}},
      {"\x1b[5;99999999999999999999~", {kKeyPgUp}},   // only the first number picks the key
      {"\x1b[1;99999999999999999999A", {kKeyUp}},
      {"\x1b[" + digits + ";" + digits + "B", {kKeyDown}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.bytes.substr(0, 40);
}

// A byte that cannot go on with a sequence (a control key, Esc, Delete, a
// non-ASCII byte) ends it and is read as a key of its own, also when it comes
// right after the unfinished part.
TEST_F(KeyDecoderTest, UnfinishedSequenceGivesUpTheKeyThatEndsIt) {
  struct Case { const char* bytes; std::vector<int> keys; };
  const Case cases[] = {
      {"\x1b[5\rK", {kKeyEnter, 'K'}},
      {"\x1b[\r", {kKeyEnter}},
      {"\x1bO\r", {kKeyEnter}},
      {"\x1b[?\x1b", {kKeyEsc}},
      {"\x1b[1;\x1b[B", {kKeyDown}},
      {"\x1b[5\x1b[6~", {kKeyPgDn}},
      {"\x1bO\x1bOP", {kKeyF1}},
      {"\x1b[2\x7f", {kKeyBackspace}},
      {"\x1b[3\x0b", {kKeyCtrlK}},
      {"\x1b[\xc3\xa9q", {'q'}},
      {"\x1b[?25;1 q", {}},  // parameters and an intermediate, then a final: one unknown sequence
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.bytes;
}

TEST(KeyDecoderTiming, UnfinishedSequenceDoesNotSwallowKeysAfterIt) {
  EXPECT_EQ(DecodeStream({27, '[', '?', 27, kPause}), std::vector<int>{27});
  EXPECT_EQ(DecodeStream({27, '[', '5', '\r', 'K'}), (std::vector<int>{13, 'K'}));
  EXPECT_EQ(DecodeStream({27, '[', '5', kPause, 'K'}), std::vector<int>{'K'});
  EXPECT_EQ(DecodeStream({27, 27, kPause, '\r'}), (std::vector<int>{27, 27, 13}));
}

TEST(KeyDecoderRuns, LongRunOfEscIsOneEscPerByteWithOneReadEach) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{100000}}) {
    SCOPED_TRACE(length);
    std::vector<int> stream(length, 27);
    const StreamDecoding lone = DecodeCounted(stream);
    EXPECT_EQ(lone.raw, std::vector<int>(length, 27));
    // Each byte once, plus the wait that ends the last Esc.
    EXPECT_EQ(lone.reads, length + 1);

    stream.push_back('[');
    stream.push_back('A');
    std::vector<int> expected(length - 1, 27);
    expected.insert(expected.end(), {0, 72});
    EXPECT_EQ(DecodeStream(stream), expected);
  }
}

TEST_F(KeyDecoderTest, PastedRunOfEscReachesTheKeysAsEsc) {
  keys().QueueBytes(std::string(60000, '\x1b') + "k");
  for (int i = 0; i < 60000; ++i) ASSERT_EQ(GetKey(), kKeyEsc) << i;
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(keys().Pending(), 0u);
}

// Random bytes, heavy in Esc and sequence bytes, with pauses here and there.
// Whatever came before, every byte is read once, the codes given are keys of
// the PC model, and a key typed after the noise is never lost: Enter sent
// straight after it comes out as Enter, Esc followed by a pause as Esc.
TEST(KeyDecoderFuzz, RandomBytesDecodeToKeysWithBoundedWork) {
  std::mt19937 random(20240613);
  const int alphabet[] = {27, 27, 27, '[', '[', 'O', ';', '0', '1', '5', '9', '~', 'A', 'P',
                          '?', ' ', '\r', '\n', 127, 8, 0, 11, 0xC3, 0xA9, 0xFF, 'q', kPause};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<int> anyByte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    std::vector<int> noise;
    const std::size_t size = length(random);
    for (std::size_t i = 0; i < size; ++i)
      noise.push_back(round % 4 == 0 ? anyByte(random) : alphabet[pick(random)]);
    std::size_t bytes = 0, pauses = 0;
    for (int b : noise) (b == kPause ? pauses : bytes) += 1;
    SCOPED_TRACE(::testing::PrintToString(noise));

    for (const auto& [ending, lastKey] : {std::pair{std::vector<int>{'\r'}, 13},
                                          std::pair{std::vector<int>{27, kPause}, 27}}) {
      std::vector<int> stream = noise;
      stream.insert(stream.end(), ending.begin(), ending.end());
      const StreamDecoding d = DecodeCounted(stream);
      const std::size_t streamBytes = bytes + 1;  // the ending adds one byte
      // A read gives a byte, or ends a key at a pause or the end: at most one
      // of those per decode.
      ASSERT_LE(d.reads, streamBytes + d.decodes);
      ASSERT_LE(d.decodes, 2 * streamBytes + pauses + 1);
      ASSERT_FALSE(d.raw.empty());
      EXPECT_EQ(d.raw.back(), lastKey);
      for (std::size_t i = 0; i < d.raw.size(); ++i) {
        const int c = d.raw[i];
        if (c == 0) {
          ASSERT_LT(i + 1, d.raw.size());
          const int scanCode = d.raw[++i];
          EXPECT_TRUE((scanCode >= con::scan::kF1 && scanCode <= con::scan::kDel) ||
                      scanCode == con::scan::kF11 || scanCode == con::scan::kF12)
              << scanCode;
        } else {
          EXPECT_TRUE(c > 0 && c < 128) << c;
        }
      }
    }
  }
}

}  // namespace
