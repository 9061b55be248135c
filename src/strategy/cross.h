// The cross product of two strategy lists, at the defenders' choices: every
// join of a strategy of the first list (a row) with one of the second (a
// column), where nothing better covers it.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/memory.h"
#include "strategy/compare.h"
#include "strategy/cross_progress.h"
#include "strategy/dominance.h"
#include "strategy/strategy.h"

struct CombineScratch;

// Room for the packed values of a join that may never be made.
struct JoinScratch {
  std::uint8_t values[8192] = {};
  std::uint8_t blockSums[1024] = {};
};

// Strategies of the accumulated list that lately made a join superfluous: the
// next joins of the same column, or just the next joins, are often covered
// by the same one. Which covering strategy is found first does not matter
// (see CrossStrategyLists), so trying these first changes no result.
class CoverCache {
 public:
  explicit CoverCache(mem::ScratchHome& home) : byColumn_(home) {}

  void Start(int columns) {
    byColumn_.assign(static_cast<std::size_t>(columns), nullptr);
    for (Strategy*& r : recent_) r = nullptr;
  }
  Strategy* Find(StrategyContext& ctx, int column, const Strategy& candidate) const {
    if (Strategy* s = byColumn_[static_cast<std::size_t>(column)]; s && Covers(ctx, *s, candidate))
      return s;
    for (Strategy* s : recent_)
      if (s && Covers(ctx, *s, candidate)) return s;
    return nullptr;
  }
  void Remember(int column, Strategy* s) {
    byColumn_[static_cast<std::size_t>(column)] = s;
    if (recent_[0] == s) return;
    for (std::size_t i = std::size(recent_) - 1; i > 0; --i) recent_[i] = recent_[i - 1];
    recent_[0] = s;
  }
  // The strategy leaves the list (and is freed).
  void Forget(const Strategy* s) {
    for (Strategy*& entry : byColumn_)
      if (entry == s) entry = nullptr;
    for (Strategy*& entry : recent_)
      if (entry == s) entry = nullptr;
  }

  static bool Covers(StrategyContext& ctx, const Strategy& inList, const Strategy& candidate) {
    const char c = CompareStrategyRecords(ctx, inList, candidate);
    return c == '>' || (c == '=' && !CandidateWinsTie(inList, candidate));
  }

 private:
  mem::ScratchVector<Strategy*> byColumn_;
  Strategy* recent_[4] = {};
};

// The cross product of two lists whose strategies all have packed values,
// the strategies of each list covering the same layouts.
//
// A join of a (first list) and b (second) takes a's values on the layouts
// only the first list covers, b's on those only the second covers, and the
// smaller of the two on the layouts both cover (the shared ones). Call X its
// values. A join of a' and b' is at least as good as X exactly when
//   a' is at least X on the first list's layouts, and
//   b' is at least X on the second list's layouts,
// two conditions that do not depend on each other. So the joins at least as
// good as X are all pairs of a set A of rows by a set B of columns, and the
// questions the list walk asks (is X covered? does it cover?) are answered
// from the rows and the columns alone, without making the other joins:
//   - some pair of A x B is better than X when some row of A differs from a
//     on the first list's own layouts, or some column of B from b on the
//     second's, or on some shared layout both a row of A and a column of B
//     are above X;
//   - else every pair of A x B equals X, and of equal joins the walk keeps
//     the one with fewer switches, then fewer crossings, then the first made.
// The walk keeps exactly the joins nothing better covers, one of every set
// of equal ones (see CrossStrategyLists), so this gives the same list: the
// survivors in the order made, latest first.
//
// The joins of one row with columns of the same group (equal on the second
// list's own layouts) and equal values on the shared ones are equal joins:
// every question above has the same answer for all of them, so a row's
// joins are sorted into such classes and each class is judged once.
class ExactCross {
 public:
  explicit ExactCross(mem::ScratchHome& home) : home_(home) {}

  // False when the lists do not suit (a strategy without packed values, or
  // covering other layouts than the rest of its list). Throws std::bad_alloc
  // when the scratch cannot grow.
  bool Prepare(StrategyContext& ctx, StrategyList first, StrategyList second);
  // Takes both lists over; every join counts in `joins`, made or not.
  StrategyList Run(StrategyContext& ctx, StrategyList& first, StrategyList& second, JoinScratch& join,
                   std::uint64_t& joins, CrossProgress* progress);

 private:
  template <class T>
  using Vector = mem::ScratchVector<T>;

  // One of the two lists, flat. Members with equal values on their own
  // layouts form a group; a group's `above` lists the groups at least as
  // good there (and so different).
  struct Side {
    explicit Side(mem::ScratchHome& home) : home_(home) {}

    mem::ScratchHome& home_;
    Vector<Strategy*> members{home_};
    Vector<std::uint64_t> own{home_}, shared{home_};  // `ownWords` / `sharedWords` words per member
    Vector<std::uint16_t> switches{home_}, crossings{home_};
    Vector<int> groupOf{home_};
    Vector<int> groupStart{home_}, groupMembers{home_};  // members of group g: [start[g], start[g+1])
    Vector<int> aboveStart{home_}, aboveEnd{home_}, above{home_};  // of group g: [start[g], end[g])
    Vector<std::uint64_t> groupSharedMax{home_};  // lane maxima of the group's shared values
    Vector<std::uint64_t> ownLanes{home_};        // region of each own word, lanes 0xFF
    int ownWords = 0;

    const std::uint64_t* Own(int i) const {
      return own.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(ownWords);
    }
  };

  bool Flatten(StrategyList list, const std::vector<std::uint64_t>& ownRegion, Side& side);
  // Groups and their shared maxima.
  void Group(Side& side);
  // Calls visit(group, groups above it, nearest first) for every group.
  void RelateGroups(const Side& side,
                    const std::function<void(int, const Vector<int>&)>& visit);
  // The groups above each group, kept in `above`.
  void StoreAbove(Side& side);
  // MarkBeatenColumns for every row, into rowBeaten_.
  void MarkBeatenRows();
  // The members of the member's own group at least `x` on the shared
  // layouts, with the lanes where some of them are above x.
  void EqualInGroup(const Side& side, int member, const std::uint64_t* x, Vector<int>& equal,
                    std::uint64_t* aboveLanes) const;
  // The joins of the row by class: classOf_ per column, and per class its
  // values (the join's shared values), column group, first column and
  // members; classes by group.
  void ClassifyColumns(int row);
  // The column whose join with the row survives among those of class k, or
  // -1.
  int ClassSurvivor(int row, int k);
  // Marks in `beaten` the columns whose join with the row is beaten by a
  // join of a row above it on the first list's own layouts (`above`: the
  // groups above the row's), all columns at once.
  void MarkBeatenColumns(int row, const Vector<int>& above, std::uint64_t* beaten);
  const std::uint64_t* RowBeaten(int row) const {
    return rowBeaten_.data() + static_cast<std::size_t>(row) * columnWords_;
  }
  void SharedBytes(const std::uint64_t* words, std::uint8_t* into) const;
  static const std::uint64_t* GroupOwn(const Side& side, int group) {
    return side.Own(side.groupMembers[static_cast<std::size_t>(
        side.groupStart[static_cast<std::size_t>(group)])]);
  }

  mem::ScratchHome& home_;
  int words_ = 0, sharedWords_ = 0;
  Vector<int> sharedIndex_{home_};  // packed words holding shared layouts
  Vector<std::uint64_t> sharedRegion_{home_};
  Side rows_{home_}, columns_{home_};
  Vector<int> equalRows_{home_};
  Vector<std::uint64_t> x_{home_}, aboveRows_{home_}, aboveColumns_{home_};
  Vector<int> order_{home_};
  Vector<int> sums_{home_};
  Vector<std::uint8_t> lanes_{home_};
  Vector<int> aboveList_{home_};
  std::size_t columnWords_ = 0;           // words of a set of columns
  Vector<std::uint64_t> rowBeaten_{home_};  // per row, its columns marked
  MemberSet found_{home_};
  DominanceIndex index_{home_};
  // The columns' shared values lane by lane, indexed, their lane minima,
  // and the columns marked for the current row.
  int sharedLanes_ = 0;
  Vector<std::uint8_t> columnBytes_{home_}, rowBytes_{home_}, otherBytes_{home_}, query_{home_};
  Vector<std::uint64_t> columnMin_{home_}, xMin_{home_};
  Vector<int> slot_{home_}, classOf_{home_}, classGroup_{home_}, classFirst_{home_},
      classStart_{home_}, classMembers_{home_};
  Vector<int> groupClassStart_{home_}, groupClasses_{home_}, classSurvivor_{home_}, classSum_{home_};
  Vector<std::uint64_t> classValues_{home_};
  DominanceIndex columnIndex_{home_};
  MemberSet columnSet_{home_};
};

// The cross product's working room. It is kept from one cross product to
// the next only so that its vectors keep their capacity; no cross product
// reads what another left.
struct CrossScratch {
  explicit CrossScratch(mem::ScratchHome& home) : covers(home), exact(home) {}

  JoinScratch join;
  CoverCache covers;
  ExactCross exact;
};

// The join of two strategies: the smaller value on the layouts both cover,
// the counts summed, the play trees side by side.
Strategy* JoinStrategies(StrategyContext& ctx, const Strategy& first, const Strategy& second);
// Takes both lists over. The progress, when given, is told of every row.
// Nothing (and both lists released) once the memory guard is down, or when
// the scratch cannot grow.
StrategyList CrossStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second,
                                CrossProgress* progress);
