#!/usr/bin/env python3
"""Measures korvane-scan --copy-to against cp on the same packages, side by side.

Called by scripts/bench --copy (which builds in Release first):
    bench/copy_figure.py --build BUILD_DIR --corpus CORPUS_DIR [--rounds N] [--target FOLDER]

The corpus: 40 packages of about 50 MiB each (2 GiB), each its own group (another
media ID), so --copy-to copies every one of them. The figure is the ratio of the median
times of

    korvane-scan --copy-to TARGET CORPUS      (plan, free-space check, copy, flush, rename)
    cp CORPUS/* TARGET-CP/ && sync             (the same bytes, made lasting as ours are)

each run into an emptied target, alternating in every round; the budget is 1.2. Both
targets lie on the same file system as /tmp unless --target says where. The packages'
bytes are random, so no file system can store them as holes or share them.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

PACKAGES = 40
PACKAGE_BYTES = 50 << 20
BUDGET = 1.2


def log(text):
    print(text, file=sys.stderr, flush=True)


def make_corpus(mkpkg, folder):
    stamp = folder + ".stamp"
    want = f"copy {PACKAGES} {PACKAGE_BYTES}\n"
    if os.path.isdir(folder) and os.path.exists(stamp) and open(stamp).read() == want:
        return
    log(f"making {folder}: {PACKAGES} packages of {PACKAGE_BYTES >> 20} MiB")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i in range(PACKAGES):
        path = os.path.join(folder, f"tu{i:08d}_00000000")
        media = f"{0x10000 + i:08X}"
        subprocess.run([mkpkg, "package", path, "--media", media, "--xex", f"1:{media}:FFFFFFFF"], check=True)
        with open(path, "ab") as out:
            left = PACKAGE_BYTES - os.path.getsize(path)
            while left > 0:
                piece = min(left, 8 << 20)
                out.write(os.urandom(piece))
                left -= piece
    with open(stamp, "w") as out:
        out.write(want)


def timed(command):
    """Seconds the shell command took (wall clock), run after the page cache settled."""
    result = subprocess.run(["/usr/bin/time", "-f", "%e", "sh", "-c", command + " >/dev/null"],
                            stderr=subprocess.PIPE, text=True, check=True)
    return float(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--target", default=tempfile.gettempdir(), help="where the copies go")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    scan = os.path.join(build, "cli", "korvane-scan")
    mkpkg = os.path.join(build, "tools", "korvane-mkpkg")
    corpus = os.path.join(os.path.abspath(args.corpus), "copy-2g")
    make_corpus(mkpkg, corpus)
    ours = os.path.join(args.target, "korvane-copy-bench-ours")
    theirs = os.path.join(args.target, "korvane-copy-bench-cp")

    commands = {
        "korvane-scan --copy-to": f"{scan} --copy-to {ours} {corpus}",
        "cp + sync": f"cp {corpus}/tu* {theirs}/ && sync",
    }
    times = {name: [] for name in commands}
    for round_number in range(args.rounds):
        order = list(commands.items())
        if round_number % 2:
            order.reverse()
        for name, command in order:
            for folder in (ours, theirs):
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
            subprocess.run(["sync"], check=True)
            times[name].append(timed(command))
            log(f"round {round_number + 1}: {name}: {times[name][-1]:.2f} s")
    for folder in (ours, theirs):
        shutil.rmtree(folder, ignore_errors=True)

    ratio = statistics.median(times["korvane-scan --copy-to"]) / statistics.median(times["cp + sync"])
    print(f"Copying {PACKAGES} packages ({PACKAGES * PACKAGE_BYTES >> 20} MiB), median of {args.rounds} rounds:")
    for name, values in times.items():
        print(f"   {name:24} {statistics.median(values):7.2f} s")
    print(f"   ratio {ratio:.2f} (budget {BUDGET}): {'within' if ratio <= BUDGET else 'OVER'} budget")
    return 0 if ratio <= BUDGET else 1


if __name__ == "__main__":
    sys.exit(main())
