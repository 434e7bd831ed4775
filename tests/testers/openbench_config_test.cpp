// The engine configuration that README.md gives for distributed testers: a whole
// JSON object with the keys such a framework's server reads at start-up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Just enough JSON for one configuration file: objects, arrays, strings without
// escapes, integers, true, false and null.
struct Json {
    // Tells which field below holds the value; the others keep their defaults, and Null uses none
    // of them.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    long long number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;
    bool has(const std::string& key) const { return members.count(key) != 0; }
    // Throws std::out_of_range on a missing key and, being const, never inserts one, so the test
    // checks has() first.
    const Json& operator[](const std::string& key) const { return members.at(key); }
};

// A recursive descent reader: one cursor, i_, moves forward through the text while nested values
// call back into read_value. After a failure the cursor and the target stay wherever reading
// stopped.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}
    // False for anything that is not one whole value.
    bool read(Json& value) {
        if (!read_value(value)) return false;
        skip();
        return i_ == s_.size();
    }

private:
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) i_++;
    }
    // Skips white space, then steps over c only if it is there. A miss consumes nothing else, so a
    // caller can try ',' and then the closing bracket.
    bool take(char c) {
        skip();
        if (i_ < s_.size() && s_[i_] == c) {
            i_++;
            return true;
        }
        return false;
    }
    // Skips no white space itself: read_value has already done so. Letters glued to the word are
    // left for the caller, which finds no separator or end there and fails.
    bool word(const char* w) {
        const std::string ww = w;
        if (s_.compare(i_, ww.size(), ww) != 0) return false;
        i_ += ww.size();
        return true;
    }
    bool read_string(std::string& out) {
        if (!take('"')) return false;
        const size_t end = s_.find('"', i_);
        // npos is the largest size_t, so the comparison holds only when a backslash comes before
        // the closing quote.
        if (end == std::string::npos || s_.find('\\', i_) < end) return false;
        out = s_.substr(i_, end - i_);
        i_ = end + 1;
        return true;
    }
    bool read_value(Json& v) {
        skip();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') {
            v.kind = Json::String;
            return read_string(v.text);
        }
        if (c == '{') {
            v.kind = Json::Object;
            i_++;
            // The empty object is settled here because the loop demands a member after each comma,
            // which is how a trailing comma is refused.
            if (take('}')) return true;
            do {
                std::string key;
                Json member;
                // A repeated key fails, since the map could hold only one of the two values.
                if (!read_string(key) || !take(':') || !read_value(member) || v.has(key)) return false;
                v.members[key] = member;
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            v.kind = Json::Array;
            i_++;
            if (take(']')) return true;
            do {
                Json item;
                if (!read_value(item)) return false;
                v.items.push_back(item);
            } while (take(','));
            return take(']');
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            v.kind = Json::Number;
            char* end = nullptr;
            // strtoll stops at the first character that cannot belong to an integer, at the latest
            // at the terminating null of c_str().
            v.number = std::strtoll(s_.c_str() + i_, &end, 10);
            const size_t used = size_t(end - (s_.c_str() + i_));
            i_ += used;
            // A lone "-" uses no characters and fails. For 1.5, strtoll takes the 1 and stops at
            // the point, so the number is refused rather than cut to 1.
            return used > 0 && (i_ >= s_.size() || (s_[i_] != '.' && s_[i_] != 'e' && s_[i_] != 'E'));
        }
        v.kind = Json::Bool;
        if (word("true")) return v.boolean = true;
        // The result reports a successful read, not the value; boolean keeps its default of false.
        if (word("false")) return true;
        v.kind = Json::Null;
        return word("null");
    }

    // Held by reference, so the text must outlive the reader. A temporary string lasts to the end
    // of the full expression, long enough for JsonReader(...).read(v).
    const std::string& s_;
    size_t i_ = 0;
};

const std::filesystem::path SourceDir = std::filesystem::path(VORNAXEL_TEST_DATA) / ".." / "..";

// The first indented block of the README's testers' section that begins with "{".
std::string readme_configuration() {
    std::ifstream in(SourceDir / "README.md");
    std::string line, block;
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        // A "### " heading does not match, so subsections stay part of their section.
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## Testing frameworks";
            continue;
        }
        if (!inSection) continue;
        if (!inBlock && line == "    {") inBlock = true;
        if (!inBlock) continue;
        // Blank lines are kept, but other text indented by less than four spaces ends the block.
        if (line.rfind("    ", 0) != 0 && !line.empty()) break;
        block += line + "\n";
        // Inner closing braces are indented deeper, so only the outermost one matches.
        if (line == "    }") break;
    }
    return block;
}

// True for an empty array as well, so the test checks separately that compilers has items.
bool is_string_array(const Json& v) {
    if (v.kind != Json::Array) return false;
    for (const Json& item : v.items)
        if (item.kind != Json::String) return false;
    return true;
}

TEST(TestersConfiguration, ReadmeGivesAWholeConfigurationWithTheKeysTheServerRequires) {
    const std::string text = readme_configuration();
    ASSERT_FALSE(text.empty()) << "no configuration in the testers' section";
    Json config;
    ASSERT_TRUE(JsonReader(text).read(config)) << text;
    ASSERT_EQ(config.kind, Json::Object);

    for (const char* key : {"private", "nps", "source", "build"}) EXPECT_TRUE(config.has(key)) << key;
    EXPECT_FALSE(config.has("bench")) << "the bench of each commit is read from its message";
    // EXPECT_TRUE above lets the test go on after a missing key, so each lookup needs its own
    // guard.
    if (config.has("private")) {
        EXPECT_EQ(config["private"].kind, Json::Bool);
    }
    if (config.has("nps")) {
        EXPECT_EQ(config["nps"].kind, Json::Number);
        EXPECT_GT(config["nps"].number, 100000);
    }
    if (config.has("source")) {
        // rfind from position 0 is a prefix test. A value that is not a string has empty text and
        // fails too.
        EXPECT_EQ(config["source"].text.rfind("https://", 0), 0u) << config["source"].text;
    }
    ASSERT_TRUE(config.has("build"));
    const Json& build = config["build"];
    ASSERT_EQ(build.kind, Json::Object);
    for (const char* key : {"path", "compilers", "cpuflags", "systems"}) ASSERT_TRUE(build.has(key)) << key;
    EXPECT_EQ(build["path"].kind, Json::String);
    EXPECT_TRUE(std::filesystem::exists(SourceDir / build["path"].text / "Makefile")) << build["path"].text;
    EXPECT_TRUE(is_string_array(build["cpuflags"]));
    ASSERT_TRUE(is_string_array(build["systems"]));
    bool forLinux = false;
    for (const Json& s : build["systems"].items) forLinux = forLinux || s.text == "Linux";
    EXPECT_TRUE(forLinux);
    // The worker passes each as CC=NAME (what follows the name is a version it
    // must have): names whose C++ compiler the Makefile knows.
    ASSERT_TRUE(is_string_array(build["compilers"]));
    ASSERT_FALSE(build["compilers"].items.empty());
    for (const Json& c : build["compilers"].items) {
        // "gcc>=10" gives "gcc"; without any of these characters, find_first_of returns npos and
        // the whole text is the name.
        const std::string name = c.text.substr(0, c.text.find_first_of("<>="));
        EXPECT_TRUE(name == "gcc" || name == "clang") << c.text;
    }
    for (const char* presets : {"test_presets", "tune_presets", "datagen_presets"}) {
        ASSERT_TRUE(config.has(presets)) << presets;
        ASSERT_EQ(config[presets].kind, Json::Object) << presets;
        EXPECT_TRUE(config[presets].has("default")) << presets;
    }
}

TEST(TestersConfiguration, JsonReaderRefusesWhatIsNoWholeValue) {
    Json v;
    EXPECT_TRUE(JsonReader(R"({"a": [1, "b", true, null], "c": {}})").read(v));
    EXPECT_TRUE(v["a"].items[2].boolean);
    // The first text lacks its outer braces: "build" reads as a whole string, then the colon left
    // over makes read() return false.
    for (const char* bad : {R"("build": {}, "bench": 1)", R"({"a": 1,})", R"({"a": 1} x)", R"({"a": 1, "a": 2})",
                            R"({"a": 1.5})", "{"})
        EXPECT_FALSE(JsonReader(bad).read(v)) << bad;
}

}  // namespace
