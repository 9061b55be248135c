// Contract results: duplicate score of a contract, the IMP scale and the
// contract's texts on the screen and in the analysis file.
#pragma once

#include <cstdint>
#include <string>

struct Contract {
  bool vulnerable = false;
  std::uint8_t level = 1;         // 1..7
  std::int8_t denomination = 0;   // 0 clubs, 1 diamonds, 2 hearts, 3 spades, 4 no-trump
  bool doubled = false;
  bool redoubled = false;         // the entry sets doubled too
};

inline constexpr int TrickValue[5] = {20, 20, 30, 30, 30};
inline constexpr std::uint16_t ImpThresholds[24] = {20,   50,   90,   130,  170,  220,
                                                    270,  320,  370,  430,  500,  600,
                                                    750,  900,  1100, 1300, 1500, 1750,
                                                    2000, 2250, 2500, 3000, 3500, 4000};
// CP437 glyphs of the club, diamond, heart and spade.
inline constexpr char SuitSymbol[4] = {5, 4, 3, 6};
inline constexpr char DenominationLetters[] = "CDHSN";

std::int16_t TrickScore(const Contract& c);
std::int16_t MadeBonus(const Contract& c);
std::int16_t OvertrickScore(const Contract& c, int overtricks);
std::int16_t SlamBonus(const Contract& c);
std::int16_t UndertrickPenalty(const Contract& c, int difference);

// difference: the suit's tricks minus the tricks needed.
std::int16_t ContractScore(const Contract& c, int difference);
std::int16_t Imps(int scoreDifference);

std::string ContractText(const Contract& c);
std::string ContractFileText(const Contract& c);
