#include "plugins/effect_samples.h"

#include <array>

#include "dsp/dsp_oscillator_node.h"
#include "dsp/param_name_tables.h"
#include "foundation/folders.h"

namespace {

cards::EffectBankProvider* gProvider = nullptr;

// Constant-initialised: valid before any start-up code, set up once however often used.
std::array<int32_t, cards::kEffectGroupCount> EffectBankNumbers = {-1, -1, -1, -1};
std::array<std::array<const cards::EffectSample*, cards::kEffectSamplesPerGroup>, cards::kEffectGroupCount>
    EffectSamples{};

bool ValidGroup(int32_t Group) { return Group >= 0 && Group < cards::kEffectGroupCount; }

char Lower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

bool SameNameNoCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (Lower(A[i]) != Lower(B[i])) return false;
    return true;
}

std::string EffectBankFile()
{
    // Built by the folder set-up; before it, the plain file name in the banks folder.
    return DefaultGMBank.empty() ? SamplerBanksFolder + "/TolvaneGM1.sf2" : DefaultGMBank;
}

} // namespace

namespace cards {

// The oscillator node's view of a bank sample.
bool OscillatorSampleWave(int32_t Group, int32_t Index, dsp::SampleWave& Wave)
{
    const EffectSample* s = GetEffectSample(Group, Index);
    if (!s || !s->Data) return false;
    Wave = {s->Data->Pcm,  s->Data->Channels, s->Data->BitsPerSample, s->Data->SampleRate, s->Length,
            s->LoopStart, s->LoopEnd,        s->Loop != 0,           s->RootKey,           s->PitchCorrection};
    return true;
}

void SetEffectBankProvider(EffectBankProvider* Provider)
{
    dsp::SetSampleWaveLookup(&OscillatorSampleWave);
    gProvider = Provider;
    EffectBankNumbers.fill(-1);
    for (auto& group : EffectSamples)
        group.fill(nullptr);
}

EffectBankProvider* InstalledEffectBankProvider() { return gProvider; }

} // namespace cards

int32_t EffectBankNumber(int32_t Group)
{
    if (!ValidGroup(Group)) return -1;
    // A failed acquire stays -1 and is tried again on the next call.
    if (EffectBankNumbers[Group] == -1 && gProvider)
        EffectBankNumbers[Group] = gProvider->AcquireBank(EffectBankFile());
    return EffectBankNumbers[Group];
}

const cards::EffectSample* FindEffectSample(int32_t Group, std::string_view Name)
{
    const int32_t bank = EffectBankNumber(Group);
    if (bank == -1 || !gProvider) return nullptr;
    const std::vector<cards::EffectSample>* list = gProvider->SampleList(bank);
    if (!list) return nullptr;
    for (const cards::EffectSample& s : *list)
        if (SameNameNoCase(s.Name, Name)) return &s;
    return nullptr;
}

const cards::EffectSample* GetEffectSample(int32_t Group, int32_t Index)
{
    if (!ValidGroup(Group) || Index < 0 || Index >= cards::kEffectSamplesPerGroup) return nullptr;
    const cards::EffectSample*& slot = EffectSamples[Group][Index];
    if (!slot) slot = FindEffectSample(Group, WaveListItemName(Group + 1, Index));
    return slot;
}

void LoadEffectSampleBank()
{
    if (gProvider && gProvider->LoadedBankCount() == 0) gProvider->LoadDefaultBank("SAMPLERBANKFX");
    for (int32_t g = 0; g < cards::kEffectGroupCount; ++g) {
        const bool acquiredNow = EffectBankNumbers[g] == -1 && EffectBankNumber(g) != -1;
        // Looked up once here, off the audio thread, so that an oscillator's rebuild reads the table.
        for (int32_t i = 0; acquiredNow && i < cards::kEffectSamplesPerGroup; ++i)
            GetEffectSample(g, i);
    }
}
