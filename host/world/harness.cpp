// The harness: loads the mod into this process the way the loader does on a device.
//
//   Host()  -> private work dir (store, storage root; opens under it counted) -> fresh world
//   Start() -> loader tables reset -> copy of libPoliceKorvex.so dlopen'ed
//           -> __GetModInfo -> __INeedASpecificGame -> OnModLoad
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "world/host.h"

namespace host {

namespace {

// Grows the path one component at a time, so "/a//b" makes "/a/" and then "/a/b/". The mkdir
// results are ignored, which lets directories that already exist pass.
void MakeDirs(const std::string& path) {
    std::string part;
    std::stringstream ss(path);
    std::string item;
    if (!path.empty() && path[0] == '/') part = "/";
    while (std::getline(ss, item, '/')) {
        if (item.empty()) continue;
        part += item + "/";
        mkdir(part.c_str(), 0755);
    }
}

// Callback for the nftw walk in ~Host; a nonzero result from remove stops the walk there.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    if (!in || !out) return false;
    // Inserting a stream buffer that yields no characters sets failbit, so an empty source file
    // also makes the copy return false.
    out << in.rdbuf();
    return bool(out);
}

// abort skips destructors, so a work directory already made stays on disk.
[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "host: %s\n", what.c_str());
    abort();
}

}  // namespace

std::string DefaultModPath() {
    if (const char* env = getenv("KORVEX_MOD")) return env;
    return KORVEX_MOD_PATH;
}

Host::Host(HostOptions options) : game(Game::Get()), options_(std::move(options)) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/korvex-host-XXXXXX";
    if (!mkdtemp(dir)) Fail("cannot make a work directory");
    workDir_ = dir;
    storeDir_ = workDir_ + "/store";
    storageRoot_ = workDir_ + "/storage";
    MakeDirs(storeDir_);
    MakeDirs(storageRoot_);
    aml_host::SetConfigDir(storeDir_);
    aml_host::SetSettingsMenuPresent(options_.settingsMenu);
    setenv("KORVEX_STORAGE_ROOT", storageRoot_.c_str(), 1);
    CountStorageOpensUnder(storageRoot_);
    log_host::Clear();
    game.Reset();
}

Host::~Host() {
    // What the mod still holds dies with the game (and is no leak of the test's).
    game.ReleaseRenderWare();
    CountStorageOpensUnder("");
    // FTW_DEPTH visits contents before their directory, as remove only takes empty directories;
    // FTW_PHYS keeps the walk from following symbolic links out of the tree.
    if (!getenv("KORVEX_KEEP_WORK")) nftw(workDir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void Host::Start() {
    // Must come before the two loops: it restores the symbols, which would undo the removals
    // requested in the options.
    game.InstallFunctions();
    for (const std::string& name : options_.missingSymbols) aml_host::RemoveSymbol(name);
    for (const auto& symbol : options_.extraSymbols) aml_host::AddSymbol(symbol.first, symbol.second);

    // A fresh copy per start: each dlopen of a new path brings fresh static state.
    const std::string from = options_.modPath.empty() ? DefaultModPath() : options_.modPath;
    // The counter gives each start its own name: libPoliceKorvex.0.so, then libPoliceKorvex.1.so.
    const std::string copy = workDir_ + "/libPoliceKorvex." + std::to_string(starts_++) + ".so";
    if (!CopyFile(from, copy)) Fail("cannot copy " + from);
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // one copy's symbols from resolving those of a later copy.
    mod_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mod_) Fail(std::string("dlopen: ") + dlerror());

    auto getModInfo = reinterpret_cast<void* (*)()>(Symbol("__GetModInfo"));
    auto needGame = reinterpret_cast<const char* (*)()>(Symbol("__INeedASpecificGame"));
    auto onModLoad = reinterpret_cast<void (*)()>(Symbol("OnModLoad"));
    if (!getModInfo || !needGame || !onModLoad) Fail("the mod lacks an entry point");
    modInfo_ = getModInfo();
    // A null answer is stored as an empty string, since std::string cannot be assigned from null.
    requiredGame_ = needGame() ? needGame() : "";
    aml_host::MarkCalls("OnModLoad");
    onModLoad();
}

// Looks only in the latest copy. Earlier copies are not closed, so a reference taken through Var
// before a restart still points at the old copy's variable.
void* Host::Symbol(const char* name) const { return mod_ ? dlsym(mod_, name) : nullptr; }

// Builds the Itanium C++ mangled name of a static data member, each part preceded by its length:
// "speed" gives "_ZN12KorvexSystem5speedE".
std::string Host::KorvexSymbol(const std::string& member) {
    return "_ZN12KorvexSystem" + std::to_string(member.size()) + member + "E";
}

// "/storage/emulated/0/a/b.txt" becomes the storage root plus "/a/b.txt". A path without the
// prefix is appended unchanged, so it needs its own leading slash.
std::string Host::StoragePath(const std::string& androidPath) const {
    const std::string prefix = kAndroidStorage;
    std::string rel = androidPath.compare(0, prefix.size(), prefix) == 0
                          ? androidPath.substr(prefix.size())
                          : androidPath;
    return storageRoot_ + rel;
}

void Host::PutStorageFile(const std::string& androidPath, const std::string& bytes) {
    const std::string path = StoragePath(androidPath);
    // Drops the file name and creates the parents, because ofstream does not create directories.
    MakeDirs(path.substr(0, path.rfind('/')));
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

void Host::RemoveStorageFile(const std::string& androidPath) {
    remove(StoragePath(androidPath).c_str());
}

void Host::SetStorageFileTime(const std::string& androidPath, int64_t seconds) {
    // utimensat takes the access time first and the modification time second; both get the same
    // whole second.
    struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    if (utimensat(AT_FDCWD, StoragePath(androidPath).c_str(), times, 0) != 0)
        Fail("cannot set the time of " + androidPath);
}

std::string Host::StoreText() const {
    std::ifstream in(aml_host::StoreFilePath("Velmarot.Korvex"));
    std::stringstream ss;
    // If the file did not open, nothing is inserted and the result is "".
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Host::LogTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : log_host::Lines()) texts.push_back(line.text);
    return texts;
}

bool Host::Logged(const std::string& text) const { return CountLogged(text) > 0; }

int Host::CountLogged(const std::string& text) const {
    int n = 0;
    // The comparison adds 1 for a line whose whole text matches; a line merely containing the text
    // adds 0.
    for (const auto& line : log_host::Lines()) n += line.text == text;
    return n;
}

}  // namespace host
