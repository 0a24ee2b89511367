/*
 * Implements the lock as a CRITICAL_SECTION living in the object's own storage, along with a
 * running count of acquisitions.
 */
#include "VoSystemLib.h"

#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) <= 64, "VoCriticalSection storage too small");

namespace
{
CRITICAL_SECTION* SectionIn(unsigned char* pucStorage)
{
    return reinterpret_cast<CRITICAL_SECTION*>(pucStorage);
}
}

VoCriticalSection::VoCriticalSection() : m_uiLockCount(0)
{
    InitializeCriticalSection(SectionIn(m_acStorage));
}

VoCriticalSection::~VoCriticalSection()
{
    DeleteCriticalSection(SectionIn(m_acStorage));
}

void VoCriticalSection::Lock()
{
    EnterCriticalSection(SectionIn(m_acStorage));
    // Counted after entry, under the lock; a nested Lock by the owning thread also adds 1, and
    // Unlock subtracts nothing.
    ++m_uiLockCount;
}

void VoCriticalSection::Unlock()
{
    LeaveCriticalSection(SectionIn(m_acStorage));
}

unsigned int VoCriticalSection::GetLockCount() const
{
    return m_uiLockCount;
}
