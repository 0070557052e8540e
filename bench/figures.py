#!/usr/bin/env python3
"""Measures the scan's performance figures as ratios taken side by side in one run.

Called by scripts/bench (which builds in Release first):
    bench/figures.py --build BUILD_DIR --corpus CORPUS_DIR [--rounds N] [--runs N]

Timing: hyperfine runs every command of a group in one invocation; the group is run
for several rounds with the commands' order rotated each round, so the programs being
compared alternate and share the machine's load. Each figure is the ratio of medians
over all runs. Peak memory: each program is started by this script and its peak
resident size read with wait4() (the kernel's ru_maxrss), alternating, median of the
runs.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

FILES_SMALL, PACKAGES_SMALL = 20_000, 1_000
FILES_LARGE, PACKAGES_LARGE = 200_000, 10_000
BIG_TABLE_ENTRIES = (100_000, 200_000)
GUI_PACKAGES = 1_000


def log(text):
    print(text, file=sys.stderr, flush=True)


def make_folder(mkcorpus, folder, files, packages):
    """Writes the corpus unless the same one is there already."""
    stamp = os.path.join(folder + ".stamp")
    want = f"{files} {packages}\n"
    if os.path.isdir(folder) and os.path.exists(stamp) and open(stamp).read() == want:
        return
    log(f"making {folder}: {files} files, {packages} packages")
    subprocess.run(["rm", "-rf", folder], check=True)
    subprocess.run([mkcorpus, folder, str(files), str(packages)], check=True)
    with open(stamp, "w") as out:
        out.write(want)


def make_big_table(mkcorpus, folder, entries):
    stamp = os.path.join(folder + ".stamp")
    want = f"big {entries}\n"
    if os.path.isdir(folder) and os.path.exists(stamp) and open(stamp).read() == want:
        return
    log(f"making {folder}: one package with {entries} patch executables")
    subprocess.run(["rm", "-rf", folder], check=True)
    os.makedirs(folder)
    subprocess.run([mkcorpus, "--big-table", os.path.join(folder, "big.pkg"), str(entries)], check=True)
    with open(stamp, "w") as out:
        out.write(want)


def output_of(command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout


def check_same(scan, baseline, folder):
    ours = output_of([scan, folder])
    theirs = output_of([baseline, folder])
    if ours != theirs:
        log(f"MISMATCH: korvane-scan and the baseline disagree on {folder}")
        sys.exit(1)
    return ours.count(b"\n")


def time_group(commands, rounds, runs):
    """Median wall time (seconds) of each command, and the median over rounds of its
    mean processor time (user + system); the commands alternate."""
    times = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    names = list(commands)
    with tempfile.TemporaryDirectory() as scratch:
        export = os.path.join(scratch, "round.json")
        for r in range(rounds):
            order = names[r % len(names):] + names[:r % len(names)]
            if r % 2 == 1:
                order.reverse()
            run = subprocess.run(["hyperfine", "--shell=none", "--style", "none", "--warmup", "1",
                                  "--runs", str(runs), "--export-json", export]
                                 + [commands[name] for name in order],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                log(run.stderr)
                sys.exit(1)
            with open(export) as data:
                results = json.load(data)["results"]
            for name, result in zip(order, results):
                times[name].extend(result["times"])
                cpu[name].append(result["user"] + result["system"])
    return ({name: statistics.median(values) for name, values in times.items()},
            {name: statistics.median(values) for name, values in cpu.items()})


def peak_memory_kib(commands, rounds):
    """Median peak resident size (KiB) of each command, started alternately by
    /usr/bin/time (a small program, so its own size before exec does not mask theirs)."""
    peaks = {name: [] for name in commands}
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "peak")
        for r in range(rounds):
            for name in (list(commands) if r % 2 == 0 else list(reversed(commands))):
                subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + commands[name],
                               check=True, stdout=subprocess.DEVNULL)
                with open(report) as text:
                    peaks[name].append(int(text.read().split()[-1]))
    return {name: statistics.median(values) for name, values in peaks.items()}


def verdict(ok):
    return "within budget" if ok else "OVER BUDGET"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default="1,2,3,4,5", help="the figures to measure, e.g. 1,2")
    args = parser.parse_args()
    if args.rounds < 5:
        parser.error("--rounds must be at least 5")

    build = os.path.abspath(args.build)
    corpus = os.path.abspath(args.corpus)
    scan = os.path.join(build, "cli", "korvane-scan")
    baseline = os.path.join(build, "bench", "korvane-baseline")
    mkcorpus = os.path.join(build, "bench", "korvane-mkcorpus")
    window = os.path.join(build, "bench", "korvane-bench-window")
    os.makedirs(corpus, exist_ok=True)

    small = os.path.join(corpus, "files-20k")
    large = os.path.join(corpus, "files-200k")
    big = {n: os.path.join(corpus, f"table-{n // 1000}k") for n in BIG_TABLE_ENTRIES}
    packages = os.path.join(corpus, "packages-1k")
    make_folder(mkcorpus, small, FILES_SMALL, PACKAGES_SMALL)
    make_folder(mkcorpus, large, FILES_LARGE, PACKAGES_LARGE)
    for n, folder in big.items():
        make_big_table(mkcorpus, folder, n)
    make_folder(mkcorpus, packages, GUI_PACKAGES, GUI_PACKAGES)

    for folder, expected in ((small, PACKAGES_SMALL), (large, PACKAGES_LARGE), (big[100_000], 1),
                             (packages, GUI_PACKAGES)):
        lines = check_same(scan, baseline, folder)
        if lines != expected:
            log(f"expected {expected} packages in {folder}, found {lines}")
            sys.exit(1)
    log("korvane-scan and the baseline print the same lines on every corpus")

    only = set(args.only.split(","))
    started = time.time()
    print(f"Korvane scan figures, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at the start; "
          f"medians of {args.rounds} rounds x {args.runs} runs, alternating")

    # 1 and 2: the scan against the baseline, and its growth from 20,000 to 200,000 files.
    if "1" in only or "2" in only:
        figures_1_and_2(scan, baseline, small, large, args)
    if "3" in only:
        figure_3(scan, big, args)
    if "4" in only:
        figure_4(scan, baseline, large, args)
    if "5" in only:
        figure_5(window, packages, args)
    log(f"measured in {time.time() - started:.0f} s")


def figures_1_and_2(scan, baseline, small, large, args):
    medians, cpu = time_group({
        "scan-20k": f"{scan} {small}",
        "baseline-20k": f"{baseline} {small}",
        "scan-200k": f"{scan} {large}",
        "baseline-200k": f"{baseline} {large}",
    }, args.rounds, args.runs)
    ratio1 = medians["scan-20k"] / medians["baseline-20k"]
    print(f"1. korvane-scan / baseline, 20,000 files, 1,000 packages: {ratio1:.3f} x "
          f"({medians['scan-20k'] * 1e3:.1f} ms vs {medians['baseline-20k'] * 1e3:.1f} ms; budget 1.25): "
          f"{verdict(ratio1 <= 1.25)}")
    print(f"   processor time (user + system) instead of wall time: "
          f"{cpu['scan-20k'] / cpu['baseline-20k']:.3f} x")
    growth = (medians["scan-200k"] / FILES_LARGE) / (medians["scan-20k"] / FILES_SMALL)
    growth_base = (medians["baseline-200k"] / FILES_LARGE) / (medians["baseline-20k"] / FILES_SMALL)
    print(f"2. per-file cost at 200,000 files / at 20,000: {growth:.3f} x "
          f"({medians['scan-200k'] / FILES_LARGE * 1e6:.2f} us vs {medians['scan-20k'] / FILES_SMALL * 1e6:.2f} us "
          f"per file; budget 1.15; the baseline's own growth {growth_base:.3f} x; korvane-scan / baseline at "
          f"200,000 files {medians['scan-200k'] / medians['baseline-200k']:.3f} x): {verdict(growth <= 1.15)}")
    print(f"   processor time instead of wall time: korvane-scan {cpu['scan-200k'] / cpu['scan-20k'] / 10:.3f} x, "
          f"the baseline {cpu['baseline-200k'] / cpu['baseline-20k'] / 10:.3f} x")


def figure_3(scan, big, args):
    """Column 4 is linear in the number of patch executables."""
    medians, cpu = time_group({n: f"{scan} {folder}" for n, folder in big.items()}, args.rounds, args.runs)
    ratio3 = medians[200_000] / medians[100_000]
    print(f"3. package with 200,000 / 100,000 patch-executable entries: {ratio3:.3f} x "
          f"({medians[200_000] * 1e3:.1f} ms vs {medians[100_000] * 1e3:.1f} ms; budget 2.3): "
          f"{verdict(ratio3 <= 2.3)}")
    print(f"   processor time instead of wall time: {cpu[200_000] / cpu[100_000]:.3f} x")


def figure_4(scan, baseline, large, args):
    """Peak memory over 200,000 files."""
    peaks = peak_memory_kib({"scan": [scan, large], "baseline": [baseline, large]}, args.rounds)
    extra = (peaks["scan"] - peaks["baseline"]) / 1024
    print(f"4. peak memory over 200,000 files, korvane-scan - baseline: {extra:.1f} MiB "
          f"({peaks['scan'] / 1024:.1f} MiB vs {peaks['baseline'] / 1024:.1f} MiB; budget 16 MiB): "
          f"{verdict(extra <= 16)}")


def figure_5(window, packages, args):
    """The window against the core, both scanning 1,000 packages in one process."""
    if os.path.exists(window):
        rounds = max(11, args.rounds * args.runs)
        run = subprocess.run([window, packages, str(rounds)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if run.returncode != 0:
            log(run.stderr)
            sys.exit(1)
        line = run.stdout.split()
        fields = dict(zip(line[::2], line[1::2]))
        ratio5 = float(fields["ratio"])
        print(f"5. window (offscreen) / core scan into a plain table, 1,000 packages: {ratio5:.3f} x "
              f"({float(fields['window_ms']):.1f} ms vs {float(fields['core_ms']):.1f} ms, in one process, "
              f"{rounds} alternating rounds; budget 2): {verdict(ratio5 <= 2)}")
    else:
        print("5. window / core: not measured (korvane-bench-window was not built: the window is missing)")


if __name__ == "__main__":
    main()
