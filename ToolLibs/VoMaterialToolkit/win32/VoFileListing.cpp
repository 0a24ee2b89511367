#include "VoFileListing.h"

namespace
{
// Opens what pcPath leads to for questions about it, not for reading: backup semantics
// let CreateFileA open a directory, and without FILE_FLAG_OPEN_REPARSE_POINT it opens
// what a link leads to. The empty path is the current directory.
HANDLE OpenToAsk(const char* pcPath)
{
    return CreateFileA(pcPath[0] ? pcPath : ".", 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, 0);
}
}

bool VoGetFileIdentity(const char* pcPath, VoFileIdentity& kIdentity)
{
    if (!pcPath)
        return false;
    HANDLE hFile = OpenToAsk(pcPath);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION kInformation;
    BOOL bKnown = GetFileInformationByHandle(hFile, &kInformation);
    CloseHandle(hFile);
    if (!bKnown)
        return false;
    kIdentity.m_uiVolume = kInformation.dwVolumeSerialNumber;
    kIdentity.m_uiIndexHigh = kInformation.nFileIndexHigh;
    kIdentity.m_uiIndexLow = kInformation.nFileIndexLow;
    return true;
}

bool VoGetFinalPath(const char* pcPath, char* pcFinal, size_t stFinalSize)
{
    if (!pcPath || !pcFinal || stFinalSize == 0 || stFinalSize > 0x7fffffff)
        return false;
    HANDLE hFile = OpenToAsk(pcPath);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD uiLength = GetFinalPathNameByHandleA(hFile, pcFinal, static_cast<DWORD>(stFinalSize),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(hFile);
    return uiLength != 0 && uiLength < stFinalSize;
}
