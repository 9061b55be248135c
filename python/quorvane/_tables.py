"""Analyses as flat rows, for a table (pandas.DataFrame(rows), csv.DictWriter)."""

from typing import Any, Collection, Dict, Iterable, List, Optional

from ._types import Analysis

# Every row has every column, in this order (the order _problem_columns and
# _row make them in); None where one does not apply.
COLUMNS = (
    # The problem.
    "north", "south", "known_west", "known_east", "mode", "contract", "doubled", "redoubled",
    "vulnerable", "tricks_needed", "west_lengths", "west_has", "east_has", "entries_north",
    "entries_south", "start",
    # The line.
    "line", "first_card", "expected_tricks",
    # "goal": a goal of the results table; "layout": a layout class.
    "table", "goal", "best", "west", "east", "tricks",
    # The goal row's chance that the line takes the goal, the layout row's
    # chance of the class: exact, and as a float.
    "numerator", "denominator", "chance",
)


def _problem_columns(analysis: Analysis) -> Dict[str, Any]:
    problem = analysis.problem
    conditions = problem.conditions
    entries = problem.entries
    return {
        "north": problem.north,
        "south": problem.south,
        "known_west": problem.known_west,
        "known_east": problem.known_east,
        "mode": problem.mode,
        "contract": problem.contract,
        "doubled": problem.doubled,
        "redoubled": problem.redoubled,
        "vulnerable": problem.vulnerable,
        "tricks_needed": problem.tricks,
        "west_lengths": None if conditions is None or conditions.west_lengths is None
        else ",".join(map(str, conditions.west_lengths)),
        "west_has": None if conditions is None else conditions.west_has,
        "east_has": None if conditions is None else conditions.east_has,
        "entries_north": None if entries is None else entries.north,
        "entries_south": None if entries is None else entries.south,
        "start": None if entries is None else entries.start,
    }


def _row(base: Dict[str, Any], table: str, goal: Optional[int] = None,
         best: Optional[bool] = None, west: Optional[str] = None, east: Optional[str] = None,
         tricks: Optional[int] = None, chance: Any = None) -> Dict[str, Any]:
    row = dict(base)
    row.update(table=table, goal=goal, best=best, west=west, east=east, tricks=tricks,
               numerator=chance.numerator, denominator=chance.denominator,
               chance=float(chance))
    return row


TABLES = ("goal", "layout")


def to_records(analyses: Iterable[Any],
               tables: Collection[str] = TABLES) -> List[Dict[str, Any]]:
    """Flat rows of the analyses, each a dict of the same columns (COLUMNS),
    ready for pandas.DataFrame(rows) or csv.DictWriter:

    - one row for each line and goal of the results table (table "goal"):
      goal, the line's chance of it (numerator, denominator, chance), and
      best, whether the line is one of those with the best chance;
    - one row for each line and layout class (table "layout"): the class's
      west and east, its chance, and the tricks the line takes there (None
      where the class's layouts give it different tricks).

    Each row also holds its problem and its line (letter, first card and
    expected tricks as a float). `tables` chooses the kinds of row: ["goal"]
    gives the goal rows alone, far fewer for a large scan. An item that is
    an exception (as analyse_many gives for a problem that failed) gives no
    rows; anything else but an Analysis raises TypeError.
    """
    if isinstance(tables, str) or not set(tables) <= set(TABLES):
        raise ValueError(f"tables must be some of {TABLES}, not {tables!r}")
    goals, layouts = "goal" in tables, "layout" in tables
    rows: List[Dict[str, Any]] = []
    for index, analysis in enumerate(analyses):
        if isinstance(analysis, BaseException):
            continue
        if not isinstance(analysis, Analysis):
            raise TypeError(
                f"analyses[{index}] must be an Analysis, not {type(analysis).__name__}")
        problem = _problem_columns(analysis)
        for line in analysis.lines:
            base = dict(problem, line=line.letter, first_card=line.first_card,
                        expected_tricks=float(line.expected_tricks))
            for best, own in zip(analysis.goals, line.goals) if goals else ():
                rows.append(_row(base, "goal", goal=own.goal, best=line.letter in best.lines,
                                 chance=own.chance))
            for layout_class, tricks in (zip(analysis.layout_classes, line.tricks)
                                         if layouts else ()):
                rows.append(_row(base, "layout", west=layout_class.west, east=layout_class.east,
                                 tricks=tricks, chance=layout_class.chance))
    return rows
