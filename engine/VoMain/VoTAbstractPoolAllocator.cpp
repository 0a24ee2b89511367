#include "VoTAbstractPoolAllocator.h"

typedef VoTAbstractPoolAllocator<unsigned int> VoPool;

VoPool::AllocNode* VoPool::ms_pkFreeMem = 0;
VoCriticalSection VoPool::ms_kCriticalSection;
unsigned int VoPool::ms_uiAllocated = 0;
unsigned int VoPool::ms_uiMaxAllocated = 0;

namespace
{
// Each refill takes one chunk of nodes from the engine heap. Chunks are linked through
// their first node's value word, so they stay reachable until the process ends.
const unsigned int NODES_PER_CHUNK = 256;
VoPool::AllocNode* g_pkChunks = 0;
}

const char* const VoPool::ms_pcRefillTag =
    "VoTAbstractPoolAllocator<unsigned int>::CreateFreeMem";

void VoPool::CreateFreeMem()
{
    AllocNode* pkChunk = static_cast<AllocNode*>(
        VoMalloc((NODES_PER_CHUNK + 1) * static_cast<unsigned int>(sizeof(AllocNode)),
            VO_TAG(ms_pcRefillTag)));
    if (!pkChunk)
        return;
    pkChunk[0].m_pkNext = 0;
    pkChunk[0].m_pvKey = 0;
    pkChunk[0].m_pvValue = g_pkChunks;
    g_pkChunks = pkChunk;
    for (unsigned int ui = 1; ui <= NODES_PER_CHUNK; ++ui)
    {
        pkChunk[ui].m_pkNext = ui < NODES_PER_CHUNK ? &pkChunk[ui + 1] : ms_pkFreeMem;
        pkChunk[ui].m_pvKey = 0;
        pkChunk[ui].m_pvValue = 0;
    }
    ms_pkFreeMem = &pkChunk[1];
}
