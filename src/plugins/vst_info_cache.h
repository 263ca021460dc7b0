#pragma once

// Per-library information for the plug-in scan, cached in INI files. A library that is not
// cached is probed in a child process, so one that crashes or hangs while loading cannot take
// the program with it. Only the probe's answer is cached, never its failure to give one.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

struct TVSTDllInfo;

namespace cards {

// The probe program; by default "tlv_vst_probe" beside the running program.
std::string VstProbeProgram();
// Test seam: tests point it at the probe of the build tree or at a fake probe.
void SetVstProbeProgram(const std::string& Path);
// The cache folder; by default "FXPlugFilesInfo" in the data folder.
std::string VstInfoFolder();
// Test seam: tests point the cache at a folder of their own.
void SetVstInfoFolder(const std::string& Folder);
// Seconds a probe may take before it is killed.
extern std::atomic<int32_t> VstProbeTimeoutSeconds;
// Probes started in this process (a cached answer starts none).
extern std::atomic<int32_t> VstProbeCount;

// A child program run to its end, or stopped at a time limit.
struct ChildRun {
    bool Started = false;
    int StartError = 0;    // errno when it could not be started
    bool TimedOut = false; // still running at the limit: stopped
    int Status = 0;        // its wait status otherwise
    std::string Output;
};
// Runs Argv[0] with its standard output read into Output, at most MaxOutput bytes; with
// OneLine the reading ends at the first line end. Its standard error is dropped.
ChildRun RunChild(const std::vector<std::string>& Argv, size_t MaxOutput, bool OneLine,
                  std::chrono::milliseconds Limit);

// The cache file of a library: its file name, a hash of its resolved absolute path, size and
// modification time, and ".pli".
std::string VstInfoFile(const std::string& Path);
// Runs the probe program on Path. True when it answered: Info is then its verdict, a plug-in
// or not. False when the probe could not run, crashed, hung or gave no answer; Error says
// which, for the user.
bool ProbeVstLibrary(const std::string& Path, TVSTDllInfo& Info, std::string* Error = nullptr);
// The probe's answer line for a host that loaded (or failed to load) the library.
std::string FormatProbeAnswer(const TVSTDllInfo& Info);
bool ParseProbeAnswer(const std::string& Text, TVSTDllInfo& Info);

// The library's information from the cache, or from a probe that is then cached. False when
// there is no verdict (the probe failed to run): nothing is cached and Error says why.
bool GetVSTInfo(const std::string& Path, TVSTDllInfo& Info, std::string* Error = nullptr);
// The cached verdict alone, when it is there and still fits the file.
bool ReadVstInfoCache(const std::string& Path, TVSTDllInfo& Info);

} // namespace cards
