/*
 * Implements the lock as a std::mutex built in place inside the object's own storage, so the
 * destructor must end it explicitly.
 */
#include "VoSystemLib.h"

#include <mutex>
#include <new>

static_assert(sizeof(std::mutex) <= 64, "VoCriticalSection storage too small");

namespace
{
std::mutex& MutexIn(unsigned char* pucStorage)
{
    return *std::launder(reinterpret_cast<std::mutex*>(pucStorage));
}
}

VoCriticalSection::VoCriticalSection() : m_uiLockCount(0)
{
    new (m_acStorage) std::mutex();
}

VoCriticalSection::~VoCriticalSection()
{
    MutexIn(m_acStorage).~mutex();
}

void VoCriticalSection::Lock()
{
    MutexIn(m_acStorage).lock();
    // Counted while the mutex is held, so increments cannot collide; Unlock leaves it alone.
    ++m_uiLockCount;
}

void VoCriticalSection::Unlock()
{
    MutexIn(m_acStorage).unlock();
}

unsigned int VoCriticalSection::GetLockCount() const
{
    return m_uiLockCount;
}
