// Replays the committed fuzz corpus through the fuzz targets' bodies, so that every input
// the fuzzers ever kept stays a regression test of the ordinary build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_targets.h"

namespace {

using Target = bool (*)(const std::uint8_t*, std::size_t);

void Replay(const std::string& name, Target target) {
    const std::filesystem::path dir =
        std::filesystem::path(MERGETD_SOURCE_DIR) / "fuzz" / "corpus" / name;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_TRUE(target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

TEST(FuzzCorpus, BadgeTable) {
    Replay("badge_table", mergetd::fuzz::BadgeTable);
}
TEST(FuzzCorpus, SaveDecoder) {
    Replay("save_decoder", mergetd::fuzz::SaveDecoder);
}
TEST(FuzzCorpus, SaveJson) {
    Replay("save_json", mergetd::fuzz::SaveJson);
}
TEST(FuzzCorpus, SavedValues) {
    Replay("saved_values", mergetd::fuzz::SavedValues);
}
TEST(FuzzCorpus, WaveTable) {
    Replay("wave_table", mergetd::fuzz::WaveTable);
}

}  // namespace
