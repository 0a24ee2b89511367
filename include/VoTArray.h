#ifndef VOTARRAY_H
#define VOTARRAY_H

// The engine's growable array of pointer slots. Capacity, fill level and growth step
// are 16-bit values, so an array holds at most 0xffff slots. A null slot is empty.

#include "VoTCollection.h"

// Slots live in one block from TAlloc, replaced whole on every change of capacity, so a
// change of capacity invalidates pointers into the block but never moves an element to
// another index. The array never owns what its slots point to: it neither creates nor
// deletes elements.
//
// Every slot below the used size (one past the highest slot in use) holds a written
// value, null or an element, and every slot from the used size up is null. A broken
// precondition is asserted; when the assertion returns, the call changes nothing and
// nothing is read or written outside the block.
template <class T, class TAlloc>
class VoTArray : public VoMemObject
{
public:
    // An empty array with a block of uiMaxSize null slots (none for 0) that grows
    // uiGrowBy slots beyond the index that needs room. Both are at most 0xffff; a larger
    // value is asserted and 0xffff is used. A refused block leaves the capacity at 0.
    VoTArray(unsigned int uiMaxSize, unsigned int uiGrowBy);

    // Releases the block; the elements are not deleted.
    virtual ~VoTArray();

    // The number of non-null slots.
    unsigned int GetFilledCount() const;

    // The element in slot uiIndex, which must lie below the capacity (null otherwise).
    T GetAt(unsigned int uiIndex) const;

    // Stores element, null included, in slot uiIndex below the capacity, and keeps the
    // used size and the fill count. An index at or above the used size raises the used
    // size to uiIndex + 1; the slots passed over stay null.
    void SetAt(unsigned int uiIndex, const T& element);

    // SetAt after growing the capacity to uiIndex plus the growth step when uiIndex does
    // not fit. Returns uiIndex, or all bits set when nothing could be stored (uiIndex
    // above 0xffff, a capacity beyond 0xffff, or a refused block).
    unsigned int SetAtGrow(unsigned int uiIndex, const T& element);

    // Changes the capacity to uiMaxSize (at most 0xffff) with a new block. Slots cut off
    // are emptied (their elements are not deleted) and the used size drops to fit; the
    // other slots keep their elements at their indices. The same capacity does nothing;
    // a refused block changes nothing.
    void SetSize(unsigned int uiMaxSize);

    // Stores element in the lowest empty slot below the used size, or else at the used
    // size (growing as SetAtGrow does), and returns its index. A null element is not
    // stored, and neither is one that finds no room: both return all bits set.
    unsigned int AddToFirstEmpty(const T& element);

    // Takes the element out of slot uiIndex and empties the slot; when it was the last
    // slot in use, the used size drops by one. Null, changing nothing, for an index at or
    // above the used size. The element is returned, not deleted.
    T RemoveAt(unsigned int uiIndex);

protected:
    T* m_pBase;                      // the slot block; null while the capacity is 0
    unsigned short m_usMaxSize;      // capacity: slots in the block
    unsigned short m_usSize;         // one past the highest slot in use
    unsigned short m_usFilledCount;  // non-null slots below m_usSize
    unsigned short m_usGrowBy;       // slots a growth adds beyond the index that needs room

private:
    VoTArray(const VoTArray&) = delete;
    VoTArray& operator=(const VoTArray&) = delete;

    static void ClearSlots(T* pBase, unsigned int uiFrom, unsigned int uiTo);
};

// The array with its slot block from the engine heap through VoTMallocInterface.
template <class T>
class VoTPrimitiveArray : public VoTArray<T, VoTMallocInterface<T>>
{
public:
    VoTPrimitiveArray(unsigned int uiMaxSize, unsigned int uiGrowBy);
    virtual ~VoTPrimitiveArray();
};

template <class T, class TAlloc>
inline VoTArray<T, TAlloc>::VoTArray(unsigned int uiMaxSize, unsigned int uiGrowBy)
{
    VoAssert(uiMaxSize <= 0xffff);
    VoAssert(uiGrowBy <= 0xffff);
    if (uiMaxSize > 0xffff)
        uiMaxSize = 0xffff;
    if (uiGrowBy > 0xffff)
        uiGrowBy = 0xffff;

    m_usMaxSize = static_cast<unsigned short>(uiMaxSize);
    m_usGrowBy = static_cast<unsigned short>(uiGrowBy);
    m_usSize = 0;
    m_usFilledCount = 0;
    m_pBase = 0;
    if (m_usMaxSize > 0)
    {
        m_pBase = TAlloc::Allocate(m_usMaxSize);
        VoAssert(m_pBase);
        if (m_pBase)
            ClearSlots(m_pBase, 0, m_usMaxSize);
        else
            m_usMaxSize = 0;
    }
}

template <class T, class TAlloc>
inline VoTArray<T, TAlloc>::~VoTArray()
{
    TAlloc::Deallocate(m_pBase);
}

template <class T, class TAlloc>
inline unsigned int VoTArray<T, TAlloc>::GetFilledCount() const
{
    return m_usFilledCount;
}

template <class T, class TAlloc>
inline T VoTArray<T, TAlloc>::GetAt(unsigned int uiIndex) const
{
    VoAssert(uiIndex < m_usMaxSize);
    if (uiIndex >= m_usMaxSize)
        return T(0);
    return m_pBase[uiIndex];
}

template <class T, class TAlloc>
inline void VoTArray<T, TAlloc>::SetAt(unsigned int uiIndex, const T& element)
{
    VoAssert(uiIndex < m_usMaxSize);
    if (uiIndex >= m_usMaxSize)
        return;

    if (uiIndex >= m_usSize)
    {
        // Slots from the used size up are null, so only the new element counts.
        m_usSize = static_cast<unsigned short>(uiIndex + 1);
        if (element)
            ++m_usFilledCount;
    }
    else if (element)
    {
        if (!m_pBase[uiIndex])
            ++m_usFilledCount;
    }
    else if (m_pBase[uiIndex])
    {
        --m_usFilledCount;
    }
    m_pBase[uiIndex] = element;
}

template <class T, class TAlloc>
inline unsigned int VoTArray<T, TAlloc>::SetAtGrow(unsigned int uiIndex, const T& element)
{
    VoAssert(uiIndex <= 0xffff);
    if (uiIndex > 0xffff)
        return ~0u;

    if (uiIndex >= m_usMaxSize)
        SetSize(uiIndex + m_usGrowBy);
    SetAt(uiIndex, element);
    return uiIndex < m_usMaxSize ? uiIndex : ~0u;
}

template <class T, class TAlloc>
inline void VoTArray<T, TAlloc>::SetSize(unsigned int uiMaxSize)
{
    VoAssert(uiMaxSize <= 0xffff);
    if (uiMaxSize > 0xffff || uiMaxSize == m_usMaxSize)
        return;

    T* pOldBase = m_pBase;
    if (uiMaxSize > 0)
    {
        m_pBase = TAlloc::Allocate(uiMaxSize);
        VoAssert(m_pBase);
        if (!m_pBase)
        {
            m_pBase = pOldBase;
            return;
        }
    }
    else
    {
        m_pBase = 0;
    }

    if (uiMaxSize < m_usSize)
    {
        for (unsigned int ui = uiMaxSize; ui < m_usSize; ++ui)
        {
            if (pOldBase[ui])
                --m_usFilledCount;
        }
        m_usSize = static_cast<unsigned short>(uiMaxSize);
    }
    for (unsigned int ui = 0; ui < m_usSize; ++ui)
        m_pBase[ui] = pOldBase[ui];
    ClearSlots(m_pBase, m_usSize, uiMaxSize);
    m_usMaxSize = static_cast<unsigned short>(uiMaxSize);

    TAlloc::Deallocate(pOldBase);
}

template <class T, class TAlloc>
inline unsigned int VoTArray<T, TAlloc>::AddToFirstEmpty(const T& element)
{
    if (!element)
        return ~0u;

    // With every used slot filled there is no gap to look for: append at once.
    if (m_usFilledCount < m_usSize)
    {
        for (unsigned int ui = 0; ui < m_usSize; ++ui)
        {
            if (!m_pBase[ui])
            {
                m_pBase[ui] = element;
                ++m_usFilledCount;
                return ui;
            }
        }
    }
    return SetAtGrow(m_usSize, element);
}

template <class T, class TAlloc>
inline T VoTArray<T, TAlloc>::RemoveAt(unsigned int uiIndex)
{
    if (uiIndex >= m_usSize)
        return T(0);

    T element = m_pBase[uiIndex];
    m_pBase[uiIndex] = T(0);
    if (element)
        --m_usFilledCount;
    if (uiIndex == static_cast<unsigned int>(m_usSize) - 1)
        --m_usSize;
    return element;
}

template <class T, class TAlloc>
inline void VoTArray<T, TAlloc>::ClearSlots(T* pBase, unsigned int uiFrom, unsigned int uiTo)
{
    for (unsigned int ui = uiFrom; ui < uiTo; ++ui)
        pBase[ui] = T(0);
}

template <class T>
inline VoTPrimitiveArray<T>::VoTPrimitiveArray(unsigned int uiMaxSize, unsigned int uiGrowBy)
    : VoTArray<T, VoTMallocInterface<T>>(uiMaxSize, uiGrowBy)
{
}

template <class T>
inline VoTPrimitiveArray<T>::~VoTPrimitiveArray()
{
}

#endif
