"""The analyses of Quorvane from Python.

    >>> import quorvane
    >>> result = quorvane.analyse("AQT953", "876")
    >>> [(g["goal"], g["fraction"]) for g in result["goals"]]
    [(6, Fraction(611, 2300)), (5, Fraction(476, 575))]

analyse() gives the object that ``quorvane-batch --json`` writes for the
combination (docs/json.md describes every field), read into dicts and lists.
Wherever an object holds an exact fraction as "numerator" and "denominator",
it also holds the same value as "fraction", a fractions.Fraction.

The search runs without the interpreter's lock: threads (a
concurrent.futures.ThreadPoolExecutor, say) analyse several combinations at
once on several cores.
"""

import json as _json
from fractions import Fraction

from . import _quorvane

__all__ = ["analyse", "MODES"]

__version__ = _quorvane.VERSION

MODES = ("standard", "matchpoint", "imp")


def analyse(
    north,
    south,
    known_west=0,
    known_east=0,
    mode="standard",
    contract="4S",
    doubled=False,
    redoubled=False,
    vulnerable=False,
    tricks=None,
    conditions=None,
    entries=None,
    explain=False,
    memory=None,
    threads=None,
):
    """Analyses the play of one suit for North-South.

    north, south   the cards of each hand as the batch command takes them
                   ("AQ92", "J43", "10x", "-" for a void)
    known_west,
    known_east     known cards of the defenders in the other suits
    mode           "standard", "matchpoint" or "imp"
    contract,      the IMP analysis only: the contract ("4S", "3NT"; "4SX"
    doubled,       and "4SXX" also do), doubled or redoubled, vulnerable,
    redoubled,     and the tricks needed from the suit (required)
    vulnerable,
    tricks
    memory         the memory budget in MiB (the batch command's default
                   when None)
    threads        the threads of the analysis (all cores when None); the
                   results are the same for any number
    conditions     what declarer knows of the layout, a dict with any of
                   "west_length" (a number, "2-4", "1,3,5", "odd" or "even"),
                   "west_has" and "east_has" (the defenders' cards placed
                   with each)
    entries        entries from outside the suit, a dict with any of "north"
                   and "south" (0 to 9; unlimited when left out) and "start"
                   ("north", "south" or "either")
    explain        True adds each line's description in words and its play
                   tree ("description", "partings", "playTree")

    Returns the analysis object of ``quorvane-batch --json`` as a dict, its
    "line" being None. Raises ValueError for a bad combination or setting,
    with the batch command's message; MemoryError when the combination needs
    more memory than the budget; RuntimeError when the engine reported an
    internal error.
    """
    arguments = _arguments(
        north, south, known_west, known_east, mode, contract, doubled, redoubled,
        vulnerable, tricks, memory, threads,
    )
    arguments[-3:-3] = _knowledge(conditions, entries) + (["--explain"] if explain else [])
    status, text, message = _quorvane.batch_json(arguments)
    message = message.decode("utf-8", "backslashreplace")
    if status == _quorvane.OK:
        return _with_fractions(_json.loads(text))
    if status == _quorvane.USAGE:
        raise ValueError(message)
    if status == _quorvane.MEMORY:
        raise MemoryError(message)
    raise RuntimeError(message)


def _arguments(north, south, known_west, known_east, mode, contract, doubled, redoubled,
               vulnerable, tricks, memory, threads):
    """The batch command's arguments for the settings."""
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
    if mode == "imp":
        arguments.append("--imp=" + _contract(contract, doubled, redoubled))
    elif doubled or redoubled:
        raise ValueError('doubled and redoubled need mode="imp"')
    # Given in any mode, so that the batch command refuses them where they do
    # not belong, with its own message.
    if tricks is not None:
        arguments.append("--tricks=" + _count("tricks", tricks))
    if vulnerable:
        arguments.append("--vulnerable")
    if memory is not None:
        arguments.append("--memory=" + _count("memory", memory))
    if threads is not None:
        arguments.append("--threads=" + _count("threads", threads))
    # After "--" a hand that begins with "-" is still a hand.
    return arguments + ["--", _hand("north", north), _hand("south", south)]


_CONDITIONS = {"west_length": "--west-length", "west_has": "--west-has", "east_has": "--east-has"}
_ENTRIES = {"north": "--entries-north", "south": "--entries-south", "start": "--start"}


def _options(name, given, known):
    """The batch command's options for a dict of settings."""
    if given is None:
        return []
    if not isinstance(given, dict):
        raise TypeError(f"{name} must be a dict, not {type(given).__name__}")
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
        options.append(option + "=" + str(value))
    return options


def _knowledge(conditions, entries):
    return _options("conditions", conditions, _CONDITIONS) + _options("entries", entries, _ENTRIES)


def _count(name, value):
    # bool is an int to Python, but True cards is a mistake.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    return str(value)


def _hand(name, cards):
    if not isinstance(cards, str):
        raise TypeError(f"{name} must be a str, not {type(cards).__name__}")
    return cards


def _contract(contract, doubled, redoubled):
    if not isinstance(contract, str):
        raise TypeError(f"contract must be a str, not {type(contract).__name__}")
    if not (doubled or redoubled):
        return contract
    if contract.upper().endswith("X"):
        raise ValueError(
            f"contract {contract!r} is already doubled: give doubled or redoubled, or the X")
    return contract + ("XX" if redoubled else "X")


def _with_fractions(value):
    """Adds "fraction" to every object with "numerator" and "denominator"."""
    if isinstance(value, list):
        return [_with_fractions(item) for item in value]
    if isinstance(value, dict):
        result = {key: _with_fractions(item) for key, item in value.items()}
        if "numerator" in result and "denominator" in result:
            result["fraction"] = Fraction(result["numerator"], result["denominator"])
        return result
    return value
