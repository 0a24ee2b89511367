/*
 * Adapts a std::istream to VoImageBytes for one call, so the PE readings work on streams by
 * seeking before each read.
 */
#include "VoLoaderDiagnosis.h"

#include <istream>

namespace
{
// The bytes of an image in a stream, which the readings seek and read.
class StreamBytes : public VoImageBytes
{
public:
    explicit StreamBytes(std::istream& kImage) : m_kImage(kImage) {}

    bool Read(uint64_t ulOffset, void* pvBuffer, size_t stSize) override
    {
        // A read past the end leaves failbit set, which would make this seek and all later ones
        // fail.
        m_kImage.clear();
        m_kImage.seekg(static_cast<std::streamoff>(ulOffset));
        if (!m_kImage)
            return false;
        m_kImage.read(static_cast<char*>(pvBuffer), static_cast<std::streamsize>(stSize));
        // A short read may have filled part of pvBuffer already; only the full count succeeds.
        return m_kImage.gcount() == static_cast<std::streamsize>(stSize);
    }

    bool Size(uint64_t& ulSize) override
    {
        m_kImage.clear();
        m_kImage.seekg(0, std::ios::end);
        const std::streamoff lEnd = m_kImage.tellg();
        // tellg gives -1 on failure.
        if (!m_kImage || lEnd < 0)
            return false;
        ulSize = static_cast<uint64_t>(lEnd);
        return true;
    }

private:
    std::istream& m_kImage;
};
}

bool VoReadPeImports(std::istream& kImage, std::vector<std::string>& kNames)
{
    StreamBytes kBytes(kImage);
    // kBytes is a VoImageBytes, so this picks the other overload and does not recurse.
    return VoReadPeImports(kBytes, kNames);
}

VoPeImageCheck VoCheckPeImage(std::istream& kImage)
{
    StreamBytes kBytes(kImage);
    return VoCheckPeImage(kBytes);
}
