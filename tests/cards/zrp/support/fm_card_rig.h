#pragma once

// A card of the family made by its factory and played offline block by block as the rack
// plays it, with a look at its sounding voices and their oscillator stage.

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cards/zrp/zrp_family.h"
#include "dsp/rate_info.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "param_pins.h"
#include "render_scope.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace zrp_test {

template <class Card> struct FMCardRig {
    // Rate 0 keeps the process's rate; another sets it, as the engine does, until the rig goes.
    explicit FMCardRig(TDSPPLuginX** (*Factory)(), int32_t Voices = 4, int32_t Rate = 0)
    {
        C.reset(static_cast<Card*>(*Factory()));
        if (Rate > 0) {
            SetGlobalSampleRate(Rate, -1);
            RateRecord = PluginRateInfo;
            C->SetInfo(RateRecord);
        }
        C->Initialize();
        C->RequestPolyphony(Voices, false);
        C->SetParameter(C->Roles.ParamOf(zrp::kRoleVoices), float(Voices));
        C->SetParameter(17, -13160); // envelope 1 attack at once
        C->SetParameter(0, 127.0f);  // full volume, past the output-gain ramp
        Render(20);
    }
    void On(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = 127;
        C->NoteOn(e);
    }
    // Channel Channel (0 left, 1 right) of Blocks blocks.
    std::vector<float> Render(int32_t Blocks, int32_t Channel = 0)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            const float* o = C->OutputBlock(0);
            for (int32_t i = 0; i < C->Frames(); ++i)
                out.push_back(o[2 * i + Channel]);
        }
        return out;
    }
    std::vector<float> Play(int16_t Key = 57, int32_t Blocks = 300, int32_t Channel = 0)
    {
        On(Key);
        return Render(Blocks, Channel);
    }
    // The sounding voice of the key (null when none).
    template <class V> V* Sounding(int16_t Key)
    {
        for (auto& v : C->Voices)
            if (v && v->State != kVoiceFree && v->SoundingKey == Key) return dynamic_cast<V*>(v.get());
        return nullptr;
    }
    // One sub-block of a voice's oscillator stage, left channel.
    std::vector<float> Stage(TDSPSynthVoice& V)
    {
        const int32_t S = C->Info->SamplesPerMs;
        std::vector<float> l(static_cast<size_t>(S)), r(static_cast<size_t>(S));
        C->VoiceOscillators(V, l.data(), r.data(), S);
        return l;
    }
    std::vector<uint8_t> ProgramChunk(int32_t P)
    {
        TMemoryStream s;
        C->WriteProgramChunk(P, s);
        return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
    }
    ~FMCardRig()
    {
        C.reset();
        if (RateRecord.SampleRate > 0) SetGlobalSampleRate(kDefaultSampleRate, -1);
    }
    FMCardRig(const FMCardRig&) = delete;
    FMCardRig& operator=(const FMCardRig&) = delete;
    TDSPRateInfo RateRecord{};
    std::unique_ptr<Card> C;
};

// The rates and lane widths the inline-sine twin tests play: 22.05 kHz leaves samples past the
// groups of four or eight; the eight-lane width only where the processor has it.
struct SineTwinCase {
    int32_t Rate;
    bool Wide;
};
inline std::vector<SineTwinCase> SineTwinCases()
{
    std::vector<SineTwinCase> cases;
    for (const bool wide : {false, true})
        for (const int32_t rate : {44100, 22050, 96000})
            if (!wide || __builtin_cpu_supports("avx2")) cases.push_back({rate, wide});
    return cases;
}

inline std::string Num(double X)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", X);
    return b;
}

// A card's own parameter as declared: descriptor and control.
struct OwnRow {
    int32_t Index;
    const char* Name;
    int16_t Kind;
    float Min, Max;
    int32_t LegacyMin, LegacyMax, Code;
    float Default;
    int32_t ControlKind, Top, Left, Style, LabelFlag;
    const char* Label;
    int32_t Panel; // into Panels
    int32_t Flag = 0;
};

inline void ExpectOwnRows(const TDSPPLuginX& C, const std::vector<OwnRow>& Rows, std::array<int32_t, 3> Panels)
{
    for (const OwnRow& k : Rows) {
        const TParamInfo& d = C.ParamInfo(k.Index);
        SCOPED_TRACE(k.Index);
        EXPECT_EQ(d.Name, k.Name);
        EXPECT_EQ(d.Kind, k.Kind);
        EXPECT_EQ(d.Min, k.Min);
        EXPECT_EQ(d.Max, k.Max);
        EXPECT_EQ(d.IntMin, k.LegacyMin);
        EXPECT_EQ(d.IntMax, k.LegacyMax);
        EXPECT_EQ(d.LegacyConversion, k.Code);
        EXPECT_NEAR(d.Min + C.GetParameterNormalized(k.Index) * (d.Max - d.Min), k.Default, 0.01);
        EXPECT_EQ(d.Randomizable, k.Flag);
        EXPECT_EQ(d.ControlKind, k.ControlKind);
        EXPECT_EQ(d.ControlPanel, Panels[size_t(k.Panel)]);
        EXPECT_EQ(d.ControlTop, k.Top);
        EXPECT_EQ(d.ControlLeft, k.Left);
        // The table's style is the control's look flags, its label flag the control's style.
        EXPECT_EQ(d.ControlFlags, uint32_t(k.Style));
        EXPECT_EQ(d.ControlStyle, k.LabelFlag);
        EXPECT_EQ(d.ControlLabel, k.Label);
    }
}

// Answers every message with OK: a reader fed damaged files may report any of them.
struct QuietUserInterface : tlv_test::ScriptedUserInterface {
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override { return mrOk; }
};

inline double Energy(const std::vector<float>& X)
{
    double e = 0;
    for (float v : X)
        e += double(v) * v;
    return e;
}

// Runs phase_fm_model.py on a stage's output with the model's settings (lines "name values").
inline void ExpectModel(const std::vector<float>& X, const std::string& Config)
{
    tlv_test::TempDir dir;
    const std::string raw = dir.File("stage.f32"), config = dir.File("stage.txt");
    std::vector<uint8_t> bytes(X.size() * sizeof(float));
    std::memcpy(bytes.data(), X.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    tlv_test::WriteFileBytes(config, std::vector<uint8_t>(Config.begin(), Config.end()));
    std::string report;
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("tests/cards/zrp/phase_fm_model.py"), config, raw}, &report);
    EXPECT_EQ(rc, 0) << Config << report;
}

inline bool HaveNumpy()
{
    return tlv_test::HaveProgram(tlv_test::kSystemPython) &&
           tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0;
}

// A note played from a fresh card: audible, finite, bounded, without an allocation in the
// render and the same twice.
template <class Card> void ExpectPlaysTheSameTwice(TDSPPLuginX** (*Factory)())
{
    auto play = [Factory] {
        FMCardRig<Card> r(Factory);
        r.On(57);
        std::vector<float> out;
        out.reserve(300 * 88);
        {
            tlv_test::RenderScope scope;
            for (int32_t b = 0; b < 300; ++b) {
                r.C->ProcessBlock();
                const float* o = r.C->OutputBlock(0);
                out.insert(out.end(), o, o + 2 * r.C->Frames());
            }
        }
        return out;
    };
    const std::vector<float> a = play();
    float peak = 0;
    for (float v : a) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(Energy(a), 1.0);
    EXPECT_LT(peak, 16.0f);
    EXPECT_EQ(a, play());
}

// The upgrade steps by version: a root key before 5 drops by 4, "KeyToFM" before 12 is 0, an
// amplitude base before 26 and Late before 27 take their defaults.
template <class Card>
void ExpectUpgrades(TDSPPLuginX** (*Factory)(), int32_t RootKey, int32_t KeyToFM, int32_t VModX, int32_t Late)
{
    struct Case {
        int32_t Version;
        int32_t RootKey, KeyToFM, VModX;
        bool KeptLate;
    };
    for (Case k : {Case{4, 60, 0, 100, false}, Case{11, 64, 0, 100, false}, Case{25, 64, 500, 100, false},
                   Case{26, 64, 500, 150, false}, Case{27, 64, 500, 150, true}}) {
        SCOPED_TRACE(k.Version);
        FMCardRig<Card> r(Factory);
        Card& c = *r.C;
        c.SetProgramParameter(0, RootKey, 64);
        c.SetProgramParameter(0, KeyToFM, 500);
        c.SetProgramParameter(0, VModX, 150);
        const TParamInfo& d = c.ParamInfo(Late);
        c.SetProgramParameter(0, Late, d.Min + 0.75f * (d.Max - d.Min));
        c.UpgradeProgram(0, k.Version);
        EXPECT_EQ(c.GetProgramParameter(0, RootKey), k.RootKey);
        EXPECT_EQ(c.GetProgramParameter(0, KeyToFM), k.KeyToFM);
        EXPECT_EQ(c.GetProgramParameter(0, VModX), k.VModX);
        EXPECT_EQ(std::fabs(c.GetProgramParameterNormalized(0, Late) - 0.75f) < 1e-4f, k.KeptLate);
    }
}

// What each upgrade step makes of a program, pinned as {version, pin}.
template <class Card>
void ExpectUpgradePins(TDSPPLuginX** (*Factory)(), std::initializer_list<std::pair<int32_t, uint64_t>> Pins)
{
    tlv_test::ExpectUpgradePins(Pins, [&](int32_t Version) {
        FMCardRig<Card> r(Factory);
        return tlv_test::UpgradePin(r.C->Programs[0].Values, [&] { r.C->UpgradeProgram(0, Version); });
    });
}

// A program chunk round-trips byte-exact; one of version 18 has the values from OldBlock on
// moved up by 40 (checked at Moved); cut ones leave the program unchanged, and damaged ones are
// read without a crash, a hang or a wild allocation.
template <class Card>
void ExpectProgramChunks(TDSPPLuginX** (*Factory)(), const std::string& Name, int32_t OldBlock,
                         std::initializer_list<int32_t> Moved, uint32_t Seed)
{
    FMCardRig<Card> a(Factory), b(Factory);
    a.C->SetProgramName(0, "Grit");
    std::mt19937 random(Seed);
    for (int32_t i = 10; i < a.C->ParameterCount; i += 7)
        a.C->SetParameterNormalized(i, std::uniform_real_distribution<float>(0, 1)(random));
    const std::vector<uint8_t> chunk = a.ProgramChunk(0);
    {
        TMemoryStream s(chunk);
        EXPECT_GT(b.C->ReadProgramChunk(0, s), 0);
    }
    EXPECT_EQ(b.ProgramChunk(0), chunk);

    std::vector<uint8_t> old = chunk;
    ASSERT_EQ(old[4] | old[5] << 8, 28); // the version after the tag
    old[4] = 18;
    FMCardRig<Card> c(Factory);
    {
        TMemoryStream s(old);
        c.C->ReadProgramChunk(0, s);
    }
    for (int32_t i : Moved)
        EXPECT_EQ(c.C->GetProgramParameterNormalized(0, i), a.C->GetProgramParameterNormalized(0, i - 40)) << i;
    EXPECT_EQ(c.C->GetProgramParameterNormalized(0, OldBlock), c.C->ParamInfo(OldBlock).DefaultValue);

    const std::vector<uint8_t> before = c.ProgramChunk(1);
    for (size_t cut : {size_t(3), size_t(10), chunk.size() / 2, chunk.size() - 1}) {
        SCOPED_TRACE(cut);
        tlv_test::ScriptedUserInterface ui;
        if (cut < 4) ui.ExpectMessage("Invalid program for " + Name, mrOk);
        std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
        TMemoryStream s(damaged);
        try {
            c.C->ReadProgramChunk(1, s);
        } catch (const EStreamError&) {
        }
        EXPECT_EQ(c.ProgramChunk(1), before);
    }
    tlv_test::FuzzInChild(chunk, Seed, tlv_test::FuzzRounds(200), [Factory](const std::vector<uint8_t>& Bytes) {
        static FMCardRig<Card> card(Factory);
        QuietUserInterface ui;
        TMemoryStream s(Bytes);
        try {
            card.C->ReadProgramChunk(1, s);
        } catch (const EStreamError&) {
        }
        for (int32_t i = 0; i < card.C->ParameterCount; ++i)
            if (!std::isfinite(card.C->GetProgramParameterNormalized(1, i))) return false;
        card.Play(57, 3);
        return true;
    });
}

} // namespace zrp_test
