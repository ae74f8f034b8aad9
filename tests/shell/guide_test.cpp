// The players' guide and the changelog against the library they describe.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "aml/aml_host.h"
#include "assets/gltf_result.h"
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

// The settings part of the guide: "### [Section]" headings, then
// "| `Key` | `default` | range |" rows.
struct GuideRow {
    std::string section, key, defaultValue, range;
};
std::vector<GuideRow> GuideRows(const std::string& text) {
    std::vector<GuideRow> rows;
    std::istringstream in(text);
    std::string line, section;
    bool settings = false;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) settings = line.find("Settings") != std::string::npos;
        if (!settings) continue;
        if (std::regex_match(line, m, std::regex(R"(### \[(\w+)\])"))) section = m[1];
        else if (std::regex_search(line, m, std::regex(R"(^\| `(\w+)` \| `([^`]*)` \| ([^|]*) \|)")))
            rows.push_back({section, m[1], m[2], m[3]});
    }
    return rows;
}

Keys GuideKeys(const std::string& text) {
    Keys keys;
    for (const GuideRow& row : GuideRows(text)) keys[{row.section, row.key}] = row.defaultValue;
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

// A player looks for a key on the settings page by the name the guide gives; a key the
// page lacks is marked as set in the file (or, for the button's place, by dragging).
TEST(PlayersGuide, NamesEachKeysSettingsPageItemOrSaysItIsNotOnThePage) {
    Host h;
    h.Start();
    const std::vector<GuideRow> rows = GuideRows(ReadSource("docs/players.md"));
    ASSERT_FALSE(rows.empty());
    for (const GuideRow& row : rows) {
        std::smatch m;
        if (std::regex_search(row.range, m, std::regex(R"re(\("([^"]+)"\))re"))) {
            const aml_host::MenuItem* item = aml_host::FindItem(m[1]);
            EXPECT_TRUE(item && item->kind != aml_host::ItemKind::Button)
                << row.key << ": no item \"" << m[1] << "\" on the page";
        } else {
            EXPECT_TRUE(row.range.find("file only") != std::string::npos ||
                        row.range.find("when dragged") != std::string::npos)
                << row.key << ": neither its page item nor \"file only\" in \"" << row.range << "\"";
        }
    }
}

// The guide's table of failure codes: every code a model load can give (all but success
// and invalid options, which the mod never passes), each once, and nothing else.
TEST(PlayersGuide, ListsEveryResultCodeOfAModelLoad) {
    const std::string text = ReadSource("docs/players.md");
    const size_t from = text.find("| C | means | do |");
    ASSERT_NE(from, std::string::npos);
    std::istringstream in(text.substr(from));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);  // the header's rule
    std::vector<int> listed;
    std::smatch m;
    while (std::getline(in, line) && std::regex_search(line, m, std::regex(R"(^\| (\d+) \|)")))
        listed.push_back(std::stoi(m[1]));
    std::vector<int> codes;
    for (int code = 1; GltfResultName(code); ++code)
        if (code != kGltfInvalidOptions) codes.push_back(code);
    EXPECT_EQ(listed, codes);
}

TEST(Changelog, NewestVersionIsTheOneTheLibraryReports) {
    std::smatch m;
    const std::string changelog = ReadSource("CHANGELOG.md");
    ASSERT_TRUE(std::regex_search(changelog, m, std::regex(R"(\n## ([0-9][0-9.]*))")));
    Host h;
    h.Start();
    EXPECT_EQ(m[1].str(), static_cast<const ModInfoView*>(h.ModInfo())->version);
}
