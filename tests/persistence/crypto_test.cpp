/*
 * Checks the cryptographic primitives against published vectors, then the device identifier built
 * from machine id files. The cipher is also fed in uneven pieces, because Update may be called
 * repeatedly before a single Final, which handles the padding. The identifier tests each work in a
 * temporary directory, which serves both as the source of machine id files and as the place where
 * a random identifier is kept.
 */
#include "platform/persistence/crypto.h"

#include <gtest/gtest.h>

#include "persistence_fixture.h"
#include "platform/persistence/device_id.h"
#include "tests/support/hex.h"

namespace {

using mergetd::test::FromHex;
using mergetd::test::Hex;

TEST(Crypto, Pbkdf2HmacSha1MatchesTheRfc6070Vectors) {
    const auto salt = mergetd_test::Utf8("salt");
    EXPECT_EQ(Hex(engine::Pbkdf2HmacSha1("password", salt, 1, 20)),
              "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    EXPECT_EQ(Hex(engine::Pbkdf2HmacSha1("password", salt, 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
    // 25 bytes is more than one 20-byte SHA-1 digest, so this case needs a second derived block,
    // cut to 5 bytes. The cases above fit in one block.
    EXPECT_EQ(Hex(engine::Pbkdf2HmacSha1("passwordPASSWORDpassword",
                                         mergetd_test::Utf8("saltSALTsaltSALTsaltSALTsaltSALTsalt"),
                                         4096, 25)),
              "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
}

TEST(Crypto, AesCbcMatchesTheSp800_38aVectorAndRoundTripsInPieces) {
    // NIST SP 800-38A F.2.5, first block; PKCS#7 then appends one block of padding.
    const auto key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const auto plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    engine::Bytes cipher;
    engine::Aes256CbcEncryptor enc(key, iv);
    enc.Update(plain, cipher);
    enc.Final(cipher);
    // A plaintext of exactly one block still gains a full block of padding: 16 + 16 = 32. Only the
    // first half is compared with the vector, which has no padding.
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(Hex(std::span(cipher).first(16)), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");

    const auto text =
        mergetd_test::Utf8("{\"masterVolume\":1.0} and some more text to span blocks");
    engine::Bytes c2, p2;
    engine::Aes256CbcEncryptor e2(key, iv);
    // Pieces of 7 don't line up with the 16-byte blocks, so the encryptor must carry partial
    // blocks between calls. The 54 bytes go in as seven pieces of 7 and one of 5.
    for (size_t i = 0; i < text.size(); i += 7)
        e2.Update(std::span(text).subspan(i, std::min<size_t>(7, text.size() - i)), c2);
    e2.Final(c2);
    engine::Aes256CbcDecryptor d2(key, iv);
    // Five bytes are less than a block, so the decryptor has to hold them until the rest arrives.
    d2.Update(std::span(c2).first(5), p2);
    d2.Update(std::span(c2).subspan(5), p2);
    d2.Final(p2);
    EXPECT_EQ(p2, text);

    engine::Bytes wrong;
    engine::Aes256CbcDecryptor bad(engine::Bytes(32, 1), iv);
    bad.Update(c2, wrong);
    // A wrong key shows up only in Final, as bad padding. By chance, about one wrong key in 256
    // would leave valid padding; the fixed key, IV and text keep this outcome the same on every
    // run.
    EXPECT_THROW(bad.Final(wrong), engine::CryptoError);
    // AES-256 takes a 32-byte key, so 16 bytes must be refused on construction.
    EXPECT_THROW(engine::Aes256CbcEncryptor(engine::Bytes(16), iv), engine::CryptoError);
}

TEST(Crypto, RandomBytesDiffer) {
    EXPECT_NE(engine::SecureRandomBytes(16), engine::SecureRandomBytes(16));
}

TEST(DeviceId, DerivedFromTheMachineIdStablyAndWithoutRevealingIt) {
    const auto dir = mergetd_test::MakeTempDir("deviceid");
    const auto machineId = dir / "machine-id";
    mergetd_test::WriteBytes(machineId, mergetd_test::Utf8("a5e1f2c3d4b5a6978877665544332211\n"));
    const std::string id = engine::DeviceIdentifierFrom({dir / "absent", machineId}, dir);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(id, "a5e1f2c3d4b5a6978877665544332211");
    // Leaving out the absent candidate changes nothing: the identifier follows from the machine id
    // found, not from its place in the list.
    EXPECT_EQ(engine::DeviceIdentifierFrom({machineId}, dir), id);
    // An identifier that can be derived again is not stored.
    EXPECT_FALSE(std::filesystem::exists(dir / "device-id"));
    std::filesystem::remove_all(dir);
}

TEST(DeviceId, WithoutAUsableMachineIdARandomIdIsKeptInTheDataDirectory) {
    const auto dir = mergetd_test::MakeTempDir("deviceid");
    const auto empty = dir / "empty-machine-id";
    const auto zeros = dir / "zero-machine-id";
    mergetd_test::WriteBytes(empty, {});
    mergetd_test::WriteBytes(zeros, mergetd_test::Utf8("00000000000000000000000000000000\n"));
    const std::string id = engine::DeviceIdentifierFrom({dir / "absent", empty, zeros}, dir);
    EXPECT_EQ(id.size(), 32u);
    // The zero file is no longer offered, yet the identifier is the same, so it came from the data
    // directory and not from that file.
    EXPECT_EQ(engine::DeviceIdentifierFrom({empty}, dir), id);
    // A damaged kept id is replaced, not used.
    mergetd_test::WriteBytes(dir / "device-id", mergetd_test::Utf8("garbage"));
    // With no candidates at all, the kept file is the sole source. Asking twice shows that the
    // replacement was itself stored.
    const std::string replaced = engine::DeviceIdentifierFrom({}, dir);
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_EQ(engine::DeviceIdentifierFrom({}, dir), replaced);
    std::filesystem::remove_all(dir);
}

}  // namespace
