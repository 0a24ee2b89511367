#include "VoTAbstractPoolAllocator.h"

#include <stdlib.h>

typedef VoTAbstractPoolAllocator<unsigned int> VoPool;

VoPool::AllocNode* VoPool::ms_pkFreeMem = 0;
VoCriticalSection VoPool::ms_kCriticalSection;
unsigned int VoPool::ms_uiAllocated = 0;
unsigned int VoPool::ms_uiMaxAllocated = 0;

namespace
{
// Each refill takes one chunk of nodes. Chunks are linked through their first node's
// value word, so they stay reachable (and are not reported as leaks) until exit.
const unsigned int NODES_PER_CHUNK = 256;
VoPool::AllocNode* g_pkChunks = 0;
}

void VoPool::CreateFreeMem()
{
    AllocNode* pkChunk =
        static_cast<AllocNode*>(calloc(NODES_PER_CHUNK + 1, sizeof(AllocNode)));
    if (!pkChunk)
        abort();  // the pool's users rely on a node after every refill
    pkChunk[0].m_pvValue = g_pkChunks;
    g_pkChunks = pkChunk;
    for (unsigned int ui = 1; ui < NODES_PER_CHUNK; ++ui)
        pkChunk[ui].m_pkNext = &pkChunk[ui + 1];
    pkChunk[NODES_PER_CHUNK].m_pkNext = ms_pkFreeMem;
    ms_pkFreeMem = &pkChunk[1];
}
