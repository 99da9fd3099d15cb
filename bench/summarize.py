#!/usr/bin/env python3
"""The figures of a tarnwick-bench JSON report as a table, with the growth from the smallest to the
largest section count and the performance targets. Growth is from each section count to the next. Rates and growth use CPU time (wall time for
the manually timed deletions and for saves, which wait for the disk): on a machine shared with other
work, CPU time is the steadier of the two. Nothing here fails on a missed target; it says so.
"""
import json
import sys
from collections import defaultdict

sys.dont_write_bytecode = True  # nothing written beside the benchmarks
from target_verdicts import print_targets  # noqa: E402

MIN_SHARE_OF_MEMCPY = 0.5
MIN_TEXT_RATE = 150e6  # bytes per second of database text
MAX_GROWTH_PER_TENFOLD = 12
MAX_PROTECTED_OPEN_FACTOR = 2  # times the legacy open, on top of the key derivation
MAX_NAVIGATION_MS = 50  # any jump through the fully expanded tree
MAX_SAVE_FACTOR = 1.5  # the exit save with its archive, times the save without it
MAX_OPEN_FACTOR = 3  # the whole open, times a copy of the file into a new buffer
MAX_REBUILD_MS = 150
MAX_MERGE_FACTOR = 3  # merging two edited copies with their base, times the open of one
MAX_FIND_MS = 50  # a keystroke in the find bar until its count shows; the interface thread's share of it
MAX_IMPORT_FACTOR = 2  # the JSON import, times the export of the same store
MAX_GROWTH_OVER_JSON = 1.2  # the JSON steps' time growth between section counts, times the text's growth
FIND = ("find_keystroke_common", "find_keystroke_rare", "find_after_change", "find_interface_after_change")
NAVIGATION = ("navigate_end_key", "navigate_scroll", "navigate_type_ahead")
TEXT_PATHS = ("open_path", "save_path", "save_without_backup", "open")
# Timed by hand: the wall time, or for find_interface_after_change and recovery_interface the interface
# thread's own CPU time.
WALL_TIMED = ("delete_first", "delete_middle", "save", "save_unprepared", "save_without_backup", "backup",
              "find_interface_after_change", "recovery_interface")


def load(path):
    with open(path, encoding="utf-8") as file:
        report = json.load(file)
    runs = defaultdict(dict)
    for bench in report["benchmarks"]:
        if bench.get("run_type") == "aggregate" and bench.get("aggregate_name") != "median":
            continue
        if bench.get("error_occurred"):
            print(f"{bench['name']}: ERROR {bench.get('error_message', '')}")
            continue
        name, count = bench["run_name"].split("/")[:2]
        runs[name][int(count)] = bench
    return report["context"], runs


def ms(bench, key):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench["time_unit"]]
    return bench[key] * scale


def rate(bench):
    if "bytes_per_second" in bench:
        return f"{bench['bytes_per_second'] / 1e6:,.0f} MB/s"
    if "items_per_second" in bench:
        return f"{bench['items_per_second'] / 1e3:,.0f} k items/s"
    return ""


def ratio(runs, name, baseline, key, limit, what):
    """Verdicts for `name` against `baseline` of the same section count, in one run."""
    found = []
    for count, bench in sorted(runs.get(name, {}).items()):
        base = runs.get(baseline, {}).get(count)
        if not base:
            continue
        factor = ms(bench, key) / ms(base, key)
        found.append((f"{name} at {count}: {ms(bench, key):.0f} ms, ×{factor:.2f} {what} ({ms(base, key):.0f} ms), "
                      f"at most ×{limit} ({'wall' if key == 'real_time' else 'CPU'} time)", factor <= limit))
    return found


def speed_targets(runs):
    """What the user waits for at a large store: tree jumps, the exit save, the open, a merge, a rebuild, a find."""
    found = []
    # CPU time: the jumps wait for no disk, and wall time on a shared machine measures the other work.
    for name in NAVIGATION:
        for count, bench in sorted(runs.get(name, {}).items()):
            found.append((f"{name} at {count}: {ms(bench, 'cpu_time'):.1f} ms a jump ({ms(bench, 'real_time'):.1f} ms "
                          f"wall), under {MAX_NAVIGATION_MS} ms (CPU time)", ms(bench, "cpu_time") < MAX_NAVIGATION_MS))
    found += ratio(runs, "save", "save_without_backup", "real_time", MAX_SAVE_FACTOR, "the save without backup")
    found += ratio(runs, "open", "memcpy_new", "cpu_time", MAX_OPEN_FACTOR, "a copy into a new buffer")
    found += ratio(runs, "merge", "open", "cpu_time", MAX_MERGE_FACTOR, "the open")
    for count, bench in sorted(runs.get("rebuild", {}).items()):
        found.append((f"rebuild at {count}: {ms(bench, 'cpu_time'):.0f} ms, under {MAX_REBUILD_MS} ms (CPU time)",
                      ms(bench, "cpu_time") < MAX_REBUILD_MS))
    # The process's CPU time holds the worker's scan too; the interface thread's share is timed by hand.
    for name in FIND:
        key, what = ("real_time", "interface thread CPU") if name in WALL_TIMED else ("cpu_time", "CPU time")
        for count, bench in sorted(runs.get(name, {}).items()):
            found.append((f"{name} at {count}: {ms(bench, key):.1f} ms a keystroke ({ms(bench, 'real_time'):.1f} ms "
                          f"wall), under {MAX_FIND_MS} ms ({what})", ms(bench, key) < MAX_FIND_MS))
    return found


def json_targets(runs):
    """The JSON form: import against export at the largest count, and time growing with the text's size."""
    imports, exports = runs.get("store_from_json", {}), runs.get("store_to_json", {})
    found = []
    shared = sorted(set(imports) & set(exports))
    if shared:
        count = shared[-1]
        factor = ms(imports[count], "cpu_time") / ms(exports[count], "cpu_time")
        found.append((f"store_from_json at {count}: {ms(imports[count], 'cpu_time'):.0f} ms, ×{factor:.2f} the export "
                      f"({ms(exports[count], 'cpu_time'):.0f} ms), at most ×{MAX_IMPORT_FACTOR} (CPU time)",
                      factor <= MAX_IMPORT_FACTOR))
    for name, by_count in (("store_from_json", imports), ("store_to_json", exports)):
        counts = sorted(by_count)
        for smaller, count in zip(counts, counts[1:]):
            small, large = by_count[smaller], by_count[count]
            growth = ms(large, "cpu_time") / ms(small, "cpu_time")
            text_growth = large["json_bytes"] / small["json_bytes"]
            found.append((f"{name}: ×{growth:.1f} from {smaller} to {count} sections while the JSON grows "
                          f"×{text_growth:.1f}, at most ×{MAX_GROWTH_OVER_JSON * text_growth:.1f} (CPU time)",
                          growth <= MAX_GROWTH_OVER_JSON * text_growth))
    return found


def main():
    context, runs = load(sys.argv[1])
    print(f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, {context.get('date')}\n")
    print("| benchmark | sections | wall ms | CPU ms | rate (CPU) | growth |")
    print("|---|---:|---:|---:|---:|---:|")
    verdicts = []
    for name, by_count in runs.items():
        counts = sorted(by_count)
        key = "real_time" if name in WALL_TIMED else "cpu_time"
        for smaller, count in zip([None] + counts, counts):
            bench = by_count[count]
            growth = ""
            if smaller:
                # Against the section count before it: linear growth gives the ratio of the counts.
                factor = ms(bench, key) / ms(by_count[smaller], key)
                allowed = MAX_GROWTH_PER_TENFOLD * (count / smaller) / 10
                growth = f"×{factor:.1f}"
                verdicts.append((f"{name}: ×{factor:.1f} from {smaller} to {count} sections, at most "
                                 f"×{allowed:.1f} ({'wall' if key == 'real_time' else 'CPU'} time)", factor <= allowed))
            print(f"| {name} | {count} | {ms(bench, 'real_time'):.3f} | {ms(bench, 'cpu_time'):.3f} | "
                  f"{rate(bench)} | {growth} |")
    # The text forms make a new text, so their baseline is a copy into a new text; in place, a plain memcpy.
    for name, baseline in (("encipher", "memcpy_new"), ("decipher", "memcpy_new"), ("apply_cipher", "memcpy")):
        for count, bench in sorted(runs.get(name, {}).items()):
            if count not in runs.get(baseline, {}) or count not in runs.get("memcpy", {}):
                continue
            share = bench["bytes_per_second"] / runs[baseline][count]["bytes_per_second"]
            raw = bench["bytes_per_second"] / runs["memcpy"][count]["bytes_per_second"]
            verdicts.append((f"{name} at {count}: {share:.0%} of {baseline} ({raw:.0%} of memcpy)",
                             share >= MIN_SHARE_OF_MEMCPY))
    # Opening a protected file may cost its key derivation plus twice the legacy open.
    for count, bench in sorted(runs.get("open_protected", {}).items()):
        derivation = runs.get("protected_key_derivation", {}).get(count)
        legacy = runs.get("open", {}).get(count)
        if not derivation or not legacy:
            continue
        budget = ms(derivation, "cpu_time") + MAX_PROTECTED_OPEN_FACTOR * ms(legacy, "cpu_time")
        verdicts.append((f"open_protected at {count}: {ms(bench, 'cpu_time'):.0f} ms, at most {budget:.0f} ms (key "
                         f"derivation {ms(derivation, 'cpu_time'):.0f} ms + {MAX_PROTECTED_OPEN_FACTOR}× open)",
                         ms(bench, "cpu_time") <= budget))
    for name in TEXT_PATHS:
        for count, bench in sorted(runs.get(name, {}).items()):
            verdicts.append((f"{name} at {count}: {bench['bytes_per_second'] / 1e6:.0f} MB/s",
                             bench["bytes_per_second"] >= MIN_TEXT_RATE))
    verdicts += speed_targets(runs)
    verdicts += json_targets(runs)
    print_targets(verdicts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
