// Internal parts of the processor detection: the feature bits and the
// registry values that the math dispatch table also reads, and a control for
// tests.
#pragma once

#include "tx/win32_types.h"

namespace txmath {

// The REG_DWORD value `name` under HKEY_LOCAL_MACHINE "Software\Direct3D".
// False when the key or the value is missing or the value has another type.
bool ReadDirect3DDword(const char* name, DWORD* value);

// The processor's own MMX bit (leaf 1, EDX bit 23) and 3DNow! bit (extended
// leaf 0x80000001, EDX bit 31); false when it cannot be asked.
bool ProcessorReportsMmx();
bool ProcessorReports3dNow();

// Returns the process-wide MMX flag to "not tested", so that the next
// TxIsMMXProcessor call detects the processor again. For tests.
void ResetProcessorDetection();

// What TxIsMMXProcessor and TxProcessorFeature answer, for the library's own
// callers.
int IsMmxProcessor();
int ProcessorFeature(DWORD feature);

// Whether the processor has AVX2 (leaf 7) and AVX with the operating system
// saving the 256-bit registers (leaf 1's OSXSAVE and AVX bits, then XCR0):
// the codecs' and converters' AVX2 row loops may run. Asked through the same
// identification as every other feature (txplatform::Cpuid), so a processor
// that a test presents counts here too.
bool ProcessorRunsAvx2();

} // namespace txmath
