// The Syzygy probing library (Debian's libfathom), opened when the tables are
// first wanted rather than linked: the engine is one file that starts on any
// machine, and only a machine that has the library can use the tablebases.
// Besides the opening, what loading the tables needs of the system: a table
// tried in a process of its own, so that a damaged one cannot take the engine
// with it, and the library's own notices kept off the GUI's channels.
#pragma once

namespace vornaxel {

// Opens the library once; later calls answer at once. False when the system
// has none.
bool syzygy_library_open();

// The address of the library's function or variable `name`, nullptr when the
// library is not open or lacks it.
void* syzygy_library_symbol(const char* name);

// Why there are no tablebases on this system, for an info string.
const char* syzygy_library_missing_reason();

// The file the library was opened from, "" before it is.
const char* syzygy_library_file();

// Runs prepare() and then step(i) for i = first .. count - 1 in a child
// process, which reports each step's answer (0 to 126; 0 for every step when
// prepare fails) into answers[i] as it ends it. Answers the index of the step
// the child died in or spent more than stallMs on without a sign of life
// (prepare counting with the first step), count when it ended them all, and
// SYZYGY_NOT_RUN when no child could be started.
constexpr int SYZYGY_NOT_RUN = -1;
int syzygy_run_apart(bool (*prepare)(), int (*step)(int), int first, int count, int* answers, int stallMs);

// Called by a long step now and then: in the child of syzygy_run_apart it
// tells the parent that the step still makes progress (a large table read
// from a slow disk is no stall), elsewhere it does nothing.
void syzygy_step_alive();

// This process's id, and whether another process lives (for the private
// folders that a killed engine left behind).
int syzygy_process_id();
bool syzygy_process_alive(int id);

// While on, what the process writes on its standard output and error is
// dropped (the library prints its notices there, and the output is the
// GUI's); the engine's own buffered output is written out first.
void syzygy_quiet(bool on);

}  // namespace vornaxel
