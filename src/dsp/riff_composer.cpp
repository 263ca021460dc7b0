/*
 * Composes a riff in two passes and keeps its settings in preset files. BeatLengths first fixes
 * the length of every beat; ComposeRiffPoints then walks the beats and writes up to three points
 * for each, plus a closing one. Both passes take their randomness from the one source passed in,
 * so adding, removing or reordering a draw changes every riff that follows from a given sequence.
 * The table kKeys ties each setting to its file key and range, and clamping, loading and saving
 * all loop over it.
 */
#include "dsp/riff_composer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"

namespace dsp {
namespace {

constexpr const char* kSection = "MPE";
constexpr const char* kExtension = ".epc";

// One row per stored key, in the order the file is written and read; bounds are the
// control's range.
struct KeyEntry {
    // Exactly one of value and flag is set; the loops test value and treat a null there as a flag.
    const char* key;
    int32_t RiffSettings::*value;
    bool RiffSettings::*flag;
    int32_t low, high;
};

constexpr KeyEntry Int(const char* key, int32_t RiffSettings::*value, int32_t low, int32_t high)
{
    return {key, value, nullptr, low, high};
}
constexpr KeyEntry Flag(const char* key, bool RiffSettings::*flag) { return {key, nullptr, flag, 0, 1}; }

using S = RiffSettings;
// A new setting needs a row here to be clamped, loaded and saved. The lower bound of 2 for BEATS
// keeps the riff from being empty.
constexpr KeyEntry kKeys[] = {
    Int("BEATS", &S::Beats, 2, 512),
    Int("BEATLENGTH", &S::BeatLength, 0, 4096),
    Int("LENGTHRND", &S::LengthRnd, 0, 100),
    Int("TIECHANCE", &S::TieChance, 0, 100),
    Int("OFFCHANCE", &S::OffChance, 0, 100),
    Int("ATTACK", &S::Attack, 0, 100),
    Int("ATTACKRND", &S::AttackRnd, 0, 100),
    Int("ATTACKCURVE", &S::AttackCurve, 0, 100),
    Int("ATTACKCURVERND", &S::AttackCurveRnd, 0, 100),
    Int("DECAY", &S::Decay, 0, 100),
    Int("DECAYRND", &S::DecayRnd, 0, 100),
    Int("DECAYCURVE", &S::DecayCurve, 0, 100),
    Int("DECAYCURVERND", &S::DecayCurveRnd, 0, 100),
    Int("PEAKCURVE", &S::PeakCurve, 0, 100),
    Int("PEAKCURVERND", &S::PeakCurveRnd, 0, 100),
    Int("RANGE", &S::Range, 0, kRiffRanges - 1),
    Flag("SIGNED", &S::Signed),
    Flag("LOOP", &S::Loop),
    Flag("SYNCHTEMPO", &S::SynchTempo),
    Int("BEATVARY", &S::BeatVary, 0, 100),
    Int("BASELEVEL", &S::BaseLevel, 0, 100),
    Int("BASELEVELRND", &S::BaseLevelRnd, 0, 100),
    Int("STARTLEVEL", &S::StartLevel, 0, 100),
    Int("STARTLEVELRND", &S::StartLevelRnd, 0, 100),
    Int("ENDLEVEL", &S::EndLevel, 0, 100),
    Int("ENDLEVELRND", &S::EndLevelRnd, 0, 100),
    Int("EMPHASIZEAMT", &S::EmphasizeAmt, -100, 100),
    Int("EMPHASIZERND", &S::EmphasizeRnd, -100, 100),
    Int("EMPHASIZE", &S::Emphasize, 0, kRiffEmphasisPeriods - 1),
    Int("EMPHASIZEOFFSET", &S::EmphasizeOffset, 0, kRiffEmphasisOffsets - 1),
};

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Position 50 becomes 0.5, and the signed emphasis controls reach -1.
float Share(int32_t position) { return float(position) / 100.0f; }

// The composer's view of the settings: shares as floats, lists as counts.
struct Shape {
    explicit Shape(const RiffSettings& s)
        : lengthRnd(Share(s.LengthRnd)), tie(Share(s.TieChance)), rest(Share(s.OffChance)), vary(Share(s.BeatVary)),
          attack(Share(s.Attack)), attackRnd(Share(s.AttackRnd)), attackCurve(Share(s.AttackCurve)),
          attackCurveRnd(Share(s.AttackCurveRnd)), decay(Share(s.Decay)), decayRnd(Share(s.DecayRnd)),
          decayCurve(Share(s.DecayCurve)), decayCurveRnd(Share(s.DecayCurveRnd)), peakCurve(Share(s.PeakCurve)),
          peakCurveRnd(Share(s.PeakCurveRnd)), base(Share(s.BaseLevel)), baseRnd(Share(s.BaseLevelRnd)),
          start(Share(s.StartLevel)), startRnd(Share(s.StartLevelRnd)), end(Share(s.EndLevel)),
          endRnd(Share(s.EndLevelRnd)), emphasisAmt(Share(s.EmphasizeAmt)), emphasisRnd(Share(s.EmphasizeRnd))
    {
    }
    float lengthRnd, tie, rest, vary;
    float attack, attackRnd, attackCurve, attackCurveRnd;
    float decay, decayRnd, decayCurve, decayCurveRnd;
    float peakCurve, peakCurveRnd;
    float base, baseRnd, start, startRnd, end, endRnd;
    float emphasisAmt, emphasisRnd;
};

// Fills s.Beats slots, where a slot may split into two beats or swallow the next one, so the
// result can be longer or shorter than s.Beats. Each pass takes two draws, one for the length and
// one for the variation.
std::vector<int32_t> BeatLengths(const RiffSettings& s, const Shape& k, const std::function<float()>& r)
{
    constexpr float kSplitShare = 0.5f;
    constexpr float kDoubleShare = 0.58f;
    const int32_t n = s.Beats;
    const float l = float(s.BeatLength);
    std::vector<int32_t> beats;
    beats.reserve(size_t(n) * 2);
    for (int32_t q = 0; q < n; ++q) {
        const float sd = 2 * r() - 1;
        // With a length of 30, LengthRnd 50 and sd 0.2 the factor is 1.1 and the beat 33 ticks; a
        // split then gives 16 and 17.
        const int32_t b = std::max(2, RoundF((sd * k.lengthRnd + 1) * l));
        const float draw = r();
        // One draw decides all three cases. At BeatVary 100, a draw below 0.5 splits, one from 0.5
        // up to 0.58 doubles, and the rest leave the beat plain; at 0 every beat stays plain.
        if (k.vary * kSplitShare > draw) {
            beats.push_back(b / 2);
            beats.push_back(b - b / 2); // the second half takes the odd tick
        } else if (draw < k.vary * kDoubleShare && q < n - 1) {
            // The doubled beat takes the place of two slots, hence the extra step of q and the ban
            // on doubling the last slot.
            beats.push_back(2 * b);
            ++q;
        } else {
            beats.push_back(b);
        }
    }
    // Splitting a beat of 2 or 3 ticks leaves a half of 1. ComposeRiffPoints needs at least 2, as
    // it clamps attack and decay between 1 and d - 1.
    for (int32_t& b : beats)
        b = std::max(b, 2);
    return beats;
}

TMPEBreakPoint MakePoint(int32_t time, float level, float curve)
{
    TMPEBreakPoint p;
    p.CurveType = 0;
    p.CurveAmount = curve;
    p.Level = level;
    p.Time = time;
    return p;
}

} // namespace

RiffSettings ClampRiffSettings(RiffSettings s)
{
    // Flags have no range to enforce, so their rows are passed over.
    for (const KeyEntry& e : kKeys)
        if (e.value) s.*e.value = std::clamp(s.*e.value, e.low, e.high);
    return s;
}

// A beat normally gives a base point, a peak and a decay point. A rest gives only its base point,
// and a tie drops the decay point of one beat together with the base and peak of the next.
RiffResult ComposeRiffPoints(const RiffSettings& settings, const UniformSource& source)
{
    const RiffSettings s = ClampRiffSettings(settings);
    const Shape k(s);
    const std::function<float()> r = [&source] { return float(source()); };
    const auto sd = [&r] { return 2 * r() - 1; };

    const std::vector<int32_t> beats = BeatLengths(s, k, r);
    const int32_t n = int32_t(beats.size());

    RiffResult out;
    out.Signed = s.Signed;
    out.Range = s.Range + 1;
    out.SyncToTempo = s.SynchTempo;
    const float rest = s.Signed ? 0.5f : 0.0f;
    const int32_t period = s.Emphasize + 1;
    const int32_t offset = s.EmphasizeOffset;
    out.Points.reserve(size_t(n) * 3 + 1);

    int32_t t = 0;
    bool tie = false;
    // The extra pass at i == n has length 0 and writes just the closing base point. The last beat
    // can neither tie nor rest, so that point is never dropped.
    for (int32_t i = 0; i <= n; ++i) {
        bool prevTie = tie;
        // The draw stands before the range test, so it is taken even where a tie is impossible and
        // the sequence of draws stays in step.
        tie = r() < k.tie && i + 1 < n;
        const bool off = r() < k.rest && i + 1 < n;
        // A rest cancels the tie leading into it, since it needs its own point to bring the level
        // to rest.
        if (off) prevTie = false;
        const int32_t d = i < n ? beats[size_t(i)] : 0;

        if (!prevTie) {
            const float curve = Clamp01(sd() * k.attackCurveRnd + k.attackCurve);
            const float level = Clamp01(sd() * k.baseRnd + k.base);
            // The level is drawn above even when a rest replaces it. Rest is the middle, 0.5, for
            // a signed envelope and 0 otherwise.
            TMPEBreakPoint p0 = MakePoint(t, off ? rest : level, curve);
            if (s.Loop) {
                // The loop spans the whole riff, from the first point to the closing one.
                p0.LoopStart = i == 0;
                p0.SustainPoint = i == n;
            }
            out.Points.push_back(p0);
        }
        if (i < n && !off) {
            int32_t atk = std::clamp(RoundF((sd() * k.attackRnd + k.attack) * float(d)), 1, d - 1);
            int32_t dec = std::clamp(RoundF((sd() * k.decayRnd + k.decay) * float(d)), 1, d - 1);
            // When attack and decay overlap, the longer one is kept and the other shortened until
            // both points meet. In a beat of 30, attack 24 and decay 15 become 24 and 6; attack 10
            // and decay 25 become 5 and 25.
            if (atk + dec >= d) {
                if (atk < d / 2)
                    atk = d - dec;
                else
                    dec = d - atk;
            }
            float em = 0;
            if (period != 1) {
                em = (sd() * k.emphasisRnd + 1) * k.emphasisAmt;
                // Beats off the accent get the opposite sign. Period 4 with offset 1 accents beats
                // 1, 5 and 9, counted after splitting and doubling. Beats before the offset need
                // their own test, because (0 - 4) % 4 is also 0.
                if (i < offset || (i - offset) % period != 0) em = -em;
            }
            if (!prevTie) {
                const float curve = Clamp01(sd() * k.peakCurveRnd + k.peakCurve);
                const float level = Clamp01(sd() * k.startRnd * (1 + em) + k.start);
                out.Points.push_back(MakePoint(t + atk, level, curve));
            }
            if (!tie) {
                const float curve = Clamp01(sd() * k.decayCurveRnd + k.decayCurve);
                const float level = Clamp01(sd() * k.endRnd * (1 + em) + k.end);
                // Decay is measured back from the end of the beat: at length 30 and decay 6 the
                // point lies 24 ticks in.
                out.Points.push_back(MakePoint(t + d - dec, level, curve));
            }
        }
        // Time moves on for rests and ties as well, so later beats keep their places.
        t += d;
    }
    return out;
}

// ---- presets ----

std::string RiffPresetFolder() { return fnd::IncludeSlash(fnd::DataPath("presets/data/mpenvcompose")); }

std::string RiffPresetFile(const std::string& name)
{
    // Through the same cleaning as saving, so no name reaches outside the folder.
    const std::string clean = fnd::TrimBlanks(SafeFileName(fnd::TrimBlanks(name)));
    // The name is trimmed again after cleaning, so one with nothing left but blanks counts as
    // empty too.
    if (clean.empty()) return {};
    return RiffPresetFolder() + clean + kExtension;
}

std::vector<std::string> ListRiffPresets()
{
    std::vector<std::string> files;
    ListFiles(files, RiffPresetFolder() + "*" + kExtension);
    std::vector<std::string> names;
    for (const std::string& f : files) {
        const std::string name = FileNameNoExt(fnd::ExtractFileName(f));
        if (name != kRiffCurrentSettings) names.push_back(name);
    }
    return names;
}

bool LoadRiffPreset(const std::string& name, RiffSettings& settings)
{
    const std::string file = RiffPresetFile(name);
    if (file.empty() || !plat::FileExists(file)) return false;
    const plat::IniFile ini(file);
    // Works on a copy that starts from the caller's values: a key the file lacks keeps its current
    // setting, and on failure the caller's settings stay untouched.
    RiffSettings s = settings;
    for (const KeyEntry& e : kKeys) {
        if (e.value)
            s.*e.value = ini.ReadInteger(kSection, e.key, s.*e.value);
        else
            s.*e.flag = ini.ReadInteger(kSection, e.key, s.*e.flag ? 1 : 0) != 0;
    }
    settings = ClampRiffSettings(s);
    return true;
}

// Values are written as they stand; LoadRiffPreset brings them into range on reading.
bool SaveRiffPreset(const std::string& name, const RiffSettings& settings)
{
    const std::string file = RiffPresetFile(name);
    if (file.empty() || !fnd::ForceFolders(RiffPresetFolder())) return false;
    plat::IniFile ini(file);
    plat::IniFile::Batch batch(ini);
    for (const KeyEntry& e : kKeys)
        ini.WriteInteger(kSection, e.key, e.value ? settings.*e.value : settings.*e.flag ? 1 : 0);
    return batch.End();
}

void DeleteRiffPreset(const std::string& name) { fnd::RemoveFileIfExists(RiffPresetFile(name)); }

} // namespace dsp
