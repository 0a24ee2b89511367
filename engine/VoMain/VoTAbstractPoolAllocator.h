#ifndef VOTABSTRACTPOOLALLOCATOR_H
#define VOTABSTRACTPOOLALLOCATOR_H

#include "VoMainLibType.h"

#include <VoSystemLib.h>

// The engine's process-wide pool of three-word nodes behind every pointer map. The
// state is shared by all maps of the process and lives in VoMain; users take and
// return nodes under ms_kCriticalSection.
template <class T>
class VoTAbstractPoolAllocator;

template <>
class VOMAIN_ENTRY VoTAbstractPoolAllocator<unsigned int>
{
public:
    // Three pointer-sized words: three 32-bit words on a 32-bit target. Free nodes are
    // linked through the first word.
    struct AllocNode
    {
        AllocNode* m_pkNext;
        void* m_pvKey;
        void* m_pvValue;
    };

    static AllocNode* ms_pkFreeMem;
    static VoCriticalSection ms_kCriticalSection;
    static unsigned int ms_uiAllocated;     // nodes handed out now
    static unsigned int ms_uiMaxAllocated;  // the highest ms_uiAllocated has been

    // Refills the free list from the engine heap (VoMalloc, tagged ms_pcRefillTag).
    // Called with ms_kCriticalSection held. When the heap refuses, ms_pkFreeMem stays
    // null; callers must check it and report the refusal once they have released the
    // lock (it logs nothing itself, since a log listener may take the lock again). The
    // nodes stay the pool's until the process ends.
    static void CreateFreeMem();

    // The function name that every refill's allocation carries.
    static const char* const ms_pcRefillTag;
};

#endif
