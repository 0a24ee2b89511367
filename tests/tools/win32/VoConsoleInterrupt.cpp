// Sends the console's Ctrl-C event to every process attached to this helper's console,
// as a user's Ctrl-C does; the helper itself ignores it. Exit status 0 when it was sent.

#include <windows.h>

int main()
{
    SetConsoleCtrlHandler(0, TRUE);
    return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : 1;
}
