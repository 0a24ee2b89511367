#ifndef VOSCENE_H
#define VOSCENE_H

#include "VoObject.h"

#include <vector>

class VoMaterial;

// Any object of a scene graph.
class VOMAIN_ENTRY VoAVObject : public VoObject
{
public:
    static const VoRTTI ms_RTTI;
    const VoRTTI* GetRTTI() const override;
};

// An interior object with numbered child slots; a slot may be empty. The node does not
// own its children.
class VOMAIN_ENTRY VoNode : public VoAVObject
{
public:
    static const VoRTTI ms_RTTI;
    const VoRTTI* GetRTTI() const override;

    unsigned int GetArrayCount() const;
    // The child in slot uiIndex, or null for an empty slot or one beyond the count.
    VoAVObject* GetAt(unsigned int uiIndex) const;

    // Puts pkChild (may be null) in slot uiIndex, growing the slots as needed.
    void SetAt(unsigned int uiIndex, VoAVObject* pkChild);

private:
    std::vector<VoAVObject*> m_kChildren;
};

// What a geometry's material slot refers to.
class VOMAIN_ENTRY VoMaterialInstance
{
public:
    explicit VoMaterialInstance(VoMaterial* pkMaterial = 0);
    VoMaterial* GetMaterial() const;

private:
    friend class VoGeometry;  // reads the material without recording a call

    VoMaterial* m_pkMaterial;
};

// A leaf with numbered material slots, each with its cached shader.
class VOMAIN_ENTRY VoGeometry : public VoAVObject
{
public:
    static const VoRTTI ms_RTTI;
    const VoRTTI* GetRTTI() const override;

    unsigned int GetMaterialCount() const;
    // The slot's instance; null only beyond the material count.
    const VoMaterialInstance* GetMaterialInstance(unsigned int uiIndex) const;

    // Computes and caches the slot's shader: true on success. The shader computes when
    // the slot has a material and a loaded material library offers a shader description
    // called exactly the material's name (letter case counts); it fails otherwise, and a
    // slot without a material always fails. A failure leaves the slot without a shader.
    bool ComputeCachedShader(unsigned int uiIndex);
    void ClearCachedShader(unsigned int uiIndex);

    // Adds a material slot; pkMaterial may be null.
    void AddMaterialSlot(VoMaterial* pkMaterial);
    // The stand-in's own reading: whether the slot holds a cached shader; not recorded.
    bool HasCachedShader(unsigned int uiIndex) const;

private:
    struct Slot
    {
        VoMaterialInstance m_kInstance;
        bool m_bShaderCached;
    };
    std::vector<Slot> m_kSlots;
};

#endif
