#include "VoHostPath.h"

#include "VoHostCommandLine.h"

#include <windows.h>

VoHostPath VoSystemTextToPath(const std::string& kText)
{
    std::wstring kWide;
    return VoSystemTextToWide(kText, kWide) ? kWide : std::wstring();
}

std::string VoPathToSystemText(const VoHostPath& kPath)
{
    std::string kText;
    return VoWideToCodePage(kPath, CP_ACP, kText) ? kText : std::string();
}

size_t VoGetHostPathRootLength(const VoHostPath& kPath)
{
    const size_t stSize = kPath.size();
    if (stSize >= 2 && kPath[1] == L':')
        return stSize > 2 && VoIsHostPathSeparator(kPath[2]) ? 3 : 2;
    if (stSize >= 2 && VoIsHostPathSeparator(kPath[0]) && VoIsHostPathSeparator(kPath[1]))
    {
        // "\\server\": the share is the first name below it, as the standard library
        // of the mingw-w64 build reads it.
        size_t stAt = 2;
        while (stAt < stSize && !VoIsHostPathSeparator(kPath[stAt]))
            ++stAt;
        return stAt < stSize ? stAt + 1 : stAt;
    }
    return stSize >= 1 && VoIsHostPathSeparator(kPath[0]) ? 1 : 0;
}

VoHostPath VoGetHostAbsolutePath(const VoHostPath& kPath)
{
    // A path from a root with its drive or server is absolute already; the system
    // makes the others absolute against the working directory (of their drive).
    const size_t stRoot = VoGetHostPathRootLength(kPath);
    if (stRoot > 1 && VoIsHostPathSeparator(kPath[stRoot - 1]))
        return VoGetHostNormalPath(kPath);
    if (kPath.empty())
        return kPath;
    const DWORD dwSize = GetFullPathNameW(kPath.c_str(), 0, 0, 0);
    std::wstring kFull(dwSize, L'\0');
    const DWORD dwLength =
        dwSize == 0 ? 0 : GetFullPathNameW(kPath.c_str(), dwSize, &kFull[0], 0);
    if (dwLength == 0 || dwLength >= dwSize)
        return kPath;
    kFull.resize(dwLength);
    return VoGetHostNormalPath(kFull);
}

VoHostPath VoGetHostResolvedPath(const VoHostPath& kPath)
{
    // The watch follows no links on Windows: the absolute path names the directory,
    // without a separator after its last name.
    VoHostPath kResolved = VoGetHostAbsolutePath(kPath);
    if (kResolved.size() > VoGetHostPathRootLength(kResolved) &&
        VoIsHostPathSeparator(kResolved.back()))
        kResolved.pop_back();
    return kResolved;
}

bool VoIsHostDirectory(const VoHostPath& kPath)
{
    // Not _wstat64, which refuses a separator after a directory's name.
    const DWORD dwAttributes = GetFileAttributesW(kPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES &&
        (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool VoListHostDirectory(const VoHostPath& kPath, std::vector<VoHostPath>& kNames)
{
    WIN32_FIND_DATAW kFound;
    HANDLE hFind = FindFirstFileW(VoAppendHostPath(kPath, L"*").c_str(), &kFound);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    do
    {
        const std::wstring kName = kFound.cFileName;
        if (kName != L"." && kName != L"..")
            kNames.push_back(kName);
    } while (FindNextFileW(hFind, &kFound));
    FindClose(hFind);
    return true;
}
