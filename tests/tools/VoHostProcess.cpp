#include "VoHostProcess.h"

#include <chrono>

// The platform part reads standard output with a blocking read; one thread does it for
// the whole run, so that a test can wait for a line with a time limit on every system.
bool VoReadHostOutput(void* pvPlatform, std::string& kChunk);

void VoHostProcess::ReadOutput()
{
    std::string kChunk;
    while (VoReadHostOutput(m_pkPlatform, kChunk))
    {
        std::lock_guard<std::mutex> kLock(m_kMutex);
        m_kPending += kChunk;
        m_kArrived.notify_all();
    }
    std::lock_guard<std::mutex> kLock(m_kMutex);
    m_bEnded = true;
    m_kArrived.notify_all();
}

bool VoHostProcess::ReadLine(std::string& kLine, unsigned int uiMilliseconds)
{
    std::unique_lock<std::mutex> kLock(m_kMutex);
    const bool bHas = m_kArrived.wait_for(kLock, std::chrono::milliseconds(uiMilliseconds),
        [this] { return m_kPending.find('\n') != std::string::npos || m_bEnded; });
    const size_t stEnd = m_kPending.find('\n');
    if (!bHas || stEnd == std::string::npos)
        return false;
    kLine = m_kPending.substr(0, stEnd);
    if (!kLine.empty() && kLine.back() == '\r')
        kLine.pop_back();
    m_kPending.erase(0, stEnd + 1);
    return true;
}

bool VoHostProcess::WaitForOutputEnd(unsigned int uiMilliseconds)
{
    std::unique_lock<std::mutex> kLock(m_kMutex);
    return m_kArrived.wait_for(kLock, std::chrono::milliseconds(uiMilliseconds),
        [this] { return m_bEnded; });
}
