#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vornaxel {

size_t MemoryCeiling = SIZE_MAX;

namespace {
// Blocks below this are granted unweighed: the engine's small tables must not
// fail on a busy machine, and cannot harm it.
constexpr size_t WEIGHED_BYTES = size_t(1) << 20;

// Below this much per thread, starting threads costs more than it saves.
constexpr size_t CLEAR_SHARE_BYTES = size_t(32) << 20;

// The first number in a file, or SIZE_MAX when it has none ("max", or no such file).
size_t number_in_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return SIZE_MAX;
    unsigned long long value = 0;
    const bool read = std::fscanf(f, "%llu", &value) == 1;
    std::fclose(f);
    return read ? size_t(value) : SIZE_MAX;
}

// The room under the limit of one group's folder, with the names of its limit
// and usage files.
size_t room_in(const std::string& folder, const char* limit_file, const char* usage_file) {
    const size_t limit = number_in_file(folder + limit_file);
    if (limit == SIZE_MAX) return SIZE_MAX;
    const size_t used = number_in_file(folder + usage_file);
    if (used == SIZE_MAX) return limit;
    return limit > used ? limit - used : 0;
}

// The tightest room of a group and all groups above it, up to the mount.
size_t room_up_from(const std::string& root, std::string group, const char* limit_file, const char* usage_file) {
    size_t room = SIZE_MAX;
    while (true) {
        room = std::min(room, room_in(root + group, limit_file, usage_file));
        const size_t slash = group.find_last_of('/');
        if (group.empty() || slash == std::string::npos) return room;
        group.erase(slash);
    }
}

// The group path of a line of /proc/self/cgroup ("ID:CONTROLLERS:PATH") when
// it is version 2's line (no controllers) or version 1's with the memory
// controller; `v2` tells which.
bool memory_group_of(const std::string& line, std::string& path, bool& v2) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) return false;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    path = line.substr(second + 1);
    while (!path.empty() && (path.back() == '\n' || path.back() == '/')) path.pop_back();
    v2 = controllers.empty();
    if (v2) return true;
    for (size_t at = 0; at <= controllers.size();) {
        const size_t comma = std::min(controllers.find(',', at), controllers.size());
        if (controllers.compare(at, comma - at, "memory") == 0) return true;
        at = comma + 1;
    }
    return false;
}

}  // namespace

size_t memory_left_in_groups(const char* proc_cgroup, const char* mount) {
    FILE* f = std::fopen(proc_cgroup, "r");
    if (!f) return SIZE_MAX;
    size_t room = SIZE_MAX;
    char text[4096];
    while (std::fgets(text, sizeof text, f)) {
        std::string path;
        bool v2 = false;
        if (!memory_group_of(text, path, v2)) continue;
        room = std::min(room, v2 ? room_up_from(std::string(mount), path, "/memory.max", "/memory.current")
                                 : room_up_from(std::string(mount) + "/memory", path, "/memory.limit_in_bytes",
                                                "/memory.usage_in_bytes"));
    }
    std::fclose(f);
    return room;
}

void clear_block(void* block, size_t bytes) {
    const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min(hardware, std::max<size_t>(1, bytes / CLEAR_SHARE_BYTES));
    // Shares of whole cache lines, the last one taking the rest.
    const size_t share = bytes / workers / 64 * 64;
    char* const base = static_cast<char*>(block);
    const auto clear_share = [=](size_t i) {
        std::memset(base + i * share, 0, i + 1 < workers ? share : bytes - i * share);
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < workers; i++) {
        try {
            helpers.emplace_back(clear_share, i);
        } catch (const std::system_error&) {
            clear_share(i);  // a system that refuses threads gets the share done here
        }
    }
    clear_share(0);
    for (std::thread& t : helpers) t.join();
}

size_t memory_available() {
    const size_t system = system_memory_available();
    return system < MemoryCeiling ? system : MemoryCeiling;
}

bool block_fits(size_t bytes, size_t available) {
    if (bytes < WEIGHED_BYTES) return true;
    return bytes <= available / 2;
}

}  // namespace vornaxel
