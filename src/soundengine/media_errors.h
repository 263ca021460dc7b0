#pragma once

#include <cstdint>
#include <string>

// Short texts for the multimedia and sound-buffer result codes the engine reports.
std::string MMErrorText(uint32_t Code);
std::string DirectSoundErrorText(int32_t Result);
// Texts for the Linux audio systems that stand in for them: an ALSA error (negative errno
// as the library returns it) and a JACK status word (bits of jack_status_t).
std::string AlsaErrorText(int32_t Code);
std::string JackErrorText(uint32_t Status);

// Error boxes naming the failed call: label, ": ", the text and a line of advice.
void ReportNothing(const std::string& Label, int32_t Code);
void ReportMMError(const std::string& Label, uint32_t Code);
// Kept for its callers: the last of the error boxes, beside the others.
void ReportDirectSoundError(const std::string& Label, int32_t Result);
void ReportAlsaError(const std::string& Label, int32_t Code);
void ReportJackError(const std::string& Label, uint32_t Status);

// Sound-buffer results: failures of their own facility and the standard invalid-argument ones.
constexpr int32_t MakeDSHResult(int32_t Code) { return int32_t(0x88780000u | uint32_t(Code)); }
inline constexpr int32_t DSERR_BUFFERLOST = MakeDSHResult(150);
inline constexpr int32_t E_INVALIDARG = int32_t(0x80070057u);
inline constexpr int32_t E_NOTIMPL = int32_t(0x80004001u);
inline constexpr int32_t E_NOINTERFACE = int32_t(0x80004002u);
inline constexpr int32_t E_FAIL = int32_t(0x80004005u);
inline constexpr int32_t CLASS_E_NOAGGREGATION = int32_t(0x80040110u);
inline constexpr int32_t E_OUTOFMEMORY = int32_t(0x8007000Eu);
