"""The typed objects of an analysis, read from the batch command's JSON
(docs/json.md): frozen dataclasses, every exact chance a Fraction, every list
a tuple, so that two analyses compare (and hash) by their figures."""

import json as _json
from dataclasses import dataclass, field
from fractions import Fraction
from typing import Any, Dict, Literal, Optional, Tuple, Union

Mode = Literal["standard", "matchpoint", "imp"]
MODES: Tuple[str, ...] = ("standard", "matchpoint", "imp")


@dataclass(frozen=True)
class Conditions:
    """What declarer knows of the layout besides the known counts.

    west_lengths   the lengths of the suit West may hold, in rising order
                   (None: any); analyse() takes them as "2-4", "1,3,5",
                   "odd" or "even" too
    west_has,      the defenders' cards placed with West and with East,
    east_has       highest first ("" for none)
    """

    west_lengths: Optional[Tuple[int, ...]] = None
    west_has: str = ""
    east_has: str = ""

    def keywords(self) -> Dict[str, str]:
        """The dict that analyse(conditions=...) takes for the same."""
        given: Dict[str, str] = {}
        if self.west_lengths is not None:
            given["west_length"] = ",".join(map(str, self.west_lengths))
        if self.west_has:
            given["west_has"] = self.west_has
        if self.east_has:
            given["east_has"] = self.east_has
        return given


@dataclass(frozen=True)
class Entries:
    """How declarer reaches North and South from outside the suit.

    north, south   entries to each hand, 0 to 9 (None: unlimited)
    start          the hand declarer is in when the suit is first led:
                   "north", "south" or "either"
    """

    north: Optional[int] = None
    south: Optional[int] = None
    start: str = "either"

    def keywords(self) -> Dict[str, Union[str, int]]:
        """The dict that analyse(entries=...) takes for the same."""
        given: Dict[str, Union[str, int]] = {}
        if self.north is not None:
            given["north"] = self.north
        if self.south is not None:
            given["south"] = self.south
        given["start"] = self.start
        return given


@dataclass(frozen=True)
class Problem:
    """One combination to analyse, in the terms of analyse()'s keyword
    arguments: analyse(**problem.keywords()) analyses it, and
    analyse_many() takes it as it is."""

    north: str
    south: str
    known_west: int = 0
    known_east: int = 0
    mode: Mode = "standard"
    contract: Optional[str] = None
    doubled: bool = False
    redoubled: bool = False
    vulnerable: bool = False
    tricks: Optional[int] = None
    conditions: Optional[Conditions] = None
    entries: Optional[Entries] = None

    def keywords(self) -> Dict[str, Any]:
        """analyse()'s keyword arguments for the problem; those left at their
        defaults are left out."""
        given: Dict[str, Any] = {"north": self.north, "south": self.south}
        for name in ("known_west", "known_east", "doubled", "redoubled", "vulnerable"):
            if getattr(self, name):
                given[name] = getattr(self, name)
        if self.mode != "standard":
            given["mode"] = self.mode
        for name in ("contract", "tricks", "conditions", "entries"):
            if getattr(self, name) is not None:
                given[name] = getattr(self, name)
        return given


@dataclass(frozen=True)
class Goal:
    """A row of the results table: the best chance of any line of taking at
    least `goal` tricks, and the lines that have it."""

    goal: int
    chance: Fraction
    lines: Tuple[str, ...]

    @property
    def percent(self) -> float:
        """The chance in percent, as a float."""
        return float(self.chance * 100)


@dataclass(frozen=True)
class LineGoal:
    """A line's chance of taking at least `goal` tricks."""

    goal: int
    chance: Fraction

    @property
    def percent(self) -> float:
        """The chance in percent, as a float."""
        return float(self.chance * 100)


@dataclass(frozen=True)
class ExpectedTricks:
    """The most tricks on average that a line takes, and the lines that take
    them."""

    tricks: Fraction
    lines: Tuple[str, ...]

    @property
    def average(self) -> float:
        """The tricks as a float."""
        return float(self.tricks)


@dataclass(frozen=True)
class SpecialBest:
    """Matchpoint and IMP analyses: the lines no other line beats.

    kind   "set" (no other line beats those of `lines`), "cycle" (each line
           of `lines` is beaten by the next, the first again at the end) or
           "none"
    text   as the results table shows it ("[C]", "A<B<C<A", "")
    """

    kind: Literal["set", "cycle", "none"]
    lines: Tuple[str, ...]
    text: str


@dataclass(frozen=True)
class Payoff:
    """A line's payoff against another line: at matchpoints the chance of
    taking more tricks than it less the chance of taking fewer, at IMPs the
    IMPs gained on average per deal."""

    against: str
    value: Fraction


@dataclass(frozen=True)
class Sentence:
    """A sentence of a line in words, about `trick`."""

    trick: int
    text: str


@dataclass(frozen=True)
class Parting:
    """Where a line parts from `other`, a line that plays the first trick as
    it does."""

    other: str
    trick: int
    text: str


@dataclass(frozen=True)
class PlayStep:
    """A card North-South play (`card` from `seat` to `trick`), the defender
    who plays next, and for each group of his cards that the line answers
    alike, the branch with declarer's next step. `decided`: the defender's
    cards after which the line has nothing more to decide."""

    trick: int
    seat: str
    card: str
    defender: str
    branches: Tuple["Branch", ...]
    decided: str


@dataclass(frozen=True)
class Branch:
    """The defender's cards `cards`, and declarer's step that answers them."""

    cards: str
    reply: PlayStep


@dataclass(frozen=True)
class Line:
    """A lettered line of play.

    goals            its chance of each goal of Analysis.goals, in their order
    expected_tricks  the tricks it takes on average
    tricks           the tricks it takes on each class of Analysis.
                     layout_classes, in their order (None where the class's
                     layouts give it different tricks, or none is on its list)
    weighted_tricks, the exact sums behind the figures, in units of weight
    weight_at_least  (Analysis.total_weight): item k-1 of weight_at_least is
                     the weight of the layouts where it takes k tricks or more
    payoffs          its row of the payoff table (None in the standard
                     analysis)
    words, partings, its sentences, where it parts from the other lines, and
    play_tree        its play tree: explain=True only (None otherwise; the
                     play tree is None too for a line that cannot lead)
    """

    letter: str
    first_card: str
    expected_tricks: Fraction
    goals: Tuple[LineGoal, ...]
    tricks: Tuple[Optional[int], ...]
    weighted_tricks: int
    weight_at_least: Tuple[int, ...]
    payoffs: Optional[Tuple[Payoff, ...]] = None
    words: Optional[Tuple[Sentence, ...]] = None
    partings: Optional[Tuple[Parting, ...]] = None
    play_tree: Optional[PlayStep] = None


@dataclass(frozen=True)
class LayoutClass:
    """A class of layouts that differ only in which small cards (x) each
    defender holds: its chance, and for each line (in letter order) the
    cell of the tricks table and the tricks (None for "." and "?")."""

    west: str
    east: str
    chance: Fraction
    cells: Tuple[str, ...]
    tricks: Tuple[Optional[int], ...]

    @property
    def percent(self) -> float:
        """The chance in percent, as a float."""
        return float(self.chance * 100)


@dataclass(frozen=True)
class Analysis:
    """The analysis of one combination.

    problem          what was analysed (the hands with each x replaced)
    total_weight     the sum of the weights of all layouts
    goals            the results table, from the highest goal down
    expected_tricks  the most tricks on average, and its lines
    special_best     matchpoint and IMP analyses (None in the standard one)
    lines            every lettered line, in letter order
    layout_classes   the tricks table's classes, in its order

    to_dict() gives the same as the object that ``quorvane-batch --json``
    writes, read into dicts and lists, with "fraction" beside every
    numerator and denominator: what analyse() returned before it returned
    an Analysis.
    """

    problem: Problem
    total_weight: int
    goals: Tuple[Goal, ...]
    expected_tricks: ExpectedTricks
    special_best: Optional[SpecialBest]
    lines: Tuple[Line, ...]
    layout_classes: Tuple[LayoutClass, ...]
    # The JSON itself, kept for to_dict(): it holds what the types leave out
    # (the rounded percents, the cells' line, the combination's text).
    json: str = field(repr=False, compare=False, default="")

    def line(self, letter: str) -> Line:
        """The line of that letter."""
        for line in self.lines:
            if line.letter == letter:
                return line
        raise KeyError(letter)

    def to_dict(self) -> Dict[str, Any]:
        """The batch command's JSON object, with every exact fraction also as
        a Fraction under "fraction"."""
        return with_fractions(_json.loads(self.json))

    @classmethod
    def from_json(cls, text: Union[str, bytes]) -> "Analysis":
        """The analysis of an object that ``quorvane-batch --json`` wrote (a
        line of its output); ValueError for an error object."""
        data = _json.loads(text)
        if not isinstance(data, dict) or data.get("schema") != 1:
            raise ValueError("not an object of quorvane-batch --json (schema 1)")
        if "error" in data:
            raise ValueError(f"line {data.get('line')}: {data['error']}")
        return analysis_of(data, text if isinstance(text, str) else text.decode("ascii"))


def with_fractions(value: Any) -> Any:
    """Adds "fraction" to every object with "numerator" and "denominator"."""
    if isinstance(value, list):
        return [with_fractions(item) for item in value]
    if isinstance(value, dict):
        result = {key: with_fractions(item) for key, item in value.items()}
        if "numerator" in result and "denominator" in result:
            result["fraction"] = Fraction(result["numerator"], result["denominator"])
        return result
    return value


def _fraction(data: Dict[str, Any]) -> Fraction:
    return Fraction(data["numerator"], data["denominator"])


def _problem(data: Dict[str, Any]) -> Problem:
    contract = data["contract"]
    conditions = data.get("conditions")
    entries = data.get("entries")
    text = None
    if contract is not None:
        denomination = "NT" if contract["denomination"] == "N" else contract["denomination"]
        text = f"{contract['level']}{denomination}"
    return Problem(
        north=data["north"],
        south=data["south"],
        known_west=data["knownWest"],
        known_east=data["knownEast"],
        mode=data["mode"],
        contract=text,
        doubled=bool(contract and contract["doubled"] and not contract["redoubled"]),
        redoubled=bool(contract and contract["redoubled"]),
        vulnerable=bool(contract and contract["vulnerable"]),
        tricks=data["tricksNeeded"],
        conditions=None if conditions is None else Conditions(
            west_lengths=None if conditions["westLengths"] is None
            else tuple(conditions["westLengths"]),
            west_has="" if conditions["westHas"] == "-" else conditions["westHas"],
            east_has="" if conditions["eastHas"] == "-" else conditions["eastHas"]),
        entries=None if entries is None else Entries(
            north=entries["north"], south=entries["south"], start=entries["start"]),
    )


def _step(data: Dict[str, Any]) -> PlayStep:
    return PlayStep(
        trick=data["trick"], seat=data["seat"], card=data["card"], defender=data["defender"],
        branches=tuple(Branch(cards=branch["cards"], reply=_step(branch["reply"]))
                       for branch in data["branches"]),
        decided=data["decided"])


def _line(data: Dict[str, Any], index: int, classes: Any) -> Line:
    payoffs = data.get("payoffs")
    words = data.get("description")
    partings = data.get("partings")
    tree = data.get("playTree")
    return Line(
        letter=data["letter"],
        first_card=data["firstCard"],
        expected_tricks=_fraction(data["expectedTricks"]),
        goals=tuple(LineGoal(goal=goal["goal"], chance=_fraction(goal))
                    for goal in data["goals"]),
        tricks=tuple(layout_class["tricks"][index] for layout_class in classes),
        weighted_tricks=data["goalTotals"]["weightedTricks"],
        weight_at_least=tuple(data["goalTotals"]["weightAtLeast"]),
        payoffs=None if payoffs is None else tuple(
            Payoff(against=payoff["against"], value=_fraction(payoff)) for payoff in payoffs),
        words=None if words is None else tuple(
            Sentence(trick=sentence["trick"], text=sentence["text"]) for sentence in words),
        partings=None if partings is None else tuple(
            Parting(other=parting["with"], trick=parting["trick"], text=parting["text"])
            for parting in partings),
        play_tree=None if tree is None else _step(tree),
    )


def analysis_of(data: Dict[str, Any], text: str) -> Analysis:
    """The Analysis of the batch command's object `data`, read from `text`."""
    classes = data["layoutClasses"]
    special = data["specialBest"]
    expected = data["expectedTricks"]
    return Analysis(
        problem=_problem(data),
        total_weight=data["totalWeight"],
        goals=tuple(Goal(goal=goal["goal"], chance=_fraction(goal), lines=tuple(goal["lines"]))
                    for goal in data["goals"]),
        expected_tricks=ExpectedTricks(tricks=_fraction(expected), lines=tuple(expected["lines"])),
        special_best=None if special is None else SpecialBest(
            kind=special["kind"], lines=tuple(special["lines"]), text=special["text"]),
        lines=tuple(_line(line, index, classes) for index, line in enumerate(data["lines"])),
        layout_classes=tuple(
            LayoutClass(west=layout_class["west"], east=layout_class["east"],
                        chance=_fraction(layout_class), cells=tuple(layout_class["cells"]),
                        tricks=tuple(layout_class["tricks"]))
            for layout_class in classes),
        json=text,
    )
