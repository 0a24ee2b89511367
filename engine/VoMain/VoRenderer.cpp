/*
 * Hands out one file-local renderer object while the world's m_bRendererPresent flag is set, and
 * has a fragment material create a cache for each index below CACHE_COUNT.
 */
#include "VoRenderer.h"

#include "VoMainWorld.h"
#include "VoMaterial.h"

namespace
{
VoRenderer g_kRenderer;
}

VoRenderer* VoRenderer::GetRenderer()
{
    VoRenderer* pkRenderer = GetWorld().m_bRendererPresent ? &g_kRenderer : 0;
    VO_RECORD_CALL(
        std::string("VoRenderer::GetRenderer() -> ") + (pkRenderer ? "renderer" : "null"));
    return pkRenderer;
}

bool VoRenderer::CreateCachesForMaterial(VoFragmentMaterial* pkMaterial)
{
    VO_RECORD_CALL("VoRenderer::CreateCachesForMaterial(" +
        VoQuote(pkMaterial ? pkMaterial->GetNameText() : 0) + ") -> true");
    if (pkMaterial)
    {
        // CreateCache is called for every index; nothing here tests which caches exist already.
        for (unsigned int ui = 0; ui < VoFragmentMaterial::CACHE_COUNT; ++ui)
            pkMaterial->CreateCache(ui);
    }
    return pkMaterial != 0;
}
