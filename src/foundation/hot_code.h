#pragma once

// Code every audio block runs. The compiler puts it in .text.hot and the linker keeps that
// section apart (cmake/linker.cmake), so that the few hundred lines a block runs sit side by side
// instead of spread over the program, where they fight over the same instruction-cache sets.
#if defined(__GNUC__) && !defined(__clang__)
#define TLV_HOT __attribute__((hot))
#else
#define TLV_HOT
#endif
