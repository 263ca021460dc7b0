#pragma once

// A card of the family made by its factory and played offline block by block as the rack
// plays it, with a look at its sounding voices and their oscillator stage.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cards/zrp/zrp_family.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace zrp_test {

template <class Card> struct FMCardRig {
    explicit FMCardRig(TDSPPLuginX** (*Factory)(), int32_t Voices = 4)
    {
        C.reset(static_cast<Card*>(*Factory()));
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
    std::unique_ptr<Card> C;
};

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

} // namespace zrp_test
