// The manual page against the engine: every option that `uci` lists has its
// entry there, with the type, range and default the engine gives it, so that
// the two cannot drift apart. The page may document more (options of a build
// with more features); it must not lack one.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

const std::string PAGE = std::string(VORNAXEL_SOURCE_DIR) + "/vornaxel.6";

// The text of a line as the page shows it: "\-" is a minus, "\&" nothing.
std::string unescaped(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '&')) {
            if (text[++i] == '-') shown += '-';
        } else {
            shown += text[i];
        }
    }
    return shown;
}

// Section UCI OPTIONS: each ".TP" entry's tag line ".B NAME" and the line after
// it, the summary ("spin 1..1048576, default 32." and the like).
std::map<std::string, std::string> documented_options(const std::vector<std::string>& page) {
    std::map<std::string, std::string> options;
    bool in_section = false;
    for (size_t i = 0; i < page.size(); i++) {
        if (page[i].rfind(".SH ", 0) == 0) in_section = page[i] == ".SH UCI OPTIONS";
        if (!in_section || page[i] != ".TP" || i + 2 >= page.size() || page[i + 1].rfind(".B ", 0) != 0) continue;
        std::string name = page[i + 1].substr(3);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        options[unescaped(name)] = unescaped(page[i + 2]);
    }
    return options;
}

// The summary the page must give for one "option name ..." line of `uci`.
struct Listed {
    std::string name, summary;
};
Listed listed_option(const std::string& line) {
    const std::string head = "option name ", type_word = " type ";
    const size_t type_at = line.find(type_word);
    Listed o{line.substr(head.size(), type_at - head.size()), ""};
    std::string rest = line.substr(type_at + type_word.size());
    if (!rest.empty() && rest.back() == ' ') rest.pop_back();  // all but spin lines end in a blank
    const std::string type = rest.substr(0, rest.find(' '));
    std::string defaults, range;
    if (const size_t d = rest.find(" default "); d != std::string::npos) {
        defaults = rest.substr(d + 9);
        if (const size_t m = defaults.find(" min "); type == "spin" && m != std::string::npos) {
            std::istringstream bounds(defaults.substr(m));
            std::string min_word, min, max_word, max;
            bounds >> min_word >> min >> max_word >> max;
            range = " " + min + ".." + max;
            defaults.erase(m);
        }
    }
    o.summary = type + range + (defaults.empty() ? "" : ", default " + defaults) + ".";
    return o;
}

std::vector<std::string> page_lines() {
    std::ifstream in(PAGE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ManualPage, EveryListedOptionIsDocumentedWithItsTypeRangeAndDefault) {
    const std::vector<std::string> page = page_lines();
    ASSERT_FALSE(page.empty()) << PAGE;
    const std::map<std::string, std::string> documented = documented_options(page);

    EngineProcess engine;
    engine.send_line("uci");
    int listed = 0;
    for (const std::string& line : engine.read_until("uciok")) {
        if (line.rfind("option name ", 0) != 0) continue;
        listed++;
        const Listed o = listed_option(line);
        const auto entry = documented.find(o.name);
        if (entry == documented.end()) {
            ADD_FAILURE() << "the manual page lacks the option \"" << o.name << "\" (" << line << ")";
            continue;
        }
        EXPECT_EQ(entry->second, o.summary) << "the manual page's entry of \"" << o.name << "\"";
    }
    EXPECT_GT(listed, 20) << "the uci listing was not read";
}

TEST(ManualPage, TitleNamesTheEngineVersion) {
    EngineProcess engine;
    engine.send_line("uci");
    const std::vector<std::string> reply = engine.read_until("uciok");
    ASSERT_FALSE(reply.empty());
    const std::string id = "id name ";
    ASSERT_EQ(reply[0].rfind(id, 0), 0u);
    std::string quoted = reply[0].substr(id.size());  // "Vornaxel 1.0.1", with the quotes
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    bool titled = false;
    for (const std::string& line : page_lines())
        if (line.rfind(".TH VORNAXEL 6 ", 0) == 0) titled = line.find(quoted) != std::string::npos;
    EXPECT_TRUE(titled) << "the .TH line of " << PAGE << " must name " << quoted;
}

}  // namespace
