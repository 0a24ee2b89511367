#ifndef VOSYSTEMSTANDIN_H
#define VOSYSTEMSTANDIN_H

// Controls of the project's stand-in for the engine system library: what tests and
// tools use to watch memory and output. The real engine does not offer these.

#include "VoSystemLibType.h"

#include <stddef.h>

// ---- Allocation tracker -----------------------------------------------------------

// One live block, as VoMalloc or VoMemObject::operator new recorded it.
struct VoMemBlockInfo
{
    size_t m_stSize;
    const char* m_pcFile;  // the tag's strings, as the allocating code passed them
    int m_iLine;
    const char* m_pcFunction;
    bool m_bObject;  // from VoMemObject::operator new rather than VoMalloc
};

// Knows every live block with its size and tag. Releasing a block that is not live, a
// VoMalloc block through operator delete (or the reverse), or an object with a size
// other than its allocation's is reported through VoReportAssert and not released.
class VOSYSTEM_ENTRY VoMemTracker
{
public:
    static unsigned int GetLiveBlockCount();
    static size_t GetLiveByteCount();

    // Fills kInfo and answers true when pvMemory is the start of a live block.
    static bool GetBlockInfo(const void* pvMemory, VoMemBlockInfo& kInfo);

    // Calls pfnVisit for each live block, in no particular order.
    typedef void (*Visitor)(const void* pvMemory, const VoMemBlockInfo& kInfo, void* pvUser);
    static void ForEachLiveBlock(Visitor pfnVisit, void* pvUser);

    // Allocations attempted since the start of the process (failed ones included).
    static unsigned int GetAllocationCount();

    // Allocations attempted with exactly this function-name tag since the start.
    static unsigned int GetAllocationCount(const char* pcFunction);

    // Makes the uiNth allocation from now fail (1: the next one); 0 switches it off.
    static void FailAllocation(unsigned int uiNth);
};

// ---- Output: message boxes and log entries ----------------------------------------

enum VoOutputKind
{
    VO_OUTPUT_LOG,
    VO_OUTPUT_MESSAGE_BOX
};

// Receives each log entry (pcTitle null) and each message box, in the order they occur.
typedef void (*VoOutputListener)(VoOutputKind eKind, const char* pcText, const char* pcTitle,
    void* pvUser);

// While a listener is installed it alone receives the output; null returns to the
// default sinks (log entries to standard error or the log file, boxes to standard error).
VOSYSTEM_ENTRY void VoSetOutputListener(VoOutputListener pfnListener, void* pvUser);

// Sends log entries to the file at pcPath (appended) instead of standard error; null
// returns to standard error. Answers false, changing nothing, when the file cannot be
// opened.
VOSYSTEM_ENTRY bool VoSetLogFile(const char* pcPath);

#endif
