#include "VoWin32FileFinder.h"

#include <VoFileListing.h>

#include <new>
#include <string.h>

namespace
{
const unsigned int RECORD_CAPACITY = 50;
const unsigned int RECORD_GROWTH = 50;

// The largest capacity the record array reaches, RECORD_GROWTH slots at a time, within
// its 16-bit limit: 65,500.
const unsigned int RECORD_LIMIT = (0xffff / RECORD_GROWTH) * RECORD_GROWTH;

const size_t PATH_SIZE = 260;

bool IsDotEntry(const char* pcName)
{
    return pcName[0] == '.' && (pcName[1] == '\0' || (pcName[1] == '.' && pcName[2] == '\0'));
}

// Derives the directory prefix of the entries and the search pattern from the path of
// one level. False, with neither usable, when the pattern would not fit in 259
// characters: nothing at that level can then be listed within the limit.
bool ComposeLevel(const char* strOriginalPath, size_t stLength, char (&strFilePath)[PATH_SIZE],
    char (&strPath)[PATH_SIZE])
{
    if (stLength > 0 && strOriginalPath[stLength - 1] == '\\')
    {
        if (stLength + 1 >= PATH_SIZE)
            return false;
        VoStrcpy(strFilePath, sizeof(strFilePath), strOriginalPath);
        VoStrcpy(strPath, sizeof(strPath), strOriginalPath);
        VoStrcat(strPath, sizeof(strPath), "*");
        return true;
    }

    const char* pcLastSeparator = strrchr(strOriginalPath, '\\');
    const char* pcLastPart = pcLastSeparator ? pcLastSeparator + 1 : strOriginalPath;
    if (!strchr(pcLastPart, '.'))
    {
        if (stLength + 2 >= PATH_SIZE)
            return false;
        VoStrcpy(strFilePath, sizeof(strFilePath), strOriginalPath);
        VoStrcat(strFilePath, sizeof(strFilePath), "\\");
        VoStrcpy(strPath, sizeof(strPath), strFilePath);
        VoStrcat(strPath, sizeof(strPath), "*");
        return true;
    }

    VoStrcpy(strPath, sizeof(strPath), strOriginalPath);
    size_t stPrefix = static_cast<size_t>(pcLastPart - strOriginalPath);
    VoStrncpy(strFilePath, sizeof(strFilePath), strOriginalPath, stPrefix);
    return true;
}
}

// One directory on the current path of the walk. Its identity is looked up only when a
// link below it needs to know whether it leads back here.
struct VoWin32FileFinder::WalkLevel
{
    WalkLevel(const char* pcDirectory, WalkLevel* pkParent)
        : m_pcDirectory(pcDirectory), m_pkParent(pkParent), m_eIdentity(UNKNOWN)
    {
    }

    // True when kTarget is this directory or one of the levels above it.
    bool IsOnPath(const VoFileIdentity& kTarget)
    {
        for (WalkLevel* pkLevel = this; pkLevel; pkLevel = pkLevel->m_pkParent)
        {
            if (pkLevel->m_eIdentity == UNKNOWN)
            {
                pkLevel->m_eIdentity =
                    VoGetFileIdentity(pkLevel->m_pcDirectory, pkLevel->m_kIdentity) ? KNOWN
                                                                                   : UNREACHABLE;
            }
            if (pkLevel->m_eIdentity == KNOWN && VoIsSameFile(pkLevel->m_kIdentity, kTarget))
                return true;
        }
        return false;
    }

    const char* m_pcDirectory;  // the level's directory prefix; empty for the current one
    WalkLevel* m_pkParent;
    enum { UNKNOWN, KNOWN, UNREACHABLE } m_eIdentity;
    VoFileIdentity m_kIdentity;
};

// ---- Found files ----

VoWin32FoundFile::VoWin32FoundFile() : m_uiSize(0)
{
    m_strPath[0] = '\0';
}

VoWin32FoundFile& VoWin32FoundFile::operator=(const VoWin32FoundFile& kSource)
{
    if (this != &kSource)
    {
        memcpy(m_strPath, kSource.m_strPath, sizeof(m_strPath));
        m_uiSize = kSource.m_uiSize;
        m_kLastWriteTime = kSource.m_kLastWriteTime;
    }
    return *this;
}

VoWin32FoundFile& VoWin32FoundFile::operator=(VoWin32FoundFile&& kSource)
{
    return *this = static_cast<const VoWin32FoundFile&>(kSource);
}

// ---- Finder ----

VoWin32FileFinder::VoWin32FileFinder(const char* strOriginalPath, bool bRecurse,
    const char* strExtension)
    : m_kFoundFiles(RECORD_CAPACITY, RECORD_GROWTH), m_uiIndex(0), m_bRecordLimitReached(false)
{
    Find(strOriginalPath, bRecurse, strExtension);
    ResetIterator();
}

VoWin32FileFinder::~VoWin32FileFinder()
{
    ResetIterator();
    unsigned int uiCount = m_kFoundFiles.GetFilledCount();
    for (unsigned int ui = 0; ui < uiCount; ++ui)
        delete m_kFoundFiles.RemoveAt(ui);
}

bool VoWin32FileFinder::HasMoreFiles()
{
    return m_uiIndex < m_kFoundFiles.GetFilledCount();
}

VoWin32FoundFile* VoWin32FileFinder::GetNextFile()
{
    if (!HasMoreFiles())
        return 0;
    return m_kFoundFiles.GetAt(m_uiIndex++);
}

void VoWin32FileFinder::ResetIterator()
{
    m_uiIndex = 0;
}

void VoWin32FileFinder::Find(const char* strOriginalPath, bool bRecurse,
    const char* strExtension)
{
    FindLevel(strOriginalPath, bRecurse, strExtension, 0);
}

void VoWin32FileFinder::FindLevel(const char* strOriginalPath, bool bRecurse,
    const char* strExtension, WalkLevel* pkParent)
{
    size_t stOriginalLength = strlen(strOriginalPath);
    VoAssert(strlen(strOriginalPath) < 260);
    if (stOriginalLength >= PATH_SIZE || m_bRecordLimitReached)
        return;

    char strFilePath[PATH_SIZE] = "";
    char strPath[PATH_SIZE] = "";
    if (!ComposeLevel(strOriginalPath, stOriginalLength, strFilePath, strPath))
        return;
    size_t stPrefixLength = strlen(strFilePath);
    size_t stExtensionLength = strlen(strExtension);

    WIN32_FIND_DATAA* pkData = new (std::nothrow) WIN32_FIND_DATAA;
    if (!pkData)
        return;
    HANDLE hFind = FindFirstFileA(strPath, pkData);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        delete pkData;
        return;
    }

    WalkLevel kLevel(strFilePath, pkParent);
    char strFile[PATH_SIZE];
    char strExt[PATH_SIZE];
    char strFull[PATH_SIZE];
    do
    {
        VoStrcpy(strFile, sizeof(strFile), pkData->cFileName);
        size_t stNameLength = strlen(strFile);
        bool bLink = (pkData->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;

        if (pkData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // The subdirectory's path and a backslash must fit; a cut path would list
            // some other directory.
            if (!bRecurse || IsDotEntry(strFile) ||
                stPrefixLength + stNameLength + 1 >= PATH_SIZE)
                continue;
            VoStrcpy(strFull, sizeof(strFull), strFilePath);
            VoStrcat(strFull, sizeof(strFull), strFile);
            VoStrcat(strFull, sizeof(strFull), "\\");
            if (bLink)
            {
                // Only a link can lead back up the path; a dangling one leads nowhere.
                VoFileIdentity kTarget;
                if (!VoGetFileIdentity(strFull, kTarget) || kLevel.IsOnPath(kTarget))
                    continue;
            }
            FindLevel(strFull, bRecurse, strExtension, &kLevel);
            continue;
        }

        if (stNameLength < stExtensionLength)
            continue;
        VoStrcpy(strExt, sizeof(strExt), strFile + stNameLength - stExtensionLength);
        if (VoStricmp(strExt, strExtension) != 0 || stPrefixLength + stNameLength >= PATH_SIZE)
            continue;
        VoStrcpy(strFull, sizeof(strFull), strFilePath);
        VoStrcat(strFull, sizeof(strFull), strFile);
        if (bLink)
        {
            VoFileIdentity kTarget;
            if (!VoGetFileIdentity(strFull, kTarget))
                continue;
        }
        VoReadEntryDetails(hFind, pkData);
        AddFile(strFull, pkData->nFileSizeLow, pkData->ftLastWriteTime);
    } while (!m_bRecordLimitReached && FindNextFileA(hFind, pkData));

    FindClose(hFind);
    delete pkData;
}

void VoWin32FileFinder::AddFile(const char* strFullPath, unsigned int uiSize, FILETIME kTime)
{
    if (m_bRecordLimitReached)
        return;
    if (m_kFoundFiles.GetFilledCount() >= RECORD_LIMIT)
    {
        m_bRecordLimitReached = true;
        VoLogger("VoWin32FileFinder: %u files recorded, the most it can hold; %s and the "
                 "files found after it are left out\n",
            RECORD_LIMIT, strFullPath);
        return;
    }

    VoWin32FoundFile* pkFile = new (VO_TAG("VoWin32FileFinder::AddFile")) VoWin32FoundFile;
    VoAssert(pkFile);
    if (!pkFile)
        return;
    VoStrncpy(pkFile->m_strPath, sizeof(pkFile->m_strPath), strFullPath, 259);
    pkFile->m_uiSize = uiSize;
    pkFile->m_kLastWriteTime = kTime;
    // Refused only when the slot block cannot grow; the record must not leak then.
    if (m_kFoundFiles.AddToFirstEmpty(pkFile) == ~0u)
        delete pkFile;
}
