#include "search/threads.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/root.h"
#include "search/tablebase.h"
#include "search/timecontrol.h"
#include "uci/console.h"
#include "uci/output.h"

namespace vornaxel {

constinit thread_local int ThreadIndex = 0;

namespace {

struct Helper {
    std::thread thread;
    Relaxed<uint64_t>* nodes = nullptr;   // the helper's NodeCount, set once it runs
    Relaxed<uint64_t>* tbhits = nullptr;  // and its TBHits
};

// Everything below the mutex is guarded by it, except where said.
std::mutex PoolMutex;
std::condition_variable HelpersWake;  // a search to join, tables to resize, or fewer helpers wanted
std::condition_variable MainWakes;    // a helper is ready, has left its search or resized its tables
int HelpersWanted = 0;                // a helper whose index is above this ends
int HelpersReady = 0;                 // helpers running, their counters published and tables allocated
int HelpersSearching = 0;             // helpers not yet back from the current search
int HelpersResizing = 0;              // helpers not yet done with the current resize
uint64_t SearchNumber = 0;            // raised for every search the helpers join
uint64_t ResizeNumber = 0;            // raised whenever the helpers' tables change size

// The main thread's alone (helpers read them during a search, when they stay put).
std::vector<std::unique_ptr<Helper>> Helpers;
Relaxed<uint64_t>* MainNodes = nullptr;
// The helpers whose nodes count in the totals: those of the current (or last)
// search, none when it searched alone (a playing level, a tester's search).
size_t CountedHelpers = 0;

// The root of the current search, written before the helpers are woken.
PositionRecord SharedRoot;
constexpr int SEARCH_MOVES_CAPACITY = 1024;
Move SharedSearchMoves[SEARCH_MOVES_CAPACITY];

// A helper's state for a new search (its nodes were zeroed by the main thread).
void begin_helper_search() {
    restore_thread_position(SharedRoot);
    reset_thread_search();
    // Sized when the options were set: nothing to do unless a tester's command
    // changed the settings behind the options' back.
    eval_cache_resize();
    PollInterval = node_limit_poll_interval();
}

// What a helper is woken for: a search, a new size of its tables, or its end.
enum class HelperJob { Search, Resize, End };

HelperJob wait_for_job(int index, uint64_t& searched, uint64_t& resized) {
    std::unique_lock lock(PoolMutex);
    HelpersWake.wait(lock, [&] { return SearchNumber != searched || ResizeNumber != resized || index > HelpersWanted; });
    if (index > HelpersWanted) return HelperJob::End;
    if (ResizeNumber != resized) {
        resized = ResizeNumber;
        return HelperJob::Resize;
    }
    searched = SearchNumber;
    return HelperJob::Search;
}

void report_done(int& counter) {
    {
        std::lock_guard lock(PoolMutex);
        counter--;
    }
    MainWakes.notify_all();
}

void helper_main(int index, Helper* self) {
    ThreadIndex = index;
    // The thread's own tables, allocated (and so first touched) by the thread,
    // before it counts as ready: no search pays for them on its clock.
    pawn_table_alloc();
    eval_cache_resize();
    uint64_t searched, resized;
    {
        std::lock_guard lock(PoolMutex);
        self->nodes = &NodeCount;
        self->tbhits = &TBHits;
        searched = SearchNumber;
        resized = ResizeNumber;
        HelpersReady++;
    }
    MainWakes.notify_all();
    for (HelperJob job; (job = wait_for_job(index, searched, resized)) != HelperJob::End;) {
        if (job == HelperJob::Resize) {
            eval_cache_resize();  // the shared settings, this thread's cache
            report_done(HelpersResizing);
            continue;
        }
        begin_helper_search();
        root_search(SharedSearchMoves);
        report_done(HelpersSearching);
    }
    eval_cache_free();
    pawn_table_free();
    move_stack_free();
    {
        std::lock_guard lock(PoolMutex);
        HelpersReady--;
    }
}

void end_helpers_above(size_t count) {
    {
        std::lock_guard lock(PoolMutex);
        HelpersWanted = int(count);
    }
    HelpersWake.notify_all();
    for (size_t i = count; i < Helpers.size(); i++) Helpers[i]->thread.join();
    Helpers.resize(std::min(count, Helpers.size()));
}

void add_helpers_up_to(size_t count) {
    {
        std::lock_guard lock(PoolMutex);
        HelpersWanted = int(count);
    }
    while (Helpers.size() < count) {
        auto helper = std::make_unique<Helper>();
        try {
            helper->thread = std::thread(helper_main, int(Helpers.size()) + 1, helper.get());
        } catch (const std::system_error&) {
            break;  // the system gives no more threads: search with those there are
        }
        Helpers.push_back(std::move(helper));
    }
    std::unique_lock lock(PoolMutex);
    HelpersWanted = int(Helpers.size());
    MainWakes.wait(lock, [] { return HelpersReady == int(Helpers.size()); });
}

// Ends the helpers when the program does, should nobody have done it before.
struct PoolEnd {
    ~PoolEnd() { set_search_threads(1); }
} ThePoolEnd;

}  // namespace

void set_search_threads(int count) {
    const size_t helpers = size_t(std::clamp(count, 1, MAX_SEARCH_THREADS) - 1);
    stop_helpers();
    // The totals count the helpers of the last search: none of them may be gone.
    CountedHelpers = 0;
    if (helpers < Helpers.size()) end_helpers_above(helpers);
    else if (helpers > Helpers.size()) add_helpers_up_to(helpers);
}

int search_thread_count() { return int(Helpers.size()) + 1; }

void resize_helper_tables() {
    if (Helpers.empty()) return;
    stop_helpers();
    std::unique_lock lock(PoolMutex);
    HelpersResizing = int(Helpers.size());
    ResizeNumber++;
    HelpersWake.notify_all();
    MainWakes.wait(lock, [] { return HelpersResizing == 0; });
}

void reset_node_totals() {
    NodeCount = 0;
    TBHits = 0;
    CountedHelpers = 0;
}

void start_helpers(const Move* searchMoves) {
    if (Helpers.empty()) return;
    save_position(SharedRoot);
    int n = 0;
    for (; searchMoves && searchMoves[n] && n < SEARCH_MOVES_CAPACITY - 1; n++) SharedSearchMoves[n] = searchMoves[n];
    SharedSearchMoves[n] = 0;
    MainNodes = &NodeCount;
    for (const auto& helper : Helpers) *helper->nodes = *helper->tbhits = 0;
    CountedHelpers = Helpers.size();
    // The main thread's share of a node limit is smaller from here on.
    PollInterval = next_poll_interval();
    {
        std::lock_guard lock(PoolMutex);
        HelpersSearching = int(Helpers.size());
        SearchNumber++;
    }
    HelpersWake.notify_all();
}

void stop_helpers() {
    std::unique_lock lock(PoolMutex);
    if (HelpersSearching == 0) return;
    SearchStatus = Stop;
    MainWakes.wait(lock, [] { return HelpersSearching == 0; });
}

int threads_in_search() { return int(CountedHelpers) + 1; }

uint64_t total_nodes() {
    if (CountedHelpers == 0) return NodeCount;
    uint64_t nodes = is_main_thread() || MainNodes == nullptr ? uint64_t(NodeCount) : uint64_t(*MainNodes);
    for (size_t i = 0; i < CountedHelpers; i++) nodes += *Helpers[i]->nodes;
    return nodes;
}

uint64_t total_tbhits() {
    uint64_t hits = TBHits;
    for (size_t i = 0; i < CountedHelpers; i++) hits += *Helpers[i]->tbhits;
    return hits;
}

namespace {
void helper_poll() {
    // A helper reads no input and no clock: the main thread decides when the
    // search ends, and the helper sees it in the stop flag at its next node.
    // Only the node limit, a limit of all threads' nodes together, is looked at
    // here, so that it holds however the system shares the processors out.
    // While pondering no limit applies.
    if (SearchStatus != Pondering && node_limit_reached()) SearchStatus = Stop;
    PollInterval = node_limit_poll_interval();
}
}  // namespace

void search_poll() {
    if (is_main_thread()) {
        poll_input();
        periodic_check();
    } else {
        helper_poll();
    }
}

int next_iteration(int current) {
    // Every other helper begins one iteration deeper than the main thread, so
    // that from the start some threads store results a ply deeper than the
    // main thread's for it to find; then every thread deepens one at a time.
    // (Helpers that skip every other depth, or catch up with the main thread,
    // measured slower to a fixed depth.)
    if (!is_main_thread() && current == 1 && ThreadIndex % 2 == 1) return 3;
    return current + 1;
}

}  // namespace vornaxel
