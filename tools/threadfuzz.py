#!/usr/bin/env python3
"""Random UCI sessions against the engine with several threads, for a build
under ThreadSanitizer (or any other): random thread counts, positions (finished
ones among them), searches of every kind, playing levels, node limits, and
stop / ponderhit / isready / quit / the end of the input at random moments.

    tools/threadfuzz.py build/tsan/vornaxel --seconds 600 [--seed 1] [--syzygy DIR]

With --syzygy, some sessions load the tablebases of DIR (and some change the
path during a search).

A session fails when the engine exits with a status other than 0, writes to
standard error (where a sanitizer reports), answers a go twice or not at all,
leaves an isready unanswered, or does not end within a few seconds of quit.
The failing session's commands are printed, so that it can be replayed."""

import argparse
import os
import queue
import random
import subprocess
import sys
import threading
import time

POSITIONS = [
    "position startpos",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "position fen r1bq1rk1/pp2nppp/2p5/3n4/2BP4/1Q3N2/PP1N1PPP/R3R1K1 w - - 2 1",
    "position fen 8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 b - - 0 1",
    "position startpos moves e2e4 f7f6 d1h5",                       # in check
    "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",                  # mated
    "position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1",                    # stalemated
    "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",               # mate in one
    "position fen R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    "position fen r7/5K1b/rq3R1B/Rb1R1q2/1R2Q1n1/2n4q/1RP1p1p1/BQq4k b - - 1 11",
    "position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "position fen 8/8/8/4k3/8/8/3QK3/7r w - - 0 1",                 # in the tables
    "position fen 8/8/3k4/8/3K4/8/3R4/3r4 w - - 0 1",
]

GOES = [
    "go infinite", "go ponder wtime 5000 btime 5000", "go ponder infinite", "go depth 3", "go depth 6",
    "go nodes 1", "go nodes 1000", "go nodes 20000", "go movetime 30", "go movetime 200",
    "go wtime 300 btime 300", "go wtime 2000 btime 2000 winc 20 binc 20", "go wtime 60 btime 60 movestogo 1",
    "go depth 4 searchmoves e2e4 d2d4 a1a8",
]

ENDINGS = ["stop", "ponderhit", "isready", "quit", "close", "none", "setoption name Hash value 2",
           "setoption name Threads value 3", "position startpos", "go depth 2"]


class Engine:
    def __init__(self, binary):
        env = dict(os.environ)
        env.setdefault("TSAN_OPTIONS", "halt_on_error=1 exitcode=66")
        self.p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  cwd=os.path.dirname(binary), env=env, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read, args=(self.p.stdout, self.lines.put), daemon=True).start()
        threading.Thread(target=self._read, args=(self.p.stderr, self.stderr.append), daemon=True).start()
        self.closed = False

    @staticmethod
    def _read(stream, put):
        for line in stream:
            put(line.rstrip("\n"))
        put(None)

    def send(self, line):
        if self.closed:
            return
        try:
            self.p.stdin.write(line + "\n")
            self.p.stdin.flush()
        except (BrokenPipeError, OSError):
            self.closed = True

    def close(self):
        if not self.closed:
            self.closed = True
            try:
                self.p.stdin.close()
            except OSError:
                pass

    def drain(self, out, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return
            if line is None:
                return
            out.append(line)


def session(binary, rng, syzygy):
    """One random session; returns (commands, problem or None)."""
    engine = Engine(binary)
    sent = []
    out = []

    def send(line):
        sent.append(line)
        engine.send(line)

    send("setoption name OwnBook value false")
    send("setoption name Threads value %d" % rng.randint(1, 16))
    if syzygy and rng.random() < 0.5:
        send("setoption name SyzygyPath value " + syzygy)
    if rng.random() < 0.3:
        send("setoption name UCI_LimitStrength value true")
        send("setoption name UCI_Elo value %d" % rng.choice([500, 840, 1500, 2040]))
    gos = 0
    quit_sent = False
    for _ in range(rng.randint(1, 6)):
        send(rng.choice(POSITIONS))
        send(rng.choice(GOES))
        gos += 1
        engine.drain(out, rng.random() * 0.3)
        ending = rng.choice(ENDINGS)
        if ending == "close":
            engine.close()
            quit_sent = True
            break
        if ending == "quit":
            send("quit")
            quit_sent = True
            break
        if ending == "go depth 2":
            gos += 1
        if ending != "none":
            send(ending)
        if syzygy and rng.random() < 0.1:
            send("setoption name SyzygyPath value " + rng.choice([syzygy, "<empty>", "/no/such/folder"]))
        if ending == "ponderhit":
            engine.drain(out, rng.random() * 0.1)
        send("stop")
        send("isready")
    if not quit_sent:
        # A stop meant for one search may end another (a go that waited behind
        # it then runs until the next stop): stop again until every go has
        # its answer, and the input is still read throughout.
        for _ in range(4):
            send("stop")
            send("isready")
            readies = sum(1 for l in sent if l == "isready")
            end = time.monotonic() + 20
            while sum(1 for l in out if l == "readyok") < readies and time.monotonic() < end:
                engine.drain(out, 0.1)
            if sum(1 for l in out if l.startswith("bestmove")) >= gos:
                break
        send("quit")
    try:
        status = engine.p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        engine.p.kill()
        engine.p.wait()
        return sent, "no exit within 30 s of quit"
    engine.drain(out, 1)
    time.sleep(0.05)
    if status != 0:
        return sent, "exit status %d" % status
    # The tablebase library's own notices when tables are replaced are known;
    # anything else on standard error (a sanitizer's report) is a fault.
    errors = [l for l in engine.stderr if l and not l.startswith("munmap:")]
    if errors:
        return sent, "standard error:\n" + "\n".join(errors[:60])
    answers = sum(1 for l in out if l.startswith("bestmove"))
    if answers > gos:
        return sent, "%d bestmoves for %d go commands" % (answers, gos)
    if not quit_sent:
        readies = sum(1 for l in sent if l == "isready")
        if sum(1 for l in out if l == "readyok") != readies or answers != gos:
            return sent, "%d readyok for %d isready, %d bestmoves for %d go" % (
                sum(1 for l in out if l == "readyok"), readies, answers, gos)
    return sent, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--seconds", type=float, default=300)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--syzygy", default="", help="a folder of Syzygy tables")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    binary = os.path.abspath(args.engine)
    end = time.monotonic() + args.seconds
    count = 0
    while time.monotonic() < end:
        sent, problem = session(binary, rng, args.syzygy)
        count += 1
        if problem:
            print("session %d (seed %d) failed: %s" % (count, seed, problem))
            print("\n".join(sent))
            return 1
    print("%d sessions, seed %d: no fault" % (count, seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
