#include "VoSharedLibrary.h"

#include "VoElfCheck.h"

#include <algorithm>
#include <ctype.h>
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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

// An open file of m_ulSize bytes that the check reads; m_iError keeps the errno of a
// failed read (0 when the file ended early). Its first block, which holds the headers
// and most often the dynamic strings, is read once.
struct CheckedFile
{
    int m_iFile;
    uint64_t m_ulSize;
    int m_iError;
    size_t m_stStart;  // bytes of the first block read so far; 0 before the first read
    unsigned char m_aucStart[4096];
};

bool ReadFileBytes(CheckedFile& kFile, uint64_t ulOffset, void* pvTo, size_t stCount)
{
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

bool ReadCheckedFile(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount)
{
    CheckedFile& kFile = *static_cast<CheckedFile*>(pvFile);
    const uint64_t ulStart = std::min<uint64_t>(kFile.m_ulSize, sizeof(kFile.m_aucStart));
    if (ulOffset > ulStart || stCount > ulStart - ulOffset)
        return ReadFileBytes(kFile, ulOffset, pvTo, stCount);
    if (kFile.m_stStart == 0 && ulStart > 0)
    {
        if (!ReadFileBytes(kFile, 0, kFile.m_aucStart, static_cast<size_t>(ulStart)))
            return false;
        kFile.m_stStart = static_cast<size_t>(ulStart);
    }
    if (stCount > 0)
        memcpy(pvTo, kFile.m_aucStart + ulOffset, stCount);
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

// Whether two states of a file are the same file, unchanged (its change time moves with
// every write to it).
bool SameFile(const struct stat& kOne, const struct stat& kOther)
{
    return kOne.st_dev == kOther.st_dev && kOne.st_ino == kOther.st_ino &&
        kOne.st_size == kOther.st_size && kOne.st_mtim.tv_sec == kOther.st_mtim.tv_sec &&
        kOne.st_mtim.tv_nsec == kOther.st_mtim.tv_nsec &&
        kOne.st_ctim.tv_sec == kOther.st_ctim.tv_sec &&
        kOne.st_ctim.tv_nsec == kOther.st_ctim.tv_nsec;
}

// What the check found of one library file: sound or not, why not, and its imports.
// Shared, not copied, between the verdicts kept and the loads that use them.
struct Verdict
{
    bool m_bSound = false;
    std::string m_kReason;
    VoElfImports m_kImports;
};
typedef std::shared_ptr<const Verdict> VerdictPointer;

// The verdicts on the imports checked so far, each kept by its path while the file there
// stays the same, so that a library imported by many plugins is read once.
class KeptVerdicts
{
public:
    // The state of the file checked at kPath and what was found, or null.
    const std::pair<struct stat, VerdictPointer>* Find(const std::string& kPath) const
    {
        auto kAt = m_kVerdicts.find(kPath);
        return kAt != m_kVerdicts.end() ? &kAt->second : 0;
    }

    // The verdict kept for kPath when the file there is still the one in kState, or null.
    VerdictPointer Find(const std::string& kPath, const struct stat& kState) const
    {
        const auto* pkKept = Find(kPath);
        return pkKept && SameFile(pkKept->first, kState) ? pkKept->second : VerdictPointer();
    }

    void Keep(const std::string& kPath, const struct stat& kState,
        const VerdictPointer& pkVerdict)
    {
        if (m_kVerdicts.size() >= MAX_KEPT)
            m_kVerdicts.clear();
        m_kVerdicts[kPath] = std::make_pair(kState, pkVerdict);
    }

private:
    static const size_t MAX_KEPT = 4096;
    std::unordered_map<std::string, std::pair<struct stat, VerdictPointer>> m_kVerdicts;
};

// What CheckFile found.
enum FileCheck
{
    FILE_NOT_OPENED,  // the file cannot be opened: the loader passes it over in a search
    FILE_SOUND,
    FILE_FAULT
};

// A verdict of a fault alone.
VerdictPointer Fault(std::string kReason)
{
    std::shared_ptr<Verdict> pkVerdict = std::make_shared<Verdict>();
    pkVerdict->m_kReason = std::move(kReason);
    return pkVerdict;
}

// Checks the library file at kPath: opened without blocking, a regular file, an ELF
// shared library of this build whose loadable segments lie inside it. pkNamed, given for
// an import, is the state of the file at kPath just before: the verdict kept for that
// file then serves without opening it, and a new one is kept. kState receives the state
// of the file checked, which the caller confirms at the path again right before the
// loader opens it; pkVerdict what was found: the reason of a fault, and what the dynamic
// section says of the file's imports (and whether a refusal is for the file's class or
// machine alone).
FileCheck CheckFile(const std::string& kPath, const struct stat* pkNamed, KeptVerdicts& kKept,
    struct stat& kState, VerdictPointer& pkVerdict)
{
    if (pkNamed)
    {
        kState = *pkNamed;
        pkVerdict = kKept.Find(kPath, kState);
        if (pkVerdict)
            return pkVerdict->m_bSound ? FILE_SOUND : FILE_FAULT;
    }
    const int iFile = open(kPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (iFile < 0)
    {
        pkVerdict = Fault(std::string("cannot open the file: ") + strerror(errno));
        return FILE_NOT_OPENED;
    }
    struct stat kOpened;
    if (fstat(iFile, &kOpened) != 0)
    {
        pkVerdict = Fault(std::string("cannot read the file's details: ") + strerror(errno));
        close(iFile);
        return FILE_FAULT;
    }
    kState = kOpened;
    if (!S_ISREG(kOpened.st_mode))
    {
        pkVerdict = Fault(std::string(FileKind(kOpened.st_mode)) + ", not a regular file");
        close(iFile);
        return FILE_FAULT;
    }
    CheckedFile kFile;
    kFile.m_iFile = iFile;
    kFile.m_ulSize = static_cast<uint64_t>(kOpened.st_size);
    kFile.m_iError = 0;
    kFile.m_stStart = 0;
    std::shared_ptr<Verdict> pkFound = std::make_shared<Verdict>();
    pkFound->m_bSound = VoCheckElfLibrary(kFile.m_ulSize, &ReadCheckedFile, &kFile,
        BuildTarget(), pkFound->m_kReason, &pkFound->m_kImports);
    close(iFile);
    if (!pkFound->m_bSound && kFile.m_iError != 0)
        pkFound->m_kReason += std::string(": ") + strerror(kFile.m_iError);
    // The file opened was the one named, unchanged.
    if (pkNamed && !SameFile(*pkNamed, kOpened))
    {
        pkVerdict = Fault("the file changed or was replaced while it was checked");
        return FILE_FAULT;
    }
    pkVerdict = pkFound;
    if (pkNamed && kFile.m_iError == 0)
        kKept.Keep(kPath, kOpened, pkVerdict);
    return pkVerdict->m_bSound ? FILE_SOUND : FILE_FAULT;
}

// Where the dynamic loader looks for a library that another one needs, and what it
// passes over, as the GNU loader does it: the older run paths (DT_RPATH) of the library
// and of those that brought it in, when it has no DT_RUNPATH; LD_LIBRARY_PATH as it was
// when the process started; its DT_RUNPATH; the loader's cache; the default folders. A
// name that a loaded library carries as its DT_SONAME, or a file that is loaded already,
// is not loaded again. Not looked at: the hardware-capability sub-folders that the
// loader tries in each folder first (and the cache's entries for them), and run path
// folders written with $LIB.

// What the loader knows of a library that is loaded in the process.
struct LoadedObject
{
    std::string m_kName;    // the path it was loaded from; empty for the program
    unsigned int m_uiPass;  // the last update that found it loaded
    std::string m_kSoname;
    bool m_bHasFile;
    dev_t m_uiDevice;
    ino_t m_uiInode;
    // Its origin and run paths, for the program and the engine's own library, whose older
    // run paths are searched for what a plugin imports.
    std::string m_kOrigin;
    VoElfImports m_kImports;
};

std::string Folder(const std::string& kPath)
{
    const size_t stSlash = kPath.rfind('/');
    if (stSlash == std::string::npos)
        return ".";
    return stSlash == 0 ? "/" : kPath.substr(0, stSlash);
}

// The folder a library was loaded from as the loader takes it for $ORIGIN: relative to
// the current directory when the path is.
std::string Origin(const std::string& kPath)
{
    if (!kPath.empty() && kPath[0] == '/')
        return Folder(kPath);
    char acWhere[PATH_MAX];
    if (!getcwd(acWhere, sizeof(acWhere)))
        return Folder(kPath);
    return Folder(std::string(acWhere) + "/" + kPath);
}

// The dynamic section of a loaded object, read from its mapped image. The loader may or
// may not have moved the string table's address by the load address; whichever lies in
// the object's mapped range is the one.
void ReadLoadedDynamic(const struct dl_phdr_info& kInfo, LoadedObject& kObject)
{
    ElfW(Addr) ulLow = ~static_cast<ElfW(Addr)>(0);
    ElfW(Addr) ulHigh = 0;
    const ElfW(Dyn)* pkDynamic = 0;
    for (ElfW(Half) us = 0; us < kInfo.dlpi_phnum; ++us)
    {
        const ElfW(Phdr)& kHeader = kInfo.dlpi_phdr[us];
        if (kHeader.p_type == PT_LOAD)
        {
            ulLow = std::min(ulLow, kHeader.p_vaddr);
            ulHigh = std::max(ulHigh, kHeader.p_vaddr + kHeader.p_memsz);
        }
        else if (kHeader.p_type == PT_DYNAMIC)
        {
            pkDynamic = reinterpret_cast<const ElfW(Dyn)*>(kInfo.dlpi_addr + kHeader.p_vaddr);
        }
    }
    if (!pkDynamic || ulLow >= ulHigh)
        return;
    ElfW(Addr) ulTable = 0;
    ElfW(Xword) ulTableSize = 0;
    ElfW(Xword) aulAt[3] = {0, 0, 0};  // soname, run path, older run path
    bool abHas[3] = {false, false, false};
    for (const ElfW(Dyn)* pkEntry = pkDynamic; pkEntry->d_tag != DT_NULL; ++pkEntry)
    {
        switch (pkEntry->d_tag)
        {
        case DT_STRTAB: ulTable = pkEntry->d_un.d_ptr; break;
        case DT_STRSZ: ulTableSize = pkEntry->d_un.d_val; break;
        case DT_SONAME:
            aulAt[0] = pkEntry->d_un.d_val;
            abHas[0] = true;
            break;
        case DT_RUNPATH:
            aulAt[1] = pkEntry->d_un.d_val;
            abHas[1] = true;
            break;
        case DT_RPATH:
            aulAt[2] = pkEntry->d_un.d_val;
            abHas[2] = true;
            break;
        case DT_FLAGS_1:
            kObject.m_kImports.m_bNoDefaultLibraries =
                (pkEntry->d_un.d_val & DF_1_NODEFLIB) != 0;
            break;
        default: break;
        }
    }
    const ElfW(Addr) ulBase = kInfo.dlpi_addr;
    if (!(ulTable >= ulBase + ulLow && ulTable < ulBase + ulHigh))
        ulTable += ulBase;
    if (!(ulTable >= ulBase + ulLow && ulTable + ulTableSize <= ulBase + ulHigh))
        return;
    const char* pcTable = reinterpret_cast<const char*>(ulTable);
    const auto kText = [pcTable, ulTableSize](ElfW(Xword) ulAt) {
        const void* pvEnd =
            ulAt < ulTableSize ? memchr(pcTable + ulAt, '\0', ulTableSize - ulAt) : 0;
        return pvEnd ? std::string(pcTable + ulAt) : std::string();
    };
    if (abHas[0])
        kObject.m_kSoname = kText(aulAt[0]);
    kObject.m_kImports.m_bHasRunPath = abHas[1];
    if (abHas[1])
        kObject.m_kImports.m_kRunPath = kText(aulAt[1]);
    kObject.m_kImports.m_bHasRPath = abHas[2] && !abHas[1];
    if (kObject.m_kImports.m_bHasRPath)
        kObject.m_kImports.m_kRPath = kText(aulAt[2]);
}

// The objects loaded in the process, the program first; what each carries is kept
// between loads, keyed by its name and load address.
class LoadedObjects
{
public:
    // Brings the list up to date with the process and marks the one that holds pvCode.
    void Update(const void* pvCode)
    {
        m_kCurrent.clear();
        m_pvCode = pvCode;
        m_stCaller = 0;
        ++m_uiPass;
        dl_iterate_phdr(&LoadedObjects::Visit, this);
        // Forget what is no longer loaded.
        for (auto kAt = m_kKnown.begin(); kAt != m_kKnown.end();)
            kAt = kAt->second.m_uiPass == m_uiPass ? std::next(kAt) : m_kKnown.erase(kAt);
    }

    const std::vector<const LoadedObject*>& Current() const { return m_kCurrent; }

    const LoadedObject* Program() const { return m_kCurrent.empty() ? 0 : m_kCurrent.front(); }

    const LoadedObject* Caller() const
    {
        return m_stCaller < m_kCurrent.size() ? m_kCurrent[m_stCaller] : 0;
    }

    // Whether a library needed under kName is loaded already: by its soname, or for a
    // name with a slash by the path it was loaded from.
    bool HasName(const std::string& kName) const
    {
        const bool bPath = kName.find('/') != std::string::npos;
        for (const LoadedObject* pkObject : m_kCurrent)
        {
            if (pkObject->m_kSoname == kName || (bPath && pkObject->m_kName == kName))
                return true;
        }
        return false;
    }

    bool HasFile(const struct stat& kFile) const
    {
        for (const LoadedObject* pkObject : m_kCurrent)
        {
            if (pkObject->m_bHasFile && pkObject->m_uiDevice == kFile.st_dev &&
                pkObject->m_uiInode == kFile.st_ino)
                return true;
        }
        return false;
    }

private:
    // Known by load address, and by name while it stays loaded there.
    static int Visit(struct dl_phdr_info* pkInfo, size_t, void* pvThis)
    {
        LoadedObjects& kThis = *static_cast<LoadedObjects*>(pvThis);
        const char* pcName = pkInfo->dlpi_name ? pkInfo->dlpi_name : "";
        const bool bProgram = kThis.m_kCurrent.empty();
        auto kAt = kThis.m_kKnown.find(pkInfo->dlpi_addr);
        if (kAt != kThis.m_kKnown.end() && kAt->second.m_kName != pcName)
        {
            kThis.m_kKnown.erase(kAt);
            kAt = kThis.m_kKnown.end();
        }
        if (kAt == kThis.m_kKnown.end())
        {
            const std::string kName = pcName;
            LoadedObject kObject;
            kObject.m_kName = kName;
            const std::string kFile = bProgram ? std::string("/proc/self/exe") : kName;
            struct stat kState;
            kObject.m_bHasFile = !kFile.empty() && stat(kFile.c_str(), &kState) == 0;
            kObject.m_uiDevice = kObject.m_bHasFile ? kState.st_dev : 0;
            kObject.m_uiInode = kObject.m_bHasFile ? kState.st_ino : 0;
            if (bProgram)
            {
                char acPath[PATH_MAX];
                const ssize_t sLength = readlink("/proc/self/exe", acPath, sizeof(acPath) - 1);
                kObject.m_kOrigin = sLength > 0
                    ? Folder(std::string(acPath, static_cast<size_t>(sLength)))
                    : "";
            }
            else
            {
                kObject.m_kOrigin = Origin(kName);
            }
            ReadLoadedDynamic(*pkInfo, kObject);
            kAt = kThis.m_kKnown.emplace(pkInfo->dlpi_addr, kObject).first;
        }
        kAt->second.m_uiPass = kThis.m_uiPass;
        if (!bProgram && kThis.m_stCaller == 0 && Holds(*pkInfo, kThis.m_pvCode))
            kThis.m_stCaller = kThis.m_kCurrent.size();
        kThis.m_kCurrent.push_back(&kAt->second);
        return 0;
    }

    static bool Holds(const struct dl_phdr_info& kInfo, const void* pvCode)
    {
        const ElfW(Addr) ulCode = reinterpret_cast<ElfW(Addr)>(pvCode);
        for (ElfW(Half) us = 0; us < kInfo.dlpi_phnum; ++us)
        {
            const ElfW(Phdr)& kHeader = kInfo.dlpi_phdr[us];
            if (kHeader.p_type == PT_LOAD && ulCode >= kInfo.dlpi_addr + kHeader.p_vaddr &&
                ulCode - (kInfo.dlpi_addr + kHeader.p_vaddr) < kHeader.p_memsz)
                return true;
        }
        return false;
    }

    std::map<ElfW(Addr), LoadedObject> m_kKnown;
    unsigned int m_uiPass = 0;
    std::vector<const LoadedObject*> m_kCurrent;
    const void* m_pvCode = 0;
    size_t m_stCaller = 0;
};

// The loader's cache of library names (/etc/ld.so.cache, as ldconfig writes it): for
// each name the first file of this build's kind that is no hardware-capability variant.
// It is read again when the file changes.
class LoaderCache
{
public:
    // The cached file of kName, or null.
    const std::string* Find(const std::string& kName)
    {
        Refresh();
        auto kAt = m_kFiles.find(kName);
        return kAt == m_kFiles.end() ? 0 : &kAt->second;
    }

private:
    // The kind of library this build loads, as the cache marks it; other builds take
    // any ELF library and leave the rest to the check of the file.
    static bool OfThisBuild(int32_t iFlags)
    {
#if defined(__x86_64__) && defined(__LP64__)
        const int32_t iOwn = 0x0303;
#elif defined(__x86_64__)
        const int32_t iOwn = 0x0803;
#elif defined(__i386__)
        const int32_t iOwn = 0x0003;
#elif defined(__aarch64__)
        const int32_t iOwn = 0x0a03;
#else
        const int32_t iOwn = -1;
#endif
        return iFlags == 1 || iFlags == iOwn || (iOwn < 0 && (iFlags & 0xff) == 3);
    }

    void Refresh()
    {
        struct stat kState;
        if (stat(CACHE_FILE, &kState) != 0)
        {
            m_kFiles.clear();
            m_bRead = false;
            return;
        }
        if (m_bRead && SameFile(kState, m_kState))
            return;
        m_bRead = true;
        m_kState = kState;
        m_kFiles.clear();
        const int iFile = open(CACHE_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (iFile < 0)
            return;
        std::string kBytes;
        struct stat kOpened;
        if (fstat(iFile, &kOpened) == 0 && S_ISREG(kOpened.st_mode))
        {
            kBytes.resize(static_cast<size_t>(kOpened.st_size));
            CheckedFile kFile;
            kFile.m_iFile = iFile;
            if (kBytes.empty() || !ReadFileBytes(kFile, 0, &kBytes[0], kBytes.size()))
                kBytes.clear();
        }
        close(iFile);
        Parse(kBytes);
    }

    // The format's new part (magic "glibc-ld.so.cache1.1"), found at the start or behind
    // the entries of the old one.
    void Parse(const std::string& kBytes)
    {
        static const char acOld[] = "ld.so-1.7.0";
        static const char acNew[] = "glibc-ld.so.cache1.1";
        size_t stStart = 0;
        if (kBytes.compare(0, sizeof(acOld) - 1, acOld) == 0 && kBytes.size() >= 16)
        {
            uint32_t uiOld = 0;
            memcpy(&uiOld, kBytes.data() + 12, 4);
            stStart = (16 + 12 * static_cast<size_t>(uiOld) + 7) / 8 * 8;
        }
        const size_t stHeader = 48;
        const size_t stEntry = 24;
        if (stStart > kBytes.size() || kBytes.size() - stStart < stHeader ||
            kBytes.compare(stStart, sizeof(acNew) - 1, acNew) != 0)
            return;
        const char* pcCache = kBytes.data() + stStart;
        const size_t stSize = kBytes.size() - stStart;
        uint32_t uiCount = 0;
        memcpy(&uiCount, pcCache + 20, 4);
        if (uiCount > (stSize - stHeader) / stEntry)
            return;
        const auto kText = [pcCache, stSize](uint32_t uiAt, std::string& kText) {
            const void* pvEnd =
                uiAt < stSize ? memchr(pcCache + uiAt, '\0', stSize - uiAt) : 0;
            if (pvEnd)
                kText.assign(pcCache + uiAt);
            return pvEnd != 0;
        };
        for (uint32_t ui = 0; ui < uiCount; ++ui)
        {
            const char* pcEntry = pcCache + stHeader + stEntry * ui;
            int32_t iFlags = 0;
            uint32_t uiKey = 0;
            uint32_t uiValue = 0;
            uint64_t ulHardware = 0;
            memcpy(&iFlags, pcEntry, 4);
            memcpy(&uiKey, pcEntry + 4, 4);
            memcpy(&uiValue, pcEntry + 8, 4);
            memcpy(&ulHardware, pcEntry + 16, 8);
            std::string kName;
            std::string kFile;
            if (ulHardware == 0 && OfThisBuild(iFlags) && kText(uiKey, kName) &&
                kText(uiValue, kFile))
                m_kFiles.emplace(kName, kFile);  // the first of a name stays
        }
    }

    static constexpr const char* CACHE_FILE = "/etc/ld.so.cache";

    bool m_bRead = false;
    struct stat m_kState;
    std::unordered_map<std::string, std::string> m_kFiles;
};

// The loader's default folders, which also mark the cache's entries that a library
// without default folders may not take.
const std::vector<std::string>& DefaultFolders()
{
    static const std::vector<std::string> kFolders = {
#if defined(VO_LIBRARY_ARCHITECTURE)
        "/lib/" VO_LIBRARY_ARCHITECTURE,
        "/usr/lib/" VO_LIBRARY_ARCHITECTURE,
        "/lib",
        "/usr/lib",
#elif defined(__LP64__)
        "/lib64",
        "/usr/lib64",
#else
        "/lib",
        "/usr/lib",
#endif
    };
    return kFolders;
}

// LD_LIBRARY_PATH as the loader read it when the process started; the loader ignores it
// in a program that runs with more rights than its user.
const std::string& StartupLibraryPath()
{
    static const std::string kPath = [] {
        const char* pcPath = getauxval(AT_SECURE) ? 0 : getenv("LD_LIBRARY_PATH");
        return std::string(pcPath ? pcPath : "");
    }();
    return kPath;
}
// Read as the library loads, before the program can change its environment.
const std::string& s_kStartupLibraryPath = StartupLibraryPath();

// The folders of a search path (separated by any of pcSeparators), with $ORIGIN and
// $PLATFORM filled in; an empty folder in a list that is not empty is the current
// directory. A folder written with another token is left out, and so is a folder with
// $ORIGIN when the origin is unknown.
void AddFolders(const std::string& kList, const char* pcSeparators, const std::string& kOrigin,
    std::vector<std::string>& kFolders)
{
    if (kList.empty())
        return;
    const char* pcPlatform = reinterpret_cast<const char*>(getauxval(AT_PLATFORM));
    size_t stStart = 0;
    while (stStart <= kList.size())
    {
        size_t stEnd = kList.find_first_of(pcSeparators, stStart);
        if (stEnd == std::string::npos)
            stEnd = kList.size();
        std::string kFolder = kList.substr(stStart, stEnd - stStart);
        stStart = stEnd + 1;
        bool bKnown = true;
        for (size_t stAt = kFolder.find('$'); stAt != std::string::npos && bKnown;
             stAt = kFolder.find('$', stAt))
        {
            const std::string kRest = kFolder.substr(stAt + 1);
            std::string kValue;
            size_t stLength = 0;
            for (const char* pcToken : {"ORIGIN", "PLATFORM"})
            {
                const std::string kToken(pcToken);
                const std::string kBraced = "{" + kToken + "}";
                const bool bBraced = kRest.compare(0, kBraced.size(), kBraced) == 0;
                const bool bBare = kRest.compare(0, kToken.size(), kToken) == 0 &&
                    (kRest.size() == kToken.size() ||
                        !(isalnum(static_cast<unsigned char>(kRest[kToken.size()])) ||
                            kRest[kToken.size()] == '_'));
                if (bBraced || bBare)
                {
                    stLength = 1 + (bBraced ? kBraced.size() : kToken.size());
                    kValue = kToken == "ORIGIN" ? kOrigin : (pcPlatform ? pcPlatform : "");
                    bKnown = !kValue.empty();
                    break;
                }
            }
            if (stLength == 0)
                bKnown = false;
            else
            {
                kFolder.replace(stAt, stLength, kValue);
                stAt += kValue.size();
            }
        }
        if (!bKnown)
            continue;
        while (kFolder.size() > 1 && kFolder.back() == '/')
            kFolder.pop_back();
        if (std::find(kFolders.begin(), kFolders.end(), kFolder) == kFolders.end())
            kFolders.push_back(kFolder);
        if (stEnd == kList.size())
            break;
    }
}

// The folders of each search path as AddFolders gives them, kept by the path, its
// separators and the origin it was filled in with: the plugins of one folder share them.
class ExpandedFolders
{
public:
    const std::vector<std::string>& Get(const std::string& kList, const char* pcSeparators,
        const std::string& kOrigin)
    {
        m_kKey.assign(pcSeparators);
        m_kKey += '\0';
        m_kKey += kOrigin;
        m_kKey += '\0';
        m_kKey += kList;
        auto kAt = m_kFolders.find(m_kKey);
        if (kAt != m_kFolders.end())
            return kAt->second;
        std::vector<std::string>& kFolders = m_kFolders[m_kKey];
        AddFolders(kList, pcSeparators, kOrigin, kFolders);
        return kFolders;
    }

    // Forgets what is kept once it has grown large; called before a search, not while
    // the folders it gave are in use.
    void Trim()
    {
        if (m_kFolders.size() >= MAX_KEPT)
            m_kFolders.clear();
    }

private:
    static const size_t MAX_KEPT = 1024;
    std::string m_kKey;
    std::unordered_map<std::string, std::vector<std::string>> m_kFolders;
};

// One library of the import closure: the plugin itself or a file found for a name.
struct ClosureEntry
{
    std::string m_kName;  // as the importer names it; empty for the plugin
    std::string m_kPath;
    std::string m_kOrigin;
    VerdictPointer m_pkVerdict;  // what the check found, sound
    int m_iImporter;             // the entry that needs it; -1 for the plugin
    struct stat m_kState;        // of the file checked
    // Set when m_kState is that of a verdict kept from an earlier load, taken without
    // looking at the file again: the confirmation before loading is then the first look.
    bool m_bKeptState = false;

    const VoElfImports& Imports() const { return m_pkVerdict->m_kImports; }
};

// How a reason names kName, an import of kClosure[iImporter]: "import NAME[ of IMPORTER]".
std::string ImportName(const std::string& kName, const std::vector<ClosureEntry>& kClosure,
    int iImporter)
{
    return "import " + kName +
        (iImporter == 0 ? std::string()
                        : " of " + kClosure[static_cast<size_t>(iImporter)].m_kName);
}

// How a reason names kClosure[stEntry], an import: "import NAME[ of IMPORTER], "PATH"".
std::string Label(const std::vector<ClosureEntry>& kClosure, size_t stEntry)
{
    const ClosureEntry& kEntry = kClosure[stEntry];
    return ImportName(kEntry.m_kName, kClosure, kEntry.m_iImporter) + ", \"" + kEntry.m_kPath +
        "\"";
}

// What the search for a needed library found.
enum SearchResult
{
    SEARCH_LOADED,     // loaded already: the loader takes it as it is
    SEARCH_FOUND,      // a file that passed the checks
    SEARCH_FAULT,      // the file the loader would take does not pass them
    SEARCH_NOT_FOUND,  // none: the loader fails by itself
};

// The state that loads share: what is loaded, the loader's cache, the verdicts and
// search folders kept.
struct LoaderState
{
    std::mutex m_kLock;
    LoadedObjects m_kLoaded;
    LoaderCache m_kCache;
    KeptVerdicts m_kVerdicts;
    ExpandedFolders m_kFolders;
    std::string m_kCandidate;  // the file being tried, kept for its buffer
};

LoaderState& State()
{
    static LoaderState kState;
    return kState;
}

// Adds to kFolders each of kMore that is not in it yet.
void AddUnique(const std::vector<std::string>& kMore,
    std::vector<const std::string*>& kFolders)
{
    for (const std::string& kFolder : kMore)
    {
        bool bKnown = false;
        for (const std::string* pkFolder : kFolders)
            bKnown = bKnown || (pkFolder && *pkFolder == kFolder);
        if (!bKnown)
            kFolders.push_back(&kFolder);
    }
}

// The folders where the loader looks for a name without a slash needed by
// kClosure[iImporter], in its order; a null entry stands for the loader's cache, which is
// asked only when the search comes to it.
void Candidates(const std::vector<ClosureEntry>& kClosure, int iImporter, LoaderState& kState,
    std::vector<const std::string*>& kFolders)
{
    const ClosureEntry& kImporter = kClosure[static_cast<size_t>(iImporter)];
    kState.m_kFolders.Trim();
    if (!kImporter.Imports().m_bHasRunPath)
    {
        // The older run paths of the importer and of each library that brought it in,
        // up to the plugin, the engine library that loads it and the program.
        for (int i = iImporter; i >= 0; i = kClosure[static_cast<size_t>(i)].m_iImporter)
        {
            const ClosureEntry& kEntry = kClosure[static_cast<size_t>(i)];
            if (kEntry.Imports().m_bHasRPath)
                AddUnique(kState.m_kFolders.Get(kEntry.Imports().m_kRPath, ":",
                              kEntry.m_kOrigin),
                    kFolders);
        }
        for (const LoadedObject* pkObject :
            {kState.m_kLoaded.Caller(), kState.m_kLoaded.Program()})
        {
            if (pkObject && pkObject->m_kImports.m_bHasRPath)
                AddUnique(kState.m_kFolders.Get(pkObject->m_kImports.m_kRPath, ":",
                              pkObject->m_kOrigin),
                    kFolders);
        }
    }
    const LoadedObject* pkProgram = kState.m_kLoaded.Program();
    if (!s_kStartupLibraryPath.empty())
        AddUnique(kState.m_kFolders.Get(s_kStartupLibraryPath, ":;",
                      pkProgram ? pkProgram->m_kOrigin : std::string()),
            kFolders);
    if (kImporter.Imports().m_bHasRunPath)
        AddUnique(kState.m_kFolders.Get(kImporter.Imports().m_kRunPath, ":",
                      kImporter.m_kOrigin),
            kFolders);
    kFolders.push_back(0);
    if (!kImporter.Imports().m_bNoDefaultLibraries)
    {
        for (const std::string& kFolder : DefaultFolders())
            kFolders.push_back(&kFolder);
    }
}

// The file that the loader's cache gives for kName, needed by kImporter, or null. A
// library without default folders takes no file in them from the cache.
const std::string* CachedFile(const std::string& kName, const ClosureEntry& kImporter,
    LoaderState& kState)
{
    const std::string* pkCached = kState.m_kCache.Find(kName);
    if (pkCached && kImporter.Imports().m_bNoDefaultLibraries)
    {
        for (const std::string& kFolder : DefaultFolders())
        {
            if (pkCached->compare(0, kFolder.size() + 1, kFolder + "/") == 0)
                return 0;
        }
    }
    return pkCached;
}

// Searches for kName, needed by kClosure[iImporter], as the loader would, and checks the
// file it would take. SEARCH_FOUND fills kFound; SEARCH_FAULT gives the file and its
// fault in kFault; SEARCH_NOT_FOUND gives in kFault the files passed over for their class
// or machine, if any. With bTrustKept, a file for which a sound verdict is kept and that
// is not loaded yet is taken by that verdict without a look at it now: the look right
// before it is loaded tells whether it is still that file.
SearchResult Search(const std::string& kName, const std::vector<ClosureEntry>& kClosure,
    int iImporter, LoaderState& kState, bool bTrustKept, ClosureEntry& kFound,
    std::string& kFault)
{
    if (kState.m_kLoaded.HasName(kName))
        return SEARCH_LOADED;
    kFault.clear();
    const bool bPath = kName.find('/') != std::string::npos;
    std::vector<const std::string*> kFolders;
    kFolders.reserve(8);
    if (!bPath)
        Candidates(kClosure, iImporter, kState, kFolders);
    std::string& kFile = kState.m_kCandidate;
    for (size_t st = 0; st < (bPath ? 1 : kFolders.size()); ++st)
    {
        if (bPath)
            kFile = kName;
        else if (!kFolders[st])
        {
            const std::string* pkCached =
                CachedFile(kName, kClosure[static_cast<size_t>(iImporter)], kState);
            if (!pkCached)
                continue;
            kFile = *pkCached;
        }
        else if (kFolders[st]->empty())
            kFile = kName;
        else
        {
            kFile = *kFolders[st];
            kFile += '/';
            kFile += kName;
        }
        const auto kTake = [&](const struct stat& kChecked, const VerdictPointer& pkVerdict) {
            kFound.m_kName = kName;
            kFound.m_kPath = kFile;
            kFound.m_kOrigin = Origin(kFile);
            kFound.m_pkVerdict = pkVerdict;
            kFound.m_kState = kChecked;
            kFound.m_iImporter = iImporter;
            return SEARCH_FOUND;
        };
        if (bTrustKept)
        {
            const auto* pkKept = kState.m_kVerdicts.Find(kFile);
            if (pkKept && pkKept->second->m_bSound && !kState.m_kLoaded.HasFile(pkKept->first))
            {
                kFound.m_bKeptState = true;
                return kTake(pkKept->first, pkKept->second);
            }
        }
        // The loader goes on past a file that it cannot open, as it does past one of
        // another class or machine. A file that is loaded already it takes as it is.
        struct stat kNamed;
        if (stat(kFile.c_str(), &kNamed) != 0)
            continue;
        if (kState.m_kLoaded.HasFile(kNamed))
            return SEARCH_LOADED;
        struct stat kChecked;
        VerdictPointer pkVerdict;
        const FileCheck eCheck =
            CheckFile(kFile, &kNamed, kState.m_kVerdicts, kChecked, pkVerdict);
        if (eCheck == FILE_NOT_OPENED)
            continue;
        if (eCheck == FILE_SOUND)
            return kTake(kChecked, pkVerdict);
        if (!pkVerdict->m_kImports.m_bOtherTarget)
        {
            kFault = "\"" + kFile + "\": " + pkVerdict->m_kReason;
            return SEARCH_FAULT;
        }
        kFault += (kFault.empty() ? "\"" : "; \"") + kFile + "\": " + pkVerdict->m_kReason;
    }
    return SEARCH_NOT_FOUND;
}

// Walks the libraries that the plugin kClosure[0] needs, and those that they need in
// turn, breadth first as the loader maps them; a name is looked for once. True when no
// file that the loader would map fails its checks; otherwise kReason names each that
// does. kOtherTarget gives, for each import found nowhere but in files of another class
// or machine, its name and what those files are.
bool CheckImports(std::vector<ClosureEntry>& kClosure, LoaderState& kState, bool bTrustKept,
    std::string& kReason, std::vector<std::pair<std::string, std::string>>& kOtherTarget)
{
    kState.m_kLoaded.Update(reinterpret_cast<const void*>(&VoOpenSharedLibrary));
    std::vector<const std::string*> kSeen;  // a handful of names: a list serves
    kSeen.reserve(16);
    std::string kFaults;
    for (size_t st = 0; st < kClosure.size(); ++st)
    {
        // Held: the closure grows in the loop.
        const VerdictPointer pkVerdict = kClosure[st].m_pkVerdict;
        for (const std::string& kName : pkVerdict->m_kImports.m_kNeeded)
        {
            bool bSeen = false;
            for (const std::string* pkSeen : kSeen)
                bSeen = bSeen || *pkSeen == kName;
            if (bSeen)
                continue;
            kSeen.push_back(&kName);
            ClosureEntry kFound;
            std::string kFault;
            const SearchResult eResult = Search(kName, kClosure, static_cast<int>(st), kState,
                bTrustKept, kFound, kFault);
            if (eResult == SEARCH_LOADED || (eResult == SEARCH_NOT_FOUND && kFault.empty()))
                continue;
            if (eResult == SEARCH_FOUND)
            {
                kClosure.push_back(std::move(kFound));
                continue;
            }
            const std::string kWhich =
                ImportName(kName, kClosure, static_cast<int>(st)) + ", ";
            if (eResult == SEARCH_FAULT)
                kFaults += (kFaults.empty() ? "" : "; ") + kWhich + kFault;
            else
                kOtherTarget.emplace_back(kName, kWhich + kFault);
        }
    }
    kReason = kFaults;
    return kFaults.empty();
}
}

namespace
{
// Checks the library file at kPath and what it imports, then has the loader load them;
// see VoOpenSharedLibrary. bStale is set, with nothing loaded, when a file taken by a
// kept verdict (bTrustKept) was found changed right before it was to be loaded.
VoSharedLibrary* OpenChecked(const std::string& kPath, bool bTrustKept, std::string& kReason,
    bool& bStale)
{
    std::vector<ClosureEntry> kClosure;
    kClosure.reserve(4);
    kClosure.emplace_back();
    kClosure[0].m_kPath = kPath;
    kClosure[0].m_kOrigin = Origin(kPath);
    kClosure[0].m_iImporter = -1;
    std::vector<std::pair<std::string, std::string>> kOtherTarget;
    {
        LoaderState& kState = State();
        std::lock_guard<std::mutex> kGuard(kState.m_kLock);
        if (CheckFile(kPath, 0, kState.m_kVerdicts, kClosure[0].m_kState,
                kClosure[0].m_pkVerdict) != FILE_SOUND)
        {
            kReason = kClosure[0].m_pkVerdict->m_kReason;
            return 0;
        }
        // What it imports is checked the same way, in the files where the loader will
        // find it, before the loader maps any of them.
        if (!CheckImports(kClosure, kState, bTrustKept, kReason, kOtherTarget))
            return 0;
    }

    // The loader is handed the name, not the checked descriptor (as /proc/self/fd/N):
    // the loader takes a library's $ORIGIN from the name it was given, so the imports
    // that a plugin finds beside itself would be searched in /proc/self/fd, and it knows
    // loaded libraries by that name, so a later file opened under the same descriptor
    // number would get the library loaded before it. Each name is confirmed to lead to
    // the checked file, unchanged, right before the loader opens it; only a replacement
    // in the moment between the two goes unseen. The imports are loaded first, each by
    // the path of the file checked, the most deeply imported first: the loader then
    // finds each loaded under the name that its importer needs (its soname) and does not
    // open it again in the middle of loading the plugin. They are unloaded again once the
    // plugin holds them, or has failed.
    std::vector<void*> kImports;
    void* pvLibrary = 0;
    for (size_t st = kClosure.size(); st-- > 0;)
    {
        struct stat kNow;
        if (stat(kClosure[st].m_kPath.c_str(), &kNow) != 0 ||
            !SameFile(kNow, kClosure[st].m_kState))
        {
            for (void* pvImport : kImports)
                dlclose(pvImport);
            if (kClosure[st].m_bKeptState)
            {
                bStale = true;
                return 0;
            }
            kReason = (st ? Label(kClosure, st) + ": " : std::string()) +
                "the file changed or was replaced while it was checked";
            return 0;
        }
        void* pvLoaded = dlopen(kClosure[st].m_kPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (st == 0)
            pvLibrary = pvLoaded;
        else if (pvLoaded)
            kImports.push_back(pvLoaded);
    }
    if (!pvLibrary)
        kReason = LastError("dlopen failed");
    for (void* pvImport : kImports)
        dlclose(pvImport);
    if (!pvLibrary)
    {
        // The loader says of an import found only in files of another class or machine
        // that it cannot be found: what was found is said instead.
        std::string kFound;
        bool bNamed = false;
        for (const auto& kImport : kOtherTarget)
        {
            kFound += (kFound.empty() ? "" : "; ") + kImport.second;
            bNamed = bNamed ||
                kReason.compare(0, kImport.first.size() + 2, kImport.first + ": ") == 0;
        }
        if (bNamed)
            kReason = kFound;
        else if (!kFound.empty())
            kReason += "; " + kFound;
    }
    return static_cast<VoSharedLibrary*>(pvLibrary);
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
    // The imports checked before are first taken by their kept verdicts; when one of them
    // is no longer the file it was, every file is looked at afresh.
    bool bStale = false;
    VoSharedLibrary* pkLibrary = OpenChecked(kPath, true, kReason, bStale);
    if (bStale)
        pkLibrary = OpenChecked(kPath, false, kReason, bStale);
    return pkLibrary;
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
