#!/usr/bin/env python3
"""Two builds of korvane-scan side by side on the same folder: what a change costs.

    bench/compare_scans.py --before OLD_SCAN --after NEW_SCAN --folder FOLDER
                           [--rounds N] [--runs N] [--cold-rounds N]

Times `--jobs 1` (the cost of our code per file, as figure 1 runs it) and the default
number of threads from a cold page cache (as figure 6 runs it), the two programs
alternating in each round as bench/figures.py does, and prints after / before for each.
Both must print the same lines on FOLDER first. The cold runs drop the page cache
before every run (root or sudo -n); without that they are left out.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cold-rounds", type=int, default=3)
    args = parser.parse_args()

    outputs = [subprocess.run([scan, args.folder], capture_output=True).stdout for scan in (args.before, args.after)]
    if outputs[0] != outputs[1]:
        sys.exit("the two builds print different lines: nothing to compare")
    with open("/proc/loadavg") as load:
        print(f"load average at the start: {load.read().split()[0]}")

    warm, cpu = figures.time_group({
        "before": f"{args.before} --jobs 1 {args.folder}",
        "after": f"{args.after} --jobs 1 {args.folder}",
    }, args.rounds, args.runs)
    print(f"--jobs 1, warm page cache: after / before {warm['after'] / warm['before']:.3f} x "
          f"({warm['after'] * 1e3:.1f} ms vs {warm['before'] * 1e3:.1f} ms; processor time "
          f"{cpu['after'] / cpu['before']:.3f} x)")

    drop = figures.drop_caches_command()
    if drop is None:
        print("cold page cache: not measured (dropping the page cache needs root or sudo -n)")
        return
    cold, cpu = figures.time_group({
        "before": f"{args.before} {args.folder}",
        "after": f"{args.after} {args.folder}",
    }, args.cold_rounds, args.runs, prepare=drop, warmup=0)
    print(f"default threads, cold page cache: after / before {cold['after'] / cold['before']:.3f} x "
          f"({cold['after'] * 1e3:.1f} ms vs {cold['before'] * 1e3:.1f} ms; processor time "
          f"{cpu['after'] / cpu['before']:.3f} x)")


if __name__ == "__main__":
    main()
