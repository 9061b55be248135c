// The cross product of two strategy lists, at the defenders' choices: every
// join of a strategy of the first list (a row) with one of the second (a
// column), where nothing better covers it.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/memory.h"
#include "platform/workers.h"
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
  // `words`: the words of packed values outside which every strategy asked
  // about is absent.
  Strategy* Find(StrategyContext& ctx, int column, const Strategy& candidate,
                 const mem::ScratchVector<int>& words) const {
    if (Strategy* s = byColumn_[static_cast<std::size_t>(column)]; s && Covers(ctx, *s, candidate, words))
      return s;
    for (Strategy* s : recent_)
      if (s && Covers(ctx, *s, candidate, words)) return s;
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

  static bool Covers(StrategyContext& ctx, const Strategy& inList, const Strategy& candidate,
                     const mem::ScratchVector<int>& words) {
    const char c = CompareStrategyRecordsOn(ctx, inList, candidate, words.data(), static_cast<int>(words.size()));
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
  // when the scratch cannot grow. The rows' work is shared out over the
  // pool's threads (none given: the caller's alone).
  // `rows` and `columns`: the lists' lengths.
  bool Prepare(StrategyContext& ctx, StrategyList first, std::uint64_t rows, StrategyList second,
               std::uint64_t columns, WorkerPool* pool);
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
    // `ownWords` / `sharedWords` words per member, filled in full before use.
    mem::UnsetScratchVector<std::uint64_t> own{home_}, shared{home_};
    Vector<std::uint16_t> switches{home_}, crossings{home_};
    Vector<int> groupOf{home_};
    Vector<int> groupStart{home_}, groupMembers{home_};  // members of group g: [start[g], start[g+1])
    Vector<int> aboveStart{home_}, aboveEnd{home_}, above{home_};  // of group g: [start[g], end[g])
    Vector<std::uint64_t> groupSharedMax{home_};  // lane maxima of the group's shared values
    Vector<std::uint64_t> ownLanes{home_};        // region of each own word, lanes 0xFF
    Vector<int> ownIndex{home_};                  // the packed word of each own word
    int ownWords = 0;

    const std::uint64_t* Own(int i) const {
      return own.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(ownWords);
    }
  };

  // The groups of a side by their own values: in falling order of their
  // sums (`bySum`), with those values lane by lane indexed in that order.
  struct Relation {
    explicit Relation(mem::ScratchHome& home)
        : bySum(home),
          sums(home),
          larger(home),
          laneShift(home),
          lanes(home),
          laneHash(home),
          laneVaries(home),
          keptLanes(home),
          index(home) {}

    Vector<int> bySum, sums;
    Vector<int> larger;  // per position: the groups with a larger sum
    Vector<int> laneShift;  // where each own lane lies in a group's own words, in bits
    Vector<std::uint8_t> lanes;
    Vector<std::uint64_t> laneHash;
    Vector<std::uint8_t> laneVaries;
    Vector<int> keptLanes;
    int laneCount = 0;
    DominanceIndex index;
  };

  // What one thread needs for its rows: the questions' room and the
  // classes of the row in hand.
  struct RowWork {
    explicit RowWork(mem::ScratchHome& home) : home_(home) {}

    mem::ScratchHome& home_;
    MemberSet found{home_}, columnSet{home_};
    Vector<int> aboveList{home_}, equalRows{home_};
    Vector<std::uint64_t> x{home_}, xMin{home_}, aboveRows{home_}, aboveColumns{home_};
    Vector<std::uint8_t> rowBytes{home_}, otherBytes{home_}, query{home_};
    Vector<int> slot{home_}, classGroup{home_}, members{home_};
    Vector<std::uint8_t> groupAbove{home_};  // per column group, while one class is judged
    Vector<int> classSum{home_}, classRank{home_}, rankStart{home_}, byOwnSum{home_}, classOrder{home_};
    Vector<int> uncoveredHead{home_}, nextUncovered{home_};  // per column group, its classes not covered
    Vector<std::uint8_t> classCovered{home_};
    Vector<std::uint64_t> classValues{home_}, classHash{home_};
    // The surviving columns of a round's rows, for rounds of even and odd
    // number: the threads find the next round's while Run makes the joins
    // of this one.
    Vector<int> survivors[2]{Vector<int>(home_), Vector<int>(home_)};
  };

  // The columns by type: a type's columns are of one group and have the
  // same shared values cut down to the rows' lane maxima, so that their
  // joins with any row are equal. Type u: its group, its cut values
  // (sharedWords_ of them), its columns members[start[u], start[u + 1]).
  static constexpr std::size_t kTypedRows = 8;  // fewer rows: a type per column
  struct ColumnTypes {
    explicit ColumnTypes(mem::ScratchHome& home)
        : group(home), typeOf(home), start(home), members(home), values(home) {}

    Vector<int> group, typeOf, start, members;
    Vector<std::uint64_t> values;
  };

  // The side's members and own words, then their values: false when the
  // list does not suit.
  void Collect(StrategyList list, std::uint64_t length, const std::vector<std::uint64_t>& ownRegion, Side& side);
  bool Flatten(Side& side);
  // Groups and their shared maxima.
  void Group(Side& side);
  // Orders and indexes the side's groups into relation_.
  void Relate(const Side& side);
  // Leaves out of relation_.lanes the lanes that cannot tell two groups'
  // order apart.
  void KeepTellingLanes(int groups);
  // The groups above the group at `position` of relation_.bySum, nearest
  // first.
  void GroupsAbove(int position, RowWork& work, Vector<int>& list) const;
  // The groups above each group, kept in `above`.
  void StoreAbove(Side& side);
  // MarkBeatenTypes for the rows [from, to), into rowBeaten_.
  void MarkBeatenRows(int from, int to);
  // The members of the member's own group at least `x` on the shared
  // layouts, with the lanes where some of them are above x.
  void EqualInGroup(const Side& side, int member, const std::uint64_t* x, Vector<int>& equal,
                    std::uint64_t* aboveLanes) const;
  // The classes of the row's joins with the column types not beaten from a
  // row above: per class its values (the join's shared values), its column
  // group and the sum of its values.
  void ClassifyColumns(int row, RowWork& work) const;
  // Sorts the columns into types_ (see ColumnTypes).
  void TypeColumns();
  // Class (group, x) of the row's joins, unless it is in hand already.
  void AddClass(RowWork& work, int group, const std::uint64_t* x) const;
  // Marks the classes in hand that another class in hand covers (of the
  // same column group or a group above, at least as good on the shared
  // layouts): work.classCovered.
  void MarkCoveredClasses(RowWork& work) const;
  // Every column of class k, into work.members in rising order; false (the
  // members unfinished) when a column makes a better join.
  bool ClassMembers(int row, int k, RowWork& work) const;
  // The column whose join with the row survives among those of class k, or
  // -1.
  int ClassSurvivor(int row, int k, RowWork& work) const;
  // Appends the row's surviving columns, in rising order, to `into`.
  void RowSurvivors(int row, RowWork& work, Vector<int>& into) const;
  // The survivors of the rows [start, start + round_), or fewer at the end,
  // under way on the threads (with their marks made first).
  void StartRound(int start, int& marked, int stretch, std::optional<ItemsInFlight>& flight);
  // Marks in `beaten` the column types whose joins with the row are beaten
  // by a join of a row above it on the first list's own layouts (`above`:
  // the groups above the row's), all types at once.
  void MarkBeatenTypes(int row, const Vector<int>& above, std::uint64_t* beaten, RowWork& work) const;
  const std::uint64_t* RowBeaten(int row) const {
    return rowBeaten_.data() + static_cast<std::size_t>(row - markedFrom_) * typeWords_;
  }
  void SharedBytes(const std::uint64_t* words, std::uint8_t* into) const;
  static const std::uint64_t* GroupOwn(const Side& side, int group) {
    return side.Own(side.groupMembers[static_cast<std::size_t>(
        side.groupStart[static_cast<std::size_t>(group)])]);
  }
  // One room for each of `threads`, charged to the budget of home_.
  void MakeWorkers(int threads);
  RowWork& Work(int worker) { return *workers_[static_cast<std::size_t>(worker)]; }

  mem::ScratchHome& home_;
  WorkerPool* pool_ = nullptr;
  const mem::Budget* budget_ = nullptr;  // its stop flag ends the threads' work early
  std::vector<std::unique_ptr<RowWork>> workers_;
  int threads_ = 1;  // of this product: workers_[0, threads_)
  int words_ = 0, sharedWords_ = 0;
  Vector<int> sharedIndex_{home_};  // packed words holding shared layouts
  Vector<std::uint64_t> sharedRegion_{home_};
  Side rows_{home_}, columns_{home_};
  Relation relation_{home_};
  Vector<int> order_{home_}, groupFirst_{home_};
  const Side* related_ = nullptr;  // the side relation_ is of
  std::size_t typeWords_ = 0;               // words of a set of column types
  Vector<std::uint64_t> rowBeaten_{home_};  // per row from markedFrom_, its column types marked
  int markedFrom_ = 0;
  Vector<int> positionOf_{home_};  // of each row group in relation_.bySum
  Vector<int> groupSeen_{home_}, chunkGroups_{home_};  // the row groups of the rows marked
  // The column types' cut values lane by lane, indexed; the columns' lane
  // minima.
  int sharedLanes_ = 0;
  Vector<int> sharedShift_{home_};  // where each shared lane lies in the shared words, in bits
  ColumnTypes types_{home_};
  Vector<std::uint8_t> typeBytes_{home_};
  DominanceIndex typeIndex_{home_};
  Vector<std::uint64_t> columnMin_{home_};
  // Per column group, the sum of its own values and its place in falling
  // order of them (groupsByOwnSum_).
  Vector<int> groupOwnSum_{home_}, groupsByOwnSum_{home_}, groupOwnPlace_{home_};
  Vector<std::uint64_t> rowMax_{home_}, typeHash_{home_}, typeCut_{home_};
  // The rows of a round: where each one's survivors are (rounds of even
  // number in the first half, odd ones in the second).
  int round_ = 1;
  Vector<int> roundWorker_{home_}, roundBegin_{home_}, roundEnd_{home_};
  Vector<int> covered_{home_};  // the words of packed values the lists cover
};

// The cross product's working room. It is kept from one cross product to
// the next only so that its vectors keep their capacity; no cross product
// reads what another left.
struct CrossScratch {
  explicit CrossScratch(mem::ScratchHome& home) : covers(home), exact(home), coveredWords(home) {}

  JoinScratch join;
  CoverCache covers;
  ExactCross exact;
  // The walk's words of packed values that some strategy of either list
  // covers: a join is absent on all the others.
  mem::ScratchVector<int> coveredWords;
};

// The join of two strategies: the smaller value on the layouts both cover,
// the counts summed, the play trees side by side.
Strategy* JoinStrategies(StrategyContext& ctx, const Strategy& first, const Strategy& second);
// Takes both lists over. The progress, when given, is told of every row.
// Nothing (and both lists released) once the memory guard is down, or when
// the scratch cannot grow.
// `antichains`: the caller knows that neither list holds a strategy covering
// another of its list, which makes a product over disjoint layouts every
// join.
StrategyList CrossStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second,
                                CrossProgress* progress, bool antichains = false);
