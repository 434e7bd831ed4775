#!/usr/bin/env python3
"""Nodes per second of two UCI engines on the bench positions, same movetime each.

Usage: tools/nps_compare.py ENGINE_A ENGINE_B [MOVETIME_MS]
The positions are read from the engine's own bench list (src/uci/commands.cpp).
Engines are run one after the other, never at the same time.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def bench_positions():
    source = (ROOT / "src/uci/commands.cpp").read_text()
    block = source[source.index("BenchPositions[] = {"):]
    block = block[: block.index("};")]
    return re.findall(r'"([^"]+)"', block)


def engine_nps(command, fen, movetime):
    command = str(pathlib.Path(command).resolve())
    engine = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                              cwd=str(pathlib.Path(command).resolve().parent))
    engine.stdin.write("uci\nsetoption name OwnBook value false\nsetoption name Hash value 32\n")
    engine.stdin.write(f"isready\nposition fen {fen}\ngo movetime {movetime}\n")
    engine.stdin.flush()
    nodes = millis = 0
    for line in engine.stdout:
        words = line.split()
        if "nodes" in words and "time" in words:
            nodes = int(words[words.index("nodes") + 1])
            millis = int(words[words.index("time") + 1])
        if line.startswith("bestmove"):
            break
    engine.stdin.write("quit\n")
    engine.stdin.flush()
    engine.wait()
    return nodes, millis


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    movetime = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    totals = {}
    for command in sys.argv[1:3]:
        nodes = millis = 0
        for fen in bench_positions():
            n, t = engine_nps(command, fen, movetime)
            nodes += n
            millis += t
        totals[command] = nodes * 1000 // max(millis, 1)
        print(f"{command}: {nodes} nodes in {millis} ms, {totals[command]} nps")
    a, b = (totals[c] for c in sys.argv[1:3])
    print(f"ratio {a / max(b, 1):.2f}")


if __name__ == "__main__":
    main()
