// operator new and delete over ucrtbase.dll's heap, linked into each module as
// Microsoft's static run-time does: every module allocates from the same heap, so a block
// may be released by another module than the one that took it. Without exceptions a
// failed operator new ends the program, as an uncaught bad_alloc would; the nothrow forms
// answer null.

#include "VoMsvcRuntime.h"

#include <new>

// The nothrow tag, which libc++ declares and its compiled library would define.
extern const std::nothrow_t std::nothrow = std::nothrow_t();

namespace
{
void* Allocate(size_t stSize)
{
    void* pvBlock = malloc(stSize ? stSize : 1);
    if (!pvBlock)
        abort();
    return pvBlock;
}

void* AllocateAligned(size_t stSize, std::align_val_t eAlignment)
{
    void* pvBlock = _aligned_malloc(stSize ? stSize : 1, static_cast<size_t>(eAlignment));
    if (!pvBlock)
        abort();
    return pvBlock;
}
}

void* operator new(size_t stSize)
{
    return Allocate(stSize);
}
void* operator new[](size_t stSize)
{
    return Allocate(stSize);
}
void* operator new(size_t stSize, const std::nothrow_t&) noexcept
{
    return malloc(stSize ? stSize : 1);
}
void* operator new[](size_t stSize, const std::nothrow_t&) noexcept
{
    return malloc(stSize ? stSize : 1);
}
void operator delete(void* pvBlock) noexcept
{
    free(pvBlock);
}
void operator delete[](void* pvBlock) noexcept
{
    free(pvBlock);
}
void operator delete(void* pvBlock, size_t) noexcept
{
    free(pvBlock);
}
void operator delete[](void* pvBlock, size_t) noexcept
{
    free(pvBlock);
}
void operator delete(void* pvBlock, const std::nothrow_t&) noexcept
{
    free(pvBlock);
}
void operator delete[](void* pvBlock, const std::nothrow_t&) noexcept
{
    free(pvBlock);
}

void* operator new(size_t stSize, std::align_val_t eAlignment)
{
    return AllocateAligned(stSize, eAlignment);
}
void* operator new[](size_t stSize, std::align_val_t eAlignment)
{
    return AllocateAligned(stSize, eAlignment);
}
void operator delete(void* pvBlock, std::align_val_t) noexcept
{
    _aligned_free(pvBlock);
}
void operator delete[](void* pvBlock, std::align_val_t) noexcept
{
    _aligned_free(pvBlock);
}
void operator delete(void* pvBlock, size_t, std::align_val_t) noexcept
{
    _aligned_free(pvBlock);
}
void operator delete[](void* pvBlock, size_t, std::align_val_t) noexcept
{
    _aligned_free(pvBlock);
}
