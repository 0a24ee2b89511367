/*
 * Hands on the arguments without the program name; argc 0 gives none.
 */
#include "VoHostArguments.h"

bool VoGetHostArguments(int argc, char** argv, std::vector<std::string>& kArguments,
    std::string&)
{
    kArguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return true;
}
