// The loader's interfaces, fetched by name through its exported GetInterface.
#include "shell/aml.h"

#include <dlfcn.h>

namespace {

using GetInterfaceFn = void* (*)(const char* name);

GetInterfaceFn LoaderGetInterface() {
#ifdef __ANDROID__
    constexpr int kOpenMode = 0;
#else
    constexpr int kOpenMode = RTLD_NOW;  // glibc refuses the mode 0 Android accepts
#endif
    static void* library = dlopen("libAML.so", kOpenMode);
    static GetInterfaceFn getInterface =
        library ? reinterpret_cast<GetInterfaceFn>(dlsym(library, "GetInterface")) : nullptr;
    return getInterface;
}

}  // namespace

void* GetLoaderInterface(const char* name) {
    GetInterfaceFn getInterface = LoaderGetInterface();
    return getInterface ? getInterface(name) : nullptr;
}

LoaderInterface* aml = nullptr;

namespace {
// The loader interface comes first: every symbol resolution after it depends on it.
struct FetchLoader {
    FetchLoader() { aml = static_cast<LoaderInterface*>(GetLoaderInterface("AMLInterface")); }
};
KORVEX_INIT(KORVEX_INIT_AML) FetchLoader g_fetchLoader;
}  // namespace

SettingsMenu* g_pSAUtils = nullptr;
