#ifndef VOTCOLLECTION_H
#define VOTCOLLECTION_H

// Allocator interfaces of the engine's container templates. A container takes its raw
// element storage through one of these and never constructs or destroys elements in it.

#include "VoSystem.h"

#include <limits.h>

// The function name that the allocation tag of VoTMallocInterface<T>::Allocate carries.
// Every element type shares the generic name; an element type whose instance must be
// told apart in the allocation tracker specializes this template before its first use.
template <class T>
struct VoTMallocTag
{
    static const char* GetAllocateName();
};

// Raw storage for elements of type T from the engine heap. Stateless.
template <class T>
class VoTMallocInterface
{
public:
    // Uninitialised storage for uiNumElements elements, tagged with this header and
    // VoTMallocTag<T>; null when the engine heap refuses or the byte count does not fit
    // in an unsigned int. Nothing is constructed.
    static T* Allocate(unsigned int uiNumElements);

    // Releases storage from Allocate; null does nothing.
    static void Deallocate(T* pArray);
};

template <class T>
inline const char* VoTMallocTag<T>::GetAllocateName()
{
    return "VoTMallocInterface<T>::Allocate";
}

template <class T>
inline T* VoTMallocInterface<T>::Allocate(unsigned int uiNumElements)
{
    if (uiNumElements > UINT_MAX / sizeof(T))
        return 0;
    return static_cast<T*>(VoMalloc(uiNumElements * static_cast<unsigned int>(sizeof(T)),
        VO_TAG(VoTMallocTag<T>::GetAllocateName())));
}

template <class T>
inline void VoTMallocInterface<T>::Deallocate(T* pArray)
{
    VoFree(pArray);
}

#endif
