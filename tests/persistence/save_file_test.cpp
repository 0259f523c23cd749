// The encrypted save file: its exact format, the start-up load with its one reset path,
// and files that cannot be used.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "persistence_fixture.h"
#include "platform/persistence/crypto.h"
#include "progression/DataStoreLoading.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameDataStore.h"
#include "scripted_file_operations.h"
#include "tests/support/hex.h"

using Core::Data::EncryptedJsonSaver;
using TowerDefense::Game::GameDataStore;
using TowerDefense::Game::LevelSaveData;

namespace {

using mergetd::test::Hex;

// Runs the command through the shell and returns its standard output; error output is not
// captured. Arguments are not quoted, so callers must pass text without spaces or shell
// characters. If the pipe cannot be opened the result is empty, and the caller's comparison then
// fails.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Reached after the output was read to its end, so the child is not cut off while writing. A
    // nonzero exit fails the test but still hands back the output.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

// Floats are compared exactly, without a tolerance, because a save must bring back the very same
// values.
bool SameStore(const GameDataStore& a, const GameDataStore& b) {
    return a.masterVolume == b.masterVolume && a.sfxVolume == b.sfxVolume &&
           a.musicVolume == b.musicVolume && a.completedLevels == b.completedLevels;
}

// Differs from a default store at least by its two levels, so tests can tell loaded data from
// defaults. The second id is not ASCII, which takes UTF-8 text through the JSON as well.
GameDataStore PlayedStore() {
    GameDataStore store;
    store.sfxVolume = 0.9f;
    store.musicVolume = 0;
    store.CompleteLevel("level1", 3);
    store.CompleteLevel("第二关", 1);
    return store;
}

class SaveFileTest : public mergetd_test::PersistenceTest {
protected:
    std::filesystem::path savePath() const { return dir / "save"; }

    // Derived anew on each call from the fixture's device identifier and the salt setting in force
    // at that moment. It uses the game's own derivation; the command line test below checks that
    // against openssl.
    engine::Bytes Key() const {
        const auto salt = Core::Data::SaveFileSalt();
        return Core::Data::DeriveSaveFileKey(kDeviceId, salt);
    }
    // Gives a file that decrypts properly whatever the text is, so a load that rejects it does so
    // because of the JSON and not the encryption.
    engine::Bytes Encrypt(std::string_view json) const {
        // A fixed vector of one AES block keeps these files the same in every run.
        const engine::Bytes iv(16, 0x5a);
        return Core::Data::EncryptSaveFile(mergetd_test::Utf8(json), Key(), iv);
    }

    // The start-up load as the profile runs it; save failures are logged as it does.
    GameDataStore LoadAtStartUp() {
        EncryptedJsonSaver<GameDataStore> saver("save");
        // Starts from a played store, so a load that fails without resetting the store would not
        // pass for defaults.
        GameDataStore store = PlayedStore();
        Core::Data::LoadOrResetDataStore(saver, store, [&] {
            try {
                saver.Save(store);
            } catch (const std::exception& e) {
                // A failed save leaves an extra log line, which breaks the callers' checks for an
                // empty log or exactly one line.
                log.push_back(std::string("save failed: ") + e.what());
            }
        });
        return store;
    }

    // A bad file ends in defaults, kept aside byte for byte, with one log line, and a
    // fresh save readable in its place. Removes the kept file for the next case.
    void ExpectResetKeepingAside(const engine::Bytes& bad) {
        // The directory must hold no good save.prev when this runs, or the load would fall back to
        // it instead of resetting.
        mergetd_test::WriteBytes(savePath(), bad);
        log.clear();
        const GameDataStore store = LoadAtStartUp();
        EXPECT_TRUE(SameStore(store, GameDataStore()));
        EXPECT_EQ(LogCount("Failed to load data, resetting"), 1);
        EXPECT_EQ(log.size(), 1u);
        const auto kept = mergetd_test::FilesStartingWith(dir, "save.unreadable-");
        // An assertion because kept[0] is read next. The count of one also relies on the previous
        // case having removed its kept file.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(mergetd_test::ReadBytes(kept[0]), bad);
        GameDataStore fresh;
        // The returned true is the telling part: it shows that a readable file was written, since
        // the store already starts with the default values.
        ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(fresh));
        EXPECT_TRUE(SameStore(fresh, GameDataStore()));
        std::filesystem::remove(kept[0]);
    }

    // Looks through the lines logged since the log was last cleared, for the device identifier,
    // the key in hex and a piece of the plain text given by the caller.
    void ExpectNothingSecretLogged(const std::string& plainText) {
        const std::string keyHex = Hex(Key());
        for (const auto& line : log) {
            EXPECT_EQ(line.find(kDeviceId), std::string::npos) << line;
            EXPECT_EQ(line.find(keyHex), std::string::npos) << line;
            EXPECT_EQ(line.find(plainText), std::string::npos) << line;
        }
    }
};

TEST_F(SaveFileTest, FirstStartCreatesAFreshSave) {
    const GameDataStore store = LoadAtStartUp();
    EXPECT_TRUE(SameStore(store, GameDataStore()));
    EXPECT_EQ(store.masterVolume, 1);
    EXPECT_TRUE(store.completedLevels.empty());
    // A missing file is the normal first start, not a failure, so nothing may be logged.
    EXPECT_TRUE(log.empty());
    // Loading into a played store shows that the load replaces the levels and does not add to
    // them.
    GameDataStore loaded = PlayedStore();
    ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(loaded));
    EXPECT_TRUE(SameStore(loaded, GameDataStore()));
}

TEST_F(SaveFileTest, EveryMemberRoundTripsExactly) {
    GameDataStore store = PlayedStore();
    // One third has no exact decimal form, so the JSON must carry enough digits, up to nine, to
    // give back the same float.
    store.masterVolume = 1.0f / 3.0f;
    store.CompleteLevel("level1", 2);  // keeps 3
    EncryptedJsonSaver<GameDataStore>("save").Save(store);
    GameDataStore loaded;
    ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(loaded));
    EXPECT_TRUE(SameStore(loaded, store));
    EXPECT_EQ(loaded.GetNumberOfStarForLevel("level1"), 3);
    EXPECT_EQ(loaded.GetNumberOfStarForLevel("第二关"), 1);
    // An unknown level answers zero stars and is not an error.
    EXPECT_EQ(loaded.GetNumberOfStarForLevel("unknown"), 0);
    EXPECT_FALSE(loaded.IsLevelCompleted("unknown"));
}

TEST_F(SaveFileTest, TheFileDecryptsWithTheCommandLineToolToTheExpectedJson) {
    EncryptedJsonSaver<GameDataStore>("save").Save(PlayedStore());
    const engine::Bytes file = mergetd_test::ReadBytes(savePath());
    // The smallest possible file: 16 bytes of vector and one 16-byte block, as the padding makes
    // even an empty text fill a block.
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ((file.size() - 16) % 16, 0u);

    // The key, derived by the tool from the device identifier and the salt setting.
    const std::string kdf = RunCommand(
        "openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt pass:" + std::string(kDeviceId) +
        " -kdfopt hexsalt:" + std::string(Core::Data::DefaultSaveFileSaltHex()) +
        " -kdfopt iter:1000 PBKDF2");
    // The tool prints the key as hex pairs with colons between them. Keeping the hex digits in
    // lower case gives the form that Hex returns.
    std::string toolKey;
    for (char c : kdf)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            toolKey += static_cast<char>(std::tolower(c));
    EXPECT_EQ(toolKey, Hex(Key()));

    // The vector stands unencrypted in front of the file. The span points into the bytes read
    // above and copies nothing.
    const std::span<const std::uint8_t> iv(file.data(), 16);
    const auto body = dir / "body.bin";
    // Written without the vector, because the tool takes that as an argument and treats its whole
    // input as ciphertext.
    mergetd_test::WriteBytes(body, engine::Bytes(file.begin() + 16, file.end()));
    const std::string json = RunCommand("openssl enc -d -aes-256-cbc -K " + toolKey + " -iv " +
                                        Hex(iv) + " -in " + body.string());
    // Pins the exact text: the order of the members, whole floats written as 1.0 and 0.0, 0.9 in
    // its short form, and level ids as plain UTF-8 without escapes.
    EXPECT_EQ(json, R"({"masterVolume":1.0,"sfxVolume":0.9,"musicVolume":0.0,"completedLevels":)"
                    R"([{"id":"level1","numberOfStars":3},{"id":"第二关","numberOfStars":1}]})");

    // Every save draws a fresh vector.
    EncryptedJsonSaver<GameDataStore>("save").Save(PlayedStore());
    const engine::Bytes again = mergetd_test::ReadBytes(savePath());
    // Content and key are the same in both saves, so with a repeated vector the two files would be
    // identical.
    EXPECT_NE(engine::Bytes(again.begin(), again.begin() + 16),
              engine::Bytes(file.begin(), file.begin() + 16));
}

TEST_F(SaveFileTest, AFileFromAnotherDeviceIsKeptAsideAndReplaced) {
    // The order matters: the identifier is changed for the save alone and put back before the
    // load, so the load derives a different key from the one the file was written with.
    engine::OverrideDeviceUniqueIdentifier(std::string("ffffffffffffffffffffffffffffffff"));
    EncryptedJsonSaver<GameDataStore>("save").Save(PlayedStore());
    const engine::Bytes other = mergetd_test::ReadBytes(savePath());
    engine::OverrideDeviceUniqueIdentifier(std::string(kDeviceId));
    ExpectResetKeepingAside(other);
    ExpectNothingSecretLogged("level1");
}

TEST_F(SaveFileTest, BadFilesEndInDefaultsWithTheFileKeptAside) {
    // The standard fixes the output of this generator for a given seed, so the noise is the same
    // in every run.
    std::mt19937 random(7);
    auto noise = [&](size_t n) {
        engine::Bytes b(n);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        return b;
    };
    // Well-formed JSON with good known members, so the depth is what is tested. A parser that
    // calls itself once per bracket could run out of stack on 100000 levels.
    const std::string deep =
        R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[],"x":)" +
        std::string(100000, '[') + std::string(100000, ']') + "}";
    // The first cases fail by size: 31 bytes is one short of the minimum of 32, and 16 + 33 is not
    // whole blocks. Random whole blocks get as far as decryption. The encrypted cases reach the
    // JSON checks: 3000000000 is above the int maximum of 2147483647, twenty nines do not fit in
    // 64 bits, 1e39 is above the float maximum of about 3.4e38, 1e999 is above the double maximum
    // of about 1.8e308, and the bytes ff and fe never occur in UTF-8.
    const std::vector<std::pair<std::string, engine::Bytes>> cases = {
        {"empty", {}},
        {"one byte", noise(1)},
        {"31 bytes", noise(31)},
        {"vector only", noise(16)},
        {"vector and part of a block", noise(16 + 15)},
        {"not whole blocks", noise(16 + 33)},
        {"random whole blocks", noise(16 + 64)},
        {"not JSON", Encrypt("this is no JSON at all")},
        {"trailing text",
         Encrypt(R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[]} x)")},
        {"not an object", Encrypt("[1,2,3]")},
        {"member missing", Encrypt(R"({"masterVolume":1,"sfxVolume":1,"completedLevels":[]})")},
        {"volume as text",
         Encrypt(R"({"masterVolume":"1","sfxVolume":1,"musicVolume":1,"completedLevels":[]})")},
        {"levels not a list",
         Encrypt(R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":{}})")},
        {"level not an object",
         Encrypt(R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[3]})")},
        {"id not a string",
         Encrypt(
             R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[{"id":1,"numberOfStars":1}]})")},
        {"stars a fraction",
         Encrypt(
             R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[{"id":"a","numberOfStars":2.5}]})")},
        {"stars beyond int",
         Encrypt(
             R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[{"id":"a","numberOfStars":3000000000}]})")},
        {"stars of 20 digits",
         Encrypt(
             R"({"masterVolume":1,"sfxVolume":1,"musicVolume":1,"completedLevels":[{"id":"a","numberOfStars":99999999999999999999}]})")},
        {"volume beyond float",
         Encrypt(R"({"masterVolume":1e39,"sfxVolume":1,"musicVolume":1,"completedLevels":[]})")},
        {"volume beyond double",
         Encrypt(R"({"masterVolume":1e999,"sfxVolume":1,"musicVolume":1,"completedLevels":[]})")},
        {"id not UTF-8",
         Encrypt("{\"masterVolume\":1,\"sfxVolume\":1,\"musicVolume\":1,\"completedLevels\":[{"
                 "\"id\":\"\xff\xfe\",\"numberOfStars\":1}]}")},
        {"deep nesting", Encrypt(deep)},
    };
    // All cases share one directory, which works because the helper removes the kept file and the
    // next case writes over the fresh save.
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ExpectResetKeepingAside(bytes);
    }
    ExpectNothingSecretLogged("masterVolume");
}

TEST_F(SaveFileTest, EveryTruncationAndEveryBitFlipOfARealSaveIsHandled) {
    // Content only: leave the disk flushes out, this runs a thousand loads.
    engine::SetFileOperations(std::make_shared<mergetd_test::NoFlushFileOperations>());
    const GameDataStore original = PlayedStore();
    EncryptedJsonSaver<GameDataStore>("save").Save(original);
    const engine::Bytes real = mergetd_test::ReadBytes(savePath());

    // Runs from an empty file to one byte short. Cuts on a block boundary, such as 32 bytes, pass
    // the size check and have to be caught later.
    for (size_t n = 0; n < real.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        ExpectResetKeepingAside(engine::Bytes(real.begin(), real.begin() + n));
    }
    int resets = 0, loads = 0;
    for (size_t bit = 0; bit < real.size() * 8; ++bit) {
        SCOPED_TRACE("bit " + std::to_string(bit));
        engine::Bytes flipped = real;
        // Bit 19, for example, is in byte 19 / 8 = 2 with the mask 1 << 3.
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        mergetd_test::WriteBytes(savePath(), flipped);
        log.clear();
        const GameDataStore store = LoadAtStartUp();
        // In CBC a flipped ciphertext bit scrambles its own block and flips the same bit in the
        // next one; a flip in the vector changes one bit of the first block. The text may or may
        // not still parse, so both outcomes are accepted and each has its own checks.
        if (LogCount("Failed to load data, resetting") == 1) {
            ++resets;
            EXPECT_TRUE(SameStore(store, GameDataStore()));
            const auto kept = mergetd_test::FilesStartingWith(dir, "save.unreadable-");
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(mergetd_test::ReadBytes(kept[0]), flipped);
            std::filesystem::remove(kept[0]);
        } else {
            // It still decodes: what was loaded passed the checks, and nothing was moved
            // or rewritten.
            ++loads;
            EXPECT_TRUE(log.empty());
            GameDataStore checked;
            // Sends the loaded values through the writer and the reader again: whatever the load
            // accepted must also be something that a later save can store and read back.
            EXPECT_NO_THROW(
                TowerDefense::Game::FromJson(TowerDefense::Game::ToJson(store), checked));
            // A load that succeeds must leave the file as it is; writing happens after a reset or
            // a fallback.
            EXPECT_EQ(mergetd_test::ReadBytes(savePath()), flipped);
            EXPECT_TRUE(mergetd_test::FilesStartingWith(dir, "save.unreadable-").empty());
        }
    }
    // At least one flip must be rejected. The number that still decode is recorded but not
    // required to be above zero.
    EXPECT_GT(resets, 0);
    RecordProperty("bit_flips_reset", resets);
    RecordProperty("bit_flips_still_decoding", loads);
    ExpectNothingSecretLogged("level1");
}

TEST_F(SaveFileTest, AnUnreadableFileThatCannotBeKeptAsideIsNeverOverwritten) {
    // 48 bytes are a vector and two whole blocks, so the file passes the size check and is
    // rejected by what it contains.
    const engine::Bytes bad = mergetd_test::Utf8(std::string(48, 'B'));
    mergetd_test::WriteBytes(savePath(), bad);
    auto ops = std::make_shared<mergetd_test::ScriptedFileOperations>();
    // Moving the bad file aside uses this rename, so making it fail leaves the file in the save's
    // place.
    ops->failStep = mergetd_test::ScriptedFileOperations::Step::RenameNoReplace;
    ops->failCode = EIO;
    engine::SetFileOperations(ops);
    EncryptedJsonSaver<GameDataStore> saver("save");
    GameDataStore store = PlayedStore();
    Core::Data::LoadOrResetDataStore(saver, store,
                                     [&] { EXPECT_THROW(saver.Save(store), engine::FileError); });
    // Even when nothing can be written, the game gets usable defaults to go on with.
    EXPECT_TRUE(SameStore(store, GameDataStore()));
    // Later saves of the run refuse too.
    store.CompleteLevel("level1", 3);
    EXPECT_THROW(saver.Save(store), engine::FileError);
    EXPECT_EQ(mergetd_test::ReadBytes(savePath()), bad);
    EXPECT_EQ(LogCount("Failed to load data, resetting"), 1);
}

TEST_F(SaveFileTest, EachSaveKeepsThePreviousGenerationAndDeleteRemovesBoth) {
    GameDataStore first = PlayedStore(), second = PlayedStore();
    second.CompleteLevel("level3", 2);
    EncryptedJsonSaver<GameDataStore> saver("save");
    saver.Save(first);
    // The first save replaced nothing, so there is no previous generation yet.
    EXPECT_FALSE(std::filesystem::exists(dir / "save.prev"));
    saver.Save(second);
    GameDataStore current, previous;
    ASSERT_TRUE(saver.Load(current));
    ASSERT_TRUE(saver.LoadPrevious(previous));
    EXPECT_TRUE(SameStore(current, second));
    EXPECT_TRUE(SameStore(previous, first));
    // Both must go: with save.prev left behind, the next start would bring back the deleted
    // progress from it.
    saver.Delete();
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    EXPECT_FALSE(std::filesystem::exists(dir / "save.prev"));
}

// The start-up load with each generation good, unreadable or missing: the current save
// first, then the previous one, then defaults; every unreadable file kept aside byte for
// byte, and one log line saying which was used.
TEST_F(SaveFileTest, AnUnusableSaveFallsBackToThePreviousGenerationThenToDefaults) {
    // The extra level is the one difference between the two, and it shows which generation was
    // loaded.
    GameDataStore older = PlayedStore(), newer = PlayedStore();
    newer.CompleteLevel("level3", 2);
    const engine::Bytes junk = mergetd_test::Utf8(std::string(48, 'B'));
    enum class File { Good, Unreadable, Missing };
    struct Case {
        File save, prev;
        const char* expected;  // "newer", "older" or "defaults"
        const char* logLine;   // nullptr: nothing logged
    };
    // A good save wins without the previous file being looked at, so a bad one there is neither
    // logged nor moved. A missing save with a good previous one is what a crash between the two
    // renames leaves. With both missing it is a first start and stays silent, but a missing save
    // with a bad previous file is logged, as data was lost.
    const std::vector<Case> cases = {
        {File::Good, File::Good, "newer", nullptr},
        {File::Good, File::Unreadable, "newer", nullptr},
        {File::Unreadable, File::Good, "older", "Loaded the previous save"},
        {File::Missing, File::Good, "older", "Loaded the previous save"},
        {File::Unreadable, File::Unreadable, "defaults", "Failed to load data, resetting"},
        {File::Unreadable, File::Missing, "defaults", "Failed to load data, resetting"},
        {File::Missing, File::Unreadable, "defaults", "Failed to load data, resetting"},
        {File::Missing, File::Missing, "defaults", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("save " + std::to_string(static_cast<int>(c.save)) + ", previous " +
                     std::to_string(static_cast<int>(c.prev)));
        // Files kept aside for the row before would upset the counts below.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove(e.path());
        // The second save pushes the first into save.prev, so the order gives "newer" in save and
        // "older" in save.prev. The next lines then damage or remove them as the row asks.
        EncryptedJsonSaver<GameDataStore>("save").Save(older);
        EncryptedJsonSaver<GameDataStore>("save").Save(newer);
        if (c.save == File::Unreadable) mergetd_test::WriteBytes(savePath(), junk);
        if (c.prev == File::Unreadable) mergetd_test::WriteBytes(dir / "save.prev", junk);
        if (c.save == File::Missing) std::filesystem::remove(savePath());
        if (c.prev == File::Missing) std::filesystem::remove(dir / "save.prev");
        log.clear();
        const GameDataStore loaded = LoadAtStartUp();
        const std::string expected = c.expected;
        EXPECT_TRUE(SameStore(loaded, expected == "newer"   ? newer
                                      : expected == "older" ? older
                                                            : GameDataStore()));
        if (c.logLine) {
            EXPECT_EQ(log.size(), 1u);
            EXPECT_EQ(LogCount(c.logLine), 1);
        } else {
            EXPECT_TRUE(log.empty());
        }
        // Unreadable files are kept, never written over; a good previous generation stays.
        const auto kept = mergetd_test::FilesStartingWith(dir, "save.unreadable-");
        // The two prefixes do not overlap: a name starting with "save.prev." does not start with
        // "save.unreadable-", so no file is counted twice.
        const auto keptPrevious = mergetd_test::FilesStartingWith(dir, "save.prev.unreadable-");
        const bool saveUsed = c.save == File::Good;
        // Reads as (!saveUsed && c.prev == File::Unreadable) ? 1 : 0. The previous file is moved
        // aside only if the load got as far as trying it.
        EXPECT_EQ(keptPrevious.size(), !saveUsed && c.prev == File::Unreadable ? 1u : 0u);
        EXPECT_EQ(kept.size(), c.save == File::Unreadable ? 1u : 0u);
        for (const auto& file : kept) EXPECT_EQ(mergetd_test::ReadBytes(file), junk);
        for (const auto& file : keptPrevious) EXPECT_EQ(mergetd_test::ReadBytes(file), junk);
        // What was loaded is the save file now.
        GameDataStore current;
        ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(current));
        EXPECT_TRUE(SameStore(current, loaded));
    }
}

// A wrong setting says nothing about the file. Treated as an unreadable save, it would move a good
// file aside and start the player again from defaults, so the error has to pass through the load
// to the caller.
TEST_F(SaveFileTest, ABadSaltSettingIsAnErrorNotAReset) {
    // Saved while the salt is still the normal one, so the file on disk is good.
    EncryptedJsonSaver<GameDataStore>("save").Save(PlayedStore());
    const engine::Bytes before = mergetd_test::ReadBytes(savePath());
    ::setenv("MERGETD_SAVE_SALT", "not hex", 1);
    EXPECT_THROW(LoadAtStartUp(), std::invalid_argument);
    ::unsetenv("MERGETD_SAVE_SALT");
    EXPECT_EQ(mergetd_test::ReadBytes(savePath()), before);
    EXPECT_TRUE(mergetd_test::FilesStartingWith(dir, "save.unreadable-").empty());
}

}  // namespace
