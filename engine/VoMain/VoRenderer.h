#ifndef VORENDERER_H
#define VORENDERER_H

#include "VoMainLibType.h"

class VoFragmentMaterial;

// The current renderer, present while a renderer library runs.
class VOMAIN_ENTRY VoRenderer
{
public:
    static VoRenderer* GetRenderer();

    // Gives the fragment material each cache it lacks; answers true.
    bool CreateCachesForMaterial(VoFragmentMaterial* pkMaterial);
};

#endif
