// libtx's platform for tools and tests: the Win32-style services (files,
// mappings, the registry, processor and version queries, modules, code
// pages), windows and their messages, and the controls of the software
// Direct3D 8 runtime (adapter profiles, the live-object count, the debug
// output) and of the services (test overrides). Programs that only use the
// library need <tx.h> alone.
#pragma once

#include "tx.h"

#include "runtime_control.h"
#include "win32_system.h"
#include "win32_ui.h"
