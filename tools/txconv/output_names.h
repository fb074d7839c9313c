// The names of a batch's outputs when two inputs would write one file.
#pragma once

#include <vector>

#include "tools/txconv/conversion.h"

namespace txtools {

// Where two or more single-file jobs would write the same output (a.png and
// a.jpg both make a.dds), each of them keeps its input's extension in the
// output's name instead (a.png.dds, a.jpg.dds), whatever their order. Jobs
// whose outputs still meet after that are left as they are.
void KeepSourceExtensionsWhereOutputsMeet(std::vector<ConvertJob>* jobs);

} // namespace txtools
