/*
 * Serves named samples to the effects from a private sampler, and generates a bank where the
 * requested file does not exist. AcquireBank loads or generates the bank, records its number under
 * the file name and has ListSamples build the table that SampleList hands out; a bank that was not
 * acquired this way has no table. A generated sound depends only on the hash of its name and on
 * its list's defaults, so it is the same on every run. The tables hold pointers into their own
 * data, so a bank is listed once and its entry is then left alone.
 */
#include "sampler/effect_sample_banks.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "dsp/param_name_tables.h"
#include "sampler/sampler.h"

namespace {

constexpr int32_t kRootKey = 60;
constexpr double kRootHz = 261.6255653005986; // key 60
constexpr int32_t kPeriod = 256;              // frames of one period of a looping tone
constexpr int32_t kPeriods = 16;
constexpr int32_t kOneShotRate = 44100;
constexpr int32_t kOneShotFrames = 8192;
constexpr double kPeak = 12000.0;
constexpr double kTwoPi = 6.283185307179586;

// A small seeded source: the same bank on every start.
struct Lcg {
    uint32_t state;
    double Next() // -1..1
    {
        // Unsigned arithmetic wraps modulo 2^32; read as signed and divided by 2^31, the state
        // gives values from -1 to just below 1.
        state = state * 1664525u + 1013904223u;
        return double(int32_t(state)) / 2147483648.0;
    }
};

// FNV-1a over the name's bytes. std::hash may differ between libraries, which would change every
// generated sound.
uint32_t Seed(std::string_view Name)
{
    uint32_t h = 2166136261u;
    for (const char c : Name)
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// Builds one period from sine partials, scales it to kPeak and repeats it 16 times. With a tuning
// of 0 the rate is 256 * 261.63, about 66976 Hz; a tuning of 12 semitones halves it to 33488, and
// the octave up at playback restores the pitch.
void LoopingTone(TSBSample& S, uint32_t Seed, float Tuning)
{
    // Brightness and odd-only partials differ from name to name.
    const double slope = 1.0 + double(Seed % 7) * 0.25;
    const bool oddOnly = (Seed >> 3) % 3 == 0;
    double period[kPeriod];
    double peak = 0;
    for (int32_t k = 0; k < kPeriod; ++k) {
        double v = 0;
        // A period of 256 frames can hold partials up to 128, so 24 leave no aliasing.
        for (int32_t h = 1; h <= 24; ++h)
            if (!oddOnly || h % 2) v += std::sin(kTwoPi * h * k / kPeriod) / std::pow(double(h), slope);
        period[k] = v;
        peak = std::max(peak, std::abs(v));
    }
    const int32_t frames = kPeriod * kPeriods;
    S.AllocData(uint32_t(frames));
    for (int32_t k = 0; k < frames; ++k)
        S.Values()[k] = int16_t(std::lrint(kPeak * period[k % kPeriod] / peak));
    S.Header.Length = uint32_t(frames);
    // Loops the last 8 periods, frames 2048 to 4096. The length must stay a whole number of
    // periods, or the loop clicks where it joins.
    S.Header.LoopStart = uint32_t(kPeriod * (kPeriods / 2));
    S.Header.LoopEnd = uint32_t(frames);
    S.Header.LoopMode = 1;
    // The lists' tuning corrects the pitch of the recordings they were made for: the rate
    // takes it back out.
    S.Wave.Header.SampleRate = uint32_t(std::lrint(kPeriod * kRootHz * std::exp2(-double(Tuning) / 12.0)));
}

void OneShot(TSBSample& S, uint32_t Seed, bool Drum)
{
    Lcg noise{Seed | 1u};
    // Decay per frame: drums fall at 30 to 66 per second, effects at 6 to 13.2, over a sample of
    // about 0.19 s.
    const double decay = (Drum ? 30.0 : 6.0) * (1.0 + double(Seed % 5) * 0.3) / kOneShotRate;
    const double startHz = Drum ? 120.0 + double(Seed % 9) * 40.0 : 300.0 + double(Seed % 13) * 150.0;
    const double toneShare = Drum ? 0.3 + double(Seed % 4) * 0.2 : 0.2;
    S.AllocData(uint32_t(kOneShotFrames));
    double phase = 0, low = 0;
    for (int32_t k = 0; k < kOneShotFrames; ++k) {
        const double envelope = std::exp(-decay * k);
        // The pitch sinks with the envelope from startHz towards half of it. Summing the phase
        // keeps the sine continuous while its frequency moves.
        phase += kTwoPi * startHz * (0.5 + 0.5 * envelope) / kOneShotRate;
        // One-pole low-pass on the noise: odd seeds move 0.3 of the way each frame and sound
        // duller, even seeds 0.9.
        low += ((Seed & 1) ? 0.3 : 0.9) * (noise.Next() - low);
        const double v = toneShare * std::sin(phase) + (1.0 - toneShare) * low;
        S.Values()[k] = int16_t(std::lrint(kPeak * envelope * std::clamp(v, -1.0, 1.0)));
    }
    S.Header.Length = uint32_t(kOneShotFrames);
    S.Header.LoopStart = 0;
    S.Header.LoopEnd = uint32_t(kOneShotFrames);
    S.Header.LoopMode = 0;
    S.Wave.Header.SampleRate = kOneShotRate;
}

} // namespace

namespace smp {

void GenerateEffectSamples(TSamplerBank& Bank)
{
    std::set<std::string_view> made;
    for (int32_t list = 1; list <= kSampleWaveFamilyCount; ++list) {
        for (int32_t i = 0; i < 128; ++i) {
            const std::string_view name = WaveListItemName(list, i);
            // A name found in several lists gets one sample, with the kind and tuning of the first
            // list that has it.
            if (name.empty() || !made.insert(name).second) continue;
            float tuning = 0;
            bool loop = false;
            SampleWaveDefaults(list, i, tuning, loop);
            TSBSample* s = Bank.Samples.AddSample();
            s->SetName(std::string(name));
            s->Header.RootKey = kRootKey;
            s->Header.Scale = 1.0f / 32768.0f;
            s->Wave.Header.Channels = 1;
            s->Wave.Header.BitsPerSample = 16;
            // Lists 3 and 4 are the drums and the effects.
            if (list <= 2)
                LoopingTone(*s, Seed(name), tuning);
            else
                OneShot(*s, Seed(name), list == 3);
        }
    }
}

SamplerEffectBanks::SamplerEffectBanks() : sampler_(std::make_unique<TSampler>()) {}

SamplerEffectBanks::~SamplerEffectBanks() = default;

int32_t SamplerEffectBanks::LoadedBankCount() { return sampler_->Banks.Count(); }

void SamplerEffectBanks::LoadDefaultBank(std::string_view Resource) { sampler_->LoadDefaultBank(Resource); }

int32_t SamplerEffectBanks::AcquireBank(const std::string& FileName)
{
    // A repeated request adds a use to the same bank. The lookup goes by name alone, so a file
    // that appears later does not replace the bank generated for its name.
    if (const auto known = acquired_.find(FileName); known != acquired_.end()) {
        if (TSamplerBank* bank = sampler_->Banks.BankByNumber(known->second)) ++bank->UseCount;
        return known->second;
    }
    const int32_t number = IsFile(FileName) ? sampler_->Banks.AcquireBank(FileName) : MakeGeneratedBank();
    // A failure is not recorded, so the next request for this name tries again.
    if (number < 0) return -1;
    acquired_[FileName] = number;
    ListSamples(number);
    return number;
}

int32_t SamplerEffectBanks::MakeGeneratedBank()
{
    TSamplerBank* bank = sampler_->Banks.NewBank(sampler_->Banks.FirstFreeNumber(0), 0);
    if (!bank) return -1;
    GenerateEffectSamples(*bank);
    bank->UseCount = 1;
    return bank->RootBank;
}

const std::vector<cards::EffectSample>* SamplerEffectBanks::SampleList(int32_t Bank)
{
    const auto found = lists_.find(Bank);
    return found == lists_.end() ? nullptr : &found->second.Samples;
}

void SamplerEffectBanks::ListSamples(int32_t Bank)
{
    const TSamplerBank* bank = sampler_->Banks.BankByNumber(Bank);
    // Listing a bank twice would append duplicates and could move entries that callers still point
    // to.
    if (!bank || lists_.count(Bank)) return;
    Listed& listed = lists_[Bank];
    const int32_t count = bank->Samples.Count();
    // Reserved first: the samples point into the data list.
    listed.Data.reserve(size_t(count));
    listed.Samples.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const TSBSample* s = bank->Samples.Get(i);
        // A skipped sample shortens the list, so a position in it need not match the bank's index.
        if (!s) continue;
        const TSBSampleHeader& h = s->Header;
        listed.Data.push_back({int16_t(s->Channels()), int16_t(s->Wave.Header.BitsPerSample),
                               int32_t(s->Wave.Header.SampleRate), s->Values()});
        listed.Samples.push_back({int32_t(h.LoopStart), int32_t(h.LoopEnd), int32_t(h.Length), uint32_t(h.Id), h.RootKey,
                                  h.LoopMode, h.FineTune, s->Name(), &listed.Data.back()});
    }
}

} // namespace smp
