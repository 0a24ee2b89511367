/*
 * Reads a directory's identity through a handle opened on it, and converts code page text to the
 * wide characters that Windows paths hold.
 */
#include "../VoSampleFiles.h"

#include <windows.h>

bool VoSample::GetDirectoryIdentity(const std::filesystem::path& kDirectory,
    std::pair<uint64_t, uint64_t>& kIdentity)
{
    // Backup semantics open a directory; without FILE_FLAG_OPEN_REPARSE_POINT a link is
    // opened as what it leads to.
    HANDLE hDirectory = CreateFileW(kDirectory.c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (hDirectory == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION kInformation;
    BOOL bKnown = GetFileInformationByHandle(hDirectory, &kInformation);
    CloseHandle(hDirectory);
    if (!bKnown || !(kInformation.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The high half of the index goes above the low 32 bits: high 1 and low 2 give 0x100000002.
    kIdentity = std::make_pair(static_cast<uint64_t>(kInformation.dwVolumeSerialNumber),
        (static_cast<uint64_t>(kInformation.nFileIndexHigh) << 32) |
            kInformation.nFileIndexLow);
    return true;
}

std::filesystem::path VoSample::SystemPath(const char* pcText)
{
    if (!pcText || !*pcText)
        return std::filesystem::path();
    // Length -1 makes the count include the terminating null, so "abc" gives 4; 0 means the text
    // does not convert.
    int iLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pcText, -1, 0, 0);
    if (iLength <= 0)
        return std::filesystem::path();
    std::wstring kWide(static_cast<size_t>(iLength), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pcText, -1, &kWide[0], iLength) !=
        iLength)
        return std::filesystem::path();
    // Drops the terminator, which would otherwise stay in the path as a character: 4 becomes 3.
    kWide.resize(static_cast<size_t>(iLength - 1));
    return std::filesystem::path(kWide);
}
