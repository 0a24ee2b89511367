#ifndef VOTOOLKITTEST_H
#define VOTOOLKITTEST_H

#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterialToolkit.h>

// Fixture of the tests that may create the toolkit or switch shader-error boxes on: each
// test starts with boxes off and ends with no toolkit and boxes off.
class VoToolkitTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        VoMaterialToolkit::EnableMessageBoxes(false);
    }

    void TearDown() override
    {
        VoMaterialToolkit::DestroyToolkit();
        VoMaterialToolkit::EnableMessageBoxes(false);
        VoTest::TearDown();
    }
};

// A toolkit test whose engine loads libraries through a loader of the test's own, and
// goes back to the scripted loader at the end.
template <class LOADER>
class VoToolkitLoaderTest : public VoToolkitTest
{
protected:
    void SetUp() override
    {
        VoToolkitTest::SetUp();
        VoMainStandIn::SetLibraryLoader(&m_kLoader);
    }

    void TearDown() override
    {
        VoMainStandIn::SetLibraryLoader(&VoMainStandIn::GetScriptedLoader());
        VoToolkitTest::TearDown();
    }

    LOADER m_kLoader;
};

#endif
