// The quality-level encoders' two instances, one block per lane and eight
// blocks at a time with AVX2, are the variants of the codecs' slots
// DxtLevelColor and DxtLevelAlpha (codec_slots.h); the AVX2 one lives in
// dxt_level_avx2.cpp, the one file built for AVX2 as a whole.
#pragma once

#include "codec/codec_slots.h"
#include "codec/dxt_level_jobs.h"
