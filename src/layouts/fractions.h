// Exact fractions and the a-priori weights of the layouts by vacant places.
#pragma once

#include <cstdint>

#include "layouts/layout_context.h"

struct Fraction {
  std::int32_t num;
  std::int32_t den;
};

std::int32_t Gcd(std::int32_t a, std::int32_t b);
void ReduceFraction(Fraction& f);
Fraction MakeFraction(std::int32_t num, std::int32_t den);
Fraction MultiplyFractions(Fraction x, Fraction y);
// x > y by 64-bit cross products (denominators positive).
bool FractionGreater(Fraction x, Fraction y);

// Chance that one particular set of k unknown cards lies with West and the
// other m with East.
Fraction SpecificLayoutChance(int k, int m, int westKnown, int eastKnown);

// Fills the weights for n unknown cards (1..13) and the known counts.
void ComputeLayoutWeights(LayoutContext& ctx, int n, int westKnown, int eastKnown);
std::int32_t LayoutDenominator(LayoutContext& ctx);
// Weight of one layout in which West holds exactly k unknown cards; 0 above 13.
std::int32_t WeightOfWestCount(LayoutContext& ctx, int k);
