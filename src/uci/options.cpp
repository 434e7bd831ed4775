#include "uci/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/notation.h"
#include "book/learn.h"
#include "eval/eval.h"
#include "search/level.h"
#include "search/pruning.h"
#include "search/qsearch.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/output.h"
#include "uci/main.h"

namespace vornaxel {

UciOption OptionTable[MAX_OPTIONS];
// Entries 0 to OptionCount - 1 are in use; lookups and printing stop there.
int OptionCount;

namespace {

// Indexed by OptionType, so the order must follow that enum.
constexpr const char* TypeNames[] = {"spin", "combo", "check", "string", "button"};

// Copies at most size - 1 characters and always terminates.
void copy_text(char* dest, const char* src, size_t size) {
    size_t n = std::strlen(src);
    // size must be at least 1, since size - 1 would wrap around for 0.
    if (n > size - 1) n = size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// A spin value outside its range is brought to the nearest bound, so that no
// setting can leave the range the engine was built for; it is kept as text.
void clamp_spin_value(UciOption& o) {
    // Text without a number gives 0 and a huge number saturates, so both end up inside the range:
    // for Hash (4 to 1024), "abc" becomes 4 and "4096" becomes 1024.
    const long long v = std::strtoll(o.value, nullptr, 10);
    const long long clamped = v < o.min ? o.min : v > o.max ? o.max : v;
    std::snprintf(o.value, sizeof o.value, "%lld", clamped);
}

}  // namespace

void register_option(const char* name, const char* defaultValue, int type, int min, int max,
                     const char* const* combo) {
    // engine_quit does not return, so a full table is never written past its end.
    if (OptionCount >= MAX_OPTIONS) {
        std::printf("Too many UCI options\n");
        engine_quit();
    }
    UciOption& o = OptionTable[OptionCount++];
    // Zeroing leaves unused combo slots empty, and an empty slot is what ends the list when it is
    // printed.
    std::memset(&o, 0, sizeof o);
    copy_text(o.name, name, sizeof o.name);
    copy_text(o.defaultValue, defaultValue, sizeof o.defaultValue);
    copy_text(o.value, defaultValue, sizeof o.value);
    o.type = type;
    o.min = type == OPTION_SPIN ? min : 0;
    o.max = type == OPTION_SPIN ? max : 0;
    // Stops at 15 of the 16 slots so that the last one stays empty as an end mark.
    for (int i = 0; combo && i < 15 && combo[i] && combo[i][0]; i++)
        copy_text(o.comboValues[i], combo[i], sizeof o.comboValues[i]);
}

void register_all_options() {
    OptionCount = 0;
    register_option("Hash", "32", OPTION_SPIN, TT_MIN_MEGABYTES, TT_MAX_MEGABYTES);
    register_option("Threads", "1", OPTION_SPIN, 1, MAX_SEARCH_THREADS);
    register_option("Aggressiveness", "150", OPTION_SPIN, 0, 200);
    register_option("Cowardice", "100", OPTION_SPIN, 0, 200);
    register_option("Passed pawns", "140", OPTION_SPIN, 0, 200);
    register_option("Pawn structure", "150", OPTION_SPIN, 0, 200);
    register_option("Mobility (middle game)", "130", OPTION_SPIN, 0, 200);
    register_option("Mobility (endgame)", "110", OPTION_SPIN, 0, 200);
    register_option("Space", "100", OPTION_SPIN, 0, 200);
    register_option("Development", "130", OPTION_SPIN, 0, 200);
    register_option("Static evaluation cache", "true", OPTION_CHECK, 0, 0);
    register_option("Static evaluation cache size", "4", OPTION_SPIN, 1, 64);
    register_option("Static null move pruning", "true", OPTION_CHECK, 0, 0);
    register_option("Static pruning depth", "2", OPTION_SPIN, 1, 4);
    register_option("Checks in quiescence search", "3", OPTION_SPIN, 0, 11);
    register_option("Position learning", "false", OPTION_CHECK, 0, 0);
    register_option("Clear position learning", "false", OPTION_BUTTON, 0, 0);
    register_option("Clear Hash", "false", OPTION_BUTTON, 0, 0);
    register_option("Ponder", "false", OPTION_CHECK, 0, 0);
    register_option("OwnBook", "true", OPTION_CHECK, 0, 0);
    register_option("MultiPV", "1", OPTION_SPIN, 1, 512);
    register_option("UCI_Chess960", "false", OPTION_CHECK, 0, 0);
    register_option("UCI_ShowCurrLine", "false", OPTION_CHECK, 0, 0);
    register_option("UCI_AnalyseMode", "false", OPTION_CHECK, 0, 0);
    register_option("UCI_EngineAbout", "Vornaxel 1.0.1 by the Vornaxel developers, https://vornaxel.example.org",
                    OPTION_STRING, 0, 0);
    register_option("UCI_LimitStrength", "false", OPTION_CHECK, 0, 0);
    register_option("UCI_Elo", std::to_string(LEVEL_ELO_DEFAULT).c_str(), OPTION_SPIN, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    register_option("Move Overhead", std::to_string(MOVE_OVERHEAD_DEFAULT).c_str(), OPTION_SPIN, 0, 5000);
    register_option("SyzygyPath", "<empty>", OPTION_STRING, 0, 0);
    register_option("SyzygyProbeDepth", "1", OPTION_SPIN, 1, 100);
    register_option("Syzygy50MoveRule", "true", OPTION_CHECK, 0, 0);
    register_option("SyzygyProbeLimit", "7", OPTION_SPIN, 0, 7);
}

// The length includes the terminator, so the whole name has to match: "Static evaluation cache"
// does not find "Static evaluation cache size". The result points into OptionTable, so callers can
// modify the entry; it is null for an unknown name.
UciOption* find_option(const char* name) {
    // UCI leaves the case of option names to the GUI.
    const int n = int(std::strlen(name)) + 1;
    for (int i = 0; i < OptionCount; i++)
        if (prefix_match(OptionTable[i].name, name, n) == 0) return &OptionTable[i];
    return nullptr;
}

namespace {
// Only the first letter counts; an empty text is false.
bool text_is_true(const char* value) { return value[0] == 't' || value[0] == 'T'; }
}  // namespace

bool option_is_true(const char* name) {
    const UciOption* o = find_option(name);
    return o && text_is_true(o->value);
}

int option_int(const char* name) {
    const UciOption* o = find_option(name);
    if (!o) return 0;
    errno = 0;
    long v = std::strtol(o->value, nullptr, 10);
    // long is wider than int on 64-bit Linux, so large values saturate here instead of being cut
    // by the conversion.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

// Reading a press also resets it to "false", so one press triggers its action once.
bool take_button(const char* name) {
    UciOption* o = find_option(name);
    if (!o || !text_is_true(o->value)) return false;
    copy_text(o->value, "false", sizeof o->value);
    return true;
}

void print_option(const UciOption& o) {
    std::printf("option name %s type %s ", o.name, TypeNames[o.type]);
    if (o.type != OPTION_BUTTON) std::printf("default %s ", o.defaultValue);
    if (o.type == OPTION_SPIN) std::printf("min %d max %d", o.min, o.max);
    if (o.type == OPTION_COMBO)
        for (int i = 0; i < 16 && o.comboValues[i][0]; i++) std::printf("var %s ", o.comboValues[i]);
    std::printf("\n");
}

void print_uci_header() {
    std::printf("id name %s %s\n", ENGINE_NAME, ENGINE_VERSION);
    std::printf("id author %s\n", ENGINE_AUTHOR);
    for (int i = 0; i < OptionCount; i++) print_option(OptionTable[i]);
    std::printf("uciok\n");
}

namespace {

// Spin values are passed on unchecked; these bounds only keep absurd ones from
// overflowing the arithmetic that uses them.
int bounded(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void apply_eval_cache_settings() {
    UseEvalCache = option_is_true("Static evaluation cache");
    EvalCacheMB = bounded(option_int("Static evaluation cache size"), -1, 1024);
}

// A table smaller than asked for is said once, when the option is set.
void resize_hash() {
    const int asked = option_int("Hash");
    tt_resize(asked);
    if (TTBucketCount < tt_buckets_for(asked))
        std::printf("info string Hash %d MB is more than half of the memory available: the table has %zu MB\n",
                    asked, tt_megabytes());
}

// A large table takes a while to allocate and clear, and a helper thread to
// start with its tables: it is done when its option is set (or its button
// pressed), so that the GUI's isready waits for it and no go pays for it on
// its clock. An unchanged size keeps the table and its contents.
// The tablebases too are loaded when their folders are set. False when the
// value was not taken (a path without tables leaves the ones in use).
bool resize_table_of(const UciOption& o) {
    if (&o == find_option("SyzygyPath")) return tb_set_path(o.value);
    if (&o == find_option("Hash")) {
        resize_hash();
    } else if (&o == find_option("Clear Hash")) {
        if (take_button("Clear Hash")) tt_clear();
    } else if (&o == find_option("Position learning")) {
        // Said as learning is turned on, where the GUI shows it.
        if (option_is_true("Position learning")) learn_tell_path();
    } else if (&o == find_option("Threads")) {
        set_search_threads(option_int("Threads"));
    } else if (&o == find_option("Static evaluation cache") || &o == find_option("Static evaluation cache size")) {
        apply_eval_cache_settings();
        eval_cache_resize();
        resize_helper_tables();
    }
    return true;
}

// GUIs on other systems end lines with CR LF and some pad the words: a name or
// value is its text without the blanks, tabs and line ends around it.
std::string trimmed(std::string text) {
    const size_t newline = text.find('\n');
    if (newline != std::string::npos) text.erase(newline);
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    size_t lead = 0;
    while (lead < text.size() && blank(text[lead])) lead++;
    return text.substr(lead);
}

// A name the table lacks is answered: a misspelt option would otherwise leave
// the GUI or the tester believing it set.
UciOption* find_option_or_say(const std::string& name) {
    UciOption* o = find_option(name.c_str());
    if (!o) std::printf("info string No such option: %s\n", name.c_str());
    return o;
}

}  // namespace

void press_option(const char* text) {
    UciOption* o = find_option_or_say(trimmed(text));
    if (!o) return;
    copy_text(o->value, "true", sizeof o->value);
    resize_table_of(*o);
}

void set_option(const char* text) {
    const std::string line = text;
    const size_t value_at = line.find("value");
    if (value_at == std::string::npos) {
        press_option(text);
        return;
    }
    // The name ends one separator before the word, the value begins one after it.
    const std::string name = trimmed(line.substr(0, value_at > 0 ? value_at - 1 : 0));
    std::string value = line.substr(value_at + 5);
    if (!value.empty()) value.erase(0, 1);
    value = trimmed(value);
    UciOption* o = find_option_or_say(name);
    if (!o) return;
    // Cut short, a value would be another one (a path to another folder).
    if (value.size() >= sizeof o->value) {
        std::printf("info string %s: the value of %zu characters is longer than the %zu an option holds; "
                    "%s stays %s\n",
                    o->name, value.size(), sizeof o->value - 1, o->name, o->value);
        return;
    }
    const std::string previous = o->value;
    copy_text(o->value, value.c_str(), sizeof o->value);
    if (o->type == OPTION_SPIN) clamp_spin_value(*o);
    if (!resize_table_of(*o)) copy_text(o->value, previous.c_str(), sizeof o->value);
}

namespace {

// Option percentages as weights: 100 % is 128.
int weight(const char* name) { return int(bounded(option_int(name), -1000000, 1000000) * 128LL / 100); }

}  // namespace

void apply_settings() {
    const int own = weight("Cowardice"), opponent = weight("Aggressiveness");
    if (option_is_true("UCI_AnalyseMode")) {
        KingSafetyWeight[WHITE] = KingSafetyWeight[BLACK] = (own + opponent) / 2;
    } else {
        KingSafetyWeight[Side] = own;
        KingSafetyWeight[XSide] = opponent;
    }
    PassedPawnWeight = weight("Passed pawns");
    PawnStructureWeight = weight("Pawn structure");
    MobilityMgWeight = weight("Mobility (middle game)");
    MobilityEgWeight = weight("Mobility (endgame)");
    SpaceWeight = weight("Space");
    DevelopmentWeight = weight("Development");

    apply_eval_cache_settings();
    UseStaticNullPruning = option_is_true("Static null move pruning");
    StaticPruningDepth = bounded(option_int("Static pruning depth"), -1000, 1000);
    QSearchCheckPlies = bounded(option_int("Checks in quiescence search"), -1000, 1000);
    UseLearning = option_is_true("Position learning");
    if (take_button("Clear position learning")) learn_clear();

    UsePonder = option_is_true("Ponder");
    Chess960Mode = option_is_true("UCI_Chess960");
    ShowCurrLine = option_is_true("UCI_ShowCurrLine");
    UseOwnBook = option_is_true("OwnBook");
    MultiPVLines = option_int("MultiPV");
    set_level(option_is_true("UCI_LimitStrength"), option_int("UCI_Elo"));
    // A level's weak searches must not teach the table, nor its moves play from it.
    if (level_active()) UseLearning = 0;
    MoveOverhead = bounded(option_int("Move Overhead"), 0, 1000000);
    // A level's strength is its search's: it plays endings without the tables.
    tb_apply_settings(bounded(option_int("SyzygyProbeDepth"), 1, 100), option_is_true("Syzygy50MoveRule"),
                      bounded(option_int("SyzygyProbeLimit"), 0, 7), !level_active());
}

void apply_options() {
    apply_settings();
    // "Clear position learning" empties the learning table here.
    tt_resize(option_int("Hash"));
    eval_cache_resize();
    set_search_threads(option_int("Threads"));
}

}  // namespace vornaxel
