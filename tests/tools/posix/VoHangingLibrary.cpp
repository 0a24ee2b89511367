// A library whose loading never ends, as one whose import is a FIFO: its initialisation
// says so on standard error and then waits for ever. The watch's tests stop a pass that
// hangs in it.

#include <unistd.h>

namespace
{
struct Hang
{
    Hang()
    {
        static const char s_acText[] = "VoHangingLibrary: loading hangs\n";
        ssize_t iIgnored = write(STDERR_FILENO, s_acText, sizeof(s_acText) - 1);
        (void)iIgnored;
        for (;;)
            pause();
    }
} s_kHang;
}
