#ifndef VOOBJECT_H
#define VOOBJECT_H

#include "VoMainLibType.h"

// Run-time type record: one static instance per class, linked to its base's record.
class VOMAIN_ENTRY VoRTTI
{
public:
    constexpr VoRTTI(const char* pcName, const VoRTTI* pkBaseRTTI)
        : m_pcName(pcName),
          m_pkBaseRTTI(pkBaseRTTI)
    {
    }

    const char* GetName() const { return m_pcName; }
    const VoRTTI* GetBaseRTTI() const { return m_pkBaseRTTI; }

private:
    const char* m_pcName;
    const VoRTTI* m_pkBaseRTTI;
};

// Root of the engine's classes with type records. The engine owns its objects; users
// take no reference on them.
class VOMAIN_ENTRY VoObject
{
public:
    static const VoRTTI ms_RTTI;

    virtual ~VoObject();
    virtual const VoRTTI* GetRTTI() const;

    // True exactly when pkObject is of the class of pkRTTI or of a class derived from
    // it; false for a null object.
    static bool IsKindOf(const VoRTTI* pkRTTI, const VoObject* pkObject);

    // pkObject itself when IsKindOf holds, else null.
    static VoObject* DynamicCast(const VoRTTI* pkRTTI, VoObject* pkObject);
};

// An engine string held by value; converts to its NUL-terminated text, which lives as
// long as the string.
class VOMAIN_ENTRY VoFixedString
{
public:
    explicit VoFixedString(const char* pcText = "");
    VoFixedString(const VoFixedString& kOther);
    VoFixedString& operator=(const VoFixedString& kOther);
    ~VoFixedString();

    operator const char*() const { return m_pcText; }

private:
    char* m_pcText;
};

#endif
