"""The analyses of Quorvane from Python.

    >>> import quorvane
    >>> analysis = quorvane.analyse("AQT953", "876")
    >>> [(goal.goal, goal.chance, goal.lines) for goal in analysis.goals]
    [(6, Fraction(611, 2300), ('A',)), (5, Fraction(476, 575), ('B',))]
    >>> round(analysis.goals[0].percent, 2)
    26.57

analyse() gives an Analysis: frozen dataclasses with the figures of
``quorvane-batch --json`` (docs/json.md describes every field), each exact
chance a fractions.Fraction. Analysis.to_dict() gives that object itself,
read into dicts and lists, with every exact fraction also as "fraction" (what
analyse() returned before it returned an Analysis).

analyse_many() analyses a list of problems side by side, in threads or on
any concurrent.futures.Executor (a Dask cluster's, say); to_records() turns
analyses into flat rows for pandas.DataFrame.

The search runs without the interpreter's lock: threads analyse several
combinations at once on several cores. Besides its own budget (memory=...),
every analysis draws on one limit of the whole process, which all analyses
running at once share: by default the physical memory less an eighth of it
or 512 MiB, whichever is more (see set_memory_limit).

Ctrl+C (SIGINT, or any signal whose handler raises) stops an analysis of the
main thread within a fraction of a second: analyse() then raises the
handler's exception, KeyboardInterrupt for Ctrl+C; analyse_many() stops the
analyses of its threads too.
"""

import concurrent.futures as _futures
import json as _json
import os as _os
import re as _re
from fractions import Fraction
from typing import Any, Callable, Dict, Iterable, List, Mapping, Optional, Union

from . import _quorvane
from ._tables import COLUMNS, to_records
from ._types import (MODES, Analysis, Branch, Conditions, Entries, ExpectedTricks, Goal,
                     LayoutClass, Line, LineGoal, Mode, Parting, Payoff, PlayStep, Problem,
                     Sentence, SpecialBest, analysis_of)

__all__ = [
    "analyse", "analyse_many", "to_records", "memory_limit", "set_memory_limit", "MODES",
    "COLUMNS", "Analysis", "Problem", "Conditions", "Entries", "Goal", "LineGoal",
    "ExpectedTricks", "SpecialBest", "Line", "Payoff", "Sentence", "Parting", "PlayStep",
    "Branch", "LayoutClass", "Fraction",
]

__version__ = _quorvane.VERSION

ConditionsArgument = Union[Mapping[str, Union[str, int]], Conditions, None]
EntriesArgument = Union[Mapping[str, Union[str, int]], Entries, None]


def analyse(
    north: str,
    south: str,
    known_west: int = 0,
    known_east: int = 0,
    mode: Mode = "standard",
    contract: Optional[str] = None,
    doubled: bool = False,
    redoubled: bool = False,
    vulnerable: bool = False,
    tricks: Optional[int] = None,
    conditions: ConditionsArgument = None,
    entries: EntriesArgument = None,
    explain: bool = False,
    memory: Optional[int] = None,
    threads: Optional[int] = None,
) -> Analysis:
    """Analyses the play of one suit for North-South.

        >>> analysis = quorvane.analyse("AQ9", "J8xxx", known_east=2,
        ...                             mode="imp", contract="4H", tricks=3)
        >>> analysis.problem.south, analysis.special_best.lines
        ('J8432', ('C',))
        >>> [(goal.goal, round(goal.percent, 2)) for goal in analysis.goals]
        [(5, 16.15), (4, 92.18)]

    north, south   the cards of each hand as the batch command takes them
                   ("AQ92", "J43", "10x", "-" for a void)
    known_west,
    known_east     known cards of the defenders in the other suits
    mode           "standard", "matchpoint" or "imp"
    contract,      the IMP analysis only, and required there: the contract
    tricks         ("4S", "3NT"; "4SX" and "4SXX" also do) and the tricks
                   needed from the suit
    doubled,       the IMP analysis only: the contract doubled, redoubled,
    redoubled,     vulnerable
    vulnerable
    memory         the memory budget in MiB (the batch command's default
                   when None)
    threads        the threads of the analysis (all cores when None); the
                   results are the same for any number
    conditions     what declarer knows of the layout: a Conditions, or a
                   dict with any of "west_length" (a number, "2-4", "1,3,5",
                   "odd" or "even"), "west_has" and "east_has" (the
                   defenders' cards placed with each)
    entries        entries from outside the suit: an Entries, or a dict with
                   any of "north" and "south" (0 to 9; unlimited when left
                   out) and "start" ("north", "south" or "either")
    explain        True adds each line's words, where it parts from the
                   others and its play tree (Line.words, Line.partings,
                   Line.play_tree)

    Returns the Analysis. Raises TypeError for an argument of the wrong type
    (doubled, redoubled, vulnerable and explain take only True or False);
    ValueError for a bad value, a bad combination or setting, with the batch
    command's message in the names of these arguments (known_west, not
    --known-west; entries['north'], not --entries-north); MemoryError when
    the combination needs more memory than its budget, or than is left of
    the process's limit (set_memory_limit); RuntimeError when the engine
    reported an internal error; and what a signal handler raised meanwhile
    (KeyboardInterrupt for Ctrl+C), which stopped the analysis.
    """
    return _analyse(dict(
        north=north, south=south, known_west=known_west, known_east=known_east, mode=mode,
        contract=contract, doubled=doubled, redoubled=redoubled, vulnerable=vulnerable,
        tricks=tricks, conditions=conditions, entries=entries, explain=explain, memory=memory,
        threads=threads), None)


def _analyse(settings: Dict[str, Any], stop: Optional[Any]) -> Analysis:
    """analyse() with its arguments in a dict, stopped by `stop` (a
    _quorvane.StopFlag) once it is set."""
    arguments = _arguments(**settings)
    status, text, message, raised = _quorvane.batch_json(arguments, stop)
    if raised is not None:
        raise raised
    message = _python_names(message.decode("utf-8", "backslashreplace"))
    if status == _quorvane.OK:
        json = text.decode("ascii")
        return analysis_of(_json.loads(json), json)
    if status == _quorvane.USAGE:
        raise ValueError(message)
    if status == _quorvane.MEMORY:
        raise MemoryError(message)
    if status == _quorvane.STOPPED:
        raise _Stopped(message)
    raise RuntimeError(message)


class _Stopped(Exception):
    """An analysis of analyse_many stopped by its flag: it has no result."""


_ANALYSE_KEYWORDS = frozenset(analyse.__code__.co_varnames[:analyse.__code__.co_argcount])


def _settings_of(problem: Any) -> Dict[str, Any]:
    """analyse()'s keyword arguments for an item of analyse_many."""
    if isinstance(problem, Problem):
        return problem.keywords()
    if isinstance(problem, Mapping):
        unknown = sorted(repr(key) for key in problem if key not in _ANALYSE_KEYWORDS)
        if unknown:
            raise TypeError(f"unknown keyword argument {unknown[0]} of analyse()")
        missing = [name for name in ("north", "south") if name not in problem]
        if missing:
            raise TypeError(f"a problem needs {' and '.join(missing)}")
        return dict(problem)
    raise TypeError(
        f"a problem must be a Problem or a dict of analyse()'s keyword arguments, "
        f"not {type(problem).__name__}")


def _outcome(problem: Any, stop: Optional[Any] = None) -> Union[Analysis, Exception]:
    """The analysis of an item of analyse_many, or the exception it raised.
    At module level, so that another process (a Dask worker) can run it."""
    try:
        return _analyse(_settings_of(problem), stop)
    except _Stopped:
        raise
    except Exception as error:  # noqa: BLE001 - the error is the problem's result
        return error


def analyse_many(
    problems: Iterable[Union[Problem, Mapping[str, Any]]],
    executor: Optional[_futures.Executor] = None,
    progress: Optional[Callable[[int, int], Any]] = None,
) -> List[Union[Analysis, Exception]]:
    """Analyses the problems side by side and gives their results in the
    order of the problems.

        >>> results = quorvane.analyse_many(
        ...     [quorvane.Problem("AQT953", "876"), dict(north="AQ9", south="J8xxx",
        ...      mode="matchpoint"), dict(north="AQ9", south="J8Z")])
        >>> [type(result).__name__ for result in results]
        ['Analysis', 'Analysis', 'ValueError']

    problems   Problems, or dicts of analyse()'s keyword arguments (explain,
               memory and threads too)
    executor   any concurrent.futures.Executor: a Dask cluster's
               (distributed.Client(...).get_executor()), a
               ProcessPoolExecutor, ...; by default a thread pool of one
               thread a core in this process, since the search runs without
               the interpreter's lock (and all of them within the process's
               memory limit, set_memory_limit)
    progress   called as progress(done, total) in the calling thread after
               each problem is done

    A problem that fails gives, in its place, the exception analyse() would
    have raised (ValueError, TypeError, MemoryError, ...); the others go on.
    Ctrl+C (KeyboardInterrupt) while it waits stops the analyses of its own
    thread pool and cancels the problems an executor has not begun, then
    raises.
    """
    problems = list(problems)
    total = len(problems)
    results: List[Union[Analysis, Exception]] = [None] * total  # type: ignore[list-item]
    own = executor is None
    stop = _quorvane.StopFlag() if own else None
    if own:
        executor = _futures.ThreadPoolExecutor(max_workers=_os.cpu_count() or 1)
    assert executor is not None
    futures: Dict[_futures.Future, int] = {}
    try:
        for index, problem in enumerate(problems):
            future = (executor.submit(_outcome, problem, stop) if own
                      else executor.submit(_outcome, problem))
            futures[future] = index
        done = 0
        for future in _futures.as_completed(futures):
            error = future.exception()
            # An executor's own failure (a worker process that died, say) is
            # that problem's result too.
            results[futures[future]] = future.result() if error is None else error
            done += 1
            if progress is not None:
                progress(done, total)
    except BaseException:
        if stop is not None:
            stop.set()
        for future in futures:
            future.cancel()
        raise
    finally:
        if own:
            executor.shutdown(wait=True)
    return results


# Beyond it a limit is no limit: 2**64 bytes.
_UNLIMITED_MIB = 2**44


def set_memory_limit(mib: int) -> None:
    """Sets the limit, in MiB, that all analyses of the process draw on
    together, whatever their own budgets (memory=...): an analysis that
    would take the total beyond it raises MemoryError, as at its own budget.
    Analyses already running keep what they hold; a lower limit refuses them
    more until enough came back.

    By default it is the physical memory less an eighth of it or 512 MiB,
    whichever is more (but at least half of it).
    """
    if isinstance(mib, bool) or not isinstance(mib, int):
        raise TypeError(f"mib must be an int, not {type(mib).__name__}")
    if mib < 1:
        raise ValueError(f"mib: {mib} is below 1")
    _quorvane.set_memory_limit(min(mib, _UNLIMITED_MIB))


def memory_limit() -> int:
    """The limit, in MiB, that all analyses of the process draw on together
    (set_memory_limit)."""
    return _quorvane.memory_limit()


def _arguments(north, south, known_west=0, known_east=0, mode="standard", contract=None,
               doubled=False, redoubled=False, vulnerable=False, tricks=None, conditions=None,
               entries=None, explain=False, memory=None, threads=None):
    """The batch command's arguments for the settings."""
    if not isinstance(mode, str):
        raise TypeError(f"mode must be a str, not {type(mode).__name__}")
    if mode not in MODES:
        raise ValueError(f"mode must be one of {', '.join(map(repr, MODES))}, not {mode!r}")
    # "=" keeps a negative number a value, where a word of its own would be
    # read as an option.
    arguments = [
        "--known-west=" + _count("known_west", known_west),
        "--known-east=" + _count("known_east", known_east),
    ]
    if mode == "matchpoint":
        arguments.append("--matchpoint")
    _flag("doubled", doubled)
    _flag("redoubled", redoubled)
    if contract is not None and not isinstance(contract, str):
        raise TypeError(f"contract must be a str, not {type(contract).__name__}")
    if mode == "imp":
        if contract is None:
            raise ValueError('mode="imp" needs contract')
        arguments.append("--imp=" + _contract(contract, doubled, redoubled))
    elif contract is not None:
        raise ValueError('contract needs mode="imp"')
    elif doubled or redoubled:
        raise ValueError('doubled and redoubled need mode="imp"')
    # Given in any mode, so that the batch command refuses them where they do
    # not belong, with its own message.
    if tricks is not None:
        arguments.append("--tricks=" + _count("tricks", tricks))
    if _flag("vulnerable", vulnerable):
        arguments.append("--vulnerable")
    if memory is not None:
        arguments.append("--memory=" + _count("memory", memory))
    if threads is not None:
        arguments.append("--threads=" + _count("threads", threads))
    arguments += _knowledge(conditions, entries)
    if _flag("explain", explain):
        arguments.append("--explain")
    # After "--" a hand that begins with "-" is still a hand.
    return arguments + ["--", _hand("north", north), _hand("south", south)]


_CONDITIONS = {"west_length": "--west-length", "west_has": "--west-has", "east_has": "--east-has"}
_ENTRIES = {"north": "--entries-north", "south": "--entries-south", "start": "--start"}


def _options(name, given, known, typed):
    """The batch command's options for a dict of settings (or the typed
    object of the same, which gives the dict)."""
    if given is None:
        return []
    if isinstance(given, typed):
        given = given.keywords()
    if not isinstance(given, Mapping):
        raise TypeError(
            f"{name} must be a dict or a {typed.__name__}, not {type(given).__name__}")
    for key in given:
        if not isinstance(key, str):
            raise TypeError(f"{name}: key {key!r} must be a str, not {type(key).__name__}")
    unknown = sorted(set(given) - set(known))
    if unknown:
        raise ValueError(f"{name}: unknown key {unknown[0]!r} (known: {', '.join(known)})")
    options = []
    for key, option in known.items():
        if key not in given:
            continue
        value = given[key]
        if isinstance(value, bool) or not isinstance(value, (str, int)):
            raise TypeError(f"{name}[{key!r}] must be a str or an int, not {type(value).__name__}")
        options.append(option + "=" + (_text(f"{name}[{key!r}]", value)
                                       if isinstance(value, str) else str(value)))
    return options


def _knowledge(conditions, entries):
    return (_options("conditions", conditions, _CONDITIONS, Conditions)
            + _options("entries", entries, _ENTRIES, Entries))


def _count(name, value):
    # bool is an int to Python, but True cards is a mistake.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    return str(value)


def _flag(name, value):
    # "no" or 0 would be taken for its truth value.
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def _text(name, value):
    """The str, if it can go to the engine: a lone surrogate (from
    os.fsdecode, say) has no UTF-8, and the engine's words end at a NUL."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError(
            f"{name}: {value!r} holds {value[error.start]!r}, a lone surrogate") from None
    if "\0" in value:
        raise ValueError(f"{name}: {value!r} holds a NUL")
    return value


def _hand(name, cards):
    if not isinstance(cards, str):
        raise TypeError(f"{name} must be a str, not {type(cards).__name__}")
    return _text(name, cards)


def _contract(contract, doubled, redoubled):
    if not isinstance(contract, str):
        raise TypeError(f"contract must be a str, not {type(contract).__name__}")
    _text("contract", contract)
    if not (doubled or redoubled):
        return contract
    if contract.upper().endswith("X"):
        raise ValueError(
            f"contract {contract!r} is already doubled: give doubled or redoubled, or the X")
    return contract + ("XX" if redoubled else "X")


# The batch command's options as analyse() names them, for its messages.
_PYTHON_NAMES = {
    "--known-west": "known_west",
    "--known-east": "known_east",
    "--matchpoint": 'mode="matchpoint"',
    "--imp": 'mode="imp"',
    "--tricks N": "tricks",
    "--tricks": "tricks",
    "--vulnerable": "vulnerable",
    "--memory": "memory",
    "--threads": "threads",
    "--explain": "explain",
    **{option: f"conditions[{key!r}]" for key, option in _CONDITIONS.items()},
    **{option: f"entries[{key!r}]" for key, option in _ENTRIES.items()},
}
# Quoted text first, to be left alone: it is what was given.
_OPTION_OR_QUOTED = _re.compile(
    "'[^']*'|\"[^\"]*\"|(" + "|".join(
        _re.escape(option) for option in sorted(_PYTHON_NAMES, key=len, reverse=True))
    + ")(?![\\w-])")


def _python_names(message):
    """The message with the names of analyse()'s arguments for the batch
    command's options ("known_west: ..." for "--known-west: ...")."""
    return _OPTION_OR_QUOTED.sub(
        lambda match: _PYTHON_NAMES[match[1]] if match[1] else match[0], message)


# The types are the package's: their names (in help() and repr, and for
# pickle, which finds them by them) are quorvane.Analysis and so on.
for _type in (Analysis, Problem, Conditions, Entries, Goal, LineGoal, ExpectedTricks, SpecialBest,
              Line, Payoff, Sentence, Parting, PlayStep, Branch, LayoutClass):
    _type.__module__ = __name__
del _type
