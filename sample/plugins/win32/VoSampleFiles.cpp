/*
 * Answers the walk in ForEachFile through the wide-character Windows calls. Only the start
 * directory is converted from the code page; names found below it stay UTF-16. Directory
 * identities and the nature of links both come from opening the target, while plain entries are
 * judged by the attributes that the listing already gives.
 */
#include "../VoSampleFiles.h"

#include <windows.h>

namespace
{
// The attributes of what kPath leads to, links followed; false when it cannot be opened
// (a dangling link among them).
bool TargetInformation(const VoSample::Path& kPath, BY_HANDLE_FILE_INFORMATION& kInformation)
{
    // Backup semantics open a directory; without FILE_FLAG_OPEN_REPARSE_POINT a link is
    // opened as what it leads to.
    HANDLE hFile =
        CreateFileW(kPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    BOOL bKnown = GetFileInformationByHandle(hFile, &kInformation);
    CloseHandle(hFile);
    return bKnown != 0;
}
}

bool VoSample::GetDirectoryIdentity(const Path& kDirectory,
    std::pair<uint64_t, uint64_t>& kIdentity)
{
    BY_HANDLE_FILE_INFORMATION kInformation;
    if (!TargetInformation(kDirectory, kInformation) ||
        !(kInformation.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The index comes as two 32-bit halves: high 1 and low 2 give 0x100000002. The high half is
    // widened first, because a 32-bit value cannot be shifted by 32.
    kIdentity = std::make_pair(static_cast<uint64_t>(kInformation.dwVolumeSerialNumber),
        (static_cast<uint64_t>(kInformation.nFileIndexHigh) << 32) |
            kInformation.nFileIndexLow);
    return true;
}

VoSample::Path VoSample::SystemPath(const char* pcText)
{
    if (!pcText || !*pcText)
        return Path();
    // Length -1 counts the terminating null too, so "abc" gives 4; a byte that the code page
    // cannot convert gives 0.
    int iLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pcText, -1, 0, 0);
    if (iLength <= 0)
        return Path();
    Path kWide(static_cast<size_t>(iLength), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pcText, -1, &kWide[0], iLength) !=
        iLength)
        return Path();
    // Drops the counted null, 4 to 3 for "abc", or it would stand inside every path joined to this
    // one.
    kWide.resize(static_cast<size_t>(iLength - 1));
    return kWide;
}

std::vector<VoSample::Entry> VoSample::ListDirectory(const Path& kDirectory)
{
    std::vector<Entry> kEntries;
    WIN32_FIND_DATAW kData;
    HANDLE hFind = FindFirstFileW(Join(kDirectory, L"*").c_str(), &kData);
    if (hFind == INVALID_HANDLE_VALUE)
        return kEntries;
    // FindFirstFileW has already filled kData with the first entry, so the body runs before
    // FindNextFileW; a continue still reaches that call.
    do
    {
        const Path kName = kData.cFileName;
        if (kName == L"." || kName == L"..")
            continue;
        Entry kEntry = {Join(kDirectory, kName), false, false};
        // A link is what it leads to; one that leads nowhere is neither.
        DWORD uiAttributes = kData.dwFileAttributes;
        BY_HANDLE_FILE_INFORMATION kInformation;
        bool bKnown = true;
        // Other entries need no handle opened, as their listed attributes are their own.
        if (uiAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        {
            bKnown = TargetInformation(kEntry.m_kPath, kInformation);
            uiAttributes = kInformation.dwFileAttributes;
        }
        if (bKnown)
        {
            kEntry.m_bDirectory = (uiAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            kEntry.m_bRegularFile =
                !kEntry.m_bDirectory && !(uiAttributes & FILE_ATTRIBUTE_DEVICE);
        }
        kEntries.push_back(kEntry);
    } while (FindNextFileW(hFind, &kData));
    FindClose(hFind);
    return kEntries;
}

bool VoSample::ReadText(const Path& kPath, std::string& kText)
{
    return ReadOpenFile(_wfopen(kPath.c_str(), L"r"), kText);
}
