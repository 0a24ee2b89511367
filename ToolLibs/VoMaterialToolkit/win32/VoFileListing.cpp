#include "VoFileListing.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace
{
// The longest text, in UTF-16 units with its NUL, that is converted here: final paths.
const int WIDE_LIMIT = 1024;

// The size of an entry's name: MAX_PATH bytes, NUL included.
const size_t NAME_SIZE = MAX_PATH;

UINT ActualCodePage(UINT uiCodePage)
{
    return uiCodePage == CP_ACP ? GetACP() : uiCodePage == CP_OEMCP ? GetOEMCP() : uiCodePage;
}

// UTF-8 and GB18030 hold every character: they take neither the best-fit flag nor a
// default character, and WC_ERR_INVALID_CHARS makes them refuse an unpaired surrogate.
bool TakesDefaultCharacter(UINT uiCodePage)
{
    uiCodePage = ActualCodePage(uiCodePage);
    return uiCodePage != CP_UTF8 && uiCodePage != 54936;
}

// Converts iUnits units of pwText (-1: up to and with its NUL, which must then lie within
// WIDE_LIMIT units) to uiCodePage into pcText, iSize bytes. Answers the bytes written; 0
// when they do not fit or some character was not converted exactly: replaced by the
// default character, fitted to a look-alike, or not the same when converted back.
int ToCodePage(UINT uiCodePage, const WCHAR* pwText, int iUnits, char* pcText, int iSize)
{
    const int iTextUnits = iUnits < 0 ? static_cast<int>(wcslen(pwText)) + 1 : iUnits;
    if (iTextUnits > WIDE_LIMIT)
        return 0;
    const bool bDefault = TakesDefaultCharacter(uiCodePage);
    BOOL bDefaultUsed = FALSE;
    int iBytes =
        WideCharToMultiByte(uiCodePage, bDefault ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS,
            pwText, iTextUnits, pcText, iSize, 0, bDefault ? &bDefaultUsed : 0);
    if (iBytes <= 0 || bDefaultUsed)
        return 0;
    WCHAR awBack[WIDE_LIMIT];
    int iBack = MultiByteToWideChar(uiCodePage, MB_ERR_INVALID_CHARS, pcText, iBytes, awBack,
        WIDE_LIMIT);
    if (iBack != iTextUnits || memcmp(awBack, pwText, iTextUnits * sizeof(WCHAR)) != 0)
        return 0;
    return iBytes;
}

// The length of the character at pwText[st]: 2 for a surrogate pair, else 1.
size_t CharacterUnits(const WCHAR* pwText, size_t st)
{
    return pwText[st] >= 0xD800 && pwText[st] <= 0xDBFF && pwText[st + 1] >= 0xDC00 &&
            pwText[st + 1] <= 0xDFFF
        ? 2
        : 1;
}

// Converts pcPath from the A functions' code page to UTF-16 in awPath; false when it does
// not convert or fit.
bool ToWide(const char* pcPath, WCHAR (&awPath)[MAX_PATH])
{
    return MultiByteToWideChar(VoGetFileApiCodePage(), MB_ERR_INVALID_CHARS, pcPath, -1,
               awPath, MAX_PATH) > 0;
}

// A walk's listing: the system's search handle, the UTF-16 pattern it was opened with,
// and the name of the entry last delivered, from which a directory whose name the code
// page cannot hold is listed.
struct WideListing
{
    HANDLE m_hFind;
    size_t m_stDirectory;  // the units of m_awPattern that name the directory
    WCHAR m_awPattern[MAX_PATH];
    WCHAR m_awCurrent[MAX_PATH];
};

void Deliver(const WIN32_FIND_DATAW& kFound, WideListing* pkListing, VoListedEntry* pkEntry)
{
    pkEntry->dwFileAttributes = kFound.dwFileAttributes;
    pkEntry->ftCreationTime = kFound.ftCreationTime;
    pkEntry->ftLastAccessTime = kFound.ftLastAccessTime;
    pkEntry->ftLastWriteTime = kFound.ftLastWriteTime;
    pkEntry->nFileSizeHigh = kFound.nFileSizeHigh;
    pkEntry->nFileSizeLow = kFound.nFileSizeLow;
    pkEntry->dwReserved0 = kFound.dwReserved0;
    pkEntry->dwReserved1 = kFound.dwReserved1;
    // The short name is no part of any path a walk makes.
    pkEntry->cAlternateFileName[0] = '\0';
    // cFileName holds at most MAX_PATH units with its NUL.
    memcpy(pkListing->m_awCurrent, kFound.cFileName, sizeof(pkListing->m_awCurrent));
    pkListing->m_awCurrent[MAX_PATH - 1] = L'\0';
    VoSetEntryName(VoGetFileApiCodePage(), pkListing->m_awCurrent, *pkEntry);
}

// The errors of a listing that finds nothing there to list: no such file, directory,
// drive or share, a name that cannot be one, or nothing that matches the pattern.
bool IsNothingToList(DWORD uiError)
{
    switch (uiError)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return true;
    default: return false;
    }
}

// Writes why a directory that is there cannot be listed into acFault: the code of
// uiError, then the system's message on one line (cut where the field ends).
void DescribeListingFault(DWORD uiError, char (&acFault)[96])
{
    char acMessage[256];
    DWORD uiLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        0, uiError, 0, acMessage, sizeof(acMessage), 0);
    if (uiLength >= sizeof(acMessage))
        uiLength = 0;
    while (uiLength > 0 && strchr("\r\n ", acMessage[uiLength - 1]))
        --uiLength;
    acMessage[uiLength] = '\0';
    for (char* pc = acMessage; *pc; ++pc)
    {
        if (*pc == '\r' || *pc == '\n')
            *pc = ' ';
    }
    snprintf(acFault, sizeof(acFault), "it cannot be listed (error %u): %s",
        static_cast<unsigned int>(uiError),
        acMessage[0] ? acMessage : "the system gives no reason");
}

// Opens what pcPath leads to for questions about it, not for reading: backup semantics
// let CreateFileW open a directory, and without FILE_FLAG_OPEN_REPARSE_POINT it opens
// what a link leads to. The empty path is the current directory.
HANDLE OpenWideToAsk(const WCHAR* pwPath)
{
    return CreateFileW(pwPath[0] ? pwPath : L".", 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, 0);
}

HANDLE OpenToAsk(const char* pcPath)
{
    WCHAR awPath[MAX_PATH];
    if (!ToWide(pcPath, awPath))
        return INVALID_HANDLE_VALUE;
    return OpenWideToAsk(awPath);
}

bool IdentityOf(HANDLE hFile, VoFileIdentity& kIdentity)
{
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

// Opens the listing of the UTF-16 pattern awPattern, whose last part follows its last
// separator, and delivers the first entry.
HANDLE OpenWide(const WCHAR* pwPattern, VoListedEntry* pkEntry)
{
    WideListing* pkListing = static_cast<WideListing*>(calloc(1, sizeof(WideListing)));
    if (!pkListing)
    {
        DescribeListingFault(ERROR_NOT_ENOUGH_MEMORY, pkEntry->m_acListingFault);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    wcscpy(pkListing->m_awPattern, pwPattern);
    const WCHAR* pwLast = pkListing->m_awPattern;
    for (const WCHAR* pw = pkListing->m_awPattern; *pw; ++pw)
    {
        if (*pw == L'\\' || *pw == L'/')
            pwLast = pw + 1;
    }
    pkListing->m_stDirectory = static_cast<size_t>(pwLast - pkListing->m_awPattern);
    WIN32_FIND_DATAW kFound;
    pkListing->m_hFind = FindFirstFileW(pkListing->m_awPattern, &kFound);
    if (pkListing->m_hFind == INVALID_HANDLE_VALUE)
    {
        DWORD uiError = GetLastError();
        if (!IsNothingToList(uiError))
            DescribeListingFault(uiError, pkEntry->m_acListingFault);
        free(pkListing);
        SetLastError(uiError);
        return INVALID_HANDLE_VALUE;
    }
    Deliver(kFound, pkListing, pkEntry);
    return pkListing;
}
}

UINT VoGetFileApiCodePage()
{
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

bool VoSetEntryName(UINT uiCodePage, const WCHAR* pwName, VoListedEntry& kEntry)
{
    kEntry.m_acNameFault[0] = '\0';
    kEntry.m_acShownName[0] = '\0';
    kEntry.m_bLeadsElsewhere = wcspbrk(pwName, L"\\/") != 0;
    const size_t stUnits = wcslen(pwName);
    if (!kEntry.m_bLeadsElsewhere && stUnits < NAME_SIZE &&
        ToCodePage(uiCodePage, pwName, -1, kEntry.cFileName, static_cast<int>(NAME_SIZE)) > 0)
        return true;

    const unsigned int uiShownPage = ActualCodePage(uiCodePage);
    if (stUnits >= NAME_SIZE)
    {
        // No listing delivers such a name; the stand-in is its first characters, and so
        // is the name shown.
        snprintf(kEntry.m_acNameFault, sizeof(kEntry.m_acNameFault),
            "its name has %u UTF-16 units, more than %u", static_cast<unsigned int>(stUnits),
            static_cast<unsigned int>(NAME_SIZE - 1));
        for (size_t st = 0; st + 1 < NAME_SIZE; ++st)
            kEntry.cFileName[st] = pwName[st] < 0x80 ? static_cast<char>(pwName[st]) : '?';
        kEntry.cFileName[NAME_SIZE - 1] = '\0';
        memcpy(kEntry.m_acShownName, kEntry.cFileName, NAME_SIZE);
        return false;
    }

    // The stand-in, one character at a time, and where each character starts in it, and
    // the name shown. A character takes at most four bytes in any code page, and at most
    // ten shown ("<U+10FFFF>"): eight for each of its units.
    char acStandIn[NAME_SIZE * 4];
    size_t astStart[NAME_SIZE];
    size_t stCharacters = 0;
    size_t stLength = 0;
    size_t stShown = 0;
    bool bEveryCharacter = true;
    for (size_t st = 0; st < stUnits;)
    {
        const size_t stCharacterUnits = CharacterUnits(pwName, st);
        astStart[stCharacters++] = stLength;
        const bool bSeparator = pwName[st] == L'\\' || pwName[st] == L'/';
        int iBytes = ToCodePage(uiCodePage, pwName + st, static_cast<int>(stCharacterUnits),
            acStandIn + stLength, 4);
        if (iBytes > 0)
        {
            stLength += static_cast<size_t>(iBytes);
        }
        else
        {
            acStandIn[stLength++] = '?';
            bEveryCharacter = false;
        }
        if (iBytes > 0 && !bSeparator)
        {
            memcpy(kEntry.m_acShownName + stShown, acStandIn + stLength - iBytes,
                static_cast<size_t>(iBytes));
            stShown += static_cast<size_t>(iBytes);
        }
        else
        {
            unsigned int uiPoint = pwName[st];
            if (stCharacterUnits == 2)
                uiPoint = 0x10000 + ((uiPoint - 0xD800) << 10) + (pwName[st + 1] - 0xDC00);
            stShown += static_cast<size_t>(snprintf(kEntry.m_acShownName + stShown,
                sizeof(kEntry.m_acShownName) - stShown, "<U+%04X>", uiPoint));
        }
        st += stCharacterUnits;
    }
    acStandIn[stLength] = '\0';
    kEntry.m_acShownName[stShown] = '\0';

    if (kEntry.m_bLeadsElsewhere)
    {
        snprintf(kEntry.m_acNameFault, sizeof(kEntry.m_acNameFault),
            "its name holds a separator ('\\' or '/'), so a path holding it would lead to "
            "another entry");
    }
    else if (!bEveryCharacter)
    {
        snprintf(kEntry.m_acNameFault, sizeof(kEntry.m_acNameFault),
            "its name holds characters that code page %u cannot hold", uiShownPage);
    }
    else if (stLength >= NAME_SIZE)
    {
        snprintf(kEntry.m_acNameFault, sizeof(kEntry.m_acNameFault),
            "its name takes %u bytes in code page %u, more than %u",
            static_cast<unsigned int>(stLength), uiShownPage,
            static_cast<unsigned int>(NAME_SIZE - 1));
    }
    else
    {
        snprintf(kEntry.m_acNameFault, sizeof(kEntry.m_acNameFault),
            "its name does not convert to code page %u and back unchanged", uiShownPage);
    }

    // Where the stand-in does not fit, its end is kept, since it holds the extension.
    if (stLength < NAME_SIZE)
    {
        memcpy(kEntry.cFileName, acStandIn, stLength + 1);
        return false;
    }
    size_t stFirst = 0;
    while (stLength - astStart[stFirst] > NAME_SIZE - 1 - 3)
        ++stFirst;
    memcpy(kEntry.cFileName, "...", 3);
    memcpy(kEntry.cFileName + 3, acStandIn + astStart[stFirst],
        stLength - astStart[stFirst] + 1);
    return false;
}

HANDLE VoFindFirstFileBelow(HANDLE, const char*, const char* pcFileName, const char*,
    VoListedEntry* pkEntry)
{
    if (!pkEntry)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    pkEntry->m_acListingFault[0] = '\0';
    WCHAR awPattern[MAX_PATH];
    if (!pcFileName || !ToWide(pcFileName, awPattern))
    {
        // A path the code page cannot convert may still stand for a directory that is
        // there: it is not taken for nothing to list.
        if (pcFileName)
        {
            snprintf(pkEntry->m_acListingFault, sizeof(pkEntry->m_acListingFault),
                "its path does not convert from code page %u to UTF-16 within %u units",
                ActualCodePage(VoGetFileApiCodePage()),
                static_cast<unsigned int>(MAX_PATH - 1));
        }
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return OpenWide(awPattern, pkEntry);
}

HANDLE VoFindFirstFileInEntry(HANDLE hParent, const char*, VoListedEntry* pkEntry)
{
    if (!pkEntry || !hParent || hParent == INVALID_HANDLE_VALUE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    pkEntry->m_acListingFault[0] = '\0';
    const WideListing* pkParent = static_cast<const WideListing*>(hParent);
    const size_t stName = wcslen(pkParent->m_awCurrent);
    const size_t stUnits = pkParent->m_stDirectory + stName + 2;
    if (stUnits >= MAX_PATH)
    {
        snprintf(pkEntry->m_acListingFault, sizeof(pkEntry->m_acListingFault),
            "its search pattern would have %u UTF-16 units, more than %u",
            static_cast<unsigned int>(stUnits), static_cast<unsigned int>(MAX_PATH - 1));
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    WCHAR awPattern[MAX_PATH];
    memcpy(awPattern, pkParent->m_awPattern, pkParent->m_stDirectory * sizeof(WCHAR));
    memcpy(awPattern + pkParent->m_stDirectory, pkParent->m_awCurrent, stName * sizeof(WCHAR));
    memcpy(awPattern + pkParent->m_stDirectory + stName, L"\\*", 3 * sizeof(WCHAR));
    return OpenWide(awPattern, pkEntry);
}

BOOL VoFindNextFile(HANDLE hFindFile, VoListedEntry* pkEntry)
{
    if (!pkEntry || !hFindFile || hFindFile == INVALID_HANDLE_VALUE)
        return FALSE;
    WideListing* pkListing = static_cast<WideListing*>(hFindFile);
    WIN32_FIND_DATAW kFound;
    if (!FindNextFileW(pkListing->m_hFind, &kFound))
        return FALSE;
    Deliver(kFound, pkListing, pkEntry);
    return TRUE;
}

BOOL VoFindClose(HANDLE hFindFile)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE)
        return FALSE;
    WideListing* pkListing = static_cast<WideListing*>(hFindFile);
    BOOL bClosed = FindClose(pkListing->m_hFind);
    free(pkListing);
    return bClosed;
}

bool VoGetListedDirectoryIdentity(HANDLE hFindFile, const char*, VoFileIdentity& kIdentity)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE)
        return false;
    const WideListing* pkListing = static_cast<const WideListing*>(hFindFile);
    WCHAR awDirectory[MAX_PATH];
    memcpy(awDirectory, pkListing->m_awPattern, pkListing->m_stDirectory * sizeof(WCHAR));
    awDirectory[pkListing->m_stDirectory] = L'\0';
    return IdentityOf(OpenWideToAsk(awDirectory), kIdentity);
}

bool VoGetFileIdentity(const char* pcPath, VoFileIdentity& kIdentity)
{
    return pcPath && IdentityOf(OpenToAsk(pcPath), kIdentity);
}

bool VoGetFinalPath(const char* pcPath, char* pcFinal, size_t stFinalSize)
{
    if (!pcPath || !pcFinal || stFinalSize == 0 || stFinalSize > 0x7fffffff)
        return false;
    HANDLE hFile = OpenToAsk(pcPath);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    WCHAR awFinal[WIDE_LIMIT];
    DWORD uiUnits = GetFinalPathNameByHandleW(hFile, awFinal, WIDE_LIMIT,
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(hFile);
    if (uiUnits == 0 || uiUnits >= static_cast<DWORD>(WIDE_LIMIT))
        return false;
    return ToCodePage(VoGetFileApiCodePage(), awFinal, -1, pcFinal,
               static_cast<int>(stFinalSize)) > 0;
}
