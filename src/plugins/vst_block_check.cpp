#include "plugins/vst_block_check.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>

#include "dsp/rate_info.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"

namespace cards {
namespace {
constexpr int32_t kRate = 44100;
constexpr int32_t kEngineBlock = 44;
constexpr int32_t kFrames = kRate; // one second
constexpr int32_t kNoiseFrames = kRate / 5;
constexpr int32_t kImpulseFrame = kRate / 2;
// Events play at the start of the block they reach: the note ends where an engine block and
// a fixed one both start (a multiple of 44 x 64).
constexpr int32_t kNoteOffFrame = 32 * 704;
constexpr int32_t kNoteKey = 60;
// Smoothing that steps once a block changes the sound by a few percent; a plug-in that
// renders its own block size whatever it is given changes it by tens of percent.
constexpr double kTolerance = 0.1;
constexpr auto kRenderLimit = std::chrono::seconds(6);

// A noise burst, silence and an impulse: echoes, tails and modulation all show in it.
float TestSample(int32_t Frame, uint32_t& Seed)
{
    if (Frame < kNoiseFrames) {
        Seed = Seed * 1664525u + 1013904223u;
        return (float(Seed >> 8) / float(1u << 24) - 0.5f) * 0.5f;
    }
    return Frame == kImpulseFrame ? 1.0f : 0.0f;
}

double Rms(const std::vector<float>& X)
{
    double s = 0;
    for (float v : X)
        s += double(v) * v;
    return X.empty() ? 0 : std::sqrt(s / double(X.size()));
}
} // namespace

int32_t BlockCheckFrames() { return kFrames; }

std::vector<float> RenderBlockCheck(const std::string& Path, bool FixedBlocks)
{
    TVSTPlugin host;
    host.FixedBlocks = FixedBlocks;
    host.SetFormat(2, kRate, MakeRateInfo(kRate, kEngineBlock));
    host.LoadPlugin(Path);
    if (!host.Loaded) return {};
    // Only the buffer's delay is taken off; the plug-in's own is the same in both renders.
    const int32_t skip = host.Latency() - std::max(host.Effect->initialDelay, 0);
    std::vector<float> out(size_t(2 * kFrames), 0.0f);
    uint32_t left = 1, right = 2;
    if (host.IsSynth) host.QueueMidi(0x90, kNoteKey, 100);
    for (int32_t at = 0; at < kFrames + skip; at += kEngineBlock) {
        if (host.IsSynth && at == kNoteOffFrame) host.QueueMidi(0x80, kNoteKey, 0);
        for (int32_t i = 0; i < kEngineBlock; ++i) {
            host.Inputs()[0][i] = TestSample(at + i, left);
            host.Inputs()[1][i] = TestSample(at + i, right);
        }
        host.Process(kEngineBlock);
        for (int32_t i = 0; i < kEngineBlock; ++i) {
            const int32_t t = at + i - skip;
            if (t < 0 || t >= kFrames) continue;
            out[size_t(t)] = host.Outputs()[0][i];
            out[size_t(kFrames + t)] = host.Outputs()[1][i];
        }
    }
    return out;
}

bool RendersDiffer(const std::vector<float>& A, const std::vector<float>& B)
{
    if (A.size() != B.size()) return true;
    std::vector<float> diff(A.size());
    for (size_t i = 0; i < A.size(); ++i)
        diff[i] = A[i] - B[i];
    return Rms(diff) > kTolerance * std::max(Rms(A), Rms(B));
}

bool NeedsFixedBlocks(const std::string& Program, const std::string& Path) { return CheckBlocks(Program, Path).FixedBlocks; }

BlockCheckVerdict CheckBlocks(const std::string& Program, const std::string& Path)
{
    const size_t bytes = size_t(2 * kFrames) * sizeof(float);
    // What a failed render died of: the render's own alarm and the time limit mean it hung.
    const auto faultOf = [](const ChildRun& run) -> uint8_t {
        if (run.TimedOut || (WIFSIGNALED(run.Status) && WTERMSIG(run.Status) == SIGALRM)) return kVstFaultHung;
        return WIFSIGNALED(run.Status) ? kVstFaultCrashed : kVstFaultNone;
    };
    const auto render = [&](const char* mode, std::vector<float>& out, uint8_t& fault) {
        const ChildRun run = RunChild({Program, "--render", mode, Path}, bytes, false, kRenderLimit);
        fault = kVstFaultNone;
        if (run.Output.size() != bytes) {
            fault = faultOf(run);
            return false;
        }
        out.resize(size_t(2 * kFrames));
        std::memcpy(out.data(), run.Output.data(), bytes);
        return true;
    };
    std::vector<float> engine, fixed;
    uint8_t engineFault = 0, fixedFault = 0;
    const bool engineRendered = render("engine", engine, engineFault);
    BlockCheckVerdict verdict;
    if (!render("fixed", fixed, fixedFault)) {
        // Neither render came back: the studio would fare no better. A crash is named first.
        if (!engineRendered) {
            const auto either = [&](uint8_t f) { return engineFault == f || fixedFault == f; };
            verdict.Fault = either(kVstFaultCrashed) ? kVstFaultCrashed
                            : either(kVstFaultHung)  ? kVstFaultHung
                                                     : kVstFaultNone;
        }
        return verdict;
    }
    verdict.FixedBlocks = !engineRendered || RendersDiffer(engine, fixed);
    return verdict;
}

} // namespace cards
