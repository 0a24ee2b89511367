#ifndef VOTMAPBASE_H
#define VOTMAPBASE_H

// The engine's chained hash map: a fixed number of buckets, each the head of a chain of
// items, with items taken from the process-wide pool that VoMain keeps. The map stores
// pointers and never owns what its values point to.

#include "VoSystem.h"

#include <VoTAbstractPoolAllocator.h>

#include <limits.h>

// A position in a walk over a map: an opaque handle on one item, null at the end.
typedef void* VoMapPosition;

// One entry of a map: exactly one node of the shared pool.
template <class TKEY, class TVAL>
struct VoTMapItem
{
    VoTMapItem* m_pkNextItem;  // next item of the same bucket, null at the end
    TKEY m_key;
    TVAL m_value;
};

template <class T>
class VoTPointerAllocator;

// The stateless front through which maps take nodes from the shared pool and give them
// back. Both operations hold the pool's lock, so maps on different threads (and in
// different libraries of the process) may use the pool at the same time.
template <>
class VoTPointerAllocator<unsigned int>
{
public:
    typedef VoTAbstractPoolAllocator<unsigned int> Pool;

    // A node with its three words zeroed, counted in ms_uiAllocated. Null, with the
    // counters unchanged and one log entry, when the pool is empty and cannot be
    // refilled.
    static void* AllocateNode();

    // Returns a node from AllocateNode to the front of the free list, where the next
    // AllocateNode takes it first.
    static void FreeNode(void* pvNode);
};

// The base layer: the bucket table, the entry count and the map operations. Items are
// made and recycled by the layer above (AcquireItem, RecycleItem); keys are stored and
// released through SetValue and ReleaseValue, which a layer may override.
//
// Keys must not be null. Items leave a map only all together, through Clear or the
// destructor. A position stays valid only while its item stays in the map: nothing may
// be inserted or cleared during a walk.
template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
class VoTMapBase : public VoMemObject
{
public:
    typedef VoTMapItem<TKEY, TVAL> Item;

    // An empty map of uiBucketCount buckets. A count of 0 is taken as 1, a deliberate
    // guard: every key needs a bucket, and the bucket index divides by the count. When
    // the bucket table cannot be made (asserted), the map stays empty for its whole
    // life: Lookup answers false and Assign stores nothing.
    explicit VoTMapBase(unsigned int uiBucketCount);

    // Clears the map and frees the bucket table. Values are not deleted.
    virtual ~VoTMapBase();

    unsigned int GetCount() const;
    unsigned int GetBucketCount() const;

    // Answers whether key is present; if so stores its value in value, which is left
    // untouched otherwise.
    bool Lookup(TKEY key, TVAL& value) const;

    // Replaces the value of a present key (keeping its stored key) or inserts key with
    // value at the head of its bucket. Answers false, with the map unchanged, when no
    // item or no key copy can be had, when the map has no bucket table, or for a null
    // key; an old value that is replaced is not released.
    bool Assign(TKEY key, TVAL value);

    // Releases every key and returns every item to the pool; the count becomes 0.
    // Values are not deleted.
    void Clear();

    // The first position of a walk: bucket by bucket upward and, within a bucket, the
    // most recently inserted item first. Null for an empty map.
    VoMapPosition FirstPosition() const;

    // Hands out the key and value at kPos and advances kPos (null after the last item).
    // A null kPos is asserted and changes nothing.
    void NextEntry(VoMapPosition& kPos, TKEY& key, TVAL& value) const;

protected:
    virtual void SetValue(Item* pkItem, TKEY key, TVAL value);
    virtual void ReleaseValue(Item* pkItem);
    virtual Item* AcquireItem() = 0;
    virtual void RecycleItem(Item* pkItem) = 0;

    // The allocator member, extended by the entry count; the allocator holds no state.
    struct EntryCountingAllocator : public TALLOC
    {
        unsigned int m_uiEntryCount;
    };

    unsigned int m_uiBucketCount;
    Item** m_ppkHashTable;  // m_uiBucketCount chain heads; null if it could not be made
    EntryCountingAllocator m_kAllocator;

private:
    VoTMapBase(const VoTMapBase&) = delete;
    VoTMapBase& operator=(const VoTMapBase&) = delete;

    unsigned int BucketOf(TKEY key) const;
    VoMapPosition FirstPositionFrom(unsigned int uiBucket) const;
};

// The layer that takes its items from the shared pool and gives them back.
template <class TKEY, class TVAL, class THASH, class TEQUALS>
class VoTPointerMap
    : public VoTMapBase<VoTPointerAllocator<unsigned int>, TKEY, TVAL, THASH, TEQUALS>
{
public:
    typedef VoTMapBase<VoTPointerAllocator<unsigned int>, TKEY, TVAL, THASH, TEQUALS> BaseMap;
    typedef typename BaseMap::Item Item;

    explicit VoTPointerMap(unsigned int uiBucketCount);

    // Returns every item to the pool. Keys are released by the layer above first.
    ~VoTPointerMap() override;

protected:
    // A pool node, or null when the pool is exhausted.
    Item* AcquireItem() override;
    // Nulls the value and returns the node to the pool.
    void RecycleItem(Item* pkItem) override;
};

// ---- VoTPointerAllocator<unsigned int> ----

inline void* VoTPointerAllocator<unsigned int>::AllocateNode()
{
    Pool::ms_kCriticalSection.Lock();
    if (!Pool::ms_pkFreeMem)
        Pool::CreateFreeMem();
    Pool::AllocNode* pkNode = Pool::ms_pkFreeMem;
    if (pkNode)
    {
        if (++Pool::ms_uiAllocated > Pool::ms_uiMaxAllocated)
            Pool::ms_uiMaxAllocated = Pool::ms_uiAllocated;
        Pool::ms_pkFreeMem = pkNode->m_pkNext;
        pkNode->m_pkNext = 0;
        pkNode->m_pvKey = 0;
        pkNode->m_pvValue = 0;
    }
    Pool::ms_kCriticalSection.Unlock();
    // Logged outside the lock: a log listener may use a map itself.
    if (!pkNode)
        VoLogger("%s: no memory for more map items\n", Pool::ms_pcRefillTag);
    return pkNode;
}

inline void VoTPointerAllocator<unsigned int>::FreeNode(void* pvNode)
{
    if (!pvNode)
        return;
    Pool::AllocNode* pkNode = static_cast<Pool::AllocNode*>(pvNode);
    Pool::ms_kCriticalSection.Lock();
    --Pool::ms_uiAllocated;
    pkNode->m_pvKey = 0;
    pkNode->m_pkNext = Pool::ms_pkFreeMem;
    Pool::ms_pkFreeMem = pkNode;
    Pool::ms_kCriticalSection.Unlock();
}

// ---- VoTMapBase ----

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::VoTMapBase(unsigned int uiBucketCount)
    : m_uiBucketCount(uiBucketCount != 0 ? uiBucketCount : 1),
      m_ppkHashTable(0)
{
    m_kAllocator.m_uiEntryCount = 0;
    if (m_uiBucketCount <= UINT_MAX / sizeof(Item*))
    {
        m_ppkHashTable = static_cast<Item**>(
            VoMalloc(m_uiBucketCount * static_cast<unsigned int>(sizeof(Item*)),
                VO_TAG("VoTMapBase::VoTMapBase")));
    }
    VoAssert(m_ppkHashTable);
    if (m_ppkHashTable)
    {
        for (unsigned int ui = 0; ui < m_uiBucketCount; ++ui)
            m_ppkHashTable[ui] = 0;
    }
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::~VoTMapBase()
{
    // The layers above have emptied the map; this Clear finds nothing to recycle.
    Clear();
    VoFree(m_ppkHashTable);
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline unsigned int VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::GetCount() const
{
    return m_kAllocator.m_uiEntryCount;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline unsigned int VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::GetBucketCount() const
{
    return m_uiBucketCount;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline unsigned int VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::BucketOf(TKEY key) const
{
    return THASH::BucketIndex(key, m_uiBucketCount);
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline bool VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::Lookup(TKEY key, TVAL& value) const
{
    if (!m_ppkHashTable || !key)
        return false;
    for (Item* pkItem = m_ppkHashTable[BucketOf(key)]; pkItem; pkItem = pkItem->m_pkNextItem)
    {
        if (TEQUALS::AreEqual(pkItem->m_key, key))
        {
            value = pkItem->m_value;
            return true;
        }
    }
    return false;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline bool VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::Assign(TKEY key, TVAL value)
{
    VoAssert(key);
    if (!m_ppkHashTable || !key)
        return false;
    unsigned int uiBucket = BucketOf(key);
    for (Item* pkItem = m_ppkHashTable[uiBucket]; pkItem; pkItem = pkItem->m_pkNextItem)
    {
        if (TEQUALS::AreEqual(pkItem->m_key, key))
        {
            pkItem->m_value = value;
            return true;
        }
    }

    Item* pkItem = AcquireItem();
    VoAssert(pkItem);
    if (!pkItem)
        return false;
    SetValue(pkItem, key, value);
    if (!pkItem->m_key)
    {
        // The key could not be stored (a refused key copy): nothing is linked.
        RecycleItem(pkItem);
        return false;
    }
    pkItem->m_pkNextItem = m_ppkHashTable[uiBucket];
    m_ppkHashTable[uiBucket] = pkItem;
    ++m_kAllocator.m_uiEntryCount;
    return true;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline void VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::Clear()
{
    if (m_ppkHashTable)
    {
        for (unsigned int ui = 0; ui < m_uiBucketCount; ++ui)
        {
            while (Item* pkItem = m_ppkHashTable[ui])
            {
                m_ppkHashTable[ui] = pkItem->m_pkNextItem;
                ReleaseValue(pkItem);
                RecycleItem(pkItem);
            }
        }
    }
    m_kAllocator.m_uiEntryCount = 0;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline VoMapPosition VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::FirstPositionFrom(
    unsigned int uiBucket) const
{
    if (!m_ppkHashTable)
        return 0;
    for (unsigned int ui = uiBucket; ui < m_uiBucketCount; ++ui)
    {
        if (m_ppkHashTable[ui])
            return m_ppkHashTable[ui];
    }
    return 0;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline VoMapPosition VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::FirstPosition() const
{
    return FirstPositionFrom(0);
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline void VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::NextEntry(VoMapPosition& kPos,
    TKEY& key, TVAL& value) const
{
    VoAssert(kPos != 0);
    if (!kPos)
        return;
    Item* pkItem = static_cast<Item*>(kPos);
    key = pkItem->m_key;
    value = pkItem->m_value;
    if (pkItem->m_pkNextItem)
        kPos = pkItem->m_pkNextItem;
    else
        kPos = FirstPositionFrom(BucketOf(pkItem->m_key) + 1);
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline void VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::SetValue(Item* pkItem, TKEY key,
    TVAL value)
{
    pkItem->m_key = key;
    pkItem->m_value = value;
}

template <class TALLOC, class TKEY, class TVAL, class THASH, class TEQUALS>
inline void VoTMapBase<TALLOC, TKEY, TVAL, THASH, TEQUALS>::ReleaseValue(Item*)
{
}

// ---- VoTPointerMap ----

template <class TKEY, class TVAL, class THASH, class TEQUALS>
inline VoTPointerMap<TKEY, TVAL, THASH, TEQUALS>::VoTPointerMap(unsigned int uiBucketCount)
    : BaseMap(uiBucketCount)
{
}

template <class TKEY, class TVAL, class THASH, class TEQUALS>
inline VoTPointerMap<TKEY, TVAL, THASH, TEQUALS>::~VoTPointerMap()
{
    // ReleaseValue is the base's here, which does nothing: the layer above has already
    // released the keys.
    this->Clear();
}

template <class TKEY, class TVAL, class THASH, class TEQUALS>
inline typename VoTPointerMap<TKEY, TVAL, THASH, TEQUALS>::Item* VoTPointerMap<TKEY, TVAL,
    THASH, TEQUALS>::AcquireItem()
{
    static_assert(sizeof(Item) == sizeof(VoTPointerAllocator<unsigned int>::Pool::AllocNode),
        "a map item is exactly one pool node");
    return static_cast<Item*>(this->m_kAllocator.AllocateNode());
}

template <class TKEY, class TVAL, class THASH, class TEQUALS>
inline void VoTPointerMap<TKEY, TVAL, THASH, TEQUALS>::RecycleItem(Item* pkItem)
{
    pkItem->m_value = 0;
    this->m_kAllocator.FreeNode(pkItem);
}

#endif
