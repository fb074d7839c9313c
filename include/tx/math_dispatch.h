// The math dispatch table's control. Each vector, plane, quaternion and
// matrix operation of the math layer runs through a slot of a process-wide
// table; the first call of any of them fills the table with the variants
// chosen for the processor (docs/mathlib.md lists them).
#pragma once

#include "tx_api.h"

// enable 0: puts the plain variants back into every slot and returns 0xFFFF;
// the next dispatched call runs the plain variant without choosing again.
// enable non-zero: chooses the variants if they are not chosen yet, and
// returns the optimisation level: 0 (plain and x86 variants only, also when
// the REG_DWORD registry value "DisableV3ODUVAR" under HKEY_LOCAL_MACHINE
// "Software\Direct3D" is 1), 1 (3DNow!), 2 (SSE2) or 3 (SSE).
TX_API int TxCpuOptimizations(int enable);
