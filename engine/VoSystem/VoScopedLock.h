#ifndef VOSCOPEDLOCK_H
#define VOSCOPEDLOCK_H

#include "VoSystemLib.h"

// Holds a VoCriticalSection for the scope it lives in. The stand-in's own locks are the
// platform's critical sections too, so they need nothing of the standard library's
// threads (which the Microsoft-ABI build goes without).
class VoScopedLock
{
public:
    explicit VoScopedLock(VoCriticalSection& kLock) : m_kLock(kLock) { m_kLock.Lock(); }
    ~VoScopedLock() { m_kLock.Unlock(); }

    VoScopedLock(const VoScopedLock&) = delete;
    VoScopedLock& operator=(const VoScopedLock&) = delete;

private:
    VoCriticalSection& m_kLock;
};

#endif
