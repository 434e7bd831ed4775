#include "platform/memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vornaxel;

namespace {

namespace fs = std::filesystem;

constexpr size_t MB = size_t(1) << 20;

// A control-group file system of a test's own: the lines of /proc/self/cgroup,
// and the limit and usage files it holds.
class ControlGroups : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vornaxel_cgroup_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "mount");
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const std::string& file, const std::string& text) {
        const fs::path path = root_ / "mount" / file;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    }
    size_t room(const std::string& proc_cgroup) {
        std::ofstream(root_ / "cgroup") << proc_cgroup;
        return memory_left_in_groups((root_ / "cgroup").c_str(), (root_ / "mount").c_str());
    }

    fs::path root_;
};

// systemd sets MemoryMax on a slice or a service: the engine's own group or
// one of its parents, never the root, which has no limit on a host.
TEST_F(ControlGroups, TheTightestLimitOfTheOwnGroupAndItsParentsCounts) {
    const std::string scope = "user.slice/user-1000.slice/session-2.scope";
    const std::string v2 = "0::/" + scope + "\n";
    EXPECT_EQ(room(v2), SIZE_MAX) << "no group sets a limit";

    put("user.slice/memory.max", "max");
    put("user.slice/memory.current", std::to_string(5000 * MB));
    put("user.slice/user-1000.slice/memory.max", std::to_string(4096 * MB));
    put("user.slice/user-1000.slice/memory.current", std::to_string(1024 * MB));
    put(scope + "/memory.max", "max");
    put(scope + "/memory.current", std::to_string(512 * MB));
    EXPECT_EQ(room(v2), 3072 * MB) << "the parent's limit";

    put(scope + "/memory.max", std::to_string(2048 * MB));
    EXPECT_EQ(room(v2), 1536 * MB) << "the own group's limit";

    // A container sees its own group as the root of the mount.
    put("memory.max", std::to_string(1024 * MB));
    put("memory.current", std::to_string(1000 * MB));
    EXPECT_EQ(room(v2), 24 * MB);
    EXPECT_EQ(room("0::/\n"), 24 * MB);

    // Over the limit (the usage counts the page cache too): no room, not a wrap.
    put(scope + "/memory.current", std::to_string(3000 * MB));
    EXPECT_EQ(room(v2), 0u);
}

TEST_F(ControlGroups, VersionOneReadsTheMemoryControllersTree) {
    put("memory/memory.limit_in_bytes", "9223372036854771712");  // no limit, as version 1 writes it
    put("memory/memory.usage_in_bytes", std::to_string(9000 * MB));
    put("memory/docker/memory.limit_in_bytes", std::to_string(1024 * MB));
    put("memory/docker/memory.usage_in_bytes", std::to_string(800 * MB));
    put("memory/docker/abc/memory.limit_in_bytes", std::to_string(2048 * MB));
    put("memory/docker/abc/memory.usage_in_bytes", std::to_string(500 * MB));
    // The other controllers' lines, and version 2's empty hierarchy of a
    // hybrid system, have no limit files of their own.
    EXPECT_EQ(room("5:cpuset:/docker/abc\n4:memory:/docker/abc\n0::/docker/abc\n"), 224 * MB);
    EXPECT_EQ(room("4:cpu,memory:/docker/abc\n"), 224 * MB) << "controllers mounted together";
    EXPECT_EQ(room("4:cpu,cpuacct:/docker/abc\n"), SIZE_MAX) << "no memory controller";
}

TEST(ClearBlock, ZeroesEveryByteOfSharesAndRemainder) {
    // Sizes that split into several shares and leave a rest, and a small one.
    for (const size_t bytes : {size_t(4160), 3 * 32 * MB + 4160, 130 * MB + 64}) {
        std::vector<unsigned char> block(bytes + 64, 0xab);
        clear_block(block.data(), bytes);
        const size_t nonzero = size_t(std::count_if(block.begin(), block.begin() + ptrdiff_t(bytes),
                                                    [](unsigned char c) { return c != 0; }));
        EXPECT_EQ(nonzero, 0u) << bytes;
        EXPECT_EQ(block[bytes], 0xab) << "nothing beyond the block";
        EXPECT_EQ(block.back(), 0xab);
    }
}

}  // namespace
