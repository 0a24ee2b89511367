#ifndef VOTESTMAIN_H
#define VOTESTMAIN_H

// The thread that runs main in a Windows test program; the tests run on another one
// (VoTestMain.cpp says why).
unsigned long VoGetTestMainThreadId();

#endif
