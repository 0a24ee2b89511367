// The bounded copies and formatted prints against a model of their rules. Each input is a
// run of calls on one arena of bytes: a destination somewhere in it with a size that is
// its real room or a size beyond VO_RSIZE_MAX, and a source from the input, from the
// arena itself (overlapping the destination or not), or null. After each call the whole
// arena must equal the model's, the result must be the model's, and a violation must be
// reported exactly when the model has one.

#include "VoFuzzSupport.h"
#include "VoVsnprintfCall.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include <vector>

// The formats come from the table below, never from the input.
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"

namespace
{
const size_t ARENA_SIZE = 400;
const size_t MAX_OFFSET = 64;

enum Call
{
    STRCPY,
    STRNCPY,
    STRCAT,
    SPRINTF,
    VSNPRINTF,
    CALL_COUNT
};

// What the model expects of one call.
struct Expected
{
    std::vector<char> m_kArena;
    bool m_bViolation;
    bool m_bCheckResult;
    int m_iResult;
};

bool Overlap(const char* pcA, size_t stA, const char* pcB, size_t stB)
{
    uintptr_t uiA = reinterpret_cast<uintptr_t>(pcA);
    uintptr_t uiB = reinterpret_cast<uintptr_t>(pcB);
    return stA != 0 && stB != 0 && uiA < uiB + stB && uiB < uiA + stA;
}

// The shared opening of the three copies: a size that cannot be a buffer's writes
// nothing; a null source empties the destination. True when the copy goes on.
bool ModelCopyStart(Expected& kExpected, size_t stDest, size_t stDestSize, const char* pcSrc)
{
    if (stDestSize == 0 || stDestSize > VO_RSIZE_MAX)
    {
        kExpected.m_bViolation = true;
        return false;
    }
    if (!pcSrc)
    {
        kExpected.m_kArena[stDest] = '\0';
        kExpected.m_bViolation = true;
        return false;
    }
    return true;
}

void ModelViolation(Expected& kExpected, size_t stDest)
{
    kExpected.m_kArena[stDest] = '\0';
    kExpected.m_bViolation = true;
}

// Source offsets into the arena are read from the arena as it was before the call; the
// model writes into its own copy.
void ModelStrcpy(Expected& kExpected, const char* pcArena, size_t stDest, size_t stDestSize,
    const char* pcSrc)
{
    if (!ModelCopyStart(kExpected, stDest, stDestSize, pcSrc))
        return;
    size_t stLength = strlen(pcSrc);
    if (stLength >= stDestSize || Overlap(pcArena + stDest, stDestSize, pcSrc, stLength + 1))
        return ModelViolation(kExpected, stDest);
    memcpy(&kExpected.m_kArena[stDest], pcSrc, stLength + 1);
}

void ModelStrncpy(Expected& kExpected, const char* pcArena, size_t stDest, size_t stDestSize,
    const char* pcSrc, size_t stCount)
{
    if (!ModelCopyStart(kExpected, stDest, stDestSize, pcSrc))
        return;
    // All bits set is no count: the whole source.
    if (stCount == static_cast<size_t>(-1))
        stCount = stDestSize;
    if (stCount > VO_RSIZE_MAX)
        return ModelViolation(kExpected, stDest);
    size_t stLength = strlen(pcSrc);
    size_t stCopied = stCount < stLength ? stCount : stLength;
    if (stCopied >= stDestSize || Overlap(pcArena + stDest, stDestSize, pcSrc, stCopied))
        return ModelViolation(kExpected, stDest);
    memcpy(&kExpected.m_kArena[stDest], pcSrc, stCopied);
    kExpected.m_kArena[stDest + stCopied] = '\0';
}

void ModelStrcat(Expected& kExpected, const char* pcArena, size_t stDest, size_t stDestSize,
    const char* pcSrc)
{
    if (!ModelCopyStart(kExpected, stDest, stDestSize, pcSrc))
        return;
    size_t stHeld = strnlen(pcArena + stDest, stDestSize);
    if (stHeld == stDestSize)
        return ModelViolation(kExpected, stDest);
    size_t stLength = strlen(pcSrc);
    if (stHeld + stLength + 1 > stDestSize ||
        Overlap(pcArena + stDest, stDestSize, pcSrc, stLength + 1))
        return ModelViolation(kExpected, stDest);
    memcpy(&kExpected.m_kArena[stDest + stHeld], pcSrc, stLength + 1);
}

// The values one formatted print takes.
struct FormatValues
{
    const char* m_pcFirst;
    const char* m_pcSecond;
    int m_iNumber;
    unsigned int m_uiNumber;
    int m_iPrecision;
    char m_cChar;
};

const char* const FORMATS[] = {
    "%s",
    "%d",
    "%s%s",
    "[%5d|%-12s]",
    "%.*s",
    "100%% %u %c",
    "%s\\%s",
    "%x:%08X",
    "Parsed %u shaders!\n",
    "",
};
const size_t FORMAT_COUNT = sizeof(FORMATS) / sizeof(FORMATS[0]);

// Calls kPrint with format iFormat and the values that format reads.
template <class Print>
int WithValues(size_t stFormat, const FormatValues& kValues, Print kPrint)
{
    const char* pcFormat = FORMATS[stFormat];
    switch (stFormat)
    {
    case 0: return kPrint(pcFormat, kValues.m_pcFirst);
    case 1: return kPrint(pcFormat, kValues.m_iNumber);
    case 2: return kPrint(pcFormat, kValues.m_pcFirst, kValues.m_pcSecond);
    case 3: return kPrint(pcFormat, kValues.m_iNumber, kValues.m_pcFirst);
    case 4: return kPrint(pcFormat, kValues.m_iPrecision, kValues.m_pcFirst);
    case 5: return kPrint(pcFormat, kValues.m_uiNumber, kValues.m_cChar);
    case 6: return kPrint(pcFormat, kValues.m_pcFirst, kValues.m_pcSecond);
    case 7: return kPrint(pcFormat, kValues.m_uiNumber, kValues.m_uiNumber);
    case 8: return kPrint(pcFormat, kValues.m_uiNumber);
    default: return kPrint(pcFormat);
    }
}

// The whole text of a format with its values, from the C library with room to spare.
std::vector<char> FullText(size_t stFormat, const FormatValues& kValues)
{
    std::vector<char> kText;
    WithValues(stFormat, kValues, [&](const char* pcFormat, auto... values) {
        int iLength = snprintf(0, 0, pcFormat, values...);
        kText.resize(static_cast<size_t>(iLength) + 1);
        return snprintf(kText.data(), kText.size(), pcFormat, values...);
    });
    kText.pop_back();
    return kText;
}

// A print stores at most its limit - 1 characters and a NUL: the limit is the size, or
// the count plus one when a count below the size is given. A cut text answers -1 without
// a count and the count with one. A size of 0 writes nothing and answers 0, a size
// beyond VO_RSIZE_MAX is refused with -1; a count not below the size is a broken
// precondition, and the size alone then holds.
void ModelPrint(Expected& kExpected, size_t stDest, size_t stDestSize, size_t stCount,
    bool bNullFormat, const std::vector<char>& kText)
{
    kExpected.m_bCheckResult = true;
    if (stDestSize == 0)
    {
        kExpected.m_iResult = 0;
        return;
    }
    if (stDestSize > VO_RSIZE_MAX)
    {
        // No buffer has that size: reported, nothing written.
        kExpected.m_bViolation = true;
        kExpected.m_iResult = -1;
        return;
    }
    bool bCounted = stCount != static_cast<size_t>(-1);
    if (bCounted && stCount >= stDestSize)
    {
        kExpected.m_bViolation = true;
        bCounted = false;
    }
    int iCut = bCounted ? static_cast<int>(stCount) : -1;
    kExpected.m_kArena[stDest] = '\0';
    if (bNullFormat)
    {
        kExpected.m_bViolation = true;
        kExpected.m_iResult = iCut;
        return;
    }
    size_t stLimit = bCounted ? stCount + 1 : stDestSize;
    size_t stStored = kText.size() < stLimit ? kText.size() : stLimit - 1;
    memcpy(&kExpected.m_kArena[stDest], kText.data(), stStored);
    kExpected.m_kArena[stDest + stStored] = '\0';
    kExpected.m_iResult = kText.size() < stLimit ? static_cast<int>(kText.size()) : iCut;
}

// A size beyond VO_RSIZE_MAX, which no buffer has: a negative number gone unsigned.
size_t ImpossibleSize(FuzzedDataProvider& kData)
{
    return VO_RSIZE_MAX + 1 + kData.ConsumeIntegralInRange<size_t>(0, 1000);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    VoFuzz::StartInput();
    FuzzedDataProvider kData(pucData, stSize);

    // The arena is a block of its own, so a write past its end is the sanitizer's to see;
    // its last byte stays NUL so that every source taken from it ends within it.
    std::vector<char> kArena(ARENA_SIZE);
    std::vector<uint8_t> kFill = kData.ConsumeBytes<uint8_t>(ARENA_SIZE);
    for (size_t st = 0; st < ARENA_SIZE; ++st)
        kArena[st] = st < kFill.size() ? static_cast<char>(kFill[st]) : 'a' + st % 26;
    kArena[ARENA_SIZE - 1] = '\0';

    while (kData.remaining_bytes() > 0)
    {
        Call eCall = static_cast<Call>(kData.ConsumeIntegralInRange<int>(0, CALL_COUNT - 1));
        size_t stDest = kData.ConsumeIntegralInRange<size_t>(0, MAX_OFFSET);
        size_t stRoom = ARENA_SIZE - 1 - stDest;
        size_t stDestSize = kData.ConsumeIntegralInRange<size_t>(0, stRoom);
        bool bImpossibleSize = kData.ConsumeIntegralInRange<int>(0, 15) == 0;
        if (bImpossibleSize)
            stDestSize = ImpossibleSize(kData);

        // The first source: null, from the input, or from the arena.
        std::vector<char> kOwnSource;
        const char* pcSrc = 0;
        switch (kData.ConsumeIntegralInRange<int>(0, 7))
        {
        case 0: break;
        case 1:
        case 2:
            pcSrc = kArena.data() + kData.ConsumeIntegralInRange<size_t>(0, ARENA_SIZE - 1);
            break;
        default:
        {
            std::string kText = kData.ConsumeRandomLengthString(ARENA_SIZE + 40);
            kOwnSource.assign(kText.c_str(), kText.c_str() + kText.size() + 1);
            pcSrc = kOwnSource.data();
            break;
        }
        }

        Expected kExpected = {kArena, false, false, 0};
        char* pcDest = kArena.data() + stDest;
        const char* pcArena = kArena.data();
        int iResult = 0;
        char* pcReturned = pcDest;
        switch (eCall)
        {
        case STRCPY:
            ModelStrcpy(kExpected, pcArena, stDest, stDestSize, pcSrc);
            pcReturned = VoStrcpy(pcDest, stDestSize, pcSrc);
            break;
        case STRNCPY:
        {
            size_t stCount;
            switch (kData.ConsumeIntegralInRange<int>(0, 15))
            {
            case 0: stCount = ImpossibleSize(kData); break;
            case 1: stCount = static_cast<size_t>(-1); break;
            default: stCount = kData.ConsumeIntegralInRange<size_t>(0, ARENA_SIZE + 20);
            }
            ModelStrncpy(kExpected, pcArena, stDest, stDestSize, pcSrc, stCount);
            pcReturned = VoStrncpy(pcDest, stDestSize, pcSrc, stCount);
            break;
        }
        case STRCAT:
            ModelStrcat(kExpected, pcArena, stDest, stDestSize, pcSrc);
            pcReturned = VoStrcat(pcDest, stDestSize, pcSrc);
            break;
        case SPRINTF:
        case VSNPRINTF:
        {
            // Values never point into the arena: the destination is emptied first.
            std::string kFirst = kOwnSource.empty() ? "" : std::string(kOwnSource.data());
            std::string kSecond = kData.ConsumeRandomLengthString(ARENA_SIZE);
            FormatValues kValues = {kFirst.c_str(), kSecond.c_str(),
                kData.ConsumeIntegral<int>(), kData.ConsumeIntegral<unsigned int>(),
                kData.ConsumeIntegralInRange<int>(-1, 500), kData.ConsumeIntegral<char>()};
            size_t stFormat = kData.ConsumeIntegralInRange<size_t>(0, FORMAT_COUNT - 1);
            size_t stCount = static_cast<size_t>(-1);
            bool bNullFormat = false;
            if (eCall == VSNPRINTF)
            {
                if (kData.ConsumeBool() && stDestSize <= VO_RSIZE_MAX)
                    stCount = kData.ConsumeIntegralInRange<size_t>(0, stDestSize + 2);
                bNullFormat = kData.ConsumeIntegralInRange<int>(0, 31) == 0;
            }
            ModelPrint(kExpected, stDest, stDestSize, stCount, bNullFormat,
                FullText(stFormat, kValues));
            if (bNullFormat)
            {
                iResult = VoCallVsnprintf(pcDest, stDestSize, stCount, 0);
            }
            else
            {
                iResult =
                    WithValues(stFormat, kValues, [&](const char* pcFormat, auto... values) {
                        return eCall == SPRINTF
                            ? VoSprintf(pcDest, stDestSize, pcFormat, values...)
                            : VoCallVsnprintf(pcDest, stDestSize, stCount, pcFormat,
                                  values...);
                    });
            }
            break;
        }
        default: break;
        }

        VO_FUZZ_CHECK(pcReturned == pcDest);
        VO_FUZZ_CHECK(kArena == kExpected.m_kArena);
        VO_FUZZ_CHECK((VoFuzz::TakeAsserts() != 0) == kExpected.m_bViolation);
        if (kExpected.m_bCheckResult)
            VO_FUZZ_CHECK(iResult == kExpected.m_iResult);
        kArena[ARENA_SIZE - 1] = '\0';
    }
    return 0;
}
