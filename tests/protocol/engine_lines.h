// Reading what the engine prints: lines up to a prefix or for a while, the
// bestmove, a number of an info line, the legal moves of a position.
#pragma once
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

inline bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Lines until one starts with `prefix` (included), or until the engine stays silent
// for `timeout_ms`.
inline std::vector<std::string> read_until_prefix(EngineProcess& engine, const std::string& prefix,
                                                  int timeout_ms = 60000) {
    std::vector<std::string> lines;
    std::string line;
    while (engine.next_line(line, timeout_ms)) {
        lines.push_back(line);
        if (starts_with(line, prefix)) break;
    }
    return lines;
}

// What a go answered once the engine was ready, and how long it took.
struct TimedAnswer {
    std::vector<std::string> lines;
    std::chrono::steady_clock::duration took;
};

inline TimedAnswer timed_go(EngineProcess& engine, const std::string& go, int timeout_ms = 20000) {
    engine.send_line("isready");
    read_until_prefix(engine, "readyok", 10000);
    const auto start = std::chrono::steady_clock::now();
    engine.send_line(go);
    TimedAnswer a;
    a.lines = read_until_prefix(engine, "bestmove", timeout_ms);
    a.took = std::chrono::steady_clock::now() - start;
    return a;
}

// Everything printed within `ms`.
inline std::vector<std::string> lines_for(EngineProcess& engine, int ms) {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !engine.next_line(line, int(left.count()))) break;
        lines.push_back(line);
    }
    return lines;
}

inline bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& l : lines)
        if (starts_with(l, prefix)) return true;
    return false;
}

// The move after "bestmove", or "" when the last line is no bestmove line.
inline std::string bestmove_of(const std::vector<std::string>& lines) {
    if (lines.empty() || !starts_with(lines.back(), "bestmove ")) return "";
    std::istringstream in(lines.back().substr(9));
    std::string move;
    in >> move;
    return move;
}

// The number after `key` in an info line, or -1.
inline long long field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + " ");
    if (at == std::string::npos) return -1;
    return std::stoll(line.substr(at + key.size() + 2));
}

// The legal moves of a position, as the engine's own perft lists them.
inline std::set<std::string> legal_moves(const std::string& position) {
    EngineProcess engine;
    engine.send_line(position);
    engine.send_line("perft 1");
    std::set<std::string> moves;
    // A silence limit only: an engine started under Wine on a loaded machine
    // may take seconds to say anything.
    for (const auto& l : read_until_prefix(engine, "Nodes searched", 60000)) {
        const size_t colon = l.find(": ");
        if (colon != std::string::npos && !starts_with(l, "Nodes")) moves.insert(l.substr(0, colon));
    }
    return moves;
}
