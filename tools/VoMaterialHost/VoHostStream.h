#ifndef VOHOSTSTREAM_H
#define VOHOSTSTREAM_H

// How the host program sets up its standard output. posix/ and win32/ each implement it.

// Makes standard output pass every byte as written, so that a line ends with a line feed
// alone on every system: on Windows it switches the stream out of text mode, which would
// write each line feed as a carriage return and a line feed; elsewhere it does nothing.
void VoUseBinaryStandardOutput();

#endif
