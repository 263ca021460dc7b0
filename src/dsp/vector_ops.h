#pragma once

#include <cstdint>

// Element-wise block arithmetic for the math nodes, always called through VectorOps.
struct TVectorOps {
    using BinaryOp = void (*)(float* Dst, const float* A, const float* B, uint32_t Count);
    // Pair routines work on interleaved pairs: an odd Count is rounded up to whole pairs,
    // which the 48 spare samples behind every block absorb.
    using PairOp = void (*)(float* Dst, const float* Src, const float* Pair, uint32_t Count);
    BinaryOp VecMul;
    BinaryOp VecAdd;
    BinaryOp VecSub;
    PairOp VecScalePair;
    PairOp VecOffsetPair;
};

extern const TVectorOps VectorOps;
