#include "layouts/fractions.h"

#include <array>

namespace {

// Products are formed in 64 bits and narrowed afterwards: the allowed inputs
// keep every value far inside 32 bits, and anything larger wraps instead of
// being undefined.
std::int32_t Narrow(std::int64_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

std::int32_t Gcd(std::int32_t a, std::int32_t b) {
  while (b != 0) {
    const std::int32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

void ReduceFraction(Fraction& f) {
  const std::int32_t g = Gcd(f.num, f.den);
  if (g == 0) return;  // 0/0 has no reduced form; leave it rather than trap
  f.num /= g;
  f.den /= g;
}

Fraction MakeFraction(std::int32_t num, std::int32_t den) {
  Fraction f{num, den};
  ReduceFraction(f);
  return f;
}

Fraction MultiplyFractions(Fraction x, Fraction y) {
  // Cancelling crosswise first keeps the intermediate products small.
  const std::int32_t g1 = Gcd(x.den, y.num);
  const std::int32_t g2 = Gcd(x.num, y.den);
  const std::int32_t xNum = g2 != 0 ? x.num / g2 : x.num;
  const std::int32_t yDen = g2 != 0 ? y.den / g2 : y.den;
  const std::int32_t xDen = g1 != 0 ? x.den / g1 : x.den;
  const std::int32_t yNum = g1 != 0 ? y.num / g1 : y.num;
  Fraction f{Narrow(std::int64_t{xNum} * yNum), Narrow(std::int64_t{xDen} * yDen)};
  ReduceFraction(f);
  return f;
}

bool FractionGreater(Fraction x, Fraction y) {
  return std::int64_t{x.num} * y.den > std::int64_t{y.num} * x.den;
}

Fraction SpecificLayoutChance(int k, int m, int westKnown, int eastKnown) {
  std::int32_t west = 13 - westKnown;
  std::int32_t east = 13 - eastKnown;
  // A side without room for its cards makes the chance 0. Answering that up
  // front gives the same value as the product below and never lets the
  // product reach a factor 0/0.
  if (k > west || m > east) return Fraction{0, 1};
  Fraction r{1, 1};
  for (int i = 0; i < k; ++i) {
    r = MultiplyFractions(r, MakeFraction(west, west + east));
    if (west > 0) --west;
  }
  for (int i = 0; i < m; ++i) {
    r = MultiplyFractions(r, MakeFraction(east, west + east));
    if (east > 0) --east;
  }
  return r;
}

void ComputeLayoutWeights(LayoutContext& ctx, int n, int westKnown, int eastKnown) {
  if (n < 0) n = 0;
  if (n > kMaxUnknownCards) n = kMaxUnknownCards;
  std::array<Fraction, kMaxUnknownCards + 1> chance{};
  for (int k = 0; k <= n; ++k) chance[k] = SpecificLayoutChance(k, n - k, westKnown, eastKnown);

  std::int32_t denominator = 1;
  for (int k = 0; k <= n; ++k)
    denominator = Narrow(std::int64_t{denominator} * (chance[k].den / Gcd(denominator, chance[k].den)));

  ctx.weights.denominator = denominator;
  ctx.weights.byWestCount.fill(0);
  for (int k = 0; k <= n; ++k)
    ctx.weights.byWestCount[k] = Narrow(std::int64_t{chance[k].num} * (denominator / chance[k].den));
}

std::int32_t LayoutDenominator(LayoutContext& ctx) { return ctx.weights.denominator; }

std::int32_t WeightOfWestCount(LayoutContext& ctx, int k) {
  return k >= 0 && k <= kMaxUnknownCards ? ctx.weights.byWestCount[k] : 0;
}
