#ifndef VOTPOINTERLISTBASE_H
#define VOTPOINTERLISTBASE_H

// The engine's doubly linked list of values, in three layers: VoTAbstractList holds the
// ends and the allocator, VoTPointerListBase makes and destroys items through the
// allocator and supplies the list operations, VoTList names the list of one value type.

#include "VoTDefaultAllocator.h"

// A position in a list: an item, or null before the head and after the tail. Removing
// the item invalidates it.
typedef void* VoTListIterator;

// Every item counted in the allocator's m_uiCount is linked from m_pkHead through
// m_pkNext; m_pkHead and m_pkTail are both null exactly when the count is 0; the head's
// m_pkPrev and the tail's m_pkNext are null. The list owns its items, never the values
// they hold. Lists are not copied.
template <class TAlloc, class T>
class VoTAbstractList : public VoMemObject
{
public:
    typedef VoTListNode<T> Node;

    VoTAbstractList() : m_pkHead(0), m_pkTail(0) {}

    // Does nothing: the layer that makes the items destroys them.
    virtual ~VoTAbstractList() {}

protected:
    // A new item with m_element null and unlinked, or null when none can be made.
    virtual Node* CreateItem() = 0;
    // Clears the item's m_element and frees the item, which must be unlinked.
    virtual void DestroyItem(Node* pkItem) = 0;

    Node* m_pkHead;       // the first item, or null
    Node* m_pkTail;       // the last item, or null
    TAlloc m_kAllocator;  // stateless; carries the item count m_uiCount

private:
    VoTAbstractList(const VoTAbstractList&) = delete;
    VoTAbstractList& operator=(const VoTAbstractList&) = delete;
};

template <class TAlloc, class T>
class VoTPointerListBase : public VoTAbstractList<TAlloc, T>
{
public:
    typedef typename VoTAbstractList<TAlloc, T>::Node Node;

    // Destroys every item; the values are not touched.
    virtual ~VoTPointerListBase();

    // Inserts a new item holding element before the head and returns its position. When
    // no item can be made, the list is unchanged and the result is null.
    VoTListIterator AddHead(const T& element);

    unsigned int GetSize() const;

    // The position of the head item; null when the list is empty.
    VoTListIterator GetHeadPos() const;

    // The value at kPos, which moves on to the next item (null after the tail). A null
    // kPos is asserted; kPos then stays null and the result refers to an empty value of
    // the calling thread's own, which that thread's next such call empties again.
    T& GetNext(VoTListIterator& kPos) const;

    // Destroys every item, head first, and empties the list. The values are not touched.
    void RemoveAll();

protected:
    Node* CreateItem() override;
    void DestroyItem(Node* pkItem) override;
};

// The list of values of type T, with items from the engine heap.
template <class T>
class VoTList : public VoTPointerListBase<VoTDefaultAllocator<T>, T>
{
};

template <class TAlloc, class T>
inline VoTPointerListBase<TAlloc, T>::~VoTPointerListBase()
{
    RemoveAll();
}

template <class TAlloc, class T>
inline VoTListIterator VoTPointerListBase<TAlloc, T>::AddHead(const T& element)
{
    Node* pkItem = CreateItem();
    if (!pkItem)
        return 0;
    pkItem->m_element = element;
    pkItem->m_pkPrev = 0;
    pkItem->m_pkNext = this->m_pkHead;
    if (this->m_pkHead)
        this->m_pkHead->m_pkPrev = pkItem;
    else
        this->m_pkTail = pkItem;
    this->m_pkHead = pkItem;
    ++this->m_kAllocator.m_uiCount;
    return pkItem;
}

template <class TAlloc, class T>
inline unsigned int VoTPointerListBase<TAlloc, T>::GetSize() const
{
    return this->m_kAllocator.m_uiCount;
}

template <class TAlloc, class T>
inline VoTListIterator VoTPointerListBase<TAlloc, T>::GetHeadPos() const
{
    return this->m_pkHead;
}

template <class TAlloc, class T>
inline T& VoTPointerListBase<TAlloc, T>::GetNext(VoTListIterator& kPos) const
{
    VoAssert(kPos != 0);
    if (!kPos)
    {
        // Per thread, so that threads breaking the precondition at once do not share it.
        static thread_local T s_kNone;
        s_kNone = T();
        return s_kNone;
    }
    Node* pkItem = static_cast<Node*>(kPos);
    kPos = pkItem->m_pkNext;
    return pkItem->m_element;
}

template <class TAlloc, class T>
inline void VoTPointerListBase<TAlloc, T>::RemoveAll()
{
    Node* pkItem = this->m_pkHead;
    while (pkItem)
    {
        Node* pkNext = pkItem->m_pkNext;
        DestroyItem(pkItem);
        pkItem = pkNext;
    }
    this->m_kAllocator.m_uiCount = 0;
    this->m_pkHead = 0;
    this->m_pkTail = 0;
}

template <class TAlloc, class T>
inline typename VoTPointerListBase<TAlloc, T>::Node* VoTPointerListBase<TAlloc,
    T>::CreateItem()
{
    return this->m_kAllocator.Allocate();
}

template <class TAlloc, class T>
inline void VoTPointerListBase<TAlloc, T>::DestroyItem(Node* pkItem)
{
    if (!pkItem)
        return;
    pkItem->m_element = T();
    this->m_kAllocator.Deallocate(pkItem);
}

#endif
