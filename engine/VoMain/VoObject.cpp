/*
 * Provides run-time type checks over linked type records, and the engine's owning string. Both
 * public checks share KindOf, then log their result. Every type record chain must end in a null
 * base.
 */
#include "VoObject.h"

#include "VoMainWorld.h"

#include <string.h>

const VoRTTI VoObject::ms_RTTI("VoObject", 0);

VoObject::~VoObject() {}

const VoRTTI* VoObject::GetRTTI() const
{
    return &ms_RTTI;
}

namespace
{
bool KindOf(const VoRTTI* pkRTTI, const VoObject* pkObject)
{
    if (!pkRTTI || !pkObject)
        return false;
    // GetRTTI is virtual, so the climb starts at the object's actual class. A fragment material
    // matches VoMaterial on the second step.
    for (const VoRTTI* pkType = pkObject->GetRTTI(); pkType; pkType = pkType->GetBaseRTTI())
    {
        // Compares addresses, so each class needs exactly one record.
        if (pkType == pkRTTI)
            return true;
    }
    return false;
}

std::string Describe(const VoRTTI* pkRTTI, const VoObject* pkObject)
{
    return std::string(pkRTTI ? pkRTTI->GetName() : "null") + ", " +
        (pkObject ? pkObject->GetRTTI()->GetName() : "null");
}
}

bool VoObject::IsKindOf(const VoRTTI* pkRTTI, const VoObject* pkObject)
{
    bool bKind = KindOf(pkRTTI, pkObject);
    VO_RECORD_CALL(
        "VoObject::IsKindOf(" + Describe(pkRTTI, pkObject) + ") -> " + VoBool(bKind));
    return bKind;
}

VoObject* VoObject::DynamicCast(const VoRTTI* pkRTTI, VoObject* pkObject)
{
    // Calls KindOf rather than IsKindOf to log one line only.
    VoObject* pkResult = KindOf(pkRTTI, pkObject) ? pkObject : 0;
    VO_RECORD_CALL("VoObject::DynamicCast(" + Describe(pkRTTI, pkObject) + ") -> " +
        (pkResult ? "object" : "null"));
    return pkResult;
}

VoFixedString::VoFixedString(const char* pcText)
{
    const char* pcSource = pcText ? pcText : "";
    size_t stLength = strlen(pcSource);
    // Even empty text gets its own byte, so m_pcText is never null.
    m_pcText = new char[stLength + 1];
    memcpy(m_pcText, pcSource, stLength + 1);
}

VoFixedString::VoFixedString(const VoFixedString& kOther) : VoFixedString(kOther.m_pcText) {}

VoFixedString& VoFixedString::operator=(const VoFixedString& kOther)
{
    if (this != &kOther)
    {
        // Copying first keeps the old text if allocation throws; after the swap, kCopy's
        // destructor frees it.
        VoFixedString kCopy(kOther);
        char* pcOld = m_pcText;
        m_pcText = kCopy.m_pcText;
        kCopy.m_pcText = pcOld;
    }
    return *this;
}

VoFixedString::~VoFixedString()
{
    delete[] m_pcText;
}
