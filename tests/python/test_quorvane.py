# The Python module against the batch command: the same figures for a table
# of combinations, the same messages for the same mistakes, and analyses in
# threads that run while the others do.
#
# Run with PYTHONPATH=build/python and QUORVANE_BATCH=build/quorvane-batch (ctest
# sets both).
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys
import threading
from fractions import Fraction

import pytest

import quorvane

BATCH = os.environ.get(
    "QUORVANE_BATCH", str(pathlib.Path(__file__).resolve().parents[2] / "build" / "quorvane-batch"))
PROGRAM_PREFIX = "quorvane-batch: "


# Under the preloaded AddressSanitizer any exception the module throws aborts
# the interpreter (the sanitizer found no __cxa_throw to hand it on to when it
# started). With more threads, their scratch is what runs out first, by an
# exception; with one, a record that cannot be made, without one.
THREADS_WHEN_OUT_OF_MEMORY = 1 if "ASAN_OPTIONS" in os.environ else None


def run_batch(arguments):
    """The batch command's (status, stdout, stderr) for the arguments."""
    done = subprocess.run([BATCH, *arguments], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout, done.stderr


def batch_object(arguments):
    status, out, err = run_batch(["--json", *arguments])
    assert status == 0, err
    return json.loads(out)


def batch_message(arguments):
    """The batch command's status and its message, on one line, without the
    program's name."""
    status, out, err = run_batch(arguments)
    assert out == ""
    lines = err.splitlines()
    assert lines, f"no message for {arguments}"
    lines[0] = lines[0].removeprefix(PROGRAM_PREFIX)
    return status, " ".join(lines)


def without_fractions(value):
    """The object as the JSON has it: every "fraction" the module added goes,
    after it is checked against its numerator and denominator; an object with
    a numerator and none is a fault."""
    if isinstance(value, list):
        return [without_fractions(item) for item in value]
    if isinstance(value, dict):
        if "numerator" in value:
            fraction = value["fraction"]
            assert isinstance(fraction, Fraction)
            assert (fraction.numerator, fraction.denominator) == (
                value["numerator"], value["denominator"]), value
        else:
            assert "fraction" not in value, value
        return {key: without_fractions(item) for key, item in value.items() if key != "fraction"}
    return value


# (keyword arguments of analyse, the batch command's arguments for the same)
COMBINATIONS = [
    (dict(north="AQT953", south="876"), ["AQT953", "876"]),
    (dict(north="aq9", south="J8xxx", known_west=1, known_east=2),
     ["--known-west", "1", "--known-east", "2", "aq9", "J8xxx"]),
    (dict(north="AKQJ2", south="-"), ["AKQJ2", "-"]),
    (dict(north="A10xx", south="Kxx", known_east=4), ["--known-east", "4", "A10xx", "Kxx"]),
    (dict(north="AJ9", south="K8"), ["AJ9", "K8"]),
    (dict(north="Q98765432", south="A", known_west=9), ["--known-west", "9", "Q98765432", "A"]),
    (dict(north="AQT953", south="876", mode="matchpoint"), ["--matchpoint", "AQT953", "876"]),
    (dict(north="KJ2", south="A43", mode="matchpoint", known_west=3),
     ["--matchpoint", "--known-west", "3", "KJ2", "A43"]),
    (dict(north="AQT953", south="876", mode="imp", tricks=4, vulnerable=True),
     ["--imp", "4S", "--tricks", "4", "--vulnerable", "AQT953", "876"]),
    (dict(north="AKT98", south="432", mode="imp", contract="6H", doubled=True, tricks=5),
     ["--imp", "6HX", "--tricks", "5", "AKT98", "432"]),
    (dict(north="AJ9", south="K8", mode="imp", contract="3nt", redoubled=True, vulnerable=True,
          tricks=2),
     ["--imp", "3NTXX", "--tricks", "2", "--vulnerable", "AJ9", "K8"]),
    (dict(north="AQ9", south="J8xxx", mode="imp", contract="2CX", tricks=3, known_east=2),
     ["--imp", "2CX", "--tricks", "3", "--known-east", "2", "AQ9", "J8xxx"]),
]


@pytest.mark.parametrize("settings, arguments", COMBINATIONS,
                         ids=[" ".join(arguments) for _, arguments in COMBINATIONS])
def test_the_figures_are_those_of_the_batch_commands_json(settings, arguments):
    result = quorvane.analyse(**settings)
    assert without_fractions(result) == batch_object(arguments)
    assert result["line"] is None


def test_the_fractions_are_the_exact_chances():
    result = quorvane.analyse("AQT953", "876")
    assert [(goal["goal"], goal["fraction"]) for goal in result["goals"]] == [
        (6, Fraction(611, 2300)), (5, Fraction(476, 575))]
    # The chances of the layout classes add up to one exactly.
    assert sum(c["fraction"] for c in result["layoutClasses"]) == 1
    line = result["lines"][0]
    weights = line["goalTotals"]["weightAtLeast"]
    assert line["expectedTricks"]["fraction"] == Fraction(sum(weights), result["totalWeight"])


# (keyword arguments of analyse, the batch command's arguments that fail alike)
MISTAKES = [
    (dict(north="AQT953", south="87Z"), ["AQT953", "87Z"]),
    (dict(north="AA2", south="K"), ["AA2", "K"]),
    (dict(north="AQ2", south="Q43"), ["AQ2", "Q43"]),
    (dict(north="AKQ", south="J"), ["AKQ", "J"]),
    (dict(north="AKQJT9876", south="5432"), ["AKQJT9876", "5432"]),
    (dict(north="-A", south="K32"), ["--", "-A", "K32"]),
    (dict(north="AQ9", south="J8\u00e9xx"), ["AQ9", "J8\u00e9xx"]),
    (dict(north="AQ9", south="J8765", known_west=14), ["--known-west", "14", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", known_west=-1), ["--known-west=-1", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", known_west=10, known_east=12),
     ["--known-west", "10", "--known-east", "12", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", known_west=10**12),
     ["--known-west", str(10**12), "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", mode="imp"), ["--imp", "4S", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", tricks=3), ["--tricks", "3", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", vulnerable=True), ["--vulnerable", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", mode="imp", contract="8S", tricks=3),
     ["--imp", "8S", "--tricks", "3", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", mode="imp", contract="1C", tricks=9),
     ["--imp", "1C", "--tricks", "9", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", memory=0), ["--memory", "0", "AQ9", "J8765"]),
]


@pytest.mark.parametrize("settings, arguments", MISTAKES,
                         ids=[" ".join(arguments) for _, arguments in MISTAKES])
def test_a_bad_combination_raises_the_batch_commands_message(settings, arguments):
    status, message = batch_message(arguments)
    assert status == 2
    with pytest.raises(ValueError) as raised:
        quorvane.analyse(**settings)
    assert str(raised.value) == message


@pytest.mark.parametrize("settings, text", [
    (dict(mode="rubber"), "mode must be one of 'standard', 'matchpoint', 'imp', not 'rubber'"),
    (dict(doubled=True), 'doubled and redoubled need mode="imp"'),
    (dict(mode="matchpoint", redoubled=True), 'doubled and redoubled need mode="imp"'),
    (dict(mode="imp", contract="4SX", doubled=True, tricks=3),
     "contract '4SX' is already doubled: give doubled or redoubled, or the X"),
    # A C string would end at the NUL, and the rest would go unseen.
    (dict(south="J8765\0K"), "an argument holds a NUL byte: 'J8765\\x00K'"),
])
def test_settings_the_batch_command_cannot_take_raise_value_error(settings, text):
    with pytest.raises(ValueError) as raised:
        quorvane.analyse(**{"north": "AQ9", "south": "J8765", **settings})
    assert str(raised.value) == text


@pytest.mark.parametrize("settings", [
    dict(north=None), dict(south=list("J8765")), dict(known_west="1"), dict(known_east=True),
    dict(mode="imp", tricks=3.0), dict(mode="imp", contract=4, tricks=3), dict(memory=1.5),
])
def test_arguments_of_the_wrong_type_raise_type_error(settings):
    with pytest.raises(TypeError):
        quorvane.analyse(**{"north": "AQ9", "south": "J8765", **settings})


def test_a_combination_beyond_the_budget_raises_memory_error():
    status, message = batch_message(["--memory", "1", "-", "KJ973"])
    assert status == 3
    with pytest.raises(MemoryError) as raised:
        quorvane.analyse("-", "KJ973", memory=1, threads=THREADS_WHEN_OUT_OF_MEMORY)
    assert str(raised.value) == message
    # Nothing of the failed analysis stays behind to spoil the next one.
    assert without_fractions(quorvane.analyse("AJ9", "K8")) == batch_object(["AJ9", "K8"])


def test_the_number_of_threads_changes_no_figure():
    # Large enough that its cross products share their rows out.
    one = quorvane.analyse("A963", "KJ7", mode="matchpoint", threads=1)
    assert quorvane.analyse("A963", "KJ7", mode="matchpoint", threads=4) == one
    with pytest.raises(ValueError):
        quorvane.analyse("A963", "KJ7", threads=0)


# What declarer knows and the words of the lines: the same objects as the
# batch command's options give.
@pytest.mark.parametrize("settings, options", [
    (dict(conditions={"west_length": "2-4", "east_has": "K"}),
     ["--west-length", "2-4", "--east-has", "K"]),
    (dict(conditions={"west_has": "K"}, entries={"north": 0, "start": "south"}),
     ["--west-has", "K", "--entries-north", "0", "--start", "south"]),
    (dict(entries={"south": 1, "start": "north"}), ["--entries-south", "1", "--start", "north"]),
    (dict(explain=True), ["--explain"]),
])
def test_conditions_entries_and_explain_give_the_batch_commands_objects(settings, options):
    assert without_fractions(quorvane.analyse("AQJ", "432", **settings)) == batch_object(
        [*options, "AQJ", "432"])


@pytest.mark.parametrize("settings, error", [
    (dict(conditions=["West holds the king"]), TypeError),
    (dict(entries=2), TypeError),
    (dict(conditions={"west_holds": "K"}), ValueError),
    (dict(entries={"north": True}), TypeError),
    (dict(conditions={"west_has": "A"}), ValueError),  # North holds the ace
])
def test_bad_conditions_and_entries_are_refused(settings, error):
    with pytest.raises(error):
        quorvane.analyse("AQJ", "432", **settings)


def test_the_search_runs_without_the_interpreters_lock():
    # With a long switch interval a thread that holds the lock keeps it
    # until it waits or releases it itself: the main thread, woken by the
    # worker just before the analysis, runs only once the analysis lets the
    # lock go, and then sees the worker still inside it.
    inside = threading.Event()
    started = threading.Event()
    results = []

    def worker():
        inside.set()
        started.set()
        results.append(quorvane.analyse("AT63", "K92"))
        inside.clear()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        started.wait()
        ran_during_the_analysis = inside.is_set()
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert ran_during_the_analysis
    assert without_fractions(results[0]) == batch_object(["AT63", "K92"])


def test_two_threads_analyse_at_once_as_one_does_alone():
    jobs = [
        dict(north="AT63", south="K92"),
        dict(north="AQT953", south="876", mode="matchpoint"),
        dict(north="AQ9", south="J8xxx", mode="imp", contract="4H", tricks=3, known_east=2),
        dict(north="AQT953", south="87Z"),
        dict(north="-", south="KJ973", memory=1, threads=THREADS_WHEN_OUT_OF_MEMORY),
        dict(north="KJ2", south="A43", mode="matchpoint", known_west=3),
    ]

    def outcome(settings):
        try:
            return quorvane.analyse(**settings)
        except (ValueError, MemoryError) as error:
            return type(error), str(error)

    alone = [outcome(settings) for settings in jobs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        together = list(pool.map(outcome, jobs))
    assert together == alone
    assert isinstance(alone[0], dict) and alone[3][0] is ValueError and alone[4][0] is MemoryError


HEAP_LIMIT_SCRIPT = """
import resource, sys
import quorvane

def address_space():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

limit = address_space() + 16 * 2**20
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    quorvane.analyse("-", "KJ973")
except MemoryError as error:
    print("MemoryError:", error)
print(quorvane.analyse("AJ9", "K8")["goals"][0]["fraction"])
"""


@pytest.mark.skipif("ASAN_OPTIONS" in os.environ,
                    reason="AddressSanitizer reserves more address space than any limit")
def test_a_heap_that_runs_out_raises_memory_error_and_the_next_analysis_runs():
    # The budget is the default 1 GiB; the system's limit is far below what
    # the combination needs, even for its best lines.
    done = subprocess.run([sys.executable, "-c", HEAP_LIMIT_SCRIPT], capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
    _, message = batch_message(["--memory", "1", "-", "KJ973"])
    expected = quorvane.analyse("AJ9", "K8")["goals"][0]["fraction"]
    assert done.stdout.splitlines() == ["MemoryError: " + message, str(expected)]
