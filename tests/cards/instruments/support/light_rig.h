#pragma once

// A light oscillator card made by its library name and played offline: notes in, blocks out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/light_cards.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "test_files.h"

namespace inst_test {

inline TDSPPLuginX* MakeCard(std::string_view Library)
{
    for (const auto& row : inst::kInstrumentCards)
        if (row.LibraryName == Library) return *row.Factory();
    ADD_FAILURE() << "no card " << Library;
    return nullptr;
}

template <class Card = inst::light::TLightInstr1Osc> struct Rig {
    explicit Rig(std::string_view Library, int32_t Voices = 4)
    {
        C.reset(static_cast<Card*>(MakeCard(Library)));
        C->Initialize();
        C->SetParameter(C->Layout.Voices(), float(Voices));
        Blocks(1);
    }
    void On(int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = Velocity;
        C->NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        C->NoteOff(e);
    }
    // The card's own render (before the card base's volume and pan), block after block.
    std::vector<float> Render(int32_t N)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < N; ++b) {
            C->Process();
            const float* o = C->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * C->Frames());
        }
        return out;
    }
    // Whole blocks through the card base, as the rack runs them.
    bool Blocks(int32_t N)
    {
        bool sound = false;
        for (int32_t b = 0; b < N; ++b)
            sound = C->ProcessBlock();
        return sound;
    }
    // The first sounding voice of the pool.
    template <class V = TDSPSynthVoice> V* Sounding()
    {
        for (auto& v : C->Voices)
            if (v && v->State != kVoiceFree) return static_cast<V*>(v.get());
        return nullptr;
    }
    std::vector<uint8_t> Chunk(int32_t Program = 0)
    {
        TMemoryStream s;
        C->WriteProgramChunk(Program, s);
        return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
    }

    std::unique_ptr<Card> C;
};

inline double NoteHz(double Note) { return 440.0 * std::pow(2.0, (Note - 69.0) / 12.0); }

// Frequency of one channel of an interleaved block run from its upward zero crossings.
inline double ZeroCrossingHz(const std::vector<float>& Interleaved, int32_t Channel, double Rate = 44100.0)
{
    int32_t first = -1, last = -1, count = 0;
    double firstAt = 0, lastAt = 0;
    for (size_t i = 2 + size_t(Channel); i < Interleaved.size(); i += 2) {
        const float a = Interleaved[i - 2], b = Interleaved[i];
        if (a < 0.0f && b >= 0.0f) {
            const double at = double(i / 2) - 1.0 + double(-a / (b - a));
            if (first < 0) {
                first = int32_t(i);
                firstAt = at;
            } else {
                ++count;
            }
            last = int32_t(i);
            lastAt = at;
        }
    }
    return count > 0 && last > first ? Rate * count / (lastAt - firstAt) : 0.0;
}

// Frequency of one channel from the lag of its strongest autocorrelation between 50 Hz and
// 2 kHz, refined by a parabola: strong overtones cross zero more often than the fundamental.
inline double AutocorrelationHz(const std::vector<float>& Interleaved, int32_t Channel, double Rate = 44100.0)
{
    std::vector<double> x;
    for (size_t i = size_t(Channel); i < Interleaved.size(); i += 2)
        x.push_back(Interleaved[i]);
    const auto lagOf = [&](size_t Lag) {
        double s = 0;
        for (size_t i = 0; i + Lag < x.size(); ++i)
            s += x[i] * x[i + Lag];
        return s / double(x.size() - Lag);
    };
    const size_t lo = size_t(Rate / 2000.0), hi = std::min(size_t(Rate / 50.0), x.size() / 2);
    std::vector<double> r(hi + 2, 0.0);
    for (size_t l = lo - 1; l <= hi + 1; ++l)
        r[l] = lagOf(l);
    size_t best = lo;
    for (size_t l = lo; l <= hi; ++l)
        if (r[l] > r[best]) best = l;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double d = a - 2 * b + c;
    const double lag = double(best) + (d != 0 ? 0.5 * (a - c) / d : 0.0);
    return Rate / lag;
}

inline double Energy(const std::vector<float>& X)
{
    double e = 0;
    for (float v : X)
        e += double(v) * v;
    return e;
}

// Runs the numpy model Script (in this folder) with Debian's python3 on Block, written as raw
// floats, and the model's settings Args; the model's exit code says whether they agree.
inline void ExpectModelAgrees(const char* Script, const std::vector<float>& Block, const std::string& Args)
{
    tlv_test::TempDir dir;
    const std::string raw = dir.File("block.f32");
    std::vector<uint8_t> bytes(Block.size() * sizeof(float));
    std::memcpy(bytes.data(), Block.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython,
                                    tlv_test::SourcePath(std::string("tests/cards/instruments/") + Script), raw, Args},
                                   &report),
              0)
        << report;
}

} // namespace inst_test
