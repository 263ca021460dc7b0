#pragma once

// A rack of sine-tone cards for offline renders of a song: each card sounds its held notes as
// sines, the master card's input takes frozen audio, and the rack records how the render
// set it up and put it back.

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/event_record.h"
#include "foundation/global_section.h"
#include "platform/fpu_state.h"
#include "playback/offline_render.h"
#include "song/rack_interface.h"

namespace song_test {

class ToneCard : public song::SongCard {
public:
    explicit ToneCard(int32_t number) : number_(number) {}
    int32_t RackNumber() const override { return number_; }
    std::string DisplayName() const override { return "Tone"; }
    std::string LibraryName() const override { return "ToneTest"; }
    void ReceiveConnectedMidi(const TCardMidiEvent& e) override
    {
        eventWords &= plat::ReadMxcsr();
        if (checkLock) {
            // Another thread cannot take the sequencer lock while the song hands out events.
            bool free = false;
            std::thread([&free] {
                free = GlobalSection.TryEnter();
                if (free) GlobalSection.Leave();
            }).join();
            eventsWithoutLock += free;
        }
        if (keepEvents) received.push_back(e);
        if (e.Kind == fnd::kKindNoteOn && e.Value > 0) {
            for (Voice& v : voices)
                if (!v.on) {
                    v = {true, e.Number, 0.0, 0.25f * float(e.Value) / 127.0f, 0};
                    return;
                }
        } else if (e.Kind == fnd::kKindNoteOff || e.Kind == fnd::kKindNoteOn) {
            for (Voice& v : voices)
                if (v.on && v.key == e.Number) v.on = false;
        }
    }
    void ReceiveConnectedMidiData(const TCardMidiEvent& e, const uint8_t*, size_t) override { ReceiveConnectedMidi(e); }
    void CardAllNotesOff(int32_t) override
    {
        for (Voice& v : voices)
            v.on = false;
    }
    void LockCard() override {}
    void UnlockCard() override {}
    void Render(float* out, int32_t frames, int32_t rate)
    {
        for (Voice& v : voices) {
            if (!v.on) continue;
            // A burst sounds for one block only.
            if (burst && v.blocks++ > 0) {
                v.on = false;
                continue;
            }
            const double step = 440.0 * std::pow(2.0, (v.key - 69) / 12.0) / rate;
            for (int32_t i = 0; i < frames; ++i) {
                const float s = v.level * float(std::sin(2.0 * M_PI * v.phase));
                out[2 * i] += s;
                out[2 * i + 1] += s;
                v.phase += step;
                v.phase -= std::floor(v.phase);
            }
        }
    }

    struct Voice {
        bool on = false;
        int32_t key = 0;
        double phase = 0;
        float level = 0;
        int32_t blocks = 0;
    };
    std::array<Voice, 8> voices{};
    bool burst = false;
    bool checkLock = false;
    // Every event that reached the card, while keepEvents is on.
    bool keepEvents = false;
    std::vector<TCardMidiEvent> received;
    int32_t eventsWithoutLock = 0;
    uint32_t eventWords = ~0u; // the bits set under every event that reached the card

private:
    int32_t number_;
};

// Takes the frozen tracks' audio for the next rendered block.
class MasterInput : public song::SongCard {
public:
    int32_t RackNumber() const override { return 0; }
    std::string DisplayName() const override { return "Master"; }
    std::string LibraryName() const override { return "MasterTest"; }
    void ReceiveConnectedMidi(const TCardMidiEvent&) override {}
    void ReceiveConnectedMidiData(const TCardMidiEvent&, const uint8_t*, size_t) override {}
    void CardAllNotesOff(int32_t) override {}
    void LockCard() override {}
    void UnlockCard() override {}
    bool GetAudioInputBuffers(int32_t block, int32_t, song::AudioInputBuffers& in) override
    {
        in = {left.data(), right.data(), int32_t(left.size()), block != lastBlock};
        lastBlock = block;
        written = true;
        return true;
    }
    std::vector<float> left, right;
    int32_t lastBlock = -1;
    bool written = false;
};

class ToneRack : public song::CardRack, public song::OfflineRack {
public:
    ToneRack() { SetOfflineSampleRate(44100); }
    ToneCard* Add(int32_t number)
    {
        cards.push_back(std::make_unique<ToneCard>(number));
        handles.push_back(std::make_unique<song::PluginHandle>(cards.back().get()));
        return cards.back().get();
    }
    int32_t EntryCount() const override { return int32_t(handles.size()); }
    song::PluginHandle* Entry(int32_t i) override { return handles[size_t(i)].get(); }
    song::SongCard* MasterCard() override { return &master; }

    void RenderOfflineBlock(float* buffer, int32_t floats) override
    {
        const int32_t frames = floats / 2;
        renderWords &= plat::ReadMxcsr();
        std::fill(buffer, buffer + floats, 0.0f);
        for (auto& c : cards)
            c->Render(buffer, frames, rate);
        // Frozen audio reaches the output also with the master bypassed: only its processing goes.
        if (master.written)
            for (int32_t i = 0; i < frames && i < int32_t(master.left.size()); ++i) {
                buffer[2 * i] += master.left[size_t(i)];
                buffer[2 * i + 1] += master.right[size_t(i)];
            }
        master.written = false;
        ++blocks;
    }
    int32_t OfflineSampleRate() const override { return rate; }
    void SetOfflineSampleRate(int32_t r) override
    {
        rate = r;
        // The song reads the rack's rate from its information, as from the real rack's.
        rateInfo = MakeRateInfo(r, r / 1000);
        Info = &rateInfo;
        master.left.assign(size_t(r / 1000), 0.0f);
        master.right.assign(size_t(r / 1000), 0.0f);
        log.push_back("rate " + std::to_string(r));
    }
    bool RateConversion() const override { return conversion; }
    void SetRateConversion(bool v) override { conversion = v; }
    bool MasterBypass() const override { return masterBypass; }
    void SetMasterBypass(bool v) override { masterBypass = v; }
    void SuspendCpuGuard(bool v) override { log.push_back(v ? "guard off" : "guard on"); }
    void RestartCards() override { log.push_back("restart"); }
    std::vector<std::string> MissingCards() const override { return missing; }

    std::vector<std::unique_ptr<ToneCard>> cards;
    std::vector<std::unique_ptr<song::PluginHandle>> handles;
    MasterInput master;
    int32_t rate = 44100;
    TDSPRateInfo rateInfo{};
    bool conversion = true;
    bool masterBypass = false;
    int64_t blocks = 0;
    uint32_t renderWords = ~0u; // the bits set under every rendered block
    std::vector<std::string> log;
    std::vector<std::string> missing;
};

} // namespace song_test
