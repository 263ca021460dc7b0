#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

// ---- process-wide system values (set by InitSystemGlobals) ----

// Folder of the running program with its final "/"; read-only on this platform.
extern std::string ProgramFolder;
// The user's cache folder (no final "/"), home of the program's temporary files.
extern std::string WindowsFolder;
// MXCSR words in place of the x87 control words: both keep every exception masked.
extern uint32_t DefaultFPUControlWord;
extern uint32_t MaskedFPUControlWord;
// The counter is the monotonic clock in nanoseconds.
extern int64_t CounterTicksPerMs;
extern double CounterTicksPerMsF;
extern double MsPerCounterTick;

// Runs once; later calls only count. FinalizeSystemGlobals undoes the last count.
void InitSystemGlobals();
void FinalizeSystemGlobals();

// Reading of the performance counter (ticks of CounterTicksPerMs per millisecond).
int64_t ReadPerformanceCounter();

// ---- small routines ----

inline bool ByteToBool(uint8_t b) { return b != 0; }

// Uniform integer between the bounds, both included, in either order.
int32_t RandomInRange(int32_t a, int32_t b);

// Zero-filled block of size + 32 bytes; `aligned` is the first multiple of 16 strictly above
// its start. Free with FreeAligned16.
void* AllocAligned16(void*& raw, void*& aligned, int32_t size);
void FreeAligned16(void*& raw, void*& aligned);
// Leaves the bytes all zero, writing only the pages that hold something else: pages of a large
// block that were never written stay out of memory.
void ZeroFillWritten(void* data, size_t bytes);

// Names from stored files may carry "\" folders, so both separators count.
// Kept for its callers: part of the file-name helpers.
std::string FileExtNoDot(const std::string& fileName);
std::string ShortFileNameNoExt(const std::string& fileName);
// Names (without folder) of the entries of Pattern's folder that match its wildcard part.
void ListFilesShort(std::vector<std::string>& list, const std::string& pattern);
// Folder must end with "/"; sub-folders and undeletable files are skipped.
void DeleteFilesInFolderShort(const std::string& folder, const std::string& mask);
// "2026-12-30 00:15": seconds since 1970 in local time, to the minute, for the texts that say
// when something was written.
std::string LocalMinuteText(int64_t seconds);

// ---- geometry ----

inline int32_t RectWidth(const TRect& r) { return r.Right - r.Left; }
// Kept for its callers: the pair of RectWidth.
inline int32_t RectHeight(const TRect& r) { return r.Bottom - r.Top; }
void NormalizeRect(TRect& r);
void GrowRect(TRect& r, int32_t n);
// Degrees from A to B: 0 right, 90 up, 180 left, 270 down.
double LineAngle(TPoint a, TPoint b);
// Closed two-pixel-high outline of the segment A-B (five points, the last repeats the first).
// Kept for its callers: the hit area of a drawn line.
void LineHitPolygon(TPoint a, TPoint b, TPoint (&points)[5]);

// ---- the process-wide random generator ----

namespace fnd {

// Lock-free and shared by every thread, so audio threads may draw too.
double Random();                  // 0 <= r < 1
int32_t RandomInt(int32_t range); // 0 <= r < range; 0 when range <= 0
void Randomize();                 // re-seed from the clock
void RandSeed(uint64_t seed);     // fixed sequence, for tests

} // namespace fnd
