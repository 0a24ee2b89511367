#ifndef VOTDEFAULTALLOCATOR_H
#define VOTDEFAULTALLOCATOR_H

// The item of the engine's doubly linked lists and the allocator that makes items one at
// a time on the engine heap.

#include "VoSystem.h"

// One list item. The list sets the links; the item never owns what m_element points to.
template <class T>
class VoTListNode : public VoMemObject
{
public:
    VoTListNode* m_pkNext;  // the next item toward the tail, or null at the tail
    VoTListNode* m_pkPrev;  // the previous item toward the head, or null at the head
    T m_element;
};

// The function name that the allocation tag of VoTDefaultAllocator<T>::Allocate carries.
// An element type whose items must be told apart in the allocation tracker specializes
// this template before its first use.
template <class T>
struct VoTDefaultAllocatorTag
{
    static const char* GetAllocateName();
};

// Items from VoMemObject's tagged operator new. The allocator has no state of its own:
// it carries the item count of the list it belongs to, so that it adds no space to the
// list. The list alone reads and writes m_uiCount.
template <class T>
class VoTDefaultAllocator
{
public:
    typedef VoTListNode<T> Node;

    VoTDefaultAllocator() : m_uiCount(0) {}

    // A new item with m_element and both links null, or null when the heap refuses.
    Node* Allocate();

    // Frees an item from Allocate; null does nothing. The value is not touched.
    void Deallocate(Node* pkItem);

    unsigned int m_uiCount;  // the number of items in the list
};

template <class T>
inline const char* VoTDefaultAllocatorTag<T>::GetAllocateName()
{
    return "VoTDefaultAllocator<T>::Allocate";
}

// The list of failed material names.
template <>
inline const char* VoTDefaultAllocatorTag<const char*>::GetAllocateName()
{
    return "DFALL<char const *>::Allocate";
}

template <class T>
inline typename VoTDefaultAllocator<T>::Node* VoTDefaultAllocator<T>::Allocate()
{
    Node* pkItem = new (VO_TAG(VoTDefaultAllocatorTag<T>::GetAllocateName())) Node;
    if (pkItem)
    {
        pkItem->m_pkNext = 0;
        pkItem->m_pkPrev = 0;
        pkItem->m_element = T();
    }
    return pkItem;
}

template <class T>
inline void VoTDefaultAllocator<T>::Deallocate(Node* pkItem)
{
    delete pkItem;
}

#endif
