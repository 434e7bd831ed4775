// The UCI option table: values are kept as text and copied into the working
// settings of evaluation and search by apply_options at every go.
#pragma once
#include <cstdint>

namespace vornaxel {

enum OptionType : int32_t { OPTION_SPIN = 0, OPTION_COMBO = 1, OPTION_CHECK = 2, OPTION_STRING = 3, OPTION_BUTTON = 4 };

struct UciOption {
    char name[64];
    char defaultValue[128];
    char value[1024];  // room for a few folders of tablebases
    int32_t type;
    int32_t min;
    int32_t max;
    char comboValues[16][16];
};

constexpr int MAX_OPTIONS = 128;
extern UciOption OptionTable[MAX_OPTIONS];
extern int OptionCount;

constexpr const char* ENGINE_NAME = "Vornaxel";
constexpr const char* ENGINE_VERSION = "1.0.1";
constexpr const char* ENGINE_AUTHOR = "the Vornaxel developers";

// combo: the allowed values, ended by nullptr (or an empty text).
void register_option(const char* name, const char* defaultValue, int type, int min, int max,
                     const char* const* combo = nullptr);
void register_all_options();

UciOption* find_option(const char* name);
bool option_is_true(const char* name);
int option_int(const char* name);
bool take_button(const char* name);

void print_uci_header();
void print_option(const UciOption& option);
void set_option(const char* text);
void press_option(const char* text);
// The working settings of evaluation and search, without touching any table.
void apply_settings();
// At every go: the settings, then the table sizes (those set since are already
// in place; "Clear Hash" acts when it is pressed).
void apply_options();

}  // namespace vornaxel
