#pragma once

// What a parameter row's setter sees of a change, and the card's setters that the rows of
// pam_osc_rows.cpp and the dispatch in pam_param_changes.cpp share.

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "foundation/conversions.h"

namespace pam {

inline constexpr const char* kTrackSrcHint = "Tracking or modulation source";
inline constexpr const char* kTrackAmtHint = "Amount of track/mod source to use";

// A change of a block offset as its row sees it.
struct TOscChange {
    TPAMSynth& C;
    TPAMOscSettings& S;
    int32_t Slot;
    int32_t K;  // block offset
    int32_t At; // offset from the first of the row's run
    int32_t N;  // the value as an integer
    float V;
    int32_t Base; // index of offset 0 of the slot
    float Rate() const { return float(C.Info->SampleRate); }
    int32_t Int(OscOffset Offset) const { return C.GetParameterInt(Base + Off(Offset)); }
    float Value(OscOffset Offset) const { return C.GetParameter(Base + Off(Offset)); }
};

// A change of a card-level index as its row sees it.
struct TCardChange {
    TPAMSynth& C;
    int32_t Index;
    int32_t At; // index from the first of the row's run
    int32_t N;
    float V;
    int32_t Int(CardParam Param) const { return C.GetParameterInt(Off(Param)); }
};

// A row's setter and the first key of the run it takes; a bare function takes its own row (a
// helper that writes a pair or a filter makes its first row the run's first).
template <class Setter, class Key> struct TRowSet {
    Setter Fn = nullptr;
    int16_t First = -1;
    TRowSet() = default;
    template <class F>
    requires std::is_convertible_v<F, Setter> TRowSet(F Set) : Fn(Set) {}
    TRowSet(Key Run, Setter Set) : Fn(Set), First(int16_t(Off(Run))) {}
    TRowSet From(Key Run) const { return First < 0 ? TRowSet(Run, Fn) : *this; }
};
using TOscSet = TRowSet<TOscSetter, OscOffset>;
using TCardSet = TRowSet<TCardSetter, CardParam>;

class TOscRowBuilder;
class TCardRowBuilder;

// Nested in the card, so the rows reach what the card keeps to itself.
struct TPAMSynth::Setters {
    using P = OscOffset;
    static float Level(float X) { return LevelToLin(X * 0.001f); }
    static uint8_t Switch(int32_t N) { return N > 0 ? 1 : 0; }
    // 2 to the power max(n, 4), at most 4096.
    static int32_t FFTPoints(int32_t N) { return 1 << std::clamp(N, 4, 12); }

    using Osc = TOscChange;
    using OscFn = TOscSetter;

    using Card = TCardChange;
    using CardFn = TCardSetter;

    static void Detune(const Osc& x)
    {
        TPAMOscSettings& s = x.S;
        const float c1 = float(x.Int(P::Detune1Coarse)), c2 = float(x.Int(P::Detune2Coarse));
        s.Detune1Coarse = c1;
        s.Detune1Fine = float(x.Int(P::Detune1Fine)) / 1000.0f;
        s.Detune1 = c1 + s.Detune1Fine;
        s.Detune1On = uint8_t(c1 > -37.0f);
        s.Detune2Coarse = c2;
        s.Detune2Fine = float(x.Int(P::Detune2Fine)) / 1000.0f;
        s.Detune2 = c2 + s.Detune2Fine;
        s.Detune2On = uint8_t(c2 > -37.0f);
        // Detune 2 alone counts as none.
        s.DetuneCount = s.Detune1On ? (s.Detune2On ? 2 : 1) : 0;
        x.C.RequestOscRebuild(x.Slot);
        x.C.RequestOscResourcesAndRoutines(x.Slot);
    }
    static void Time(const Osc& x, Relaxed<float>& T, Relaxed<float>& Inv)
    {
        const float t = float(TimecentsToMsInt(float(x.N))) * float(x.C.Info->SamplesPerMs);
        T = t;
        Inv = t != 0.0f ? 1.0f / t : 0.0f;
    }
    static void Sends(const Osc& x)
    {
        TPAMOscSettings& s = x.S;
        s.FXSendGain = Level(x.Value(P::FXSend)) * 0.5f;
        s.DrySendGain = Level(x.Value(P::DrySend)) * 0.5f;
        s.FXDryMix = x.Value(P::FXDryMix) / 1000.0f;
        s.FXLevel = s.FXSendGain * s.FXDryMix;
        s.DryLevel = (1.0f - s.FXDryMix) * s.DrySendGain;
    }
    static void RebuildCapture(const Osc& x)
    {
        x.C.RequestOscRebuild(x.Slot);
        x.C.RequestOscCapture(x.Slot);
    }
    static void Routines(const Osc& x) { x.C.RequestOscRoutines(x.Slot); }
    static void ResourcesRoutines(const Osc& x) { x.C.RequestOscResourcesAndRoutines(x.Slot); }
    static void Capture(const Osc& x) { x.C.RequestOscCapture(x.Slot); }
    static void Bank(const Osc& x) { x.C.SetOscBank(x.Slot); }
    static void Pipe(const Osc& x) { x.C.RequestOscPipeUpdate(x.Slot); }

    // A source/amount pair at even/odd offsets from the row's first; the amount is a level of
    // the integer value unless the row asks for the real one.
    template <auto Src, auto Amt, bool Real = false> static void Track(const Osc& x)
    {
        const size_t t = size_t(x.At / 2);
        if (x.At % 2 == 0)
            (x.S.*Src)[t] = int16_t(x.N);
        else
            (x.S.*Amt)[t] = Level(Real ? x.V : float(x.N));
    }

    static void FilterRow(const Osc& x);
    static void Order(const Osc& x)
    {
        x.C.ApplyOrder(x.N, kStageCount - 1, &x.S.StageOrder[size_t(x.At)], nullptr, x.Slot);
    }
    static void Vocode(const Osc& x);
    static void Harmonics(const Osc& x);
    static void HarmonicsSetting(const Osc& x);
    static void Enabled(const Osc& x);
    static void Source(const Osc& x);
    static void XWave(const Osc& x);
    static void ModulatorPart(const Osc& x);
    static void PeakOscPart(const Osc& x);
    static void PeakShape(const Osc& x);
    static void ImageRead(const Osc& x);
    static void FormantWave(const Osc& x, std::array<float, kWaveTablePoints>& Table);
    static void DistCurve(const Osc& x)
    {
        SetClipCurve(x.S.DistClipCurve, float(x.Int(P::DistClipSmooth)) / 1000.0f,
                     float(x.Int(P::DistClipCenter)) / 1000.0f, Level(float(x.Int(P::DistClip))));
    }
    static void StringCurve(const Osc& x)
    {
        SetClipCurve(x.S.WGClipCurve, float(x.Int(P::WGClipSmooth)) / 1000.0f, float(x.Int(P::WGClipCenter)) / 1000.0f,
                     float(x.Int(P::WGClip)) / 1000.0f);
    }
    static void PipeCurve(const Osc& x)
    {
        SetClipCurve(x.S.PipeClipCurve, float(x.Int(P::PipeClipSmooth)) / 1000.0f,
                     float(x.Int(P::PipeClipCenter)) / 1000.0f, float(x.Int(P::PipeClip)) / 1000.0f);
        Pipe(x);
    }
    static void FFTFilter(const Osc& x, float TFFTSettings::*Field, float Value)
    {
        if (x.S.FFTFilter) x.S.FFTFilter->*Field = Value;
    }

    // A source/amount pair of fields of their own, the pair's source the row's first.
    template <auto Src, auto Amt, bool PipeReset = false> static void Pair(const Osc& x)
    {
        if (x.At % 2 == 0)
            x.S.*Src = int16_t(x.N);
        else
            x.S.*Amt = Level(float(x.N));
        if (PipeReset) Pipe(x);
    }

    // The block's rows by group, each with what its change writes.
    static void MixAndPitch(TOscRowBuilder& b);
    static void ShiftInputRM(TOscRowBuilder& b);
    static void Stages(TOscRowBuilder& b);
    static void Sources(TOscRowBuilder& b);
    static void StringAndPipe(TOscRowBuilder& b);
    static void ImageAndPAM(TOscRowBuilder& b);
    static void FormantsAndEnvelopes(TOscRowBuilder& b);
    // Sets the change of block offset K of slot Slot through its row; false for a row that sets nothing.
    static bool ApplyOsc(TPAMSynth& C, int32_t K, int32_t Slot, int32_t Index);

    static void VoiceFilterMode(const Card& x);
    static void VoiceFilterPart(const Card& x);
    static void FFTMode(const Card& x);
    static void FFTSide(const Card& x, bool Tables);
    template <auto Src, auto Amt> static void VoiceFFTTrack(const Card& x)
    {
        // Source and amount of the left side, then of the right.
        TVoiceFFT& y = x.C.VoiceFFT[size_t(x.At / 2)];
        if (x.At % 2 == 0)
            y.*Src = int16_t(x.N);
        else
            y.*Amt = Level(float(x.N));
    }
    static void PitchShiftPart(const Card& x);
    static void Matrix(const Card& x);
    // Every record takes the card's value; some ask each slot for new routines.
    template <auto Field, bool Routines> static void All(const Card& x, auto Value)
    {
        for (int32_t o = 0; o < kOscCount; ++o) {
            x.C.OscSettings[size_t(o)].*Field = Value;
            if (Routines) x.C.RequestOscRoutines(o);
        }
    }
    static void CrossSwitch(const Card& x, uint8_t& On, void (TPAMSynth::*Rebuild)())
    {
        const uint8_t on = Switch(x.N);
        if (on == On) return;
        On = on;
        (x.C.*Rebuild)();
    }

    // The card's own rows, each with what its change writes.
    static void VoiceEffectRows(TCardRowBuilder& b);
    static void GlobalRows(TCardRowBuilder& b);
    // Sets the change of card-level index Index through its row; false for an index without one.
    static bool ApplyCard(TPAMSynth& C, int32_t Index);
};

} // namespace pam
