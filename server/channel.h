// Standard input and output as the language server's channel to its client:
// bytes as they are, read as they come. One file per platform implements
// this header: channel_posix.cpp and channel_windows.cpp.
#pragma once

#include "server/framing.h"

// Makes both streams carry bytes as they are (Windows: binary mode, no CR
// added to an LF), and a write to a client that has gone fail rather than
// end the process (POSIX: SIGPIPE ignored).
void start_channel();

// Standard input: waiting tells whether a read would return at once (POSIX:
// poll with no wait; Windows: the bytes in a pipe, and false wherever that
// cannot be asked).
Input standard_input();

// Standard output, written straight to its descriptor or handle.
Output standard_output();
