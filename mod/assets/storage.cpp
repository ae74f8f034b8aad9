// Opening files on shared storage: the one place the library opens a file.
//
//   StorageOpen -> StorageOpenPath -> open (no blocking) -> fstat: regular file? -> fdopen
//   StorageProbe -> StorageOpen -> fstat (size, modification time) -> fclose
//
// Anyone can put anything at a model's or the button's path. A FIFO would block the game
// thread in open() until a writer came, a device node could do worse, so the file is
// opened without waiting and refused unless it is a plain file; only then does reading
// go back to blocking, as a plain file's reads always do.
#include "assets/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

std::string StorageOpenPath(const std::string& androidPath) {
    const char* root = getenv("KORVEX_STORAGE_ROOT");
    const size_t prefixLen = strlen(kStoragePrefix);
    if (!root || androidPath.compare(0, prefixLen, kStoragePrefix) != 0) return androidPath;
    return std::string(root) + androidPath.substr(prefixLen);
}

FILE* StorageOpen(const std::string& androidPath, const char* mode) {
    // Files are only ever read.
    if (!mode || mode[0] != 'r' || strchr(mode, '+')) return nullptr;
    const int fd = open(StorageOpenPath(androidPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

bool StorageProbe(const std::string& androidPath, StorageStamp* stamp) {
    FILE* f = StorageOpen(androidPath, "rb");
    if (!f) return false;
    if (stamp) {
        struct stat st;
        if (fstat(fileno(f), &st) == 0) {
            stamp->size = int64_t(st.st_size);
            stamp->mtimeSec = int64_t(st.st_mtim.tv_sec);
            stamp->mtimeNsec = int64_t(st.st_mtim.tv_nsec);
        } else {
            *stamp = StorageStamp{};
        }
    }
    fclose(f);
    return true;
}
