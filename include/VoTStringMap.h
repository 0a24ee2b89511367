#ifndef VOTSTRINGMAP_H
#define VOTSTRINGMAP_H

// The engine's string-keyed pointer map: NUL-terminated keys compared byte for byte
// (case-sensitive), optionally copied on insertion and freed on removal.

#include "VoTMapBase.h"

#include <string.h>

// Buckets by h = h * 33 + c over the key's bytes, each read as a signed 8-bit value, in
// unsigned 32-bit arithmetic on every platform; the bucket is h modulo the count.
struct VoStringHashFunctor
{
    static unsigned int BucketIndex(const char* pcKey, unsigned int uiBucketCount);
};

// strcmp equality.
struct VoStringEqualsFunctor
{
    static bool AreEqual(const char* pcA, const char* pcB);
};

// The string layer over TPARENT. With m_bCopyKeys each stored key is the map's own heap
// copy (VoMalloc), so the caller's string may change or go away after Assign; without
// it the map stores the caller's pointer, which must outlive the entry.
template <class TPARENT, class TVAL, class THASH, class TEQUALS>
class VoTStringTemplateMap : public TPARENT
{
public:
    typedef typename TPARENT::Item Item;

    VoTStringTemplateMap(unsigned int uiBucketCount, bool bCopyKeys);

    // Frees every key copy; the layers below then return the items to the pool.
    ~VoTStringTemplateMap() override;

protected:
    // With m_bCopyKeys, stores a copy of key; when the copy cannot be made (asserted)
    // m_key stays null and Assign links nothing.
    void SetValue(Item* pkItem, const char* key, TVAL value) override;
    void ReleaseValue(Item* pkItem) override;

    bool m_bCopyKeys;
};

// The string-keyed pointer map with items from the shared pool.
template <class TVAL>
class VoTStringKeyMap
    : public VoTStringTemplateMap<
          VoTPointerMap<const char*, TVAL, VoStringHashFunctor, VoStringEqualsFunctor>, TVAL,
          VoStringHashFunctor, VoStringEqualsFunctor>
{
public:
    VoTStringKeyMap(unsigned int uiBucketCount, bool bCopyKeys);
};

// ---- Functors ----

inline unsigned int VoStringHashFunctor::BucketIndex(const char* pcKey,
    unsigned int uiBucketCount)
{
    unsigned int uiHash = 0;
    for (const unsigned char* puc = reinterpret_cast<const unsigned char*>(pcKey); *puc;
         ++puc)
    {
        int iByte = *puc >= 0x80 ? static_cast<int>(*puc) - 0x100 : static_cast<int>(*puc);
        uiHash = uiHash * 33u + static_cast<unsigned int>(iByte);
    }
    return uiHash % uiBucketCount;
}

inline bool VoStringEqualsFunctor::AreEqual(const char* pcA, const char* pcB)
{
    return strcmp(pcA, pcB) == 0;
}

// ---- VoTStringTemplateMap ----

template <class TPARENT, class TVAL, class THASH, class TEQUALS>
inline VoTStringTemplateMap<TPARENT, TVAL, THASH, TEQUALS>::VoTStringTemplateMap(
    unsigned int uiBucketCount, bool bCopyKeys)
    : TPARENT(uiBucketCount), m_bCopyKeys(bCopyKeys)
{
}

template <class TPARENT, class TVAL, class THASH, class TEQUALS>
inline VoTStringTemplateMap<TPARENT, TVAL, THASH, TEQUALS>::~VoTStringTemplateMap()
{
    if (!m_bCopyKeys || !this->m_ppkHashTable)
        return;
    // Frees the copies without unlinking; the Clear of the layer below then finds only
    // the base's ReleaseValue, so each copy is freed exactly once.
    for (unsigned int ui = 0; ui < this->m_uiBucketCount; ++ui)
    {
        for (Item* pkItem = this->m_ppkHashTable[ui]; pkItem; pkItem = pkItem->m_pkNextItem)
            VoFree(const_cast<char*>(pkItem->m_key));
    }
}

template <class TPARENT, class TVAL, class THASH, class TEQUALS>
inline void VoTStringTemplateMap<TPARENT, TVAL, THASH, TEQUALS>::SetValue(Item* pkItem,
    const char* key, TVAL value)
{
    if (m_bCopyKeys)
    {
        size_t stSize = strlen(key) + 1;
        unsigned int uiSize = static_cast<unsigned int>(stSize);
        char* pcCopy = 0;
        if (uiSize == stSize)
        {
            pcCopy = static_cast<char*>(
                VoMalloc(uiSize, VO_TAG("VoTStringTemplateMap::SetValue")));
        }
        pkItem->m_key = pcCopy;
        VoAssert(pkItem->m_key);
        if (pcCopy)
            VoStrcpy(pcCopy, stSize, key);
    }
    else
    {
        pkItem->m_key = key;
    }
    pkItem->m_value = value;
}

template <class TPARENT, class TVAL, class THASH, class TEQUALS>
inline void VoTStringTemplateMap<TPARENT, TVAL, THASH, TEQUALS>::ReleaseValue(Item* pkItem)
{
    if (m_bCopyKeys)
    {
        VoFree(const_cast<char*>(pkItem->m_key));
        pkItem->m_key = 0;
    }
}

// ---- VoTStringKeyMap ----

template <class TVAL>
inline VoTStringKeyMap<TVAL>::VoTStringKeyMap(unsigned int uiBucketCount, bool bCopyKeys)
    : VoTStringTemplateMap<
          VoTPointerMap<const char*, TVAL, VoStringHashFunctor, VoStringEqualsFunctor>, TVAL,
          VoStringHashFunctor, VoStringEqualsFunctor>(uiBucketCount, bCopyKeys)
{
}

#endif
