// TX_API marks what the shared library exports: the public operations and
// the runtime's entry points. Everything else is built with hidden
// visibility and stays inside libtx.so.
#pragma once

#ifndef TX_API
#define TX_API __attribute__((visibility("default")))
#endif
