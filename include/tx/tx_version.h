// The version of libtx, in semantic versioning: the major number changes with
// incompatible changes of the public headers or of behaviour that callers may
// rely on, the minor number with additions, the patch number with fixes.
// CMake reads the project's version from the three numbers below.
#pragma once

#include "tx_api.h"

#define TX_VERSION_MAJOR 0
#define TX_VERSION_MINOR 2
#define TX_VERSION_PATCH 0

#define TX_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define TX_VERSION_TEXT(major, minor, patch) TX_VERSION_TEXT_(major, minor, patch)
// "0.2.0"
#define TX_VERSION_STRING TX_VERSION_TEXT(TX_VERSION_MAJOR, TX_VERSION_MINOR, TX_VERSION_PATCH)

// One number for comparisons: 10000 x major + 100 x minor + patch.
#define TX_MAKE_VERSION(major, minor, patch) ((major)*10000 + (minor)*100 + (patch))
#define TX_VERSION TX_MAKE_VERSION(TX_VERSION_MAJOR, TX_VERSION_MINOR, TX_VERSION_PATCH)

// The version of the library that the program runs with, as TX_VERSION
// counts it; compare it with the TX_VERSION the program was compiled with.
TX_API unsigned TxGetVersion();
// The same as text, "major.minor.patch".
TX_API const char* TxGetVersionString();
