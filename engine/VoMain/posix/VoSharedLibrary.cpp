#include "VoSharedLibrary.h"

#include <algorithm>
#include <dlfcn.h>

namespace
{
std::string LastError(const char* pcFallback)
{
    const char* pcError = dlerror();
    return pcError ? pcError : pcFallback;
}
}

std::string VoNativePath(const char* pcPath)
{
    std::string kPath(pcPath);
    std::replace(kPath.begin(), kPath.end(), '\\', '/');
    return kPath;
}

VoSharedLibrary* VoOpenSharedLibrary(const char* pcFile, std::string& kReason)
{
    void* pvLibrary = dlopen(VoNativePath(pcFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pvLibrary)
        kReason = LastError("dlopen failed");
    return static_cast<VoSharedLibrary*>(pvLibrary);
}

void* VoFindSharedLibrarySymbol(VoSharedLibrary* pkLibrary, const char* pcName,
    std::string& kReason)
{
    dlerror();
    void* pvSymbol = dlsym(pkLibrary, pcName);
    if (!pvSymbol)
        kReason = LastError("the symbol's address is null");
    return pvSymbol;
}

void VoCloseSharedLibrary(VoSharedLibrary* pkLibrary)
{
    if (pkLibrary)
        dlclose(pkLibrary);
}
