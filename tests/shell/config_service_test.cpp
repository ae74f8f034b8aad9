// Our loader's ini store: what it keeps, what it refuses, how it saves.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "world/host.h"

extern "C" void* GetInterface(const char* name);

namespace {

// The lookup returns an untyped pointer and the cast is unchecked, so the name and the type have
// to stay a matching pair.
host::ConfigService* Service() { return static_cast<host::ConfigService*>(GetInterface("AMLConfig")); }

// A file that cannot be opened reads as an empty string, so a comparison with "" does not tell a
// missing file from an empty one.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ConfigService, AnswersOnlyTheNamesItKnows) {
    host::Host h;
    EXPECT_NE(GetInterface("AMLInterface"), nullptr);
    EXPECT_NE(GetInterface("AMLConfig"), nullptr);
    EXPECT_NE(GetInterface("SAUtils"), nullptr);
    EXPECT_EQ(GetInterface("AMLSomethingElse"), nullptr);
    // The answer follows the switch at the time of the call: the same name that was found two
    // lines earlier now gives null.
    aml_host::SetSettingsMenuPresent(false);
    EXPECT_EQ(GetInterface("SAUtils"), nullptr);
}

TEST(ConfigService, SavesAndLoadsSectionsAndValuesVerbatim) {
    host::Host h;
    host::ConfigService* s = Service();
    void* store = s->CreateStore();
    s->SetStoreValue(store, "UI", "ButtonX", "570.000000");
    s->SetStoreValue(store, "Model", "Name", "  spaced = value ");
    // Writing ButtonX again after another section was added shows that a value is replaced in
    // place: [UI] stays first and holds the key once.
    s->SetStoreValue(store, "UI", "ButtonX", "600");
    s->SaveStore(store, "Round");
    // The separator is " = " and the value follows untouched, so the two leading spaces of Name
    // show up as three after the equals sign, and its trailing space stays before the line end.
    EXPECT_EQ(Read(aml_host::StoreFilePath("Round")),
              "[UI]\nButtonX = 600\n[Model]\nName =   spaced = value \n");
    // A second store is loaded so that the values can come only from the file, not from the memory
    // of the first.
    void* again = s->CreateStore();
    s->LoadStore(again, "Round");
    EXPECT_STREQ(s->GetStoreValue(again, "Model", "Name"), "  spaced = value ");
    EXPECT_STREQ(s->GetStoreValue(again, "UI", "ButtonX"), "600");
    // An absent key reads as an empty string, not as null.
    EXPECT_STREQ(s->GetStoreValue(again, "UI", "Missing"), "");
}

TEST(ConfigService, RefusesWhatOneIniLineCannotHold) {
    host::Host h;
    host::ConfigService* s = Service();
    void* store = s->CreateStore();
    s->SetStoreValue(store, "A", "good", "1");
    s->SaveStore(store, "Refuse");
    const std::string before = Read(aml_host::StoreFilePath("Refuse"));
    // Each row would change meaning once written as a line: "k=ey" would split at its own equals
    // sign, a line break would start a second line, and a leading space or an empty key would not
    // survive as a name.
    const struct {
        const char *section, *key, *value;
    } bad[] = {{"A", "k=ey", "1"}, {"A", "k]ey", "1"}, {"A", "key", "line\nbreak"},
               {"A", "ke\ny", "1"}, {"A]", "key", "1"}, {"A", " key", "1"}, {"A", "", "1"}};
    for (const auto& b : bad) {
        s->SetStoreValue(store, b.section, b.key, b.value);
        EXPECT_STREQ(s->GetStoreValue(store, b.section, b.key), "") << b.key;
    }
    // Saving after the refusals and comparing the whole file shows that none of them left so much
    // as an empty section behind.
    s->SaveStore(store, "Refuse");
    EXPECT_EQ(Read(aml_host::StoreFilePath("Refuse")), before);
}

TEST(ConfigService, AStoreNameCannotLeaveItsDirectory) {
    host::Host h;
    host::ConfigService* s = Service();
    void* store = s->CreateStore();
    s->SetStoreValue(store, "A", "k", "v");
    s->SaveStore(store, "../escape");
    std::ifstream escaped(h.StoreDir() + "/../escape.ini");
    EXPECT_FALSE(escaped.good());
}

TEST(ConfigService, ASaveReplacesTheFileWhole) {
    host::Host h;
    host::ConfigService* s = Service();
    void* store = s->CreateStore();
    s->SetStoreValue(store, "A", "k", "v");
    s->SaveStore(store, "Whole");
    // A leftover from a save that died half way never replaces the real file.
    std::ofstream(aml_host::StoreFilePath("Whole") + ".new") << "[A]\nk = tor";
    // The value changes from v to w, so the final text can come from neither the first save nor
    // the torn leftover.
    s->SetStoreValue(store, "A", "k", "w");
    s->SaveStore(store, "Whole");
    EXPECT_EQ(Read(aml_host::StoreFilePath("Whole")), "[A]\nk = w\n");
    std::ifstream leftover(aml_host::StoreFilePath("Whole") + ".new");
    EXPECT_FALSE(leftover.good());
}
