// One conversion of txconv: image files in, one texture made with the
// library's own operations, one file out.
#pragma once

#include <tx.h>

#include <string>
#include <vector>

#include "tools/common/image_metrics.h"

namespace txtools {

// What the command line asks of every conversion.
struct ConvertOptions {
    D3DFORMAT format = D3DFMT_UNKNOWN; // the file's own, as texture creation picks it
    TxImageFileFormat fileType = TX_IFF_DDS;
    UINT mipLevels = 0; // 0: the full chain
    DWORD filter = TX_DEFAULT;
    DWORD mipFilter = TX_DEFAULT;
    UINT width = TX_DEFAULT; // --resize
    UINT height = TX_DEFAULT;
    D3DCOLOR colorKey = 0;
    TxCompressionLevel quality = TX_COMPRESSION_LEGACY; // of DXT formats
    bool metrics = false;
    bool force = false;
};

// How the inputs of a job make a texture.
enum class JobKind {
    FromFile, // one file, the texture it describes (a DDS cube or volume stays one)
    Cube,     // six files, the faces +X -X +Y -Y +Z -Z
    Volume,   // the slices, front to back
};

struct ConvertJob {
    JobKind kind = JobKind::FromFile;
    std::vector<std::string> inputs;
    std::string output;
};

struct ConvertResult {
    bool ok = false;
    // On success what was written ("DXT1 768x512, 10 levels"); on failure the
    // cause, naming the file it concerns.
    std::string message;
    // On success what was changed without being asked for, and the hint of
    // the uncompressed default (output_report.h); empty when there is none.
    std::string changes;
    std::string remark;
    bool hasMetrics = false;
    ImageMetrics metrics;
};

// Converts one job on `device`. Never throws; every failure is a result.
ConvertResult Convert(IDirect3DDevice8* device, const ConvertJob& job,
                      const ConvertOptions& options);

// The extension of a file type: ".dds", ".bmp", ".dib".
const char* ExtensionOf(TxImageFileFormat fileType);

} // namespace txtools
