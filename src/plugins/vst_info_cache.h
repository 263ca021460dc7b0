#pragma once

// Per-library information for the plug-in scan, cached in INI files. A library that is not
// cached is probed in a child process, so one that crashes or hangs while loading is only
// recorded as "not a plug-in".

#include <atomic>
#include <string>

struct TVSTDllInfo;

namespace cards {

// The probe program; by default "tlv_vst_probe" beside the running program.
std::string VstProbeProgram();
void SetVstProbeProgram(const std::string& Path);
// The cache folder; by default "FXPlugFilesInfo" in the data folder.
std::string VstInfoFolder();
void SetVstInfoFolder(const std::string& Folder);
// Seconds a probe may take before it is killed.
extern std::atomic<int32_t> VstProbeTimeoutSeconds;
// Probes started in this process (a cached answer starts none).
extern std::atomic<int32_t> VstProbeCount;

// The cache file of a library: its file name, a hash of its real path and ".pli".
std::string VstInfoFile(const std::string& Path);
// Runs the probe program on Path; false when it crashed, hung or found no plug-in.
bool ProbeVstLibrary(const std::string& Path, TVSTDllInfo& Info);
// The probe's answer line for a host that loaded (or failed to load) the library.
std::string FormatProbeAnswer(const TVSTDllInfo& Info);
bool ParseProbeAnswer(const std::string& Text, TVSTDllInfo& Info);

void GetVSTInfo(const std::string& Path, TVSTDllInfo& Info);

} // namespace cards
