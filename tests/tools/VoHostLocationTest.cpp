// The host program's finding of what ships with it: paths joined below its own folder.

#include <VoHostLocation.h>
#include <VoHostPath.h>
#include <VoHostText.h>
#include <VoSamplePaths.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
TEST(VoHostLocationTest, JoinTakesLeadingParentsOffTheFolder)
{
    struct Case
    {
        const char* m_pcDirectory;
        const char* m_pcRelative;
        char m_cSeparator;
        const char* m_pcJoined;
    };
    const Case akCases[] = {
        {"/opt/vo/bin", "../share/VoMaterialToolkit/sample/Materials", '/',
            "/opt/vo/share/VoMaterialToolkit/sample/Materials"},
        {"/opt/vo/bin/", "./../share/x", '/', "/opt/vo/share/x"},
        {"/opt/vo/bin", "Shaders", '/', "/opt/vo/bin/Shaders"},
        {"/bin", "../share", '/', "/share"},
        {"/", "../share", '/', "/../share"},  // nothing above the root to take off
        {"Z:\\vo\\bin", "..\\share\\sample", '\\', "Z:\\vo\\share\\sample"},
        {"Z:\\bin", "..\\share", '\\', "Z:\\share"},
        {"C:\\", "..\\share", '\\', "C:\\..\\share"},
        {"Z:\\vo\\bin", "a/b\\c", '\\', "Z:\\vo\\bin\\a\\b\\c"},
        {"/a/b", "../../..", '/', "/.."},
        {"/a/..", "../b", '/', "/a/../../b"},  // a ".." in the folder is not undone
        {"", "../share", '/', "../share"},     // no folder: the path as it is
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(std::string(kCase.m_pcDirectory) + " + " + kCase.m_pcRelative);
        EXPECT_EQ(VoJoinHostPath(kCase.m_pcDirectory, kCase.m_pcRelative, kCase.m_cSeparator),
            kCase.m_pcJoined);
    }
}

// The test programs sit beside the host program, so the sample tree lies at the host's
// relative path from their own folder too.
TEST(VoHostLocationTest, ProgramFolderLeadsToTheBuildsSample)
{
    const std::string kDirectory = VoGetHostProgramDirectory();
    ASSERT_FALSE(kDirectory.empty());
    const std::string kSample =
        VoJoinHostPath(kDirectory, VO_SAMPLE_PATH_FROM_PROGRAM, VO_SAMPLE_PATH_SEPARATOR);
    std::error_code kError;
    EXPECT_TRUE(std::filesystem::equivalent(VoSystemTextToPath(kSample),
        VoSystemTextToPath(VO_SAMPLE_MATERIAL_PATH), kError))
        << kSample << " and " << VO_SAMPLE_MATERIAL_PATH << ": " << kError.message();
    EXPECT_EQ(kSample.find(".."), std::string::npos) << kSample;
}
}
