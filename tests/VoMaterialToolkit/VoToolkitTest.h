#ifndef VOTOOLKITTEST_H
#define VOTOOLKITTEST_H

#include "VoTestSupport.h"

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

#endif
