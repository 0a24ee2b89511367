// What a module with thread_local variables needs of the run-time: the TLS directory
// that the loader reads (the linker points the image at _tls_used), the index the loader
// gives the module, and the offset of the thread's TLS array in its thread block.

#include <windows.h>

extern "C"
{
    ULONG _tls_index = 0;

// The module's TLS template lies between these two, the compiler's data in .tls$.
#pragma section(".tls", read, write)
#pragma section(".tls$ZZZ", read, write)
    __declspec(allocate(".tls")) char _tls_start = 0;
    __declspec(allocate(".tls$ZZZ")) char _tls_end = 0;

// No TLS callbacks: the table holds its two ends alone.
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)
    __declspec(allocate(".CRT$XLA")) const PIMAGE_TLS_CALLBACK __xl_a = 0;
    __declspec(allocate(".CRT$XLZ")) const PIMAGE_TLS_CALLBACK __xl_z = 0;

    extern const IMAGE_TLS_DIRECTORY _tls_used = {reinterpret_cast<DWORD>(&_tls_start),
        reinterpret_cast<DWORD>(&_tls_end), reinterpret_cast<DWORD>(&_tls_index),
        reinterpret_cast<DWORD>(&__xl_a + 1), 0, 0};
}

// The thread block's pointer to the TLS array is at fs:0x2c.
__asm__(".globl __tls_array\n__tls_array = 44\n");
