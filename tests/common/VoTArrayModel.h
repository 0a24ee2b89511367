#ifndef VOTARRAYMODEL_H
#define VOTARRAYMODEL_H

// What VoTArray must do, over a std::vector of the used slots: the reference that the
// array's tests and its fuzz target compare it with after every call. It also knows the
// array's broken preconditions (each one asserted, after which the call changes nothing)
// and refused blocks: m_bRefuseNextBlock makes the next block the model takes fail, as
// the caller arranges for the array's allocator too.

#include <vector>

template <class T>
class VoTArrayModel
{
public:
    static const unsigned int NOT_STORED = ~0u;
    static const unsigned int LIMIT = 0xffff;

    VoTArrayModel(unsigned int uiMaxSize, unsigned int uiGrowBy, bool bRefuseBlock = false)
        : m_uiMaxSize(0),
          m_uiGrowBy(0),
          m_uiBlocks(0),
          m_uiAsserts(0),
          m_bRefuseNextBlock(bRefuseBlock)
    {
        m_uiMaxSize = Clamp(uiMaxSize);
        m_uiGrowBy = Clamp(uiGrowBy);
        if (m_uiMaxSize > 0 && !TakeBlock())
            m_uiMaxSize = 0;
    }

    unsigned int AddToFirstEmpty(T element)
    {
        if (!element)
            return NOT_STORED;
        for (size_t st = 0; st < m_kSlots.size(); ++st)
        {
            if (!m_kSlots[st])
            {
                m_kSlots[st] = element;
                return static_cast<unsigned int>(st);
            }
        }
        return SetAtGrow(static_cast<unsigned int>(m_kSlots.size()), element);
    }

    unsigned int SetAtGrow(unsigned int uiIndex, T element)
    {
        if (uiIndex > LIMIT)
        {
            ++m_uiAsserts;
            return NOT_STORED;
        }
        if (uiIndex >= m_uiMaxSize)
            SetSize(uiIndex + m_uiGrowBy);
        SetAt(uiIndex, element);
        return uiIndex < m_uiMaxSize ? uiIndex : NOT_STORED;
    }

    void SetAt(unsigned int uiIndex, T element)
    {
        if (uiIndex >= m_uiMaxSize)
        {
            ++m_uiAsserts;
            return;
        }
        if (uiIndex >= m_kSlots.size())
            m_kSlots.resize(uiIndex + 1, T(0));
        m_kSlots[uiIndex] = element;
    }

    void SetSize(unsigned int uiMaxSize)
    {
        if (uiMaxSize > LIMIT)
        {
            ++m_uiAsserts;
            return;
        }
        if (uiMaxSize == m_uiMaxSize)
            return;
        if (uiMaxSize > 0 && !TakeBlock())
            return;
        if (uiMaxSize < m_kSlots.size())
            m_kSlots.resize(uiMaxSize);
        m_uiMaxSize = uiMaxSize;
    }

    T RemoveAt(unsigned int uiIndex)
    {
        if (uiIndex >= m_kSlots.size())
            return T(0);
        T element = m_kSlots[uiIndex];
        m_kSlots[uiIndex] = T(0);
        if (uiIndex + 1 == m_kSlots.size())
            m_kSlots.pop_back();
        return element;
    }

    T GetAt(unsigned int uiIndex)
    {
        if (uiIndex >= m_uiMaxSize)
        {
            ++m_uiAsserts;
            return T(0);
        }
        return uiIndex < m_kSlots.size() ? m_kSlots[uiIndex] : T(0);
    }

    unsigned int FilledCount() const
    {
        unsigned int uiCount = 0;
        for (T element : m_kSlots)
            uiCount += element ? 1 : 0;
        return uiCount;
    }

    std::vector<T> m_kSlots;  // the used slots
    unsigned int m_uiMaxSize;
    unsigned int m_uiGrowBy;
    unsigned int m_uiBlocks;   // blocks the array should have taken so far
    unsigned int m_uiAsserts;  // assertions the array should have raised so far
    bool m_bRefuseNextBlock;

private:
    unsigned int Clamp(unsigned int uiValue)
    {
        if (uiValue <= LIMIT)
            return uiValue;
        ++m_uiAsserts;
        return LIMIT;
    }

    // A refused block is asserted ("m_pBase").
    bool TakeBlock()
    {
        if (m_bRefuseNextBlock)
        {
            m_bRefuseNextBlock = false;
            ++m_uiAsserts;
            return false;
        }
        ++m_uiBlocks;
        return true;
    }
};

#endif
