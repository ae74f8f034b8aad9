// The logger: tag and message cuts, hooks and the output switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_host.h"
#include "shell/logger.h"

namespace {
// The hooks write into these globals, which outlive a single test, so a test that counts entries
// has to reset them before it starts.
std::vector<std::string> g_hooked;
void MessageHook(int, const char* text) { g_hooked.push_back(text); }
std::string g_newTag;
void TagHook(Logger*, const char* tag) { g_newTag = tag; }
int g_switches = 0;
void OutputHook(bool) { g_switches++; }
}  // namespace

TEST(Logger, StartsAsTheLoaderModAndCutsItsTagAt30) {
    Logger l;
    EXPECT_STREQ(l.tag, "AML Mod");
    EXPECT_TRUE(l.outputEnabled);
    l.tagHook = TagHook;
    const std::string forty(40, 't');
    l.SetTag(forty.c_str());
    EXPECT_EQ(std::string(l.tag), forty.substr(0, 30));
    // The hook gets the whole 40-character text given to SetTag, not the 30 characters that l.tag
    // keeps.
    EXPECT_EQ(g_newTag, forty);
}

TEST(Logger, WritesPrioritiesAndCutsLongMessages) {
    log_host::Clear();
    Logger l;
    l.SetTag("PoliceKorvex");
    l.Info("a %d", 1);
    l.Error("b %s", "x");
    const std::string big(3000, 'm');
    l.Info("%s", big.c_str());
    const auto& lines = log_host::Lines();
    // A fatal check, because the lines below index into the log and would read past its end if a
    // write were lost.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].prio, 4);
    EXPECT_EQ(lines[0].text, "a 1");
    EXPECT_EQ(lines[0].tag, "PoliceKorvex");
    EXPECT_EQ(lines[1].prio, 6);
    EXPECT_EQ(lines[1].text, "b x");
    // The limit applies to the formatted text: 3000 characters come out as the first 2047.
    EXPECT_EQ(lines[2].text, big.substr(0, 2047));
}

TEST(Logger, DisabledOutputReachesNeitherHookNorLog) {
    log_host::Clear();
    g_hooked.clear();
    g_switches = 0;
    Logger l;
    l.messageHook = MessageHook;
    l.outputHook = OutputHook;
    l.Info("seen");
    l.ToggleOutput(true);  // unchanged: no call
    l.ToggleOutput(false);
    l.Info("unseen");
    l.Error("unseen");
    // Output starts enabled, so the call with true changes nothing and the hook runs once, for the
    // switch to false.
    EXPECT_EQ(g_switches, 1);
    ASSERT_EQ(g_hooked.size(), 1u);
    EXPECT_EQ(g_hooked[0], "seen");
    EXPECT_EQ(log_host::Lines().size(), 1u);
}
