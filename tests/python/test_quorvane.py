# The Python module against the batch command: the same figures for a table
# of combinations, the same messages for the same mistakes, and analyses in
# threads that run while the others do.
#
# Run with PYTHONPATH=build/python and QUORVANE_BATCH=build/quorvane-batch (ctest
# sets both).
import concurrent.futures
import doctest
import inspect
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
    (dict(north="AQT953", south="876", mode="imp", contract="4S", tricks=4, vulnerable=True),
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
    result = quorvane.analyse(**settings).to_dict()
    assert without_fractions(result) == batch_object(arguments)
    assert result["line"] is None


def test_the_fractions_are_the_exact_chances():
    result = quorvane.analyse("AQT953", "876").to_dict()
    assert [(goal["goal"], goal["fraction"]) for goal in result["goals"]] == [
        (6, Fraction(611, 2300)), (5, Fraction(476, 575))]
    # The chances of the layout classes add up to one exactly.
    assert sum(c["fraction"] for c in result["layoutClasses"]) == 1
    line = result["lines"][0]
    weights = line["goalTotals"]["weightAtLeast"]
    assert line["expectedTricks"]["fraction"] == Fraction(sum(weights), result["totalWeight"])


def test_the_typed_figures_are_those_of_the_json():
    analysis = quorvane.analyse("AQT953", "876", mode="matchpoint", explain=True)
    data = analysis.to_dict()
    assert [(goal.goal, goal.chance, goal.lines) for goal in analysis.goals] == [
        (6, Fraction(611, 2300), ("A",)), (5, Fraction(476, 575), ("B",))]
    assert analysis.goals[0].percent == pytest.approx(26.5652, abs=5e-5)
    assert analysis.special_best == quorvane.SpecialBest(kind="set", lines=("C",), text="[C]")
    assert analysis.total_weight == 2300
    for index, (line, item) in enumerate(zip(analysis.lines, data["lines"], strict=True)):
        assert line.letter == item["letter"] and line.first_card == item["firstCard"]
        # A line's tricks on each class are that class's cell of its column.
        assert line.tricks == tuple(c["tricks"][index] for c in data["layoutClasses"])
        assert [(g.goal, g.chance) for g in line.goals] == [
            (g["goal"], Fraction(line.weight_at_least[g["goal"] - 1], analysis.total_weight))
            for g in item["goals"]]
        assert line.expected_tricks == Fraction(line.weighted_tricks, analysis.total_weight)
        assert [(p.against, p.value) for p in line.payoffs] == [
            (p["against"], p["fraction"]) for p in item["payoffs"]]
        assert [s.text for s in line.words] == [s["text"] for s in item["description"]]
        assert line.play_tree.card == item["playTree"]["card"]
        assert line.play_tree.branches[0].reply.card == \
            item["playTree"]["branches"][0]["reply"]["card"]
    assert sum(c.chance for c in analysis.layout_classes) == 1
    assert analysis.line("B") is analysis.lines[1]


# Every problem that analyse() takes, as the analysis gives it back: the same
# problem, analysed again, gives the same analysis.
@pytest.mark.parametrize("settings", [
    *(settings for settings, _ in COMBINATIONS),
    dict(north="AQJ", south="432", conditions={"west_length": "2-4", "east_has": "K"}),
    dict(north="AQJ", south="432", conditions={"west_length": "odd", "west_has": "KT"},
         entries={"north": 0, "start": "south"}),
    dict(north="AQJ", south="432", entries={"south": 1}),
], ids=lambda settings: " ".join(f"{k}={v}" for k, v in settings.items()))
def test_the_problem_of_an_analysis_gives_the_same_analysis(settings):
    analysis = quorvane.analyse(**settings)
    assert quorvane.analyse(**analysis.problem.keywords()) == analysis
    assert quorvane.analyse_many([analysis.problem]) == [analysis]


def test_the_lines_of_the_batch_commands_json_read_as_analyses():
    done = subprocess.run([BATCH, "--json", "--stdin", "--matchpoint"],
                          input="AQT953 876\nAQ9 J8Z\nKJ2 A43 3 0\n",
                          capture_output=True, text=True, check=False)
    first, bad, last = done.stdout.splitlines()
    assert quorvane.Analysis.from_json(first) == quorvane.analyse(
        "AQT953", "876", mode="matchpoint")
    assert quorvane.Analysis.from_json(last.encode()) == quorvane.analyse(
        "KJ2", "A43", 3, mode="matchpoint")
    assert quorvane.Analysis.from_json(last).to_dict()["line"] == 3
    with pytest.raises(ValueError, match="^line 2: unknown character 'Z'"):
        quorvane.Analysis.from_json(bad)


def test_help_shows_the_types_and_an_example_that_runs():
    signature = inspect.signature(quorvane.analyse)
    assert signature.return_annotation is quorvane.Analysis
    assert all(parameter.annotation is not inspect.Parameter.empty
               for parameter in signature.parameters.values())
    assert signature.parameters["contract"].default is None
    assert ">>> analysis = quorvane.analyse(" in quorvane.analyse.__doc__
    outcome = doctest.testmod(quorvane, extraglobs={"quorvane": quorvane})
    assert outcome.attempted > 0 and outcome.failed == 0


# (keyword arguments of analyse, the batch command's arguments that fail alike)
MISTAKES = [
    (dict(north="AQT953", south="87Z"), ["AQT953", "87Z"]),
    (dict(north="AA2", south="K"), ["AA2", "K"]),
    (dict(north="AQ2", south="Q43"), ["AQ2", "Q43"]),
    (dict(north="AKQ", south="J"), ["AKQ", "J"]),
    (dict(north="AKQJT9876", south="5432"), ["AKQJT9876", "5432"]),
    (dict(north="-A", south="K32"), ["--", "-A", "K32"]),
    (dict(north="AQ9", south="J8\u00e9xx"), ["AQ9", "J8\u00e9xx"]),
    (dict(north="AQ9", south="J8765", known_west=10, known_east=12),
     ["--known-west", "10", "--known-east", "12", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", mode="imp", contract="8S", tricks=3),
     ["--imp", "8S", "--tricks", "3", "AQ9", "J8765"]),
    (dict(north="AQ9", south="J8765", mode="imp", contract="1C", tricks=9),
     ["--imp", "1C", "--tricks", "9", "AQ9", "J8765"]),
    # A hand is quoted as given, even one that reads as an option.
    (dict(north="AQ9", south="--imp"), ["--", "AQ9", "--imp"]),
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
    # The contract belongs to the IMP analysis, which has no contract by
    # default.
    (dict(mode="imp", tricks=3), 'mode="imp" needs contract'),
    (dict(contract="4S"), 'contract needs mode="imp"'),
    (dict(mode="matchpoint", contract="3NT"), 'contract needs mode="imp"'),
    (dict(doubled=True), 'doubled and redoubled need mode="imp"'),
    (dict(mode="matchpoint", redoubled=True), 'doubled and redoubled need mode="imp"'),
    (dict(mode="imp", contract="4SX", doubled=True, tricks=3),
     "contract '4SX' is already doubled: give doubled or redoubled, or the X"),
    # A C string would end at the NUL, and the rest would go unseen.
    (dict(south="J8765\0K"), "south: 'J8765\\x00K' holds a NUL"),
    (dict(conditions={"east_has": "K\0"}), "conditions['east_has']: 'K\\x00' holds a NUL"),
    # A lone surrogate (os.fsdecode of a name that is not UTF-8) has no UTF-8.
    (dict(south="J87\udcff"), "south: 'J87\\udcff' holds '\\udcff', a lone surrogate"),
    (dict(mode="imp", contract="4\ud800", tricks=3),
     "contract: '4\\ud800' holds '\\ud800', a lone surrogate"),
    (dict(conditions={"west_has": "K\udcff"}),
     "conditions['west_has']: 'K\\udcff' holds '\\udcff', a lone surrogate"),
])
def test_settings_the_batch_command_cannot_take_raise_value_error(settings, text):
    with pytest.raises(ValueError) as raised:
        quorvane.analyse(**{"north": "AQ9", "south": "J8765", **settings})
    assert str(raised.value) == text


# The batch command's messages, in the names of analyse()'s arguments.
@pytest.mark.parametrize("settings, text", [
    (dict(known_west=14), "known_west: 14 is out of range 0..13"),
    (dict(known_west=-1), "known_west: '-1' is not a number"),
    (dict(known_east=10**12), "known_east: 1000000000000 is out of range 0..13"),
    (dict(mode="imp", contract="4S"), 'mode="imp" needs tricks'),
    (dict(tricks=3), 'tricks needs mode="imp"'),
    (dict(mode="matchpoint", vulnerable=True), 'vulnerable needs mode="imp"'),
    (dict(mode="imp", contract="4S", tricks=14), "tricks: 14 is out of range 0..13"),
    (dict(memory=0), "memory: 0 is out of range 1..1048576"),
    (dict(threads=0), "threads: 0 is out of range 1..256"),
    (dict(conditions={"west_length": "many"}),
     "conditions['west_length']: 'many' is not a set of lengths (3, 2-4, 1,3,5, odd or even)"),
    (dict(conditions={"west_has": "KZ"}), "conditions['west_has']: unknown character 'Z' in \"KZ\""),
    (dict(conditions={"east_has": "KK"}), "conditions['east_has']: card 'K' twice"),
    (dict(entries={"north": 10}), "entries['north']: 10 is out of range 0..9"),
    (dict(entries={"south": "many"}),
     "entries['south']: 'many' is not a number of entries (0..9 or unlimited)"),
    (dict(entries={"start": "west"}), "entries['start']: 'west' is not north, south or either"),
])
def test_messages_name_the_arguments_not_the_batch_commands_options(settings, text):
    with pytest.raises(ValueError) as raised:
        quorvane.analyse(**{"north": "AQ9", "south": "J8765", **settings})
    assert str(raised.value) == text


@pytest.mark.parametrize("settings", [
    dict(north=None), dict(south=list("J8765")), dict(known_west="1"), dict(known_east=True),
    dict(mode="imp", contract="4S", tricks=3.0), dict(mode="imp", contract=4, tricks=3),
    dict(memory=1.5), dict(mode=3), dict(contract=4), dict(conditions=[("west_has", "K")]),
])
def test_arguments_of_the_wrong_type_raise_type_error(settings):
    with pytest.raises(TypeError):
        quorvane.analyse(**{"north": "AQ9", "south": "J8765", **settings})


# Any object has a truth value: "no" would be true, and 0 a guess.
@pytest.mark.parametrize("settings, text", [
    (dict(mode="imp", contract="4S", tricks=3, vulnerable="no"),
     "vulnerable must be True or False, not str"),
    (dict(mode="imp", contract="4S", tricks=3, doubled="no"),
     "doubled must be True or False, not str"),
    (dict(mode="imp", contract="4S", tricks=3, redoubled=1),
     "redoubled must be True or False, not int"),
    (dict(explain="no"), "explain must be True or False, not str"),
    (dict(explain=None), "explain must be True or False, not NoneType"),
    (dict(conditions={"west_has": "K", 1: "Q"}), "conditions: key 1 must be a str, not int"),
    (dict(entries={"start": "north", None: 1}), "entries: key None must be a str, not NoneType"),
])
def test_flags_take_only_a_bool_and_keys_only_a_str(settings, text):
    with pytest.raises(TypeError) as raised:
        quorvane.analyse(**{"north": "AQ9", "south": "J8765", **settings})
    assert str(raised.value) == text


def test_a_combination_beyond_the_budget_raises_memory_error():
    status, message = batch_message(["--memory", "1", "-", "KJ973"])
    assert status == 3
    with pytest.raises(MemoryError) as raised:
        quorvane.analyse("-", "KJ973", memory=1, threads=THREADS_WHEN_OUT_OF_MEMORY)
    assert str(raised.value) == message
    # Nothing of the failed analysis stays behind to spoil the next one.
    assert without_fractions(quorvane.analyse("AJ9", "K8").to_dict()) == batch_object(["AJ9", "K8"])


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
    assert without_fractions(quorvane.analyse("AQJ", "432", **settings).to_dict()) == batch_object(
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
    assert without_fractions(results[0].to_dict()) == batch_object(["AT63", "K92"])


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
    assert isinstance(alone[0], quorvane.Analysis)
    assert alone[3][0] is ValueError and alone[4][0] is MemoryError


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
print(quorvane.analyse("AJ9", "K8").goals[0].chance)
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
    expected = quorvane.analyse("AJ9", "K8").goals[0].chance
    assert done.stdout.splitlines() == ["MemoryError: " + message, str(expected)]


# Ctrl+C half a second into an analysis of some seconds. Whether it stopped
# the analysis is told by another analysis of the same combination, begun a
# little before it in a thread: the interrupted one must be back while that
# one still runs, where it would end after it if it ran on to its end.
INTERRUPT_SCRIPT = """
import os, signal, sys, threading, time
import quorvane

other_done = threading.Event()

def other():
    quorvane.analyse("6", "KJ94")
    other_done.set()

threading.Thread(target=other).start()
time.sleep(0.3)
threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()
try:
    quorvane.analyse("6", "KJ94")
    print("not interrupted")
except KeyboardInterrupt:
    print("KeyboardInterrupt;", "the other had ended" if other_done.is_set() else "the other runs")
print(quorvane.analyse("AJ9", "K8").goals[0].chance)
# Without waiting for the other.
sys.stdout.flush()
os._exit(0)
"""


def test_ctrl_c_stops_the_analysis_and_raises_keyboard_interrupt():
    done = subprocess.run([sys.executable, "-c", INTERRUPT_SCRIPT], capture_output=True,
                          text=True, check=False, timeout=600)
    assert done.returncode == 0, done.stderr
    expected = quorvane.analyse("AJ9", "K8").goals[0].chance
    # The stopped analysis left nothing behind to spoil the next one.
    assert done.stdout.splitlines() == ["KeyboardInterrupt; the other runs", str(expected)]


@pytest.fixture
def memory_limit():
    """The module's limit, set back after the test."""
    before = quorvane.memory_limit()
    yield
    quorvane.set_memory_limit(before)


def test_the_process_limit_bounds_an_analysis_within_its_own_budget(memory_limit):
    pages = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 2**20
    assert pages // 2 <= quorvane.memory_limit() <= pages - 512
    _, message = batch_message(["--memory", "1", "6", "KJ94"])
    # Neither this combination nor its best lines (some 130 MiB) fit in
    # 8 MiB; its own budget is 1024 MiB. A963 - KJ7 needs 32 MiB.
    quorvane.set_memory_limit(8)
    assert quorvane.memory_limit() == 8
    with pytest.raises(MemoryError) as raised:
        quorvane.analyse("6", "KJ94", threads=THREADS_WHEN_OUT_OF_MEMORY)
    assert str(raised.value) == message
    quorvane.set_memory_limit(64)
    assert without_fractions(quorvane.analyse("A963", "KJ7").to_dict()) == batch_object(
        ["A963", "KJ7"])


@pytest.mark.parametrize("mib, error", [(0, ValueError), (True, TypeError), (1.5, TypeError)])
def test_a_bad_process_limit_is_refused(memory_limit, mib, error):
    with pytest.raises(error):
        quorvane.set_memory_limit(mib)


# Analyses in four threads, each with a budget of 1 GiB and a combination
# that does not fit even there, under a process limit of 256 MiB: each fails
# once they have taken the limit together, and the process never holds
# much more (its peak resident memory, besides the interpreter's).
SHARED_LIMIT_SCRIPT = """
import concurrent.futures, resource
import quorvane

quorvane.analyse("AJ9", "K8")
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
quorvane.set_memory_limit(256)

def outcome(_):
    try:
        quorvane.analyse("-", "KJ973", memory=1024)
        return "analysed"
    except MemoryError:
        return "MemoryError"

with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    print(*pool.map(outcome, range(4)))
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024 - before)
"""


@pytest.mark.skipif("ASAN_OPTIONS" in os.environ,
                    reason="AddressSanitizer's shadow and quarantine are beyond any budget")
def test_analyses_in_threads_share_the_process_limit():
    done = subprocess.run([sys.executable, "-c", SHARED_LIMIT_SCRIPT], capture_output=True,
                          text=True, check=False, timeout=600)
    assert done.returncode == 0, done.stderr
    outcomes, grown_mib = done.stdout.splitlines()
    assert outcomes == " ".join(["MemoryError"] * 4)
    assert int(grown_mib) < 256 + 64
