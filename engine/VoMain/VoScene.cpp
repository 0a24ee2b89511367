/*
 * Keeps a scene graph in plain vectors: a node holds child pointers, and a geometry holds slots
 * that pair a material instance with a flag. A slot starts with the flag false;
 * ComputeCachedShader sets it from the material libraries held by GetWorld(), ClearCachedShader
 * resets it and HasCachedShader reads it. An index beyond the slots reads as null or false and
 * changes nothing, except in SetAt, which grows the node.
 */
#include "VoScene.h"

#include "VoMainWorld.h"
#include "VoMaterial.h"
#include "VoMaterialLibrary.h"

const VoRTTI VoAVObject::ms_RTTI("VoAVObject", &VoObject::ms_RTTI);
const VoRTTI VoNode::ms_RTTI("VoNode", &VoAVObject::ms_RTTI);
const VoRTTI VoGeometry::ms_RTTI("VoGeometry", &VoAVObject::ms_RTTI);

const VoRTTI* VoAVObject::GetRTTI() const
{
    return &ms_RTTI;
}

// ---- VoNode ----

const VoRTTI* VoNode::GetRTTI() const
{
    return &ms_RTTI;
}

unsigned int VoNode::GetArrayCount() const
{
    unsigned int uiCount = static_cast<unsigned int>(m_kChildren.size());
    VO_RECORD_CALL("VoNode::GetArrayCount() -> " + std::to_string(uiCount));
    return uiCount;
}

VoAVObject* VoNode::GetAt(unsigned int uiIndex) const
{
    VoAVObject* pkChild = uiIndex < m_kChildren.size() ? m_kChildren[uiIndex] : 0;
    VO_RECORD_CALL("VoNode::GetAt(" + std::to_string(uiIndex) + ") -> " +
        (pkChild ? pkChild->GetRTTI()->GetName() : "null"));
    return pkChild;
}

void VoNode::SetAt(unsigned int uiIndex, VoAVObject* pkChild)
{
    // Slots skipped by the growth are null: SetAt(5, p) on an empty node gives a count of 6 with
    // slots 0 to 4 empty. The cast comes before the addition so that, where size_t is wider, the
    // largest index does not wrap to 0.
    if (uiIndex >= m_kChildren.size())
        m_kChildren.resize(static_cast<size_t>(uiIndex) + 1, 0);
    m_kChildren[uiIndex] = pkChild;
}

// ---- VoMaterialInstance ----

VoMaterialInstance::VoMaterialInstance(VoMaterial* pkMaterial) : m_pkMaterial(pkMaterial) {}

VoMaterial* VoMaterialInstance::GetMaterial() const
{
    VO_RECORD_CALL("VoMaterialInstance::GetMaterial() -> " +
        VoQuote(m_pkMaterial ? m_pkMaterial->GetNameText() : 0));
    return m_pkMaterial;
}

// ---- VoGeometry ----

const VoRTTI* VoGeometry::GetRTTI() const
{
    return &ms_RTTI;
}

unsigned int VoGeometry::GetMaterialCount() const
{
    unsigned int uiCount = static_cast<unsigned int>(m_kSlots.size());
    VO_RECORD_CALL("VoGeometry::GetMaterialCount() -> " + std::to_string(uiCount));
    return uiCount;
}

const VoMaterialInstance* VoGeometry::GetMaterialInstance(unsigned int uiIndex) const
{
    const VoMaterialInstance* pkInstance =
        uiIndex < m_kSlots.size() ? &m_kSlots[uiIndex].m_kInstance : 0;
    VO_RECORD_CALL("VoGeometry::GetMaterialInstance(" + std::to_string(uiIndex) + ") -> " +
        (pkInstance ? "instance" : "null"));
    return pkInstance;
}

bool VoGeometry::ComputeCachedShader(unsigned int uiIndex)
{
    bool bComputed = false;
    if (uiIndex < m_kSlots.size())
    {
        Slot& kSlot = m_kSlots[uiIndex];
        const VoMaterial* pkMaterial = kSlot.m_kInstance.m_pkMaterial;
        // The result is true if at least one library offers the name, so the order of the
        // libraries does not matter.
        for (const VoMaterialLibrary* pkLibrary : GetWorld().m_kLibraries)
        {
            if (pkMaterial && pkLibrary->OffersDescription(pkMaterial->GetNameText()))
                bComputed = true;
        }
        // Stored on failure too, so a slot cached earlier loses its shader once no library offers
        // its material's name.
        kSlot.m_bShaderCached = bComputed;
    }
    VO_RECORD_CALL("VoGeometry::ComputeCachedShader(" + std::to_string(uiIndex) + ") -> " +
        VoBool(bComputed));
    return bComputed;
}

void VoGeometry::ClearCachedShader(unsigned int uiIndex)
{
    VO_RECORD_CALL("VoGeometry::ClearCachedShader(" + std::to_string(uiIndex) + ")");
    if (uiIndex < m_kSlots.size())
        m_kSlots[uiIndex].m_bShaderCached = false;
}

void VoGeometry::AddMaterialSlot(VoMaterial* pkMaterial)
{
    // The push may move the slots in memory, so pointers from an earlier GetMaterialInstance must
    // not be used after it.
    m_kSlots.push_back(Slot{VoMaterialInstance(pkMaterial), false});
}

bool VoGeometry::HasCachedShader(unsigned int uiIndex) const
{
    return uiIndex < m_kSlots.size() && m_kSlots[uiIndex].m_bShaderCached;
}
