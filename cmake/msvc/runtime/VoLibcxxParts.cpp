// The few parts of libc++ that live in its compiled library rather than in its headers,
// and that the project's code calls: std::to_string, and a shared pointer's control
// block: its destructor, its deleter's look-up and the release of its weak count. Each
// module that calls one links it.

#include <memory>
#include <stdio.h>
#include <string>

namespace
{
template <class Value>
std::string Format(const char* pcFormat, Value kValue)
{
    char acText[64];
    int iLength = snprintf(acText, sizeof(acText), pcFormat, kValue);
    return std::string(acText, iLength > 0 ? static_cast<size_t>(iLength) : 0);
}
}

namespace std
{
inline namespace __1
{
string to_string(int iValue)
{
    return Format("%d", iValue);
}
string to_string(unsigned int uiValue)
{
    return Format("%u", uiValue);
}
string to_string(long lValue)
{
    return Format("%ld", lValue);
}
string to_string(unsigned long ulValue)
{
    return Format("%lu", ulValue);
}
string to_string(long long llValue)
{
    return Format("%lld", llValue);
}
string to_string(unsigned long long ullValue)
{
    return Format("%llu", ullValue);
}
string to_string(float fValue)
{
    return Format("%f", static_cast<double>(fValue));
}
string to_string(double dValue)
{
    return Format("%f", dValue);
}
string to_string(long double dValue)
{
    return Format("%f", static_cast<double>(dValue));
}
}

__shared_count::~__shared_count() {}
__shared_weak_count::~__shared_weak_count() {}

// Asked for a deleter by its type, which needs RTTI: this build has none (-fno-rtti), and
// its code never asks.
const void* __shared_weak_count::__get_deleter(const type_info&) const noexcept
{
    return nullptr;
}

// The last owner gone (the shared ones count as one weak owner), the control block goes.
// No threads share a count in this build (_LIBCPP_HAS_NO_THREADS).
void __shared_weak_count::__release_weak() noexcept
{
    if (__shared_weak_owners_ == 0 || --__shared_weak_owners_ == -1)
        __on_zero_shared_weak();
}
}
