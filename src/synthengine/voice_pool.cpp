/*
 * Picks the pool voice that a trigger plays on and works out what each part of that voice does
 * when it starts. ChooseVoice and ChooseExtraVoice scan the pool by state, key and age and return
 * a VoiceChoice; LegatoSource picks from its youngest held and released voices the one to take
 * over from. DecideTrigger turns a record's source, previous state and modes into a decision
 * number and a list of actions. LegatoSource and DecideTrigger read the same flag table, so a
 * change to one of its bits reaches both. Besides its results, the code changes the armed flag and
 * the steal marks of voices.
 */
#include "synthengine/voice_pool.h"

// Indexed by legato mode 0 to 16. From mode 1 on, an odd mode and the even one after it differ
// only in 0x01 against 0x04, such as 0x11 and 0x14 for modes 1 and 2.
const std::array<uint16_t, 17> LegatoModeFlags = {0x08, 0x11, 0x14, 0x21, 0x24, 0x01, 0x04, 0x31, 0x34,
                                                  0x91, 0x94, 0xB1, 0xB4, 0x51, 0x54, 0x71, 0x74};
// Both tables are indexed by the decision number and supply actions 5 and 15: decision 3 gives 2
// and 3, decision 8 gives 1 and 0.
const std::array<uint8_t, 9> DecisionTableA = {0, 0, 2, 2, 0, 2, 0, 0, 1};
const std::array<uint8_t, 9> DecisionTableB = {0, 0, 0, 3, 0, 0, 3, 0, 0};

namespace {

constexpr uint8_t U = kActUnset;

// One row of the decision tables: the decision, actions 0, 4, 12, 13, 14 and the oscillator
// actions 8, 9, 18, 20, 21 (18 is only written by the rows of a dropped source).
struct DecisionRow {
    uint8_t Decision;
    uint8_t A0, A4, A12, A13, A14;
    uint8_t A8, A9, A18, A20, A21;
};

// Without OscillatorsToo the five oscillator actions stay unset, which leaves them to the reset
// mode in DecideTrigger. Row entries of U do the same.
void ApplyRow(VoiceTriggerRecord& r, const DecisionRow& row, bool OscillatorsToo)
{
    auto& a = r.Actions;
    r.Decision = row.Decision;
    a[0] = row.A0;
    a[4] = row.A4;
    a[12] = row.A12;
    a[13] = row.A13;
    a[14] = row.A14;
    if (!OscillatorsToo) return;
    a[8] = row.A8;
    a[9] = row.A9;
    a[18] = row.A18;
    a[20] = row.A20;
    a[21] = row.A21;
}

// May clear r.Source, so code running after it sees a source only where one is really taken over.
DecisionRow ChooseRow(VoiceTriggerRecord& r, uint8_t b, uint16_t w)
{
    const uint8_t c = b == 2 ? 2 : 3;
    const uint8_t p = r.PrevState;
    TVORNVoice* s = r.Source;
    if (!s) {
        if (p == kVoiceFree) return {2, 0, 0, 0, 0, 0, U, U, U, U, 0};
        // The previous state itself becomes the decision here, so the state values must remain
        // valid indexes of the nine-entry decision tables.
        return {p, 2, 6, 0, 0, 3, U, U, U, U, 0};
    }
    if (s != r.Voice && s->State == kVoiceHeld) {
        if (p == kVoiceHeld) return {6, b, b, b, b, 3, b, b, U, 3, b};
        if (p == kVoiceReleased) return {7, b, b, b, b, 3, b, b, U, 0, b};
        return {8, b, b, b, b, 0, b, b, U, 0, b};
    }
    if (s != r.Voice && s->State == kVoiceReleased) {
        // 0x40 wins over 0x10. Either one drops the released source, yet the decision stays 6, 7
        // or 8 as if it had been kept.
        const bool f40 = (w & 0x40) != 0, f10 = !f40 && (w & 0x10) != 0;
        if (f40 || f10) r.Source = nullptr;
        if (p == kVoiceHeld) {
            if (f40) return {6, c, c, b, b, 3, c, c, U, 3, c};
            if (f10) return {6, 2, 6, 0, 0, 3, 0, 0, U, 0, 0};
            return {6, 2, b, b, b, 0, b, b, U, 3, b};
        }
        if (p == kVoiceReleased) {
            if (f40) return {7, 2, b, b, b, 3, 3, 3, U, 3, 3};
            if (f10) return {7, 2, 6, 0, 0, 3, 0, 0, U, 0, 0};
            return {7, 2, b, b, b, 3, b, b, U, 0, b};
        }
        if (f40) return {8, 0, 0, 0, 0, 0, 0, 0, U, 0, 0};
        if (f10) return {8, 0, 6, 0, 0, 0, 0, 0, U, 0, 0};
        return {8, 2, b, b, b, 3, b, b, U, 0, 0};
    }
    // The voice itself or a free voice: nothing to take over from.
    r.Source = nullptr;
    if (p == kVoiceHeld) return {3, c, b, 2, b, 3, 3, 3, 3, 3, 3};
    if (p == kVoiceReleased) {
        if (w & 0x80) return {4, 2, 2, 2, 2, 3, 2, 2, 3, 3, 2};
        if (w & 0x10) return {4, 2, 6, 0, 0, 3, 0, 0, 0, U, 0};
        return {4, 2, 2, 2, 2, 3, 0, 0, 0, U, 0};
    }
    return {5, 0, 0, 0, 0, 0, 0, 0, 0, U, 0};
}

uint8_t SampleOscAction(uint8_t X, uint8_t P, bool SequenceModes, bool Armed)
{
    // Columns are free, released and held. Reset mode 2 thus gives 0, 4 or 3; a mode above 9 uses
    // row 0.
    const int col = P == kVoiceFree ? 0 : P == kVoiceReleased ? 1 : 2;
    static constexpr uint8_t rows[10][3] = {{0, 4, 4}, {0, 4, 4}, {0, 4, 3}, {0, 3, 3}, {3, 3, 3},
                                            {0, 5, 5}, {0, 4, 4}, {0, 4, 4}, {0, 0, 0}, {0, 0, 3}};
    if (SequenceModes) return Armed ? 0 : 3;
    return rows[X <= 9 ? X : 0][col];
}

} // namespace

void DecideTrigger(VoiceTriggerRecord& r, bool SequencePlayerMode, bool& OscResetArmed)
{
    auto& a = r.Actions;
    const uint16_t w = LegatoModeFlags[std::min<size_t>(r.LegatoModeUsed, 16)];
    const uint8_t b = (w & 0x04) ? 2 : 1;
    const uint8_t X = r.ResetMode, P = r.PrevState;
    const bool armed = OscResetArmed;
    const bool sequenceModes = (X == 6 || X == 7) && SequencePlayerMode;

    // Unset marks what no rule has settled yet. The row goes first, the reset mode then fills only
    // the gaps, and whatever is still unset at the end becomes keep.
    a.fill(kActUnset);
    for (int i : {0, 4, 6, 10, 11, 12, 13, 14, 15})
        a[size_t(i)] = kActKeep;
    a[17] = 0;
    ApplyRow(r, ChooseRow(r, b, w), X == 0);

    // Must follow ApplyRow, which sets action 4 and the decision. With reset mode 0, legato mode 1
    // and a held voice that is its own source, the row gives decision 3 and action 4 = 1, so
    // actions 1 to 3 are 1, action 5 is 2 and action 15 is 3.
    a[1] = a[2] = a[3] = a[4];
    a[5] = DecisionTableA[r.Decision];
    a[15] = DecisionTableB[r.Decision];
    a[6] = kActKeep;

    auto zeroUnset = [&](std::initializer_list<int> positions) {
        for (int i : positions)
            if (a[size_t(i)] == kActUnset) a[size_t(i)] = 0;
    };
    auto restartSet = [&] {
        a[6] = 0;
        zeroUnset({8, 9, 18, 20, 21});
    };
    if (X == 1 || X == 8) {
        restartSet();
    } else if (X == 2 || X == 9) {
        if (P != kVoiceHeld) restartSet();
    } else if (X == 3 || X == 5) {
        if (P == kVoiceFree) restartSet();
    } else if (X == 4) {
    } else if (sequenceModes) {
        if (P == kVoiceFree) {
            a[6] = 0;
            zeroUnset({9});
        }
        if (armed) {
            a[6] = 0;
            zeroUnset({8, 18, 20, 21});
        }
    } else if (P == kVoiceFree) {
        a[6] = 0;
        zeroUnset({8, 9, 18, 19, 20, 21});
    } else {
        zeroUnset({8, 18, 20, 21});
    }

    for (int i : {21, 18})
        if (a[size_t(i)] == kActUnset) a[size_t(i)] = kActKeep;
    // Action 19 follows 18, so 18 has to be resolved first.
    if (a[19] == kActUnset) a[19] = a[18];
    for (int i : {8, 9, 20})
        if (a[size_t(i)] == kActUnset) a[size_t(i)] = kActKeep;
    a[10] = a[11] = a[16] = a[6];

    a[7] = SampleOscAction(X, P, sequenceModes, armed);
    // The armed flag is used up by one trigger in the sequence modes; other triggers leave it
    // standing.
    if (sequenceModes) OscResetArmed = false;
}

namespace synth {

// The extra share shrinks in steps: 10 gives 21, 11 gives 17, 20 gives 31 and 21 gives 22, so the
// size can fall as polyphony rises.
int32_t PoolSizeFor(int32_t Polyphony, bool ExtraVoices)
{
    const int32_t p = std::max(Polyphony, 1);
    if (!ExtraVoices) return p;
    if (p <= 10) return 2 * p + 1;
    if (p <= 20) return p + p / 2 + 1;
    return p + 1;
}

int32_t EffectiveLegatoMode(int32_t Mode, int32_t Pattern, int32_t Counter)
{
    int32_t e = std::clamp(Mode, 0, 16);
    const int32_t n = std::clamp(Pattern, 0, 127);
    if (n == 0) return e;
    // Patterns 1 to 8 raise the mode except on every (n + 1)th count: mode 5 with pattern 3 gives
    // 5, 6, 6, 6, 5 for counters 0 to 4. Larger patterns ignore the counter.
    if (n <= 8 && Counter % (n + 1) != 0) ++e;
    // With a pattern set the result is never 0: an unraised mode 0 becomes 2, and 16 raised to 17
    // wraps to 14.
    if (e < 1) e += 2;
    if (e > 16) e = 14;
    return e;
}

namespace {
// Oldest (largest age) and youngest (smallest age); ties keep the lower index.
struct AgeRange {
    TVORNVoice* Oldest = nullptr;
    TVORNVoice* Youngest = nullptr;
    TVORNVoice* SameKey = nullptr; // the highest index with the key
    int32_t Count = 0;
    void Add(TVORNVoice* v, bool KeyMatches)
    {
        ++Count;
        if (KeyMatches) SameKey = v;
        if (!Oldest || v->Age > Oldest->Age) Oldest = v;
        if (!Youngest || v->Age < Youngest->Age) Youngest = v;
    }
};
} // namespace

// Only the first Polyphony entries compete. If they hold no voice, the first one in the whole pool
// is taken, and the result is null only for a pool without voices.
VoiceChoice ChooseVoice(std::span<const std::unique_ptr<TVORNVoice>> Pool, int32_t Polyphony, int32_t Key)
{
    AgeRange held, released;
    TVORNVoice* free = nullptr;
    const size_t n = std::min(Pool.size(), size_t(std::max(Polyphony, 0)));
    for (size_t i = 0; i < n; ++i) {
        TVORNVoice* v = Pool[i].get();
        if (!v) continue;
        if (v->State == kVoiceHeld)
            held.Add(v, v->Key == Key);
        else if (v->State == kVoiceReleased)
            released.Add(v, v->Key == Key);
        else
            free = v;
    }
    VoiceChoice c;
    c.Held = held.Count;
    c.Sounding = held.Count + released.Count;
    c.YoungestHeld = held.Youngest;
    c.YoungestReleased = released.Youngest;
    // The order is the priority: a voice with the same key goes before a free one, and a released
    // voice before a held one. Among free voices the highest index wins.
    for (TVORNVoice* v : {released.SameKey, held.SameKey, free, released.Oldest, held.Oldest})
        if (v) {
            c.Voice = v;
            return c;
        }
    for (const auto& v : Pool)
        if (v) {
            c.Voice = v.get();
            break;
        }
    return c;
}

VoiceChoice ChooseExtraVoice(std::span<const std::unique_ptr<TVORNVoice>> Pool, int32_t Polyphony, int32_t SoundingKey,
                             int32_t LegatoMode)
{
    TVORNVoice *F = nullptr, *K = nullptr, *O = nullptr, *OR = nullptr, *A = nullptr, *AR = nullptr;
    TVORNVoice *YH = nullptr, *YR = nullptr;
    int32_t countU = 0, countN = 0, maxU = 0, maxA = 0;
    for (const auto& p : Pool) {
        TVORNVoice* v = p.get();
        if (!v) continue;
        if (v->State == kVoiceFree) {
            if (!F) F = v;
            continue;
        }
        const bool released = v->State == kVoiceReleased;
        // Voices marked for stealing no longer count towards polyphony, so they can sound on
        // beside their replacements.
        if (!v->StealMark) {
            ++countU;
            if (!released) ++countN;
            if (!K && v->SoundingKey == SoundingKey) K = v;
            // Ties go to the later voice. A released voice is noted only if no earlier counted
            // voice is older: held at age 50 followed by released at 30 leaves OR null.
            if (v->Age >= maxU) {
                maxU = v->Age;
                O = v;
                if (released) OR = v;
            }
        }
        if (v->Age >= maxA) {
            maxA = v->Age;
            A = v;
            if (released) AR = v;
        }
        // A reference to the pointer, so the assignment updates YR or YH itself. Marked voices
        // take part here, though not in the counts.
        TVORNVoice*& young = released ? YR : YH;
        if (!young || v->Age < young->Age) young = v;
    }
    const bool legato = LegatoMode > 0 && countU > 0;
    TVORNVoice* v = nullptr;
    auto fallback = [&] { return F ? F : AR ? AR : A; };
    if (countU >= Polyphony) {
        if (legato) {
            // Legato at the limit reuses the sounding voice directly, without marking it.
            v = OR ? OR : O;
        } else {
            TVORNVoice* x = K ? K : OR ? OR : O;
            // A voice that has aged is marked and the trigger goes to another, by preference a
            // free one; at age 0 it is reused on the spot.
            if (x && x->Age > 0)
                x->MarkSteal();
            else
                v = x;
            if (!v) v = fallback();
        }
    }
    // Below the limit a voice already sounding the key still gives way, except in legato with a
    // polyphony of 1.
    if (!v && K && (!legato || Polyphony > 1)) {
        if (K->Age > 0)
            K->MarkSteal();
        else
            v = K;
    }
    if (!v) v = fallback();

    VoiceChoice c;
    c.Voice = v;
    c.Held = countN;
    c.Sounding = countU;
    c.YoungestHeld = YH;
    c.YoungestReleased = YR;
    return c;
}

// With flag 0x20 a held voice wins whatever its age; otherwise the younger does, and a tie goes to
// the released one. Released at age 5 and held at 9 gives the released voice in mode 1, the held
// one in mode 3. Null when neither exists.
TVORNVoice* LegatoSource(const VoiceChoice& Choice, int32_t LegatoMode)
{
    TVORNVoice *h = Choice.YoungestHeld, *r = Choice.YoungestReleased;
    if (LegatoModeFlags[size_t(std::clamp(LegatoMode, 0, 16))] & 0x20) return h ? h : r;
    if (h && r) return r->Age <= h->Age ? r : h;
    return h ? h : r;
}

} // namespace synth
