// Sends the console's Ctrl-C event (with the argument "break": Ctrl-Break) to every
// process attached to this helper's console, as a user's keys do; the helper itself
// ignores it. Exit status 0 when it was sent, 2 when the system does not send Ctrl-Break
// (wine), 1 when the sending failed.

#include <windows.h>

#include <string.h>

int main(int argc, char** argv)
{
    const bool bBreak = argc > 1 && strcmp(argv[1], "break") == 0;
    SetConsoleCtrlHandler(0, TRUE);
    if (GenerateConsoleCtrlEvent(bBreak ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0))
        return 0;
    return bBreak ? 2 : 1;
}
