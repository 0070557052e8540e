#!/usr/bin/env python3
"""Measures the scan's performance figures as ratios taken side by side in one run.

Called by scripts/bench (which builds in Release first):
    bench/figures.py --build BUILD_DIR --corpus CORPUS_DIR [--rounds N] [--runs N] [--only 1,6]
    bench/figures.py --build BUILD_DIR --corpus CORPUS_DIR --sweep [--rounds N] [--runs N]

--sweep measures `korvane-scan --jobs N` for N = 1 to 64 from a cold page cache, a warm
one and on the simulated network share, and names the N that is best on all three.

Cold page cache: the cache is dropped (as root, or through `sudo -n`) before every run,
warm-up runs included. Simulated network share: both programs run with
LD_PRELOAD=libkorvane-slow-io.so, which makes every open and positioned read wait 1 ms.

Warm page cache: where the cache can be dropped, it is dropped before the warm figures
and every corpus is read back in one shuffled order (fixed seed). The kernel keeps a
file's objects (its name's entry, its inode, its cached pages) in memory in the order
the files were first read after a drop, and a program that walks the files in that
order finds them close together: about 10 % less processor time on files-20k for the
program whose order filled the cache, whichever it was (the baseline's listing order or
korvane-scan's name order). The shuffle gives neither that advantage and the same
layout in every run.

Timing: the commands of a group run one after the other, run by run, for several
rounds with their order rotated each round, so the programs being compared alternate
and share the machine's load. Each figure is the ratio of medians over all runs; the
processor time of a run is the child's user + system time from getrusage (wait4), in
microseconds. Peak memory: each program is started by this script and its peak
resident size read with wait4() (the kernel's ru_maxrss), alternating, median of the
runs.
"""

import argparse
import json
import os
import random
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILES_SMALL, PACKAGES_SMALL = 20_000, 1_000
FILES_LARGE, PACKAGES_LARGE = 200_000, 10_000
BIG_TABLE_ENTRIES = (100_000, 200_000)
GUI_PACKAGES = 1_000
NET_FILES, NET_PACKAGES = 2_000, 200
THREADS = (1, 2, 4, 8, 16, 32, 64)
COLD_THREADS = 32              # the parallel readers the cold scan is held against
SHARE_THREADS = (32, 64, 128)  # the share's: the best of these
DROP_CACHES = "sync; echo 3 > /proc/sys/vm/drop_caches"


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


def output_of(command, env=None):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, env=env).stdout


def as_list(command):
    return command if isinstance(command, list) else [command]


def name_order(lines):
    """The lines in korvane-scan's order: by file name with ASCII letters as upper case
    (bytes.upper folds only those), ties by the bytes."""
    def key(line):
        name = line.split(b" - ", 1)[0]
        return (name.upper(), name)
    return b"".join(sorted(lines.splitlines(keepends=True), key=key))


def check_same(scan, baseline, folder, env=None):
    """The same lines from both; korvane-scan sorts them by name, the baseline prints
    them in the file system's order, so the baseline's are sorted before comparing."""
    ours = output_of(as_list(scan) + [folder], env)
    theirs = output_of(as_list(baseline) + [folder], env)
    if os.path.basename(as_list(baseline)[0]).startswith("korvane-baseline"):
        theirs = name_order(theirs)
    if ours != theirs:
        log(f"MISMATCH: {' '.join(as_list(scan))} and {' '.join(as_list(baseline))} disagree on {folder}")
        sys.exit(1)
    return ours.count(b"\n")


def check_slow_io(scan, baseline, slow_io, net):
    """Both programs print the same lines under the network shim, and every file they
    open waited there: a program that bypassed the shim would look fast for free."""
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "report")
        env = dict(os.environ, LD_PRELOAD=slow_io, KORVANE_SLOW_IO_REPORT=report)
        check_same(scan, [baseline, "--threads", "64"], net, env)
        with open(report) as text:
            counts = [dict(zip(line.split()[::2], map(int, line.split()[1::2]))) for line in text]
    if len(counts) != 2 or any(c["opens"] < NET_FILES or c["preads"] < NET_FILES for c in counts):
        log(f"the network shim did not see every open and read: {counts}")
        sys.exit(1)


def takes_jobs(scan, folder):
    """Whether this korvane-scan takes --jobs N (it exits with 2 on options it does not know)."""
    return subprocess.run([scan, "--jobs", "1", folder], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def drop_caches_command():
    """The command that drops the page cache, or None when this user may not."""
    if os.geteuid() == 0:
        return f"sh -c '{DROP_CACHES}'"
    if subprocess.run(["sudo", "-n", "sh", "-c", DROP_CACHES], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode == 0:
        return f"sudo -n sh -c '{DROP_CACHES}'"
    return None


def settle_cache(folders, drop):
    """Drops the page cache and reads every file of `folders` whole, all of them in one
    shuffled order (fixed seed), so that no program's own order of the files matches
    the order their objects lie in memory. Nothing is done where the cache cannot be
    dropped."""
    if drop is None:
        return
    subprocess.run(shlex.split(drop), check=True)
    paths = [os.path.join(folder, name) for folder in folders for name in sorted(os.listdir(folder))]
    random.Random(15).shuffle(paths)
    for path in paths:
        with open(path, "rb") as data:
            while data.read(1 << 20):
                pass


def run_once(argv, prepare=None):
    """Runs `argv` once with its output thrown away, after `prepare` (a shell command);
    returns its wall time and processor time (user + system, from the kernel's
    getrusage for the child, in microseconds), both in seconds."""
    if prepare:
        subprocess.run(prepare, shell=True, check=True, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    error = child.stderr.read()
    child.stderr.close()
    if child.returncode != 0:
        log(f"{' '.join(argv)} failed ({child.returncode}): {error.decode(errors='replace')}")
        sys.exit(1)
    return wall, usage.ru_utime + usage.ru_stime


def time_group(commands, rounds, runs, prepare=None, warmup=1, all_times=None):
    """Median wall time and median processor time (seconds) of each command over
    rounds x runs runs. The commands alternate run by run, in an order rotated every
    round and reversed every other one, so they share the machine's load. `prepare`
    runs before every run (warm-up runs included); `all_times`, when given, receives
    every run's wall time per command."""
    times = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    names = list(commands)
    argvs = {name: shlex.split(command) if isinstance(command, str) else command
             for name, command in commands.items()}
    for name in names:
        for _ in range(warmup):
            run_once(argvs[name], prepare)
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        if r % 2 == 1:
            order.reverse()
        for _ in range(runs):
            for name in order:
                wall, processor = run_once(argvs[name], prepare)
                times[name].append(wall)
                cpu[name].append(processor)
    if all_times is not None:
        all_times.update(times)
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
    parser.add_argument("--only", default="1,2,3,4,5,6,7,8,9", help="the figures to measure, e.g. 1,2")
    parser.add_argument("--sweep", action="store_true",
                        help="measure korvane-scan --jobs N for N = 1 to 64 instead of the figures")
    parser.add_argument("--scan-jobs", type=int, default=0,
                        help="figures 3 to 8 run korvane-scan --jobs N instead of its default")
    args = parser.parse_args()
    if args.rounds < 5:
        parser.error("--rounds must be at least 5")

    build = os.path.abspath(args.build)
    corpus = os.path.abspath(args.corpus)
    scan = os.path.join(build, "cli", "korvane-scan")
    baseline = os.path.join(build, "bench", "korvane-baseline")
    mkcorpus = os.path.join(build, "bench", "korvane-mkcorpus")
    window = os.path.join(build, "bench", "korvane-bench-window")
    slow_io = os.path.join(build, "bench", "libkorvane-slow-io.so")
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
    net = os.path.join(corpus, "net-2k")
    make_folder(mkcorpus, net, NET_FILES, NET_PACKAGES)

    for folder, expected in ((small, PACKAGES_SMALL), (large, PACKAGES_LARGE), (big[100_000], 1),
                             (packages, GUI_PACKAGES), (net, NET_PACKAGES)):
        lines = check_same(scan, baseline, folder)
        if lines != expected:
            log(f"expected {expected} packages in {folder}, found {lines}")
            sys.exit(1)
    jobs = takes_jobs(scan, packages)
    for threads in THREADS[1:]:
        check_same(scan, [baseline, "--threads", str(threads)], small)
    if jobs:
        for threads in THREADS:
            check_same([scan, "--jobs", str(threads)], baseline, small)
    check_same(scan, [baseline, "--name-order"], small)
    for threads in SHARE_THREADS:
        check_same(scan, [baseline, "--threads", str(threads)], net)
    check_slow_io(scan, baseline, slow_io, net)
    log("korvane-scan and the baseline (1 to 64 threads each, and on the simulated network share) "
        "print the same lines on every corpus")

    drop = drop_caches_command()
    started = time.time()
    print(f"Korvane scan figures, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at the start; "
          f"medians of {args.rounds} rounds x {args.runs} runs, alternating")
    print(f"   korvane-scan {'takes --jobs' if jobs else 'reads one file at a time (no --jobs)'}")
    if args.sweep:
        if not jobs:
            log("korvane-scan has no --jobs: nothing to sweep")
            sys.exit(1)
        sweep(scan, small, large, net, slow_io, drop, args)
        log(f"measured in {time.time() - started:.0f} s")
        return
    if args.scan_jobs:
        if not jobs:
            log("korvane-scan has no --jobs")
            sys.exit(1)
        print(f"   figures 3 to 8 run korvane-scan --jobs {args.scan_jobs}")
    # As the figures run it: with its default number of reading threads unless told.
    scan_as_run = f"{scan} --jobs {args.scan_jobs}" if args.scan_jobs else scan

    only = set(args.only.split(","))
    warm_folders = [small, large, *big.values(), packages, net]
    settle_cache(warm_folders, drop)

    # 1 and 2: the scan against the baseline, and its growth from 20,000 to 200,000 files.
    if "1" in only or "2" in only:
        figures_1_and_2(scan, baseline, small, large, jobs, args)
    if "3" in only:
        figure_3(scan_as_run, big, args)
    if "4" in only:
        figure_4(scan_as_run, baseline, large, args)
    if "5" in only:
        figure_5(window, packages, args)
    if "6" in only:
        figure_6(scan_as_run, baseline, small, drop, args)
        # The cold runs left the cache filled in the order of whichever program ran last.
        settle_cache(warm_folders, drop)
    if "7" in only:
        figure_7(scan_as_run, baseline, small, args)
    if "8" in only:
        figure_8(scan_as_run, baseline, net, slow_io, args)
    if "9" in only:
        figure_9(scan_as_run, net, slow_io, args)
    log(f"measured in {time.time() - started:.0f} s")


def figures_1_and_2(scan, baseline, small, large, jobs, args):
    """The cost of our code per file: one reading thread each, warm page cache."""
    sequential = f"{scan} --jobs 1" if jobs else scan
    medians, cpu = time_group({
        "scan-20k": f"{sequential} {small}",
        "baseline-20k": f"{baseline} {small}",
        "scan-200k": f"{sequential} {large}",
        "baseline-200k": f"{baseline} {large}",
    }, args.rounds, args.runs)
    ratio1 = medians["scan-20k"] / medians["baseline-20k"]
    print(f"1. korvane-scan{' --jobs 1' if jobs else ''} / baseline, 20,000 files, 1,000 packages: {ratio1:.3f} x "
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
    peaks = peak_memory_kib({"scan": shlex.split(scan) + [large], "baseline": [baseline, large]}, args.rounds)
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


def preload(slow_io):
    return f"env LD_PRELOAD={slow_io} "


def against_best_baseline(scan_command, candidates, args, prepare=None, warmup=1):
    """Times korvane-scan side by side with the baseline at each candidate thread count.
    Returns the scan's median, the best baseline's thread count and median, the minima
    (of the scan and of that baseline) and every baseline median."""
    commands = {"scan": scan_command}
    commands.update({f"baseline-{n}": command for n, command in candidates.items()})
    times = {}
    medians, _ = time_group(commands, args.rounds, args.runs, prepare, warmup, times)
    best = min(candidates, key=lambda n: medians[f"baseline-{n}"])
    return (medians["scan"], best, medians[f"baseline-{best}"], min(times["scan"]), min(times[f"baseline-{best}"]),
            {n: medians[f"baseline-{n}"] for n in candidates})


def describe_baselines(baselines):
    return ", ".join(f"{n}: {t * 1e3:.0f}" for n, t in sorted(baselines.items()))


def figure_6(scan, baseline, small, drop, args):
    """Cold page cache: the scan against 32 parallel readers that only open and read."""
    if drop is None:
        print("6. cold page cache: not measured (dropping the page cache needs root or sudo -n)")
        return
    times = {}
    medians, cpu = time_group({"scan": f"{scan} {small}",
                               "baseline": f"{baseline} --threads {COLD_THREADS} {small}"},
                              args.rounds, args.runs, prepare=drop, warmup=0, all_times=times)
    ratio = medians["scan"] / medians["baseline"]
    print(f"6. cold page cache, korvane-scan / baseline with {COLD_THREADS} reading threads, 20,000 files: "
          f"{ratio:.3f} x ({medians['scan'] * 1e3:.1f} ms vs {medians['baseline'] * 1e3:.1f} ms; fastest runs "
          f"{min(times['scan']) * 1e3:.1f} vs {min(times['baseline']) * 1e3:.1f} ms; budget 1.3): "
          f"{verdict(ratio <= 1.3)}")
    print(f"   processor time: {cpu['scan'] / cpu['baseline']:.3f} x")


def figure_7(scan, baseline, small, args):
    """Warm page cache: the scan as it comes against the one-thread baseline that reads
    the files in name order, in wall and in processor time, and korvane-scan --jobs 2
    against --jobs 1."""
    times = {}
    scan_path = as_list(scan)[0].split()[0]
    medians, cpu = time_group({"scan": f"{scan} {small}", "baseline": f"{baseline} --name-order {small}",
                               "jobs-1": f"{scan_path} --jobs 1 {small}", "jobs-2": f"{scan_path} --jobs 2 {small}"},
                              args.rounds, args.runs, all_times=times)
    ratio = medians["scan"] / medians["baseline"]
    print(f"7. warm page cache, korvane-scan / baseline with one thread in name order, 20,000 files: {ratio:.3f} x "
          f"({medians['scan'] * 1e3:.1f} ms vs {medians['baseline'] * 1e3:.1f} ms; fastest runs "
          f"{min(times['scan']) * 1e3:.1f} vs {min(times['baseline']) * 1e3:.1f} ms; budget 1.0): "
          f"{verdict(ratio <= 1.0)}")
    cpu_ratio = cpu["scan"] / cpu["baseline"]
    print(f"   processor time (user + system) instead of wall time: {cpu_ratio:.3f} x "
          f"({cpu['scan'] * 1e3:.1f} ms vs {cpu['baseline'] * 1e3:.1f} ms; budget 1.3): {verdict(cpu_ratio <= 1.3)}")
    jobs_ratio = medians["jobs-2"] / medians["jobs-1"]
    print(f"   korvane-scan --jobs 2 / --jobs 1: {jobs_ratio:.3f} x ({medians['jobs-2'] * 1e3:.1f} ms vs "
          f"{medians['jobs-1'] * 1e3:.1f} ms; budget 1.0): {verdict(jobs_ratio <= 1.0)}; processor time "
          f"{cpu['jobs-2'] / cpu['jobs-1']:.3f} x")


def figure_8(scan, baseline, net, slow_io, args):
    """Simulated network share: 1 ms before every open and positioned read; the scan
    against the best of 32, 64 and 128 parallel readers."""
    candidates = {n: f"{preload(slow_io)}{baseline} --threads {n} {net}" for n in SHARE_THREADS}
    scan_ms, best, base_ms, scan_min, base_min, baselines = against_best_baseline(
        f"{preload(slow_io)}{scan} {net}", candidates, args)
    ratio = scan_ms / base_ms
    print(f"8. simulated network share (1 ms per open and read), korvane-scan / baseline at the best of "
          f"{', '.join(map(str, SHARE_THREADS))} threads, 2,000 files, 200 packages: {ratio:.3f} x "
          f"({scan_ms * 1e3:.1f} ms vs {base_ms * 1e3:.1f} ms with {best} threads; fastest runs "
          f"{scan_min * 1e3:.1f} vs {base_min * 1e3:.1f} ms; budget 1.5): {verdict(ratio <= 1.5)}")
    print(f"   the baseline's medians in ms by thread count: {describe_baselines(baselines)}")


def first_line_times(argvs, env, runs):
    """For each command, run alternately with the others: the median times, from the
    start, to the first line on a pipe and to the program's end."""
    firsts, walls = [[] for _ in argvs], [[] for _ in argvs]
    for run in range(runs):
        order = range(len(argvs)) if run % 2 == 0 else reversed(range(len(argvs)))
        for i in order:
            start = time.perf_counter()
            child = subprocess.Popen(argvs[i], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
            child.stdout.readline()
            firsts[i].append(time.perf_counter() - start)
            child.stdout.read()
            child.wait()
            walls[i].append(time.perf_counter() - start)
    return [(statistics.median(f), statistics.median(w)) for f, w in zip(firsts, walls)]


def first_package_folder(scan, net):
    """A folder beside `net` holding links to its files up to and including the first
    package in the order korvane-scan lists them (the corpus's names are of one case and
    width, so byte order is that order): no program that reads the files in that order
    can print the first package's line sooner than it scans this folder."""
    first = subprocess.run(shlex.split(scan) + [net], stdout=subprocess.PIPE, text=True,
                           check=True).stdout.split(" - ")[0]
    names = sorted(os.listdir(net))
    folder = net + "-first"
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in names[:names.index(first) + 1]:
        os.link(os.path.join(net, name), os.path.join(folder, name))
    return folder, names.index(first) + 1


def figure_9(scan, net, slow_io, args):
    """On the simulated share, the first line reaches a pipe early: the median time to
    the first line over the median wall time of the same runs. Beside it, the floor:
    the whole scan of only the files up to the first package, on the same share."""
    env = dict(os.environ, LD_PRELOAD=slow_io)
    runs = max(11, args.rounds * args.runs)
    folder, files = first_package_folder(scan, net)
    (first, wall), (_, floor) = first_line_times([shlex.split(scan) + [net], shlex.split(scan) + [folder]], env, runs)
    ratio = first / wall
    print(f"9. simulated network share, the first line on a pipe / the whole scan, 2,000 files: {ratio:.3f} x "
          f"({first * 1e3:.1f} ms vs {wall * 1e3:.1f} ms, {runs} runs; budget 0.1): {verdict(ratio <= 0.1)}")
    print(f"   the floor, a scan of only the {files} files up to the first package: {floor * 1e3:.1f} ms, "
          f"{floor / wall:.3f} x the whole scan; the first line came {(first - floor) * 1e3:.1f} ms after it")


def sweep(scan, small, large, net, slow_io, drop, args):
    """korvane-scan --jobs N for each N, cold, warm and on the network share; the best
    default is the N whose worst time, relative to the best N of each condition, is least.
    The peak memory over 200,000 files is shown beside them."""
    conditions = {}
    if drop is not None:
        conditions["cold, 20,000 files"] = time_group({n: f"{scan} --jobs {n} {small}" for n in THREADS},
                                                      args.rounds, args.runs, prepare=drop, warmup=0)[0]
    else:
        log("cold page cache left out: dropping the page cache needs root or sudo -n")
    conditions["warm, 20,000 files"] = time_group({n: f"{scan} --jobs {n} {small}" for n in THREADS},
                                                  args.rounds, args.runs)[0]
    conditions["network share, 2,000 files"] = time_group(
        {n: f"{preload(slow_io)}{scan} --jobs {n} {net}" for n in THREADS}, args.rounds, args.runs)[0]

    peaks = peak_memory_kib({n: [scan, "--jobs", str(n), large] for n in THREADS}, args.rounds)

    print("korvane-scan --jobs N: median ms (and relative to the best N of the condition); peak memory")
    print("| N | " + " | ".join(conditions) + " | worst | peak memory, 200,000 files |")
    print("|---|" + "---|" * (len(conditions) + 2))
    worst = {}
    for n in THREADS:
        relative = [medians[n] / min(medians.values()) for medians in conditions.values()]
        worst[n] = max(relative)
        cells = [f"{medians[n] * 1e3:.1f} ({r:.2f} x)" for medians, r in zip(conditions.values(), relative)]
        print(f"| {n} | " + " | ".join(cells) + f" | {worst[n]:.2f} x | {peaks[n] / 1024:.1f} MiB |")
    best = min(worst, key=worst.get)
    print(f"best on all conditions: --jobs {best} (at most {worst[best]:.2f} x the best N of each)")


if __name__ == "__main__":
    main()
