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
once on several cores. Besides its own budget (memory=...), every analysis
draws on one limit of the whole process, which all analyses running at once
share: by default the physical memory less an eighth of it or 512 MiB,
whichever is more (see set_memory_limit).

Ctrl+C (SIGINT, or any signal whose handler raises) stops an analysis of the
main thread within a fraction of a second: analyse() then raises the
handler's exception, KeyboardInterrupt for Ctrl+C.
"""

import json as _json
import re as _re
from fractions import Fraction

from . import _quorvane

__all__ = ["analyse", "MODES", "memory_limit", "set_memory_limit"]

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
    "line" being None. Raises TypeError for an argument of the wrong type
    (doubled, redoubled, vulnerable and explain take only True or False);
    ValueError for a bad combination or setting, with the batch command's
    message in the names of these arguments (known_west, not --known-west);
    MemoryError when the combination needs more memory than its budget, or
    than is left of the process's limit (set_memory_limit); RuntimeError when
    the engine reported an internal error; and what a signal handler raised
    meanwhile (KeyboardInterrupt for Ctrl+C), which stopped the analysis.
    """
    arguments = _arguments(
        north, south, known_west, known_east, mode, contract, doubled, redoubled,
        vulnerable, tricks, memory, threads,
    )
    arguments[-3:-3] = _knowledge(conditions, entries) + (
        ["--explain"] if _flag("explain", explain) else [])
    status, text, message, raised = _quorvane.batch_json(arguments)
    if raised is not None:
        raise raised
    message = _python_names(message.decode("utf-8", "backslashreplace"))
    if status == _quorvane.OK:
        return _with_fractions(_json.loads(text))
    if status == _quorvane.USAGE:
        raise ValueError(message)
    if status == _quorvane.MEMORY:
        raise MemoryError(message)
    raise RuntimeError(message)


# Beyond it a limit is no limit: 2**64 bytes.
_UNLIMITED_MIB = 2**44


def set_memory_limit(mib):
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


def memory_limit():
    """The limit, in MiB, that all analyses of the process draw on together
    (set_memory_limit)."""
    return _quorvane.memory_limit()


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
    _flag("doubled", doubled)
    _flag("redoubled", redoubled)
    if mode == "imp":
        arguments.append("--imp=" + _contract(contract, doubled, redoubled))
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
    return _options("conditions", conditions, _CONDITIONS) + _options("entries", entries, _ENTRIES)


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
