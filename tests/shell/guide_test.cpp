// The players' guide and the changelog against the library they describe.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "world/host.h"

using host::Host;

namespace {

using Keys = std::map<std::pair<std::string, std::string>, std::string>;

std::string ReadSource(const char* path) {
    std::ifstream in(std::string(KORVEX_SOURCE_DIR) + "/" + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// [section] and key = value lines.
Keys ParseIni(const std::string& text) {
    Keys keys;
    std::istringstream in(text);
    std::string line, section;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, std::regex(R"(\[(.*)\])"))) section = m[1];
        else if (std::regex_match(line, m, std::regex(R"((\S+) = (.*))")))
            keys[{section, m[1]}] = m[2];
    }
    return keys;
}

// The settings part of the guide: "### [Section]" headings, then "| `Key` | `default` |" rows.
Keys GuideKeys(const std::string& text) {
    Keys keys;
    std::istringstream in(text);
    std::string line, section;
    bool settings = false;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) settings = line.find("Settings") != std::string::npos;
        if (!settings) continue;
        if (std::regex_match(line, m, std::regex(R"(### \[(\w+)\])"))) section = m[1];
        else if (std::regex_search(line, m, std::regex(R"(^\| `(\w+)` \| `([^`]*)` \|)")))
            keys[{section, m[1]}] = m[2];
    }
    return keys;
}

struct ModInfoView {
    char id[48];
    char name[48];
    char version[24];
};

}  // namespace

TEST(PlayersGuide, ListsEveryKeyOfTheStoreWithTheDefaultItWrites) {
    const Keys guide = GuideKeys(ReadSource("docs/players.md"));
    ASSERT_FALSE(guide.empty());
    Host h;
    h.Start();  // an empty store: every key is written with its default
    const Keys store = ParseIni(h.StoreText());
    ASSERT_EQ(store.size(), 19u);
    EXPECT_EQ(guide, store);
}

TEST(Changelog, NewestVersionIsTheOneTheLibraryReports) {
    std::smatch m;
    const std::string changelog = ReadSource("CHANGELOG.md");
    ASSERT_TRUE(std::regex_search(changelog, m, std::regex(R"(\n## ([0-9][0-9.]*))")));
    Host h;
    h.Start();
    EXPECT_EQ(m[1].str(), static_cast<const ModInfoView*>(h.ModInfo())->version);
}
