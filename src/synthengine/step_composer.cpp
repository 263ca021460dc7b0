/*
 * Builds short riffs of random step values and lays them end to end over a 64-step table of card
 * parameters, and also rotates, transposes, resets, grooves, copies and undoes such tables. The
 * two composer entry points check the table, pick its component list and hand over to
 * Composer::Run, which makes all riffs in memory before WriteStep touches the card. The other
 * commands work straight on the card's parameters. Random choices come from the caller's draw
 * function, so adding or reordering a draw changes what a repeatable source produces. None of the
 * commands records undo itself: the caller brackets them with StepHistory::Begin and End, or with
 * a StepUndoScope.
 */
#include "synthengine/step_composer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/music_theory.h"
#include "foundation/undo_manager.h"
#include "plugins/dsp_base_plugin.h"

namespace synth {

namespace {

// Marks a riff value that has not been made yet, so it must never be a value that a component can
// really take.
constexpr int32_t kUnset = -10000;
constexpr int32_t kMaxRiffs = 16;

// How one component of a table is made, varied and missed. A made value is
// round((r x (max - min) + min) / Div x Mul + Add) inside Lo..Hi; Pitch components follow the
// chord rule, the LenX component the tie/off rule.
struct Component {
    enum Kind { Value, Pitch, Length } Is;
    float Div, Mul, Add;
    int32_t Lo, Hi;
    // The largest offset that variation adds, reached at a vary setting of 100; a setting of 50
    // with scale 24 moves a value by up to 12 either way.
    int32_t VaryScale;
    bool MissSigned; // random miss round((2r - 1) x MissScale), else round(r x MissScale)
    float MissScale;
};
constexpr int32_t kWide = 1 << 20;
// Rows stand in the order of the values within a step: row k describes parameter T.Param(step, k),
// and the settings arrays use the same index.
constexpr Component kSeq64Table[kSeq64Components] = {
    {Component::Pitch, 1, 1, 0, -128, 128, 24, true, 128},
    {Component::Length, 1, 1, 0, -kWide, kWide, 500, false, 1000},
    {Component::Value, 100, 1000, 0, -kWide, kWide, 500, false, 1000},
    {Component::Value, 100, 1000, 0, -kWide, kWide, 500, false, 1000},
    {Component::Value, 1000, 1502, 0, -kWide, kWide, 500, true, 1100},
};
// Seven rows, as each Rozu step has two more values than a 64-step sequencer step. Example for the
// last two rows: -100 gives 0, 0 gives 500 and 100 gives 1000.
constexpr Component kRozuTable[kRozuComponents] = {
    {Component::Value, 100, 64, 0, -64, 64, 12, false, 10},
    {Component::Pitch, 1, 1, 0, -64, 64, 24, true, 64},
    {Component::Length, 1, 1, 0, -kWide, kWide, 50, false, 1000},
    {Component::Value, 1, 1, 0, -100, 100, 50, true, 50},
    {Component::Value, 1, 1, 0, -100, 100, 50, true, 50},
    {Component::Value, 100, 500, 500, -1, 1000, 400, false, 999},
    {Component::Value, 100, 500, 500, -1, 1000, 400, false, 999},
};

// Library rhythms: 'N' the value, 'R' a drawn value, '-' off, 'T' tie.
constexpr std::string_view kRandomLengthRhythms[] = {
    "R--RR-R-", "R-RRR-R-", "R--R--R-", "--R-", "--R---R-", "R---R---", "RR-R", "R--RR-R-R--RR-R-R--RR-R-R-RRR-R-",
    "R--RR-R-", "R--RR-R-",
};
// Library() picks from this list with a draw times 19 and from the list above with a draw times 9.
// Both factors are the last index, so they must change when a rhythm is added or removed.
constexpr std::string_view kFixedRhythms[] = {
    "N--NN-N-",
    "N-NNN-N-",
    "N--N--N-",
    "--N-",
    "--N---N-",
    "N---N---",
    "NN-N",
    "N--NN-N-N--NN-N-N--NN-N-N-NNN-N-",
    "TTN---TN--TN--TN",
    "--TN--TN--TN--TN",
    "TN-NN-TN--TNN-N-",
    "NNNNNNNN",
    "NNNN",
    "N-N-N-N-",
    "N-N-",
    "N-N-N-N-NNNNN-N-",
    "N-N-NNNN",
    "N-NNN--N",
    "N--NN-N-",
    "N--NN-N-",
};

struct Riff {
    int32_t Length = 0;
    // Chance that a step not copied whole gets a newly chosen length. The default 2.0 is above any
    // draw, so all such steps do; a negative value keeps a library rhythm untouched.
    float BeatChance = 2.0f;
    // Sized for the wider Rozu step, so both composers share the type; the 64-step composer fills
    // and writes just its first N columns.
    std::array<std::array<int32_t, kRozuComponents>, kComposeSteps> Steps;
};

// Holds references to the table, settings and draw function, so it must not outlive the call that
// builds it. N is the number of values per step.
template <int N> struct Composer {
    const StepTable& T;
    const ComposeSettings<N>& S;
    const RandomDraw& R;
    const Component (&C)[N];
    // Column of the step length, column of the pitch, and the two length values that mean off and
    // tie for this kind of table.
    int32_t Len, Pch, Off, Tie;

    float r() const { return R(); }
    int32_t Made(const Component& c, int32_t k) const
    {
        // Example with Div 100 and Mul 1000: min 0, max 100 and a draw of 0.5 give x = 50, which
        // becomes 500.
        const float x = r() * float(S.max[k] - S.min[k]) + float(S.min[k]);
        return std::clamp(FastRound(x / c.Div * c.Mul + c.Add), c.Lo, c.Hi);
    }
    int32_t MadePitch(const Component& c, int32_t k) const
    {
        const auto bound = float(c.Hi);
        const float v = std::clamp(float(S.min[k]) + float(S.max[k] - S.min[k]) * r(), -bound, bound);
        // Chord numbers below 1 or past the end of the table mean no chord, and the plain rounded
        // offset is used.
        if (S.chord < 1 || S.chord >= int32_t(ChordTable().size())) return FastRound(v);
        // Chords are looked up by note number while steps hold offsets from note 60. An offset of
        // 1 becomes note 61; if the next chord note is 64, the step gets 4.
        int32_t n = FastRound(v + 60.0f);
        if (r() <= float(S.chordChance) / 100.0f) n = SnapToChord(S.chord, n);
        return FastRound(std::clamp(float(n - 60), -bound, bound));
    }
    // Returns Off, Tie, or kUnset when an ordinary length should be made. The factor 0.75 leaves
    // room for ordinary lengths even with both settings at 100. Which of the two is tested first
    // is drawn each time, so neither is favoured.
    int32_t TieOrOff(bool Shared)
    {
        const float t = float(S.tieChance) / 100.0f * 0.75f, o = float(S.offChance) / 100.0f * 0.75f;
        const bool offFirst = r() < 0.5f;
        // With a shared draw the second test sees the same number and can win only where its
        // chance is larger. With both chances at 0.3, shared draws give 0.3 in total; separate
        // draws give 0.3 + 0.7 x 0.3 = 0.51.
        const float e = Shared ? r() : 0.0f;
        auto draw = [&] { return Shared ? e : r(); };
        if (offFirst) {
            if (draw() < o) return Off;
            if (draw() < t) return Tie;
        } else {
            if (draw() < t) return Tie;
            if (draw() < o) return Off;
        }
        return kUnset;
    }
    // Sets the riff's length and its length column from a library rhythm; the other columns are
    // left for Fill(). With limits 20 and 80 the centre is 50 and the spread 30, so 'R' falls in
    // 20..80 and 'N' is 50.
    void Library(Riff& F)
    {
        const int32_t lo = S.min[Len], hi = S.max[Len];
        std::string_view p;
        int32_t centre = 0, spread = 0;
        if (r() < 0.5f) {
            centre = FastRound(float(hi - lo) * 0.5f + float(lo));
            spread = FastRound(float(hi - lo) * 0.5f);
            p = kRandomLengthRhythms[std::clamp(FastRound(r() * 9.0f), 0, 9)];
        } else {
            centre = FastRound(float(hi - lo) * 0.5f + float(lo));
            p = kFixedRhythms[std::clamp(FastRound(r() * 19.0f), 0, 19)];
        }
        // The riff takes the rhythm's own length, not the riff length settings. A rhythm may
        // therefore have at most kComposeSteps characters, or the loop below would write past
        // Steps.
        F.Length = int32_t(p.size());
        for (int32_t i = 0; i < F.Length; ++i) {
            int32_t v = Off;
            switch (p[size_t(i)]) {
            case 'R':
                v = FastRound(float(centre) + float(spread) * (2.0f * r() - 1.0f));
                break;
            case 'N':
                v = centre;
                break;
            case 'T':
                v = Tie;
                break;
            default:
                break;
            }
            F.Steps[size_t(i)][size_t(Len)] = v;
        }
    }
    // Completes a riff step by step. Each step is either a copy of the one before it, or gets its
    // length first and then its other values, each of which may repeat the previous one.
    void Fill(Riff& F, bool HasLibrary)
    {
        // Decided once per riff, so all its tie and off choices are drawn in the same way.
        const bool shared = r() < 0.5f;
        std::array<int32_t, N> last;
        last.fill(kUnset);
        for (int32_t i = 0; i < F.Length; ++i) {
            auto& step = F.Steps[size_t(i)];
            if (i >= 1 && r() < float(S.repeatAll) / 100.0f) {
                const auto& prev = F.Steps[size_t(i - 1)];
                // A step that is off gets copied only half as often, which keeps long silences
                // rarer. The copy also replaces a library rhythm's length at this place. `last`
                // needs no update, as it already holds the values of the previous step.
                if (prev[size_t(Len)] != Off || r() < 0.5f) {
                    step = prev;
                    continue;
                }
            }
            if (r() < F.BeatChance) {
                // On the first step `last` is still kUnset, so there is nothing to repeat and a
                // value is made.
                if (r() < float(S.repeatChance[Len]) / 100.0f && last[size_t(Len)] != kUnset)
                    step[size_t(Len)] = last[size_t(Len)];
                else {
                    const int32_t v = TieOrOff(shared);
                    step[size_t(Len)] = v != kUnset ? v : Made(C[Len], Len);
                }
            } else if (!HasLibrary)
                step[size_t(Len)] = Off;
            // Also taken when a library length was left alone, so the next step can repeat it.
            last[size_t(Len)] = step[size_t(Len)];
            for (int32_t k = 0; k < N; ++k) {
                if (k == Len) continue;
                if (r() < float(S.repeatChance[k]) / 100.0f && last[size_t(k)] != kUnset)
                    step[size_t(k)] = last[size_t(k)];
                else
                    step[size_t(k)] = C[k].Is == Component::Pitch ? MadePitch(C[k], k) : Made(C[k], k);
                last[size_t(k)] = step[size_t(k)];
            }
        }
    }
    // Gives each unbroken run of ties the pitch of its first step: pitches 2, 7, -1 on three tied
    // steps become 2, 2, 2. One draw decides for all riffs, and a run ends with its riff.
    void NormTies(std::vector<Riff>& Riffs)
    {
        if (!(r() < float(S.normTies) / 100.0f)) return;
        for (Riff& f : Riffs)
            for (int32_t i = 0; i < f.Length; ++i) {
                if (f.Steps[size_t(i)][size_t(Len)] != Tie) continue;
                const int32_t pitch = f.Steps[size_t(i)][size_t(Pch)];
                // Moves the outer loop's index as well, so the search goes on after the run.
                while (i + 1 < f.Length && f.Steps[size_t(i + 1)][size_t(Len)] == Tie)
                    f.Steps[size_t(++i)][size_t(Pch)] = pitch;
            }
    }
    // Handles a value that the step or component chance passed over: reset to default, set to
    // zero, set at random, or, for other settings, left as it is on the card.
    void Miss(int32_t Step, int32_t k)
    {
        const int32_t p = T.Param(Step, k);
        switch (S.misses) {
        case 1:
            T.Card->ResetParameter(p);
            break;
        case 2:
            T.Card->SetParameter(p, 0.0f);
            break;
        case 3: {
            const float x = C[k].MissSigned ? r() * 2.0f - 1.0f : r();
            T.Card->SetParameter(p, float(FastRound(x * C[k].MissScale)));
            break;
        }
        default:
            break;
        }
    }
    void Run(bool WithNormTies)
    {
        // The settings are widened to int32_t before subtracting, so a maximum below the minimum
        // gives a negative span. The clamp keeps at least one riff, which the index arithmetic
        // below needs.
        const auto f = std::clamp(FastRound(r() * float(int32_t(S.maxRiffs) - int32_t(S.minRiffs)) + float(S.minRiffs)),
                                  1, kMaxRiffs);
        std::vector<Riff> riffs(static_cast<size_t>(f));
        for (Riff& riff : riffs) {
            for (auto& s : riff.Steps)
                s.fill(kUnset);
            bool library = true;
            switch (S.riffType) {
            case 1:
                // Riff type 1 plays library rhythms unchanged. Type 2 uses one half of the time,
                // replacing up to a quarter of its lengths; type 3 replaces up to three quarters.
                // Other types make all lengths freely.
                riff.BeatChance = -1.0f;
                break;
            case 2:
                if (r() < 0.5f)
                    riff.BeatChance = r() * 0.25f;
                else
                    library = false;
                break;
            case 3:
                riff.BeatChance = r() * 0.75f;
                break;
            default:
                library = false;
                break;
            }
            if (library) {
                Library(riff);
            } else {
                int32_t n = FastRound(r() * float(int32_t(S.maxRiffLen) - int32_t(S.minRiffLen)) + float(S.minRiffLen));
                // Half of the time an odd length is raised to the next even one, so 5 becomes 6
                // and even lengths come up more often.
                if (r() < 0.5f && n % 2 != 0) ++n;
                // The lower bound of 1 matters beyond this line: a riff of length 0 would never
                // advance the write loop below.
                riff.Length = std::clamp(n, 1, kComposeSteps);
            }
            Fill(riff, library);
        }
        if (WithNormTies) NormTies(riffs);

        int32_t current = S.riffOrder == 1 ? std::clamp(FastRound(r() * float(f - 1)), 0, f - 1) : 0;
        // With riffApply 1 each component has its own pass over the 64 steps, so the pitches and
        // lengths of one step can come from different riffs. Otherwise one pass writes whole
        // steps.
        const int32_t passes = S.riffApply == 1 ? N : 1;
        for (int32_t pass = 0; pass < passes; ++pass) {
            const int32_t from = passes == 1 ? 0 : pass, to = passes == 1 ? N : pass + 1;
            // `current` is not reset between passes. With three riffs of 16 steps in turn, the
            // first pass plays 0, 1, 2, 0 and the second starts at riff 1.
            int32_t step = 0;
            while (step < kComposeSteps) {
                const Riff& riff = riffs[size_t(current)];
                // The last riff is cut off at step 64 if it does not fit.
                for (int32_t j = 0; j < riff.Length && step < kComposeSteps; ++j, ++step)
                    WriteStep(step, riff.Steps[size_t(j)], from, to);
                current = S.riffOrder == 1 ? std::clamp(FastRound(r() * float(f - 1)), 0, f - 1) : (current + 1) % f;
            }
        }
    }
    void WriteStep(int32_t Step, const std::array<int32_t, kRozuComponents>& Values, int32_t From, int32_t To)
    {
        // Both draws hold for all components written by this call. In a single pass they cover the
        // whole step; with one pass per component they are drawn anew for each.
        const bool vary = r() < float(S.varyChanceAll) / 100.0f;
        const bool set = r() < float(S.stepChance) / 100.0f;
        for (int32_t k = From; k < To; ++k) {
            if (!set || !(r() < float(S.chance[k]) / 100.0f)) {
                Miss(Step, k);
                continue;
            }
            int32_t v = Values[size_t(k)];
            if (v == kUnset) continue;
            // The offset goes into the written value only, so the riff itself stays unchanged for
            // its next repeat.
            if (vary && r() < float(S.varyChance[k]) / 100.0f)
                v += FastRound((r() * 2.0f - 1.0f) * float(S.vary[k]) / 100.0f * float(C[k].VaryScale));
            T.Card->SetParameter(T.Param(Step, k), float(v));
        }
    }
};

} // namespace

int32_t SnapToChord(int32_t Chord, int32_t Note)
{
    for (int32_t m = Note; m <= 127; ++m)
        if (NoteInChord(Chord, m, 60) >= 0) return m;
    // Reached when no chord note lies at or above Note. Starting at 127 at most brings notes above
    // that range back into it.
    for (int32_t m = std::min(Note, 127); m >= 0; --m)
        if (NoteInChord(Chord, m, 60) >= 0) return m;
    return Note;
}

void ComposeSeq64(const StepTable& T, const Seq64ComposeSettings& S, const RandomDraw& D)
{
    if (!T.Valid()) return;
    // The last four values are the length column, the pitch column, and the lengths for off (0)
    // and tie (1000).
    Composer<kSeq64Components>{T, S, D, kSeq64Table, kS64StepLen, kS64StepLevel, 0, 1000}.Run(true);
}

void ComposeRozu(const StepTable& T, const RozuComposeSettings& S, const RandomDraw& D)
{
    if (!T.Valid()) return;
    // A Rozu step stores off as length -100 and tie as 100. Ties are not given a common pitch
    // here.
    Composer<kRozuComponents>{T, S, D, kRozuTable, kRozuLenPct, kRozuPch, -100, 100}.Run(false);
}

// Works on each step by itself, without riffs, variation or the miss setting: a step or value that
// its chance passes over keeps what the card holds.
void LegacyComposeRozu(const StepTable& T, const RozuComposeSettings& S, const RandomDraw& D)
{
    if (!T.Valid()) return;
    auto chance = [&](int32_t k) { return D() < float(S.chance[k]) / 100.0f; };
    auto normalised = [&](int32_t Step, int32_t k) {
        const float x = D() * float(S.max[k] - S.min[k]) + float(S.min[k]);
        // Maps -100..100 onto the whole normalised range: -100 gives 0, 0 gives 0.5 and 100 gives
        // 1.
        T.Card->SetParameterNormalized(T.Param(Step, k), std::clamp(x / 100.0f * 0.5f + 0.5f, 0.0f, 1.0f));
    };
    const bool chord = S.chord >= 1 && S.chord < int32_t(ChordTable().size());
    for (int32_t i = 0; i < kComposeSteps; ++i) {
        if (!(D() < float(S.stepChance) / 100.0f)) continue;
        if (chance(0)) normalised(i, 0);
        if (chance(kRozuPch)) {
            float v = D() * float(S.max[1] - S.min[1]) + float(S.min[1]);
            if (chord) {
                const int32_t n = FastRound(std::clamp(v, -64.0f, 64.0f) + 60.0f);
                v = float((D() < float(S.chordChance) / 100.0f ? SnapToChord(S.chord, n) : n) - 60);
            }
            T.Card->SetParameter(T.Param(i, 1), float(FastRound(std::clamp(v, -64.0f, 64.0f))));
        }
        if (chance(kRozuLenPct)) {
            // The ordinary length is written first and stays if none of the special lengths below
            // is drawn.
            normalised(i, kRozuLenPct);
            const std::array<std::pair<uint8_t, int32_t>, 3> offFirst{
                {{S.offChance, -100}, {S.joinChance, 99}, {S.tieChance, 100}}};
            const std::array<std::pair<uint8_t, int32_t>, 3> tieFirst{
                {{S.tieChance, 100}, {S.offChance, -100}, {S.joinChance, 99}}};
            // Each entry has its own draw and the first hit wins, so earlier entries come up more
            // often. With all three chances at 50 they get 0.5, 0.25 and 0.125, and the ordinary
            // length stays in the remaining 0.125.
            for (const auto& [c, value] : D() < 0.5f ? offFirst : tieFirst)
                if (D() < float(c) / 100.0f) {
                    T.Card->SetParameter(T.Param(i, kRozuLenPct), float(value));
                    break;
                }
        }
        for (int32_t k : {4, 5, 6, 3})
            if (chance(k)) normalised(i, k);
    }
}

// ---- commands ----

void RotateSteps(const StepTable& T, int32_t Amount, int32_t Count)
{
    Count = std::min(Count, kComposeSteps);
    if (!T.Valid() || Count < 2) return;
    // All values are read before any is written, since writing in place would overwrite steps
    // still to be moved.
    std::vector<float> v(size_t(Count * T.Values));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = T.Card->GetParameter(T.First + int32_t(i));
    // Counted in values, in multiples of T.Values, so the values of a step stay together. Rotating
    // 8 steps by 9 is the same as rotating them by 1.
    const auto shift = size_t(T.Values) * size_t(std::abs(Amount) % Count);
    if (Amount < 0)
        std::rotate(v.begin(), v.begin() + int64_t(shift), v.end());
    else
        std::rotate(v.begin(), v.end() - int64_t(shift), v.end());
    for (size_t i = 0; i < v.size(); ++i)
        T.Card->SetParameter(T.First + int32_t(i), v[i]);
}

void TransposeSteps(const StepTable& T, int32_t Value, int32_t Amount, int32_t Lo, int32_t Hi)
{
    if (!T.Valid()) return;
    const int32_t dir = Amount < 0 ? -1 : 1;
    // Clamping after each single step makes a value stop at the limit: 23 moved up by 3 with Hi 24
    // ends at 24. An Amount of 0 writes nothing.
    for (int32_t pass = 0; pass < std::abs(Amount); ++pass)
        for (int32_t k = 0; k < kComposeSteps; ++k) {
            const int32_t p = T.Param(k, Value);
            const int32_t v = std::clamp(FastRound(T.Card->GetParameter(p)) + dir, -128, 128);
            T.Card->SetParameter(p, float(std::clamp(v, Lo, Hi)));
        }
}

void SetAllSteps(const StepTable& T, int32_t Value, float Constant)
{
    if (!T.Valid()) return;
    for (int32_t k = 0; k < kComposeSteps; ++k)
        T.Card->SetParameter(T.Param(k, Value), Constant);
}

void ResetSteps(const StepTable& T, ResetScope Scope)
{
    if (!T.Valid()) return;
    // The Sequencer scope passes both tests and resets settings and steps. A table without setting
    // parameters has SettingFirst below 0.
    if (Scope != ResetScope::Steps && T.SettingFirst >= 0)
        for (int32_t i = 0; i < T.SettingCount; ++i)
            T.Card->ResetParameter(T.SettingFirst + i);
    if (Scope != ResetScope::Settings)
        for (int32_t i = 0; i < T.Count(); ++i)
            T.Card->ResetParameter(T.First + i);
}

namespace {
int32_t GrooveLength(const RandomDraw& D)
{
    if (D() < 0.1f) return FastRound(D() * 63.0f) + 1;
    return D() < 0.3f ? FastRound(D() * 6.0f) + 2 : FastRound(D() * 2.0f) + 2;
}
} // namespace

void GrooveSteps(const StepTable& T, int32_t Value, const RandomDraw& D)
{
    if (!T.Valid()) return;
    const int32_t n = GrooveLength(D);
    static constexpr float kSpread[] = {24, 400, 450, 450, 1000}, kBase[] = {0, 500, 500, 500, 0};
    const size_t v = size_t(std::clamp(Value, 0, kSeq64Components - 1));
    // How far the pattern may swing around its base. For value 1, with spread 400 and base 500, g
    // is at most 401, so results lie within 99..901.
    const int32_t g = FastRound(D() * kSpread[v] + 1.0f);
    std::array<int32_t, kComposeSteps> pattern{};
    for (int32_t j = 0; j < n; ++j)
        pattern[size_t(j)] = FastRound((D() * 2.0f - 1.0f) * float(g) + kBase[v]);
    for (int32_t i = 0; i < kComposeSteps; ++i)
        T.Card->SetParameter(T.Param(i, Value), float(pattern[size_t(i % n)]));
}

// Scales the existing values by a repeating pattern of factors near 1, where GrooveSteps replaces
// them.
void XGrooveSteps(const StepTable& T, int32_t Value, const RandomDraw& D)
{
    if (!T.Valid()) return;
    const int32_t n = GrooveLength(D);
    const bool level = Value == kS64StepLevel;
    const float s = D() * (level ? 0.125f : 0.25f);
    std::array<float, kComposeSteps> factor{};
    for (int32_t j = 0; j < n; ++j)
        factor[size_t(j)] = 1.0f + (D() * 2.0f - 1.0f) * s;
    for (int32_t i = 0; i < kComposeSteps; ++i) {
        const int32_t p = T.Param(i, Value);
        const float f = factor[size_t(i % n)], v = T.Card->GetParameter(p);
        // Levels run from -128 to 128, so they are shifted to start at 0 before scaling; otherwise
        // a level of 0 could never move. With factor 1.1, level 0 gives 141 - 128 = 13.
        T.Card->SetParameter(p, float(level ? FastRound(f * (v + 128.0f)) - 128 : FastRound(f * v)));
    }
}

void AlterSteps(const StepTable& T, const Seq64ComposeSettings& S, const RandomDraw& D)
{
    if (!T.Valid()) return;
    for (int32_t k = 0; k < kComposeSteps; ++k) {
        if (!(D() < float(S.stepChance) / 100.0f)) continue;
        const int32_t p = T.Param(k, kS64StepLevel);
        // The strength is in semitones, as the dialog shows it.
        const float v = (D() * 2.0f - 1.0f) * float(S.alterStrength) + T.Card->GetParameter(p);
        // Rounded and clamped after the sum, so 125 moved by 7.4 ends at 128.
        T.Card->SetParameter(p, float(std::clamp(FastRound(v), -128, 128)));
    }
}

int32_t LenXItemValue(int32_t Item)
{
    static constexpr int32_t kNamed[] = {0, 1000, 1, 2, 4, 6, 8};
    if (Item >= 0 && Item < 7) return kNamed[Item];
    // Items 7 to 27 are spread evenly over 9..999: item 7 gives 9, item 17 gives 504 and item 27
    // gives 999. Negative items also end up at 9, larger ones at 999.
    const int32_t i = std::clamp(Item - 7, 0, 20);
    return FastRound(float(i) / 20.0f * 990.0f + 9.0f);
}

int32_t CurveItemValue(int32_t Item) { return 50 * std::clamp(Item, 0, 20); }

// Created on first use and shared by all callers. The 64-step sequencers and the Rozu have
// separate clipboards, so copying in one leaves the other's contents alone.
StepClipboard& Seq64StepClipboard()
{
    static StepClipboard clip;
    return clip;
}
StepClipboard& RozuStepClipboard()
{
    static StepClipboard clip;
    return clip;
}

void CopySteps(const StepTable& T, StepClipboard& Clip)
{
    // A table too large for the buffer is not copied, and the clipboard keeps its earlier
    // contents.
    if (!T.Valid() || T.Count() > int32_t(Clip.Values.size())) return;
    for (int32_t i = 0; i < T.Count(); ++i)
        Clip.Values[size_t(i)] = T.Card->GetParameterNormalized(T.First + i);
    Clip.Count = T.Count();
    Clip.Filled = true;
}

bool CanPasteSteps(const StepTable& T, const StepClipboard& Clip)
{
    // Only the number of values is compared, not which table they came from.
    return T.Valid() && Clip.Filled && Clip.Count == T.Count();
}

bool PasteSteps(const StepTable& T, const StepClipboard& Clip)
{
    if (!CanPasteSteps(T, Clip)) return false;
    for (int32_t i = 0; i < T.Count(); ++i)
        T.Card->SetParameterNormalized(T.First + i, Clip.Values[size_t(i)]);
    return true;
}

// ---- undo ----

namespace {
// Stores the table as one int32_t per value in parameter order, the layout that ReadImage expects.
// Fractions are lost, so undo brings back rounded values.
void WriteImage(const StepTable& T, TUndoStream& S)
{
    S.Seek(0, soBeginning);
    for (int32_t i = 0; i < T.Count(); ++i) {
        const int32_t v = FastRound(T.Card->GetParameter(T.First + i));
        S.Write(&v, sizeof v);
    }
}
void ReadImage(const StepTable& T, TUndoStream* S)
{
    if (!S) return;
    // An image can be replayed many times, so reading has to start from the beginning each time.
    S->Seek(0, soBeginning);
    for (int32_t i = 0; i < T.Count(); ++i) {
        int32_t v = 0;
        // A short image ends the restore; the remaining parameters keep their present values.
        if (S->Read(&v, sizeof v) != sizeof v) return;
        T.Card->SetParameter(T.First + i, float(v));
    }
}
} // namespace

// Defined here, like the destructor, because the header only forward-declares the types that the
// unique_ptr members own.
StepHistory::StepHistory() = default;
StepHistory::~StepHistory()
{
    open_.reset();
    if (manager_) manager_->Clear();
}

void StepHistory::Begin(const StepTable& Table, const std::string& Caption, int16_t Kind)
{
    if (!Table.Valid()) return;
    if (!manager_) manager_ = std::make_unique<TUndoManager>();
    table_ = Table;
    // The callback keeps its own copy of the table, including the plain Card pointer, so the card
    // must outlive the history.
    const StepTable t = Table;
    // Steps do not nest: a second Begin before End replaces the open step, and its before image is
    // lost.
    open_ = manager_->BeginMemStep(
        Caption, Kind,
        [t](TundoRedo& step, bool undo) { ReadImage(t, undo ? step.UndoStream.get() : step.RedoStream.get()); },
        nullptr);
    if (open_->UndoStream) WriteImage(table_, *open_->UndoStream);
}

void StepHistory::End()
{
    // Nothing is open when Begin was given an invalid table, and then no step is added.
    if (!open_) return;
    if (open_->RedoStream) WriteImage(table_, *open_->RedoStream);
    manager_->AddStep(std::move(open_));
}

bool StepHistory::CanUndo() const { return manager_ && manager_->CanUndo(); }
bool StepHistory::CanRedo() const { return manager_ && manager_->CanRedo(); }
bool StepHistory::Undo() { return CanUndo() && manager_->Undo(); }
bool StepHistory::Redo() { return CanRedo() && manager_->Redo(); }
void StepHistory::Clear()
{
    open_.reset();
    if (manager_) manager_->Clear();
}

StepUndoScope::StepUndoScope(StepHistory* History, const StepTable& Table, const std::string& Caption, int16_t Kind)
    : history_(History)
{
    // The history may be null, which makes the scope do nothing; otherwise it must outlive the
    // scope.
    if (history_) history_->Begin(Table, Caption, Kind);
}
StepUndoScope::~StepUndoScope()
{
    // Runs on every way out of the block, early returns included, so the after image is taken once
    // the edits are done.
    if (history_) history_->End();
}

} // namespace synth
