/*
 * Stands in for the plug-in rack so that a test can watch what song code asks of it. Cards and
 * rack log calls in public vectors and counters, and public flags choose how they answer. FakeRack
 * owns the cards and keeps a parallel list of handles, each built on the card at the same index.
 * Song code reaches a card through its handle, while a test uses the CaptureCard pointer that Add
 * returns. Nothing here resets a log, so a test that wants a fresh count clears the field itself.
 */
#pragma once

// A rack of capture cards and a MIDI sink that records the short messages it receives.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "song/rack_interface.h"

namespace song_test {

class CaptureCard : public song::SongCard {
public:
    CaptureCard(int32_t number, std::string name, std::string library = "TestSynth")
        : number_(number), name_(std::move(name)), library_(std::move(library))
    {
    }
    int32_t RackNumber() const override { return number_; }
    std::string DisplayName() const override { return name_; }
    std::string LibraryName() const override { return library_; }
    void ReceiveConnectedMidi(const TCardMidiEvent& e) override
    {
        events.push_back(e);
        // Shares its index with the event just stored, so a test can tell for each event whether
        // the card was locked on arrival.
        lockedDuringEvent.push_back(locks > 0);
    }
    // Drops the data bytes and logs the event alone, so both ways of delivery end in the same two
    // vectors.
    void ReceiveConnectedMidiData(const TCardMidiEvent& e, const uint8_t*, size_t) override { ReceiveConnectedMidi(e); }
    void CardAllNotesOff(int32_t channel) override { notesOff.push_back(channel); }
    bool IsAudioPlayingCard() const override { return audio; }
    bool IsAudioChannelCard() const override { return channelStrip; }
    bool AllowsEdit() override { return allowEdit; }
    // A depth, not a flag: nested locks count up, and 0 means every lock was matched by an unlock.
    void LockCard() override { ++locks; }
    void UnlockCard() override { --locks; }
    // Input buffers of kAudioFrames frames per channel; a block's first request says so.
    bool GetAudioInputBuffers(int32_t block, int32_t channel, song::AudioInputBuffers& in) override
    {
        // Logged before the checks below, so a refused request is recorded too.
        audioRequests.push_back({block, channel});
        if (!audioInput || channel < 0 || channel > 15) return false;
        Channel& c = channels[size_t(channel)];
        in = {c.left.data(), c.right.data(), kAudioFrames, c.block != block};
        // Stored after the comparison above: the first request for block 7 finds another number
        // and reports a new block, the second finds 7 and does not.
        c.block = block;
        return true;
    }
    // The sum of what the channel's buffers hold now.
    float AudioSum(int32_t channel) const
    {
        float sum = 0;
        for (float v : channels[size_t(channel)].left)
            sum += v;
        return sum;
    }

    std::vector<TCardMidiEvent> events;
    std::vector<bool> lockedDuringEvent;
    std::vector<int32_t> notesOff;
    int32_t locks = 0;
    bool audio = false;
    bool channelStrip = false;
    bool allowEdit = true;
    static constexpr int32_t kAudioFrames = 44;
    struct Channel {
        std::array<float, kAudioFrames> left{}, right{};
        // Starts at -1 so that block 0 also counts as new on its first request.
        int32_t block = -1;
    };
    std::array<Channel, 16> channels;
    std::vector<std::pair<int32_t, int32_t>> audioRequests;
    bool audioInput = true;

private:
    int32_t number_;
    std::string name_;
    std::string library_;
};

class FakeRack : public song::CardRack {
public:
    CaptureCard* Add(int32_t number, std::string name = "Synth", std::string library = "TestSynth")
    {
        cards.push_back(std::make_unique<CaptureCard>(number, std::move(name), std::move(library)));
        // The handle takes the raw card pointer, which stays valid as the vectors grow because the
        // card itself lives on the heap.
        handles.push_back(std::make_unique<song::PluginHandle>(cards.back().get()));
        return cards.back().get();
    }
    void Remove(int32_t index)
    {
        // The handle goes before the card it points to. Both lists lose the same index, so the
        // remaining pairs still match; index must name an existing entry.
        handles.erase(handles.begin() + index);
        cards.erase(cards.begin() + index);
    }
    int32_t EntryCount() const override { return int32_t(handles.size()); }
    song::PluginHandle* Entry(int32_t i) override { return handles[size_t(i)].get(); }
    void MetronomeClick(float gain) override { clicks.push_back(gain); }
    void MetronomeClickOff() override { ++clicksOff; }
    void SeekCard(song::SongCard* card, int32_t ms) override { seeks.push_back({card, ms}); }
    song::SongCard* MasterCard() override { return masterCard; }

    // Card creation: one menu name, "&Test Synth", is known; cards take the next port.
    std::string LibraryNameOfMenu(const std::string& menu) override { return menu == "Test Synth" ? "TestSynth" : ""; }
    // Asking reserves nothing: the same number comes back until CreateCard succeeds and moves it
    // on.
    int32_t NewPort() override { return nextPort; }
    bool AutoConnect() const override { return autoConnect; }
    void SetAutoConnect(bool value) override { autoConnect = value; }
    bool CreateCard(const std::string& library, int32_t port) override
    {
        // A refused creation leaves no log entry, no card and an unchanged nextPort.
        if (failCreate) return false;
        // Keeps the setting as it was at this moment, so a test can see a change that the caller
        // undoes afterwards.
        createdWithAutoConnect.push_back(autoConnect);
        Add(port, "Test Synth" + std::to_string(port), library); // named as the rack names a new card
        ++nextPort;
        return true;
    }
    void ConnectToMaster(song::SongCard* card) override { connected.push_back(card); }
    void AllNotesOff() override { ++rackNotesOff; }
    void RefreshRack() override { events.push_back("refresh"); }
    void RecordingStopped() override { ++recordingsStopped; }
    void ShowControllerMap(int32_t port) override { controllerMaps.push_back(port); }

    std::vector<std::unique_ptr<CaptureCard>> cards;
    // Declared after cards and therefore destroyed before them, the same order that Remove keeps.
    std::vector<std::unique_ptr<song::PluginHandle>> handles;
    std::vector<float> clicks;
    int32_t clicksOff = 0;
    int32_t recordingsStopped = 0;
    std::vector<std::pair<song::SongCard*, int32_t>> seeks;
    int32_t nextPort = 1;
    bool autoConnect = true;
    bool failCreate = false;
    std::vector<bool> createdWithAutoConnect;
    std::vector<song::SongCard*> connected;
    song::SongCard* masterCard = nullptr;
    int32_t rackNotesOff = 0;
    // The ports whose card's controller map was asked for.
    std::vector<int32_t> controllerMaps;
    // Rack refreshes and the audio suspends around them, in order.
    std::vector<std::string> events;
};

} // namespace song_test
