// The namespaces of libtx's own code. The public operations (Tx...), the
// Direct3D 8 types, interfaces and Direct3DCreate8, and the base types stay
// global; everything else is in one of these, so that a program may link
// libtx beside another Win32-style layer or define CreateFileA itself:
//
//   txwin32     the Win32-style functions and their records (<tx_runtime.h>)
//   txplatform  the platform's controls and internals (<tx_runtime.h> has
//               the controls)
//   txruntime   the Direct3D 8 runtime's internals
//   txraster    the rasterizer
//   txlib       the library's internals (codecs, blits, image files, ...)
//   txviewer    the multisample viewer
//
// Inside the project the Win32-style names are used unqualified, as code
// written for that platform does, and so are the descriptions that the
// platform shares with the library (the pixel layouts).
#pragma once

namespace txwin32 {}
namespace txplatform {
using namespace txwin32;
}
namespace txruntime {
using namespace txwin32;
using namespace txplatform;
}
namespace txraster {
using namespace txwin32;
using namespace txplatform;
}
namespace txlib {
using namespace txwin32;
using namespace txplatform;
}
namespace txviewer {
using namespace txwin32;
}
