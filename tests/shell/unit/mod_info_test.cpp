// The identity record: field cuts, the lower-cased id, the version numbers.
#include <gtest/gtest.h>

#include <string>

#include "shell/mod_info.h"

TEST(ModInfo, ReadsTheVersionIntoFourNumbers) {
    const struct {
        const char* text;
        uint16_t major, minor, revision, build;
    } cases[] = {
        {"1.0", 1, 0, 0, 0},       {"7", 7, 0, 0, 0},         {"1.2.3.4.5", 1, 2, 3, 4},
        {"2.5.9", 2, 5, 9, 0},     {"beta", 0, 0, 0, 0},      {"70000", 4464, 0, 0, 0},
    };
    // Absent parts read as 0, a fifth part is dropped and text without a number gives 0. A value
    // too large for 16 bits keeps its low bits: 70000 - 65536 = 4464.
    for (const auto& c : cases) {
        ModInfo info("id", "name", c.text, "author");
        EXPECT_EQ(info.major, c.major) << c.text;
        EXPECT_EQ(info.minor, c.minor) << c.text;
        EXPECT_EQ(info.revision, c.revision) << c.text;
        EXPECT_EQ(info.build, c.build) << c.text;
    }
}

TEST(ModInfo, CutsTextsToTheirFieldsAndLowersOnlyAsciiCapitals) {
    const std::string longId = std::string("Velmarot.KORVEX.\xC3\x84") + std::string(60, 'Z');
    ModInfo info(longId.c_str(), std::string(60, 'n').c_str(), std::string(30, '9').c_str(), "A");
    EXPECT_EQ(std::string(info.id).size(), 47u);
    // The cut counts bytes: 16 ASCII characters and the two bytes of a UTF-8 capital make 18, so
    // 29 of the 60 Z's fit into 47. Those two bytes must pass unchanged, since lowering works on
    // ASCII letters alone.
    EXPECT_EQ(std::string(info.id).substr(0, 18), "velmarot.korvex.\xC3\x84");
    EXPECT_EQ(std::string(info.id).substr(18), std::string(29, 'z'));
    EXPECT_EQ(std::string(info.name), std::string(47, 'n'));
    EXPECT_EQ(std::string(info.version), std::string(23, '9'));
    EXPECT_STREQ(info.author, "A");
}
