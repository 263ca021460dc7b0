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
#include "foundation/streams.h"
#include "scripted_user_interface.h"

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

// Program chunks of three fresh cards of one kind: A's own parameters from First on are moved,
// B reads A's chunk and writes it back byte for byte; C is fed cut copies (in its header, its
// values, its last byte), refuses each, telling the user of the broken header, and keeps what it had.
inline void ExpectChunksRoundTrip(TDSPPLuginX& A, TDSPPLuginX& B, TDSPPLuginX& C, int32_t First,
                                  std::string_view Library)
{
    for (int32_t i = First; i < A.ParameterCount; i += 3)
        A.SetParameterNormalized(i, 0.3f);
    TMemoryStream s;
    A.WriteProgramChunk(0, s);
    s.SetPosition(0);
    ASSERT_GT(B.ReadProgramChunk(0, s), 0) << Library;
    TMemoryStream again;
    B.WriteProgramChunk(0, again);
    EXPECT_EQ(again.Bytes(), s.Bytes()) << Library;

    TMemoryStream before;
    C.WriteProgramChunk(0, before);
    const struct {
        size_t Keep;
        bool Told;
    } cuts[] = {{3, true}, {s.Bytes().size() / 2, false}, {s.Bytes().size() - 1, false}};
    for (const auto& [keep, told] : cuts) {
        const std::vector<uint8_t> cut(s.Bytes().begin(), s.Bytes().begin() + std::ptrdiff_t(keep));
        TMemoryStream damaged(cut);
        tlv_test::ScriptedUserInterface ui;
        if (told) ui.ExpectMessage("Invalid program for", mrOk);
        EXPECT_EQ(C.ReadProgramChunk(0, damaged), 0) << Library << " " << keep;
        TMemoryStream now;
        C.WriteProgramChunk(0, now);
        EXPECT_EQ(now.Bytes(), before.Bytes()) << Library << " " << keep;
    }
}

// Upward zero crossings of X, in samples with a linear fraction.
inline std::vector<double> Crossings(const std::vector<float>& X)
{
    std::vector<double> at;
    for (size_t i = 1; i < X.size(); ++i)
        if (X[i - 1] < 0 && X[i] >= 0) at.push_back(double(i - 1) + double(-X[i - 1]) / double(X[i] - X[i - 1]));
    return at;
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
