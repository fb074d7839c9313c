/*
 * Hands out the library's version, both as a number and as a string.
 */
#include "tx/tx_version.h"

unsigned TxGetVersion() {
    return TX_VERSION;
}

const char* TxGetVersionString() {
    return TX_VERSION_STRING;
}
