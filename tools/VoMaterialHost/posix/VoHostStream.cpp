#include "VoHostStream.h"

// POSIX streams write bytes as they are given.
void VoUseBinaryStandardOutput() {}
