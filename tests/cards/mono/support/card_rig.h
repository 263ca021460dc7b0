#pragma once

// A mono-family card made by its library name and played offline: notes in, interleaved
// stereo blocks out.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "dsp/rate_info.h"

namespace mono_test {

// The card made by the family's row of Library, notes in and blocks out.
template <class CardT> struct PlayRig {
    explicit PlayRig(std::string_view Library, int32_t SampleRate) : Rate(MakeRateInfo(SampleRate, SampleRate / 1000))
    {
        const mono::MonoCardRow* row = nullptr;
        for (const auto& r : mono::kMonoCards)
            if (r.LibraryName == Library) row = &r;
        EXPECT_NE(row, nullptr) << Library;
        if (!row) return;
        TDSPPLuginX* made = *row->Factory();
        Card.reset(dynamic_cast<CardT*>(made));
        EXPECT_NE(Card, nullptr) << Library;
        if (!Card) {
            delete made;
            return;
        }
        // Every rig sets its rate: a card follows the engine's shared record otherwise, which
        // an earlier rig may have moved.
        Card->SetInfo(Rate);
        Card->Initialize();
    }
    void On(int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = Velocity;
        Card->NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        Card->NoteOff(e);
    }
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            Card->ProcessBlock();
            const float* o = Card->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * Card->Frames());
        }
        return out;
    }

    TDSPRateInfo Rate;
    std::unique_ptr<CardT> Card;
};

template <class CardT = TMonoSynthBase> struct CardRig : PlayRig<CardT> {
    explicit CardRig(std::string_view Library, int32_t Voices = 6, int32_t SampleRate = 44100)
        : PlayRig<CardT>(Library, SampleRate)
    {
        if (!this->Card) return;
        this->Card->RequestPolyphony(Voices, false);
        this->Card->SetParameter(14, float(Voices));
        this->Card->SetParameter(0, 127.0f);
        this->Render(20);
    }
    // The first voice that plays a note.
    template <class V> V& Sounding()
    {
        for (auto& v : this->Card->Voices)
            if (v && v->State != kVoiceFree) return static_cast<V&>(*v);
        ADD_FAILURE() << "no voice sounds";
        return static_cast<V&>(*this->Card->Voices[0]);
    }
};

// A program of format Version read into a card whose own parameters stand at 0.9: Reset go
// back to their defaults, Kept stay.
inline void ExpectUpgrade(std::string_view Library, int32_t Version, const std::vector<int32_t>& Reset,
                          const std::vector<int32_t>& Kept)
{
    CardRig<> rig(Library), fresh(Library);
    TMonoSynthBase& card = *rig.Card;
    for (int32_t i = 61; i < card.ParameterCount; ++i)
        card.SetParameterNormalized(i, 0.9f);
    card.UpgradeProgram(card.CurrentProgram, Version);
    for (int32_t i : Reset)
        EXPECT_NEAR(card.GetProgramParameterNormalized(card.CurrentProgram, i), fresh.Card->GetParameterNormalized(i),
                    1e-3)
            << Library << " v" << Version << " " << i;
    for (int32_t i : Kept)
        EXPECT_NEAR(card.GetProgramParameterNormalized(card.CurrentProgram, i), 0.9f, 1e-3)
            << Library << " v" << Version << " " << i;
}

inline double Energy(const std::vector<float>& X)
{
    double e = 0;
    for (float v : X)
        e += double(v) * v;
    return e;
}

// One channel of interleaved stereo.
inline std::vector<float> Left(const std::vector<float>& X)
{
    std::vector<float> out;
    for (size_t i = 0; i < X.size(); i += 2)
        out.push_back(X[i]);
    return out;
}

} // namespace mono_test
