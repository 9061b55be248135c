# Many combinations at once: analyse_many in threads, on another executor and
# on a local Dask cluster, against the analyses one by one; and their tables,
# with pandas where it is installed.
#
# Run with PYTHONPATH=build/python (ctest sets it).
import concurrent.futures
import itertools
import os
import subprocess
import sys

import pytest

import quorvane

RANKS = "AKQJT98765432"


def combinations(cards, count):
    """`count` combinations with `cards` cards for North-South: each set of
    ranks with each split between the hands, in a fixed order."""
    found = []
    for chosen in itertools.combinations(RANKS, cards):
        for split in range(2 ** cards):
            north = "".join(card for i, card in enumerate(chosen) if split >> i & 1)
            south = "".join(card for i, card in enumerate(chosen) if not split >> i & 1)
            if max(len(north), len(south)) <= 9:
                found.append((north or "-", south or "-"))
                if len(found) == count:
                    return found
    return found


def problems(count):
    """The problems of `count` quick combinations in all three analyses."""
    made = []
    for index, (north, south) in enumerate(combinations(9, count)):
        if index % 3 == 1:
            made.append(quorvane.Problem(north, south, mode="matchpoint", known_west=1))
        elif index % 3 == 2:
            made.append(dict(north=north, south=south, mode="imp", contract="3NT", tricks=4))
        else:
            made.append(quorvane.Problem(north, south))
    return made


def serially(items):
    """What analyse gives for each problem, an exception as (type, text)."""
    outcomes = []
    for problem in items:
        settings = problem.keywords() if isinstance(problem, quorvane.Problem) else problem
        try:
            outcomes.append(quorvane.analyse(**settings))
        except (ValueError, TypeError, MemoryError) as error:
            outcomes.append((type(error), str(error)))
    return outcomes


def comparable(results):
    return [(type(r), str(r)) if isinstance(r, Exception) else r for r in results]


# A bad hand, a bad type, a setting that does not belong, and an item that is
# no problem at all, among good ones: each fails in its own place.
MIXED = [
    quorvane.Problem("AQT953", "876"),
    dict(north="AQ9", south="J8Z"),
    dict(north="KJ2", south="A43", mode="matchpoint", known_west=3),
    dict(north="AQ9", south="J8765", known_west="1"),
    dict(north="AJ9", south="K8", tricks=2),
    dict(north="AQ9", south="J8765", mode="imp", contract="4H", tricks=3, known_east=2),
]


@pytest.mark.parametrize("executor", [None, "threads", "processes"])
def test_results_come_in_the_order_of_the_problems_with_each_error_in_its_place(executor):
    expected = serially(MIXED) + [(TypeError, "a problem must be a Problem or a dict of "
                                   "analyse()'s keyword arguments, not tuple")]
    calls = []
    items = MIXED + [("AQ9", "J8765")]
    if executor is None:
        results = quorvane.analyse_many(items, progress=lambda *call: calls.append(call))
    else:
        pool = (concurrent.futures.ThreadPoolExecutor(2) if executor == "threads"
                else concurrent.futures.ProcessPoolExecutor(2))
        with pool:
            results = quorvane.analyse_many(items, executor=pool,
                                            progress=lambda *call: calls.append(call))
    assert comparable(results) == expected
    assert [type(results[i]) for i in (1, 3, 4)] == [ValueError, TypeError, ValueError]
    assert calls == [(done, len(items)) for done in range(1, len(items) + 1)]


def lost_worker():
    raise RuntimeError("the worker went away")


def test_an_executor_that_fails_a_problem_gives_its_failure_as_the_result():
    class FailingExecutor(concurrent.futures.ThreadPoolExecutor):
        def submit(self, function, *arguments):
            if arguments[0] is MIXED[2]:
                return super().submit(lost_worker)
            return super().submit(function, *arguments)

    with FailingExecutor(2) as pool:
        results = quorvane.analyse_many(MIXED[:3], executor=pool)
    assert isinstance(results[2], RuntimeError) and str(results[2]) == "the worker went away"
    assert comparable(results[:2]) == serially(MIXED[:2])


# Ctrl+C while analyse_many waits. Whether it stopped the analyses of its
# pool is told by another analysis of the same combination, begun a little
# before it: analyse_many must be back while that one still runs; it would
# wait for its own analyses to end, after that one, if they ran on.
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
    quorvane.analyse_many([dict(north="6", south="KJ94")] * 2)
    print("not interrupted")
except KeyboardInterrupt:
    print("KeyboardInterrupt;", "the other had ended" if other_done.is_set() else "the other runs")
print(quorvane.analyse_many([dict(north="AJ9", south="K8")])[0].goals[0].chance)
sys.stdout.flush()
os._exit(0)
"""


@pytest.mark.skipif("ASAN_OPTIONS" in os.environ,
                    reason="three analyses of 800 MiB under AddressSanitizer are beyond its memory")
def test_ctrl_c_stops_the_analyses_of_the_pool():
    done = subprocess.run([sys.executable, "-c", INTERRUPT_SCRIPT], capture_output=True,
                          text=True, check=False, timeout=600)
    assert done.returncode == 0, done.stderr
    expected = quorvane.analyse("AJ9", "K8").goals[0].chance
    assert done.stdout.splitlines() == ["KeyboardInterrupt; the other runs", str(expected)]


# --- Tables ---------------------------------------------------------------------

def test_records_have_a_row_for_each_line_and_goal_and_each_line_and_layout_class():
    analyses = [quorvane.analyse("AQT953", "876", mode="matchpoint"),
                quorvane.analyse("AQ9", "J8xxx", mode="imp", contract="4HX", vulnerable=True,
                                 tricks=3, conditions={"west_length": "1-3"},
                                 entries={"north": 1})]
    rows = quorvane.to_records([analyses[0], ValueError("a failed problem"), analyses[1]])
    assert all(tuple(row) == quorvane.COLUMNS for row in rows)
    expected = []
    for analysis in analyses:
        for line in analysis.lines:
            expected += [("goal", line.letter, goal.goal, goal.chance,
                          line.letter in best.lines, None)
                         for goal, best in zip(line.goals, analysis.goals, strict=True)]
            expected += [("layout", line.letter, f"{c.west}/{c.east}", c.chance, None, tricks)
                         for c, tricks in zip(analysis.layout_classes, line.tricks, strict=True)]
    got = [(row["table"], row["line"],
            row["goal"] if row["table"] == "goal" else f"{row['west']}/{row['east']}",
            quorvane.Fraction(row["numerator"], row["denominator"]), row["best"], row["tricks"])
           for row in rows]
    assert got == expected
    assert all(row["chance"] == float(quorvane.Fraction(row["numerator"], row["denominator"]))
               for row in rows)
    imp = rows[-1]
    assert (imp["north"], imp["south"], imp["mode"], imp["contract"], imp["doubled"],
            imp["vulnerable"], imp["tricks_needed"], imp["west_lengths"], imp["entries_north"],
            imp["entries_south"]) == ("AQ9", "J8432", "imp", "4H", True, True, 3, "1,2,3", 1, None)
    with pytest.raises(TypeError, match=r"analyses\[1\] must be an Analysis, not dict"):
        quorvane.to_records([analyses[0], analyses[0].to_dict()])
    assert quorvane.to_records(analyses, tables=["goal"]) == [
        row for row in rows if row["table"] == "goal"]
    assert quorvane.to_records(analyses, tables=("layout",)) == [
        row for row in rows if row["table"] == "layout"]
    with pytest.raises(ValueError):
        quorvane.to_records(analyses, tables="goal")


def test_pandas_takes_the_records_as_they_are():
    pandas = pytest.importorskip("pandas")
    analyses = quorvane.analyse_many(problems(12))
    frame = pandas.DataFrame(quorvane.to_records(analyses))
    assert list(frame.columns) == list(quorvane.COLUMNS)
    goals = frame[frame.table == "goal"]
    # The best chance of each goal, as the results table has it.
    best = goals.groupby(["north", "south", "mode", "goal"])["chance"].max()
    for analysis in analyses:
        problem = analysis.problem
        for goal in analysis.goals:
            assert best[(problem.north, problem.south, problem.mode, goal.goal)] == \
                pytest.approx(float(goal.chance), rel=1e-12)
    assert goals.chance.dtype == float and frame.denominator.dtype == "int64"


# --- A real local cluster -------------------------------------------------------

@pytest.mark.skipif("ASAN_OPTIONS" in os.environ,
                    reason="the worker processes would load AddressSanitizer's run time each")
def test_a_local_dask_cluster_gives_the_serial_results():
    distributed = pytest.importorskip("distributed")
    items = problems(199) + [dict(north="AQ9", south="J8Z")]
    expected = serially(items)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        calls = []
        results = quorvane.analyse_many(items, executor=client.get_executor(),
                                        progress=lambda *call: calls.append(call))
    assert comparable(results) == expected
    assert len(results) == 200 and isinstance(results[-1], ValueError)
    assert calls[-1] == (200, 200)
