// The settings store wrapper against our loader's ini store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "aml/aml_host.h"
#include "shell/config.h"

namespace {

// Points the store at a fresh temporary directory for each test, so a Config named "Test" finds no
// file unless the test wrote one first. The tests work the store from both ends: WriteFile and
// File handle the raw ini text on disk, while Config and the entries returned by Bind handle
// values in memory. Comparing the two shows when a change is only pending and when it has been
// saved.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array.
        char dir[] = "/tmp/korvex-config-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        aml_host::SetConfigDir(dir_);
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the ini file has to go first. A test that
        // never created it is fine, since the result is ignored.
        std::remove(aml_host::StoreFilePath("Test").c_str());
        rmdir(dir_.c_str());
    }
    static std::string File() {
        // With no file the stream fails to open, nothing is copied and the result is an empty
        // string.
        std::ifstream in(aml_host::StoreFilePath("Test"));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteFile(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a Config reads it.
        std::ofstream(aml_host::StoreFilePath("Test")) << text;
    }
    std::string dir_;
};

}  // namespace

TEST_F(ConfigTest, BindingAnAbsentFloatWritesItsTextAndSavesAtOnce) {
    Config c("Test");
    ConfigEntry* e = c.Bind("Speed", 3.0f, "Model");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(File(), "[Model]\nSpeed = 3.000000\n");
    EXPECT_FALSE(c.dirty);
    EXPECT_FALSE(e->differsFromDefault);
    EXPECT_FLOAT_EQ(e->GetFloat(), 3.0f);
    EXPECT_EQ(e->GetInt(), 3);
    EXPECT_EQ(Config::pLastEntry, e);
}

TEST_F(ConfigTest, BindingAPresentKeyNeitherDirtiesNorSaves) {
    // Saving drops comment lines, so the surviving "; untouched" shows that the file was not
    // rewritten.
    WriteFile("[Model]\nSpeed = 2.5\n; untouched\n");
    Config c("Test");
    ConfigEntry* e = c.Bind("Speed", 3.0f, "Model");
    EXPECT_FALSE(c.dirty);
    EXPECT_TRUE(e->differsFromDefault);
    EXPECT_FLOAT_EQ(e->GetFloat(), 2.5f);
    EXPECT_STREQ(e->GetText(), "2.5");
    EXPECT_EQ(File(), "[Model]\nSpeed = 2.5\n; untouched\n");
}

TEST_F(ConfigTest, APresentKeyKeepsAnEarlierChangePending) {
    WriteFile("[A]\nx = 1\n; gone once saved\n");
    Config c("Test");
    c.dirty = true;  // an unsaved change from before
    // The stored value equals the default and the key exists, so only the dirty flag can cause
    // this save.
    c.Bind("x", 1, "A");
    EXPECT_FALSE(c.dirty);
    EXPECT_EQ(File(), "[A]\nx = 1\n");  // the bind saved the pending change
}

TEST_F(ConfigTest, SettersWriteOnlyChangesAndSaveWaitsForSave) {
    Config c("Test");
    ConfigEntry* e = c.Bind("Size", 52.0f, "UI");
    const std::string saved = File();
    // Bind has already stored 52, so setting it again is no change and leaves dirty false.
    e->SetFloat(52.0f);
    EXPECT_FALSE(c.dirty);
    e->SetFloat(60.0f);
    EXPECT_TRUE(c.dirty);
    EXPECT_STREQ(e->GetText(), "60.000000");
    EXPECT_EQ(File(), saved);
    c.Save();
    EXPECT_EQ(File(), "[UI]\nSize = 60.000000\n");
    EXPECT_FALSE(c.dirty);
}

TEST_F(ConfigTest, BoolsReadTheLeadingIntegerOrTrueAndFalse) {
    // A word counts only as the whole text: "true 1" is false, while "1 true" is true through its
    // leading 1.
    const struct {
        const char* stored;
        bool expected;
    } cases[] = {{"0.7", false}, {"2", true},     {"1", true},      {"0", false},
                 {"-3", true},   {"true", true},  {"TRUE", true},   {"False", false},
                 {"yes", false}, {"truly", false}, {"true 1", false}, {"1 true", true},
                 {"4294967296", true}, {"-4294967296", true}};  // clamped, not wrapped to 0
    for (const auto& t : cases) {
        WriteFile(std::string("[S]\nb = ") + t.stored + "\n");
        Config c("Test");
        EXPECT_EQ(c.Bind("b", false, "S")->GetBool(), t.expected) << t.stored;
        // The default passed is the opposite of the expected value, so falling back to it would
        // fail.
        EXPECT_EQ(c.GetBool("b", !t.expected, "S"), t.expected) << t.stored;
    }
}

TEST_F(ConfigTest, TextThatIsNotANumberReadsZero) {
    WriteFile("[S]\nf = fast\ni = x12\n");
    Config c("Test");
    // A key that is present but unreadable gives zero, not the caller's default of 3.
    EXPECT_FLOAT_EQ(c.Bind("f", 3.0f, "S")->GetFloat(), 0.0f);
    EXPECT_EQ(c.Bind("i", 7, "S")->GetInt(), 0);
    EXPECT_FLOAT_EQ(c.GetFloat("f", 9.0f, "S"), 0.0f);
}

TEST_F(ConfigTest, NumbersAreReadAsDecimalOnly) {
    // Reading stops at the first character that doesn't fit: "2e" gives 2 and "0x40" gives 0, not
    // 64. "1e39" exceeds the float range and gives 0 rather than infinity.
    const struct {
        const char* stored;
        float expected;
    } cases[] = {
        {"52px", 52.0f},   {"-2.5e-1", -0.25f}, {"+3", 3.0f},    {".5", 0.5f},
        {"7.", 7.0f},      {"1e3", 1000.0f},    {"2e", 2.0f},    {"nan", 0.0f},
        {"NAN(1)", 0.0f},  {"inf", 0.0f},       {"-Infinity", 0.0f}, {"0x40", 0.0f},
        {"1e39", 0.0f},    {"-1e39", 0.0f},     {".", 0.0f},     {"e5", 0.0f},
        {"true", 0.0f},
    };
    for (const auto& t : cases) {
        WriteFile(std::string("[S]\nf = ") + t.stored + "\n");
        Config c("Test");
        const float bound = c.Bind("f", 9.0f, "S")->GetFloat();
        EXPECT_FALSE(std::isnan(bound)) << t.stored;
        EXPECT_FLOAT_EQ(bound, t.expected) << t.stored;
        EXPECT_FLOAT_EQ(c.GetFloat("f", 9.0f, "S"), t.expected) << t.stored;
    }
}

TEST_F(ConfigTest, ParsesColoursAsBytesOrFractions) {
    // Red is the lowest byte and alpha the highest, with alpha 255 when omitted. Fractions are
    // scaled by 255 and truncated: 0.5 gives 127.5, stored as 0x7F.
    const struct {
        const char* text;
        rgba_t expected;
    } cases[] = {
        {"255 128 0", 0xFF0080FFu},
        {"255 128 0 64", 0x400080FFu},
        {"1.0 0.5 0.0 0.5", 0x7F007FFFu},
        {"0.0 1.0 0.0", 0xFF00FF00u},
        {"300 0 0", 300u},  // neither form: the leading integer stays
    };
    for (const auto& t : cases) {
        WriteFile(std::string("[C]\nc = ") + t.text + "\n");
        Config c("Test");
        EXPECT_EQ(c.Bind("c", rgba_t(0), "C")->ParseColor(), t.expected) << t.text;
        EXPECT_EQ(c.GetColor("c", 0, "C"), t.expected) << t.text;
    }
}

TEST_F(ConfigTest, ColourSetterWritesBytesOrFractions) {
    Config c("Test");
    ConfigEntry* e = c.Bind("c", rgba_t(0xFF0080FFu), "C");
    EXPECT_STREQ(e->GetText(), "255 128 0 255");
    // Passing true selects fractions: alpha 0x80 is 128 / 255, written as 0.502.
    e->SetColor(0x80FF0000u, true);
    EXPECT_STREQ(e->GetText(), "0.000 0.000 1.000 0.502");
}

TEST_F(ConfigTest, OneShotReadsWriteAbsentDefaultsAndSave) {
    Config c("Test");
    EXPECT_EQ(c.GetInt("n", 42, "A"), 42);
    EXPECT_FLOAT_EQ(c.GetFloat("f", 1.5f, "A"), 1.5f);
    EXPECT_STREQ(c.GetString("s", "hello", "A"), "hello");
    EXPECT_FALSE(c.GetBool("b", false, "A"));
    EXPECT_EQ(c.GetColor("c", 0xFF0080FFu, "A"), 0xFF0080FFu);
    // Keys appear in the order they were first read, and no explicit Save was needed.
    EXPECT_EQ(File(), "[A]\nn = 42\nf = 1.500000\ns = hello\nb = 0\nc = 255 128 0 255\n");
    // The stored 42 now wins over the new default of 0.
    EXPECT_EQ(c.GetInt("n", 0, "A"), 42);
    EXPECT_STREQ(c.GetString("s", "", "A"), "hello");
}

TEST_F(ConfigTest, OverlongNamesAndTextsAreCut) {
    const std::string longName(100, 'k'), longText(500, 'v');
    Config c("Test");
    ConfigEntry* e = c.Bind(longName.c_str(), longText.c_str(), longName.c_str());
    EXPECT_EQ(std::string(e->section), longName.substr(0, 63));
    EXPECT_EQ(std::string(e->key), longName.substr(0, 63));
    // The current text is cut one character shorter than the default text, 382 against 383.
    EXPECT_EQ(std::string(e->GetText()), longText.substr(0, 382));
    EXPECT_EQ(std::string(e->defaultText), longText.substr(0, 383));
    char small[4];
    // The size includes the terminator, so four bytes hold three characters.
    e->GetString(small, sizeof small);
    EXPECT_STREQ(small, "vvv");
    char untouched[2] = {'x', 0};
    // With size 0 not even a terminator is written.
    e->GetString(untouched, 0);
    EXPECT_EQ(untouched[0], 'x');
}

TEST_F(ConfigTest, ANotReadyConfigHandsOutNothing) {
    Config c("Test");
    c.ready = false;
    EXPECT_EQ(c.Bind("x", 1.0f, "A"), nullptr);
    EXPECT_EQ(c.GetString("x", "d", "A"), nullptr);
    // While not ready, the getters return zero, false or null instead of the caller's default.
    EXPECT_EQ(c.GetInt("x", 5, "A"), 0);
    EXPECT_FLOAT_EQ(c.GetFloat("x", 5, "A"), 0.0f);
    EXPECT_FALSE(c.GetBool("x", true, "A"));
    EXPECT_EQ(c.GetColor("x", 5, "A"), 0u);
    c.Init();
    EXPECT_TRUE(c.ready);
}

TEST_F(ConfigTest, AnyFloatGivesADefinedIntegerValue) {
    Config c("Test");
    ConfigEntry* e = c.Bind("f", 0.0f, "A");
    // Converting an out-of-range float to int is undefined in C++, so GetInt must clamp: 3.9e10
    // becomes INT32_MAX. In-range values truncate toward zero, and NaN gives 0.
    e->SetFloat(3.9e10f);
    EXPECT_EQ(e->GetInt(), INT32_MAX);
    e->SetFloat(-7.9f);
    EXPECT_EQ(e->GetInt(), -7);
    e->SetFloat(std::nanf(""));
    EXPECT_EQ(e->GetInt(), 0);
}
