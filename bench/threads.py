#!/usr/bin/env python3
"""How the search scales with "Threads": nodes per second and time to a fixed
depth on the bench positions, through the engine's own UCI.

    bench/threads.py build/release/vornaxel --threads 1 2 4 8 --depth 13

For each thread count and position a fresh engine searches to the depth (after
a short search that starts its threads, and an empty table); the time is from
the go command to bestmove, the nodes those of the search's last info lines.
Prints per thread count the summed nodes per second and the median time, and
both as a speed-up over the first count. Pin the engine with taskset to keep
other work off its cores."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def bench_positions():
    """The FEN strings of the bench command, read from its source."""
    text = open(os.path.join(HERE, "..", "src", "uci", "commands.cpp")).read()
    block = text[text.index("BenchPositions[] = {"):]
    block = block[:block.index("};")]
    return re.findall(r'"([^"]+ [wb] [^"]+)"', block)


class Engine:
    def __init__(self, binary):
        binary = os.path.abspath(binary)
        self.p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  cwd=os.path.dirname(os.path.abspath(binary)), text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        for line in self.p.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        raise RuntimeError("engine ended")

    def quit(self):
        self.send("quit")
        self.p.wait()


def search(binary, threads, fen, depth):
    e = Engine(binary)
    e.send("setoption name OwnBook value false")
    e.send("setoption name Threads value %d" % threads)
    e.send("position fen " + fen)
    e.send("go depth 1")
    e.until("bestmove")
    e.send("setoption name Clear Hash")
    e.send("isready")
    e.until("readyok")
    start = time.monotonic()
    e.send("go depth %d" % depth)
    lines = e.until("bestmove")
    elapsed = time.monotonic() - start
    e.quit()
    nodes = 0
    for line in lines:
        m = re.search(r" nodes (\d+)", line)
        if m:
            nodes = int(m.group(1))
    return elapsed, nodes


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binary")
    ap.add_argument("--threads", type=int, nargs="+", default=[1, 2, 4, 8])
    ap.add_argument("--depth", type=int, default=13)
    ap.add_argument("--positions", type=int, default=0, help="only the first N bench positions")
    ap.add_argument("--verbose", action="store_true", help="the time of every position")
    args = ap.parse_args()
    fens = bench_positions()
    if args.positions:
        fens = fens[:args.positions]
    results = {}
    for t in args.threads:
        times, nodes = [], []
        for fen in fens:
            elapsed, n = search(args.binary, t, fen, args.depth)
            times.append(elapsed)
            nodes.append(n)
        results[t] = (times, nodes)
        if args.verbose:
            print(" ".join("%.3f" % x for x in times))
        nps = sum(nodes) / sum(times)
        print("threads %3d: %10.0f nodes/s, median time to depth %d %.3f s, total %.1f s" %
              (t, nps, args.depth, statistics.median(times), sum(times)), flush=True)
    first = args.threads[0]
    t0, n0 = results[first]
    nps0 = sum(n0) / sum(t0)
    for t in args.threads[1:]:
        times, nodes = results[t]
        ratios = [a / b for a, b in zip(t0, times) if b > 0]
        print("threads %3d: nodes/s x%.2f of %d thread(s); time to depth: median x%.2f faster, "
              "median of per-position speed-ups x%.2f" %
              (t, sum(nodes) / sum(times) / nps0, first, statistics.median(t0) / statistics.median(times),
               statistics.median(ratios)))


if __name__ == "__main__":
    sys.exit(main())
