#ifndef VOPLAINENGINECALLS_H
#define VOPLAINENGINECALLS_H

// Engine calls of the stand-in that allocate nothing of their own, over a node that holds
// a geometry with one material: all they allocate is the call log's lines.

#include <VoMainStandIn.h>
#include <VoScene.h>
#include <VoShaderFactory.h>

#include <string>
#include <vector>

struct VoPlainEngineCalls
{
    VoPlainEngineCalls()
    {
        m_kGeometry.AddMaterialSlot(VoMainStandIn::CreateMaterial("stone"));
        m_kRoot.SetAt(0, &m_kGeometry);
    }

    // Logged, when the log is on, as the four lines of Lines().
    void Run()
    {
        VoObject::IsKindOf(&VoNode::ms_RTTI, &m_kRoot);
        m_kRoot.GetAt(0);
        m_kGeometry.ComputeCachedShader(0);
        VoShaderFactory::GetInstance();
    }

    static std::vector<std::string> Lines()
    {
        return {"VoObject::IsKindOf(VoNode, VoNode) -> true", "VoNode::GetAt(0) -> VoGeometry",
            "VoGeometry::ComputeCachedShader(0) -> false",
            "VoShaderFactory::GetInstance() -> factory"};
    }

    VoNode m_kRoot;
    VoGeometry m_kGeometry;
};

#endif
