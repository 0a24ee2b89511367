#include "VoSharedLibrary.h"

#include "VoElfCheck.h"

#include <algorithm>
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string LastError(const char* pcFallback)
{
    const char* pcError = dlerror();
    return pcError ? pcError : pcFallback;
}

// The ELF class, byte order and machine of this build's own code, which a library must
// share. A machine missing here is left to the dynamic loader, which refuses it itself.
VoElfTarget BuildTarget()
{
    VoElfTarget kTarget;
    kTarget.m_ucClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    kTarget.m_ucByteOrder = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ELFDATA2MSB : ELFDATA2LSB;
#if defined(__x86_64__)
    kTarget.m_usMachine = EM_X86_64;
#elif defined(__i386__)
    kTarget.m_usMachine = EM_386;
#elif defined(__aarch64__)
    kTarget.m_usMachine = EM_AARCH64;
#elif defined(__arm__)
    kTarget.m_usMachine = EM_ARM;
#elif defined(__powerpc64__)
    kTarget.m_usMachine = EM_PPC64;
#elif defined(__s390__)
    kTarget.m_usMachine = EM_S390;
#elif defined(__riscv)
    kTarget.m_usMachine = EM_RISCV;
#else
    kTarget.m_usMachine = 0;
#endif
    return kTarget;
}

// An open file that the check reads; m_iError keeps the errno of a failed read (0 when
// the file ended early).
struct CheckedFile
{
    int m_iFile;
    int m_iError;
};

bool ReadCheckedFile(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount)
{
    CheckedFile& kFile = *static_cast<CheckedFile*>(pvFile);
    char* pcTo = static_cast<char*>(pvTo);
    while (stCount > 0)
    {
        ssize_t sRead = pread(kFile.m_iFile, pcTo, stCount, static_cast<off_t>(ulOffset));
        if (sRead < 0 && errno == EINTR)
            continue;
        if (sRead <= 0)
        {
            kFile.m_iError = sRead < 0 ? errno : 0;
            return false;
        }
        pcTo += sRead;
        stCount -= static_cast<size_t>(sRead);
        ulOffset += static_cast<uint64_t>(sRead);
    }
    return true;
}

// What a file that is not a regular one is.
const char* FileKind(mode_t uiMode)
{
    if (S_ISDIR(uiMode))
        return "a directory";
    if (S_ISFIFO(uiMode))
        return "a FIFO";
    if (S_ISSOCK(uiMode))
        return "a socket";
    if (S_ISCHR(uiMode))
        return "a character device";
    if (S_ISBLK(uiMode))
        return "a block device";
    return "a special file";
}

// Whether two states of a file are the same file, unchanged.
bool SameFile(const struct stat& kOne, const struct stat& kOther)
{
    return kOne.st_dev == kOther.st_dev && kOne.st_ino == kOther.st_ino &&
        kOne.st_size == kOther.st_size && kOne.st_mtim.tv_sec == kOther.st_mtim.tv_sec &&
        kOne.st_mtim.tv_nsec == kOther.st_mtim.tv_nsec;
}

// Checks the library file at kPath through the descriptor iFile: a regular file, an ELF
// shared library of this build whose loadable segments lie inside it, and still the file
// at kPath afterwards. False with the reason when not.
bool CheckLibraryFile(int iFile, const std::string& kPath, std::string& kReason)
{
    struct stat kOpened;
    if (fstat(iFile, &kOpened) != 0)
    {
        kReason = std::string("cannot read the file's details: ") + strerror(errno);
        return false;
    }
    if (!S_ISREG(kOpened.st_mode))
    {
        kReason = std::string(FileKind(kOpened.st_mode)) + ", not a regular file";
        return false;
    }
    CheckedFile kFile = {iFile, 0};
    if (!VoCheckElfLibrary(static_cast<uint64_t>(kOpened.st_size), &ReadCheckedFile, &kFile,
            BuildTarget(), kReason))
    {
        if (kFile.m_iError != 0)
            kReason += std::string(": ") + strerror(kFile.m_iError);
        return false;
    }
    // While the descriptor is open the checked file keeps its identity to itself.
    struct stat kAfter;
    struct stat kNamed;
    if (fstat(iFile, &kAfter) != 0 || !SameFile(kOpened, kAfter) ||
        stat(kPath.c_str(), &kNamed) != 0 || !SameFile(kOpened, kNamed))
    {
        kReason = "the file changed or was replaced while it was checked";
        return false;
    }
    return true;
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
    // Opened without blocking, so that a FIFO put in the library's place cannot hold the
    // process, and checked before the loader maps it: a file cut inside a loadable
    // segment would be mapped with pages past its end, whose first access kills the
    // process.
    // A name without a slash is a file in the current directory, as open takes it; the
    // loader would search its library path for it instead.
    std::string kPath = VoNativePath(pcFile);
    if (kPath.find('/') == std::string::npos)
        kPath = "./" + kPath;
    const int iFile = open(kPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (iFile < 0)
    {
        kReason = std::string("cannot open the file: ") + strerror(errno);
        return 0;
    }
    if (!CheckLibraryFile(iFile, kPath, kReason))
    {
        close(iFile);
        return 0;
    }

    // The loader is handed the name, not the checked descriptor (as /proc/self/fd/N):
    // the loader takes a library's $ORIGIN from the name it was given, so the imports
    // that a plugin finds beside itself would be searched in /proc/self/fd, and it knows
    // loaded libraries by that name, so a later file opened under the same descriptor
    // number would get the library loaded before it. The name was confirmed to be the
    // checked file just now; only a replacement in the moment between that and the
    // loader's own open goes unseen.
    void* pvLibrary = dlopen(kPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pvLibrary)
        kReason = LastError("dlopen failed");
    close(iFile);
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
