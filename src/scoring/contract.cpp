/*
 * Computes the signed score of a contract from its result, converts points to IMPs and writes
 * contracts as text. ContractScore checks level and result, then adds up the parts for a made
 * contract or takes the penalty alone. Redoubled is tested before doubled throughout, so it wins
 * when both are set.
 */
#include "scoring/contract.h"

namespace {
int Min(int a, int b) { return a < b ? a : b; }
}

std::int16_t TrickScore(const Contract& c) {
  int score = c.level * TrickValue[c.denomination] + (c.denomination == 4 ? 10 : 0);
  if (c.redoubled)
    score *= 4;
  else if (c.doubled)
    score *= 2;
  return static_cast<std::int16_t>(score);
}

std::int16_t MadeBonus(const Contract& c) {
  // TrickScore already includes doubling, so a doubled contract can reach the 100 points for the
  // larger bonus.
  int bonus = TrickScore(c) < 100 ? 50 : (c.vulnerable ? 500 : 300);
  if (c.redoubled)
    bonus += 100;
  else if (c.doubled)
    bonus += 50;
  return static_cast<std::int16_t>(bonus);
}

std::int16_t OvertrickScore(const Contract& c, int n) {
  int score;
  if (c.redoubled)
    score = (c.vulnerable ? 400 : 200) * n;
  else if (c.doubled)
    score = (c.vulnerable ? 200 : 100) * n;
  else
    score = n * TrickValue[c.denomination];
  return static_cast<std::int16_t>(score);
}

std::int16_t SlamBonus(const Contract& c) {
  if (c.level == 6) return c.vulnerable ? 750 : 500;
  if (c.level == 7) return c.vulnerable ? 1500 : 1000;
  return 0;
}

// Expects a negative d. Doubled and not vulnerable, the Min term costs 100 more for each trick
// beyond the third: -3 gives -600 + 100 = -500, -4 gives -800 + 100 - 100 = -800.
std::int16_t UndertrickPenalty(const Contract& c, int d) {
  int score;
  if (c.redoubled)
    score = c.vulnerable ? 600 * d + 200 : 400 * d + 200 + 200 * Min(0, d + 3);
  else if (c.doubled)
    score = c.vulnerable ? 300 * d + 100 : 200 * d + 100 + 100 * Min(0, d + 3);
  else
    score = c.vulnerable ? 100 * d : 50 * d;
  return static_cast<std::int16_t>(score);
}

std::int16_t ContractScore(const Contract& c, int d) {
  if (c.level < 1 || c.level > 7) return 0;
  // d counts from the contract: level 4 with d = -1 is 9 tricks.
  const int total = c.level + 6 + d;
  if (total < 0 || total > 13) return 0;
  if (d < 0) return UndertrickPenalty(c, d);
  return static_cast<std::int16_t>(TrickScore(c) + MadeBonus(c) + OvertrickScore(c, d) +
                                   SlamBonus(c));
}

std::int16_t Imps(int x) {
  if (x < 0) return static_cast<std::int16_t>(-Imps(-x));
  std::int16_t count = 0;
  // The thresholds must ascend, as the first one above x ends the count; one equal to x counts.
  for (std::uint16_t threshold : ImpThresholds) {
    if (threshold > x) break;
    ++count;
  }
  return count;
}

namespace {
std::string DoubledVulnerableSuffix(const Contract& c) {
  std::string text;
  if (c.redoubled)
    text += " XX";
  else if (c.doubled)
    text += " X";
  if (c.vulnerable) text += " vul";
  return text;
}
}  // namespace

std::string ContractText(const Contract& c) {
  std::string text(1, static_cast<char>('0' + c.level));
  if (c.denomination == 4)
    text += "NT";
  else
    text += SuitSymbol[c.denomination];
  return text + DoubledVulnerableSuffix(c);
}

std::string ContractFileText(const Contract& c) {
  std::string text(1, static_cast<char>('0' + c.level));
  // Indexed for no-trump too, where ContractText writes NT itself.
  text += DenominationLetters[c.denomination];
  return text + DoubledVulnerableSuffix(c);
}
