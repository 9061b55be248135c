/*
 * Compares lines of play head to head, by matchpoints or by IMPs, and turns the outcome into the
 * text of the best lines. One of the mode setters must run first, since GetValue picks its payoff
 * from ctx.special. FindUnbeaten links beaten lines to a beater, EliminateDominated marks the
 * lines not worth playing, and BuildSpecialBest reads both marks. When no line is unbeaten, it
 * joins the remaining ones into a cycle in which each line loses to the next. The reference in
 * ctx.special is only a shortcut for the dominance tests.
 */
#include "strategy/payoff.h"

#include "layouts/fractions.h"
#include "layouts/masks.h"
#include "strategy/evaluate.h"

namespace {

// A stored 255 becomes -1 and so ranks below zero tricks.
std::int8_t Signed(std::uint8_t value) { return static_cast<std::int8_t>(value); }

bool Remaining(const Strategy& s) { return s.eliminated == 0; }

int CountRemaining(StrategyList list) {
  int n = 0;
  for (const Strategy* s = list; s; s = s->next)
    if (Remaining(*s)) ++n;
  return n;
}

int Length(StrategyList list) {
  int n = 0;
  for (const Strategy* s = list; s; s = s->next) ++n;
  return n;
}

// Walks two layout lists in step and sums the payoff of each layout, which
// depends on the two trick values only.
template <class Payoff>
std::int32_t SumPayoff(StrategyContext& ctx, LayoutList x, LayoutList y, Payoff payoff) {
  // Both lists must hold the same layouts in the same order. A mismatch is reported, but the sum
  // over the pairs walked is still returned.
  std::int32_t sum = 0;
  for (; x && y; x = x->next, y = y->next) {
    if (x->mask != y->mask) ctx.reports.Report("out of order");
    sum += payoff(Signed(x->value), Signed(y->value)) * LayoutWeight(ctx, x->mask);
  }
  if (x || y) ctx.reports.Report("out of order");
  return sum;
}

void AppendCapped(std::string& text, char c) {
  if (text.size() < kMaxLetterText) text += c;
}

void SetReference(StrategyContext& ctx, const Strategy* s) { ctx.special.reference = s; }

// Whether the beater links from start lead back to it through remaining
// strategies only.
bool ClosesAt(const Strategy& start, int maxSteps) {
  // The step limit is needed because a chain can run into a loop that does not contain start.
  const Strategy* b = start.beater;
  for (int step = 0; b && b != &start && step < maxSteps; ++step) {
    if (!Remaining(*b)) return false;
    b = b->beater;
  }
  return b == &start;
}

}  // namespace

// A fresh SpecialState also drops the reference, which may point into an earlier list.
void SetStandardMode(StrategyContext& ctx) { ctx.special = SpecialState{}; }

void SetMatchpointMode(StrategyContext& ctx) {
  ctx.special = SpecialState{};
  ctx.special.matchpoint = true;
}

void SetImpMode(StrategyContext& ctx, const Contract& contract, int tricksNeeded) {
  ctx.special = SpecialState{};
  ctx.special.imp = true;
  ctx.special.contract = contract;
  ctx.special.tricksNeeded = static_cast<std::uint8_t>(tricksNeeded);
}

bool SpecialAnalysis(StrategyContext& ctx) { return ctx.special.matchpoint || ctx.special.imp; }

const Strategy* ReferenceStrategy(StrategyContext& ctx) { return ctx.special.reference; }

// With weights 3, 2, 1 and tricks 5-4, 3-3, 2-4 the value is 3 + 0 - 1 = 2; swapping the lists
// flips the sign.
std::int32_t MatchpointValue(StrategyContext& ctx, LayoutList x, LayoutList y) {
  return SumPayoff(ctx, x, y, [](int vx, int vy) { return vx > vy ? 1 : (vx < vy ? -1 : 0); });
}

std::int32_t ImpValue(StrategyContext& ctx, LayoutList x, LayoutList y) {
  const Contract& contract = ctx.special.contract;
  const int needed = ctx.special.tricksNeeded;
  return SumPayoff(ctx, x, y, [&](int vx, int vy) {
    // Scores are taken for tricks above or below the need: 9 tricks with 10 needed count as -1.
    const auto difference = static_cast<std::int16_t>(ContractScore(contract, vx - needed) -
                                                      ContractScore(contract, vy - needed));
    return static_cast<int>(Imps(difference));
  });
}

// Above 0 means x beats y, below 0 that it loses. Asking for the lists may have to make those
// still waiting for first use.
std::int32_t GetValue(StrategyContext& ctx, const Strategy& x, const Strategy& y) {
  if (ctx.special.imp) return ImpValue(ctx, LayoutsOf(ctx, x), LayoutsOf(ctx, y));
  if (ctx.special.matchpoint) return MatchpointValue(ctx, LayoutsOf(ctx, x), LayoutsOf(ctx, y));
  ctx.reports.Report("Call to GetValue without special analysis");
  return 0;
}

// Returns how many lines lose to no other and leaves beater null on just those. The 0 returned on
// a stop leaves the links incomplete.
int FindUnbeaten(StrategyContext& ctx, StrategyList list) {
  int count = 0;
  for (Strategy* s = list; s; s = s->next) s->beater = nullptr;
  for (Strategy* q = list; q; q = q->next) {
    // A line already marked as beaten needs no turn of its own; one beater is enough.
    if (q->beater) continue;
    if (ctx.memory.Stopped()) return 0;  // the analysis is abandoned
    for (Strategy* s = q->next; s && !q->beater; s = s->next) {
      const std::int32_t v = GetValue(ctx, *q, *s);
      if (v < 0) q->beater = s;
      if (v > 0) s->beater = q;
    }
    // Earlier lines must be asked too: one that was skipped, or that stopped at its own beater,
    // may never have met q.
    for (Strategy* s = list; s != q && !q->beater; s = s->next)
      if (GetValue(ctx, *q, *s) < 0) q->beater = s;
    if (!q->beater) ++count;
  }
  return count;
}

// Line r must do strictly better than s against every remaining line, s and r included. Against s
// itself this means 0 < GetValue(r, s), so r has to beat s directly. The opponent that refutes the
// claim becomes the reference, as it is likely to refute the next one too.
bool DominatedBy(StrategyContext& ctx, const Strategy& s, const Strategy& r, StrategyList list) {
  const Strategy* ref = ctx.special.reference;
  // An eliminated reference no longer counts as an opponent, so its verdict must not be used.
  if (ref && Remaining(*ref) && !(GetValue(ctx, s, *ref) < GetValue(ctx, r, *ref))) return false;
  for (const Strategy* q = list; q; q = q->next) {
    if (!Remaining(*q)) continue;
    if (!(GetValue(ctx, s, *q) < GetValue(ctx, r, *q))) {
      SetReference(ctx, q);
      return false;
    }
  }
  return true;
}

bool DominatedByMixture(StrategyContext& ctx, const Strategy& s, const Strategy& q, const Strategy& r,
                        StrategyList list) {
  // The share p of q, with 1 - p of r, must lie strictly between lo and hi. With vs = 0, an
  // opponent giving vq = -2 and vr = 4 lowers hi to 4/6, and one giving vq = 3 and vr = -1 raises
  // lo to 1/4. Any p between them, such as 1/2, beats s against both. Equal limits leave no share.
  Fraction lo = MakeFraction(0, 1);
  Fraction hi = MakeFraction(1, 1);
  bool possible = true;
  const Strategy* ref = ctx.special.reference;
  if (ref && Remaining(*ref)) {
    const std::int32_t vs = GetValue(ctx, s, *ref);
    if (GetValue(ctx, q, *ref) <= vs && GetValue(ctx, r, *ref) <= vs) possible = false;
  }
  for (const Strategy* x = list; x && possible; x = x->next) {
    if (!Remaining(*x)) continue;
    const std::int32_t vq = GetValue(ctx, q, *x);
    const std::int32_t vr = GetValue(ctx, r, *x);
    const std::int32_t vs = GetValue(ctx, s, *x);
    // Where neither part does better than s, no mixture can. Where both do, the opponent sets no
    // limit.
    if (vq <= vs && vr <= vs) {
      possible = false;
      SetReference(ctx, x);
    } else if (vq <= vs) {
      // The mixture beats s here only for a share of q below t.
      const Fraction t = MakeFraction(vr - vs, vr - vq);
      if (FractionGreater(hi, t)) hi = t;
      possible = FractionGreater(hi, lo);
    } else if (vr <= vs) {
      // ... and here only for a share of q above t.
      const Fraction t = MakeFraction(vs - vr, vq - vr);
      if (FractionGreater(t, lo)) lo = t;
      possible = FractionGreater(hi, lo);
    }
  }
  return possible;
}

bool LosesToAll(StrategyContext& ctx, const Strategy& s, StrategyList list) {
  // A line left alone has nobody to lose to and gives false, so the last remaining line is never
  // eliminated this way.
  bool any = false;
  for (const Strategy* r = list; r; r = r->next) {
    if (r == &s || !Remaining(*r)) continue;
    if (GetValue(ctx, s, *r) >= 0) return false;
    any = true;
  }
  return any;
}

void EliminateDominated(StrategyContext& ctx, StrategyList list) {
  for (Strategy* s = list; s; s = s->next) s->eliminated = 0;
  // The reference must belong to the list now examined.
  SetReference(ctx, nullptr);
  for (;;) {
    bool changed = false;
    for (Strategy* s = list; s; s = s->next) {
      if (!Remaining(*s)) continue;
      if (ctx.memory.Stopped()) return;  // the analysis is abandoned
      for (const Strategy* r = list; r; r = r->next) {
        if (r == s || !Remaining(*r)) continue;
        if (DominatedBy(ctx, *s, *r, list)) {
          // The mark takes effect at once: later tests no longer count s as an opponent, which can
          // make further lines dominated. Hence the rounds go on until one changes nothing.
          s->eliminated = 1;
          changed = true;
          break;
        }
      }
    }
    for (Strategy* s = list; s; s = s->next) {
      if (Remaining(*s) && LosesToAll(ctx, *s, list)) {
        s->eliminated = 1;
        changed = true;
      }
    }
    // Mixtures try each pair of lines against each line, by far the costliest test, so they wait
    // until the simple tests find nothing more.
    if (changed) continue;

    for (Strategy* s = list; s; s = s->next) {
      if (!Remaining(*s)) continue;
      if (ctx.memory.Stopped()) return;
      bool mixed = false;
      for (const Strategy* q = list; q && !mixed; q = q->next) {
        if (q == s || !Remaining(*q)) continue;
        for (const Strategy* r = q->next; r && !mixed; r = r->next) {
          if (r == s || !Remaining(*r)) continue;
          mixed = DominatedByMixture(ctx, *s, *q, *r, list);
        }
      }
      if (mixed) {
        s->eliminated = 1;
        changed = true;
      }
    }
    if (!changed) return;
  }
}

// Start itself is not looked for; the caller leaves it out.
bool InCycle(const Strategy& s, const Strategy& start, int maxSteps) {
  const Strategy* b = start.beater;
  for (int step = 0; b && b != &start && step < maxSteps; ++step, b = b->beater)
    if (b == &s) return true;
  return false;
}

// Puts s between a line it beats and that line's beater, if s loses to the latter: A<B becomes
// A<S<B. Each link still points to a line that wins, and the cycle stays closed.
bool InsertIntoCycle(StrategyContext& ctx, Strategy& s, Strategy& start, int maxSteps) {
  Strategy* b = &start;
  for (int step = 0; step < maxSteps; ++step) {
    if (!b->beater) return false;
    if (GetValue(ctx, *b, s) < 0 && GetValue(ctx, s, *b->beater) < 0) {
      s.beater = b->beater;
      b->beater = &s;
      return true;
    }
    b = b->beater;
    if (b == &start) return false;
  }
  return false;
}

Strategy* BuildBeatCycle(StrategyContext& ctx, StrategyList list) {
  // First each remaining line gets a beater that remains as well, since the cycle may run through
  // remaining lines only.
  for (Strategy* s = list; s; s = s->next) {
    if (!s->beater) {
      ctx.reports.Report("onverwacht: hier hoort geen maximale strategy te bestaan.");
      continue;
    }
    // A line that points at itself lost its beater to the pruning, and the
    // pruning takes only eliminated lines.
    const bool beaterGone = s->beater == s || !Remaining(*s->beater);
    if (!Remaining(*s) || !beaterGone) continue;
    Strategy* found = nullptr;
    for (Strategy* t = list; t && !found; t = t->next)
      if (Remaining(*t) && GetValue(ctx, *s, *t) < 0) found = t;
    if (found)
      s->beater = found;
    else
      ctx.reports.Report("Geen winner gevonden die niet gedomineerd wordt");
  }

  const int n = CountRemaining(list);
  const int maxSteps = Length(list) + 1;
  Strategy* start = nullptr;
  for (Strategy* s = list; s; s = s->next)
    if (Remaining(*s)) start = s;
  if (!start) return nullptr;
  // Following n links among n remaining lines leads past any tail into a loop. From A to B to C to
  // D and back to C, four steps from A end at C, which is on the loop.
  for (int i = 0; i < n && start->beater && Remaining(*start->beater); ++i) start = start->beater;

  bool allIn = false;
  // A line that found no place may fit once another has been inserted, so passes repeat until all
  // are in or a pass inserts none.
  for (int pass = 0; pass < maxSteps && !allIn; ++pass) {
    allIn = true;
    bool inserted = false;
    for (Strategy* s = list; s; s = s->next) {
      if (!Remaining(*s) || s == start || InCycle(*s, *start, maxSteps)) continue;
      if (InsertIntoCycle(ctx, *s, *start, maxSteps))
        inserted = true;
      else
        allIn = false;
    }
    if (!inserted) break;
  }
  // After a report the chain from start need not close; only a closed cycle
  // through start can be read as one.
  return allIn && ClosesAt(*start, maxSteps) ? start : nullptr;
}

// True when the unbeaten lines are exactly those with the best expected tricks; a line without
// goal totals counts as not best.
bool UnbeatenMatchMax(StrategyList list, std::int32_t bestExpected) {
  for (const Strategy* s = list; s; s = s->next) {
    const bool best = s->goals && s->goals->element[0] == bestExpected;
    if ((s->beater == nullptr) != best) return false;
  }
  return true;
}

// There are three outcomes: the letters of the best expected tricks, unbeaten lines in brackets,
// or a cycle such as A<B<C<A. Pruning and goal totals must be done by now, and letters given
// earlier are kept.
void BuildSpecialBest(StrategyContext& ctx, StrategyList list, int unbeatenCount, const BestTotalsArray& bestTotals,
                      const GoalLinesArray& goalLines, LineTableArray& lineTable, char& nextLetter,
                      std::string& specialBest) {
  specialBest.clear();
  if (UnbeatenMatchMax(list, bestTotals[0])) {
    specialBest = goalLines[0];
    return;
  }
  if (unbeatenCount > 0) {
    std::string letters;
    for (Strategy* s = list; s; s = s->next) {
      if (s->beater) continue;
      AssignLetter(*s, nextLetter, lineTable);
      letters = InsertLetter(ctx, s->letter, letters);
    }
    specialBest = "[" + letters + "]";
    if (specialBest.size() > kMaxLetterText) specialBest.resize(kMaxLetterText);
    return;
  }
  Strategy* start = BuildBeatCycle(ctx, list);
  if (!start) {
    // Without a closed cycle the remaining lines still get letters and table entries, but the text
    // stays empty.
    for (Strategy* s = list; s; s = s->next)
      if (Remaining(*s)) AssignLetter(*s, nextLetter, lineTable);
    return;
  }
  // The text runs from the line with the best expected tricks (the earliest
  // letter among equals) round the cycle back to it: at most once round to
  // find it and once more from it.
  const int maxSteps = 2 * Length(list) + 1;
  Strategy* anchor = start;
  Strategy* s = start;
  for (int step = 0; s && step < maxSteps; ++step) {
    // The letter must be there before the comparison below, which uses it to settle ties.
    AssignLetter(*s, nextLetter, lineTable);
    const std::int32_t e = s->goals->element[0];
    const std::int32_t a = anchor->goals->element[0];
    if (e > a || (e == a && s->letter < anchor->letter)) {
      // A better line restarts the text at itself. With expected totals 70, 90, 80 for A, B, C and
      // start A, "A<" is dropped at B and the walk ends with "B<C<A<B".
      specialBest.clear();
      anchor = s;
    }
    AppendCapped(specialBest, s->letter);
    AppendCapped(specialBest, '<');
    s = s->beater;
    if (s == anchor) break;
  }
  AppendCapped(specialBest, anchor->letter);
}
