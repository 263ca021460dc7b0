// The channel-strip and sound-input cards in a rack: audio tracks of a song play through an
// AudioChannel card with their channels' gains; the registry creates the effect cards by name.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "cards/effects/effect_family.h"
#include "playback/clip_play_buffer.h"
#include "plugins/param_ctrl_map.h"
#include "rack/card_registry.h"
#include "song/seq_waves.h"
#include "song/song_hooks.h"
#include "support/offline_song.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Every render lasts the same 400 ms, so outputs can be compared sample by sample. It also ends
// well inside the one-second tone, so the clip's end never falls in what is compared.
constexpr int32_t kPlayMs = 400;

// A 16-bit stereo tone of a second.
std::string ToneWav(tlv_test::TempDir& Dir, const std::string& Name, double Hz)
{
    // 44100 stereo frames, left and right interleaved.
    std::vector<float> s(2 * 44100);
    // The integer division i / 2 gives both samples of a frame the same time: 6 and 7 are both
    // frame 3. At a peak of 0.25, two tones summed reach 0.5 at most before gains.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.25f * float(std::sin(2 * std::numbers::pi * Hz * double(i / 2) / 44100.0));
    const std::string path = Dir.File(Name);
    WriteWav16(path, s);
    return path;
}

// Clips get the studio's play buffers while a test runs.
struct PlayBuffers {
    // The hook is cleared, not restored, at the end. A test declares this object before its songs,
    // so it is destroyed after them and the hook stays set for as long as they live.
    PlayBuffers() { song::InstallClipPlayBuffers(); }
    ~PlayBuffers() { song::Hooks().CreatePlayBuffer = nullptr; }
};

// A song whose audio tracks play through one AudioChannel card into the master.
struct StripSong : SongRig {
    // EXPECT and not ASSERT, because a constructor cannot return out of a failed ASSERT.
    StripSong()
    {
        EXPECT_TRUE(Rack->CreateCard("SPAUDIOCHANNEL1CVVLIB.DLL", 0, false, Rack->NextFreeCardId(), 0));
        Card = Rack->LastAdded->Card();
        Wire(*Card, *Rack->Master);
    }
    // Adds a track that feeds the shared card on the given zero-based channel, with one clip of
    // the file at position 0. A failed ASSERT leaves only this helper; the calling test runs on.
    void AudioTrack(int32_t Channel, const std::string& Wav)
    {
        TSequencerTrack* t = Track(*Card);
        t->MIDIChannel = int16_t(Channel);
        ASSERT_TRUE(t->IsAudioChannelTrack());
        // The pool's index of the file is what the pattern below is made from, so a negative one
        // must stop here.
        const int32_t wave = Sequencer.AudioPool()->AddFileByName(Wav);
        ASSERT_GE(wave, 0);
        TTrackClip* c = t->AddClip();
        // Pattern and position are set inside one update, and the play buffer and the clip's end
        // are checked only after EndUpdate closes it.
        c->BeginUpdate();
        c->SetPattern(Master.Patterns().AddPattern(wave));
        c->SetPosition(0);
        c->EndUpdate();
        ASSERT_TRUE(c->PlayBuffer());
        ASSERT_GT(c->AudioEnd, 0);
    }
    // Hands the event straight to the card, past tracks and clock, so a value sent before Play
    // already holds in the first rendered block.
    void Controller(int32_t Channel, int32_t Number, int32_t Value)
    {
        TCardMidiEvent e;
        e.Kind = cards::kKindCC;
        e.Number = int16_t(Number);
        e.Value = int16_t(Value);
        e.Channel = int16_t(Channel);
        Card->ReceiveMidi(e);
    }
    // Renders from position 0 with the clock driven by the rack's block callback. The callback is
    // set and Playing is true before the clock locates and primes. The callback holds a pointer to
    // this song's Clock, so it is cleared before returning.
    std::vector<float> Play()
    {
        static_cast<TCustomSynthMaster&>(*Rack).SetBlockCallback(&OfflineBlock, &Clock);
        Sequencer.Playing = true;
        Clock.LocateAndPrime(0);
        std::vector<float> out = Render(kPlayMs, kFloats44);
        Sequencer.Playing = false;
        static_cast<TCustomSynthMaster&>(*Rack).ClearBlockCallback();
        return out;
    }
    TDSPPLuginX* Card = nullptr;
};

// Sum of squares, as a measure of loudness that ignores sign. A stereo tone of peak 0.25 at unity
// gain gives about 35280 * 0.03125 = 1100 over 400 ms at 44100, so a limit of 1.0 only tells sound
// from silence.
double Energy(const std::vector<float>& V)
{
    double e = 0;
    for (float x : V)
        e += double(x) * x;
    return e;
}

} // namespace

// Three songs are rendered: the low tone alone, both tones, and both with the second channel's
// volume at 0. The third must match the first, which shows that the muted strip is silent and that
// the other strip's gain did not move.
TEST(AudioChannelSong, AVolumeOfZeroOnOneChannelSilencesOnlyItsTrack)
{
    PlayBuffers buffers;
    tlv_test::TempDir dir;
    const std::string low = ToneWav(dir, "low.wav", 220), high = ToneWav(dir, "high.wav", 1500);
    std::vector<float> first;
    {
        StripSong song;
        song.AudioTrack(0, low);
        first = song.Play();
    }
    // Must hold first: with a silent reference, the comparisons below would prove little.
    ASSERT_GT(Energy(first), 1.0) << "the clip plays through the card";
    StripSong both;
    both.AudioTrack(0, low);
    both.AudioTrack(1, high);
    const std::vector<float> mixed = both.Play();
    // Energies of tones at different frequencies add, so two equal strips give about twice the
    // first. A second track that did not play would leave the ratio at 1.
    EXPECT_GT(Energy(mixed), Energy(first) * 1.5);

    StripSong muted;
    muted.AudioTrack(0, low);
    muted.AudioTrack(1, high);
    // Controller 7 is MIDI channel volume; channel 1 counts from zero and is the high tone's.
    muted.Controller(1, 7, 0);
    const std::vector<float> out = muted.Play();
    ASSERT_EQ(out.size(), first.size());
    // ASSERT stops at the first sample that differs and prints its index, instead of reporting
    // thousands.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], first[i], 1e-5f) << i;
}

// A track on channel 17 plays through Wavedrum's first strip, with that strip's gains.
TEST(AudioChannelSong, WavedrumPlaysChannelsBeyondSixteenOnItsFirstStrip)
{
    PlayBuffers buffers;
    tlv_test::TempDir dir;
    const std::string low = ToneWav(dir, "low.wav", 220);
    // Each call builds a fresh rack, so no voice, gain or clock position carries over between
    // renders. The lambda returns a vector, which rules out ASSERT inside it.
    auto play = [&](int32_t Channel, float FirstVolume) {
        SongRig song;
        EXPECT_TRUE(song.Rack->CreateCard("SPWAVEDRUM1CVVLIB.DLL", 0, false, song.Rack->NextFreeCardId(), 0));
        TDSPPLuginX* card = song.Rack->LastAdded->Card();
        song.Wire(*card, *song.Rack->Master);
        card->SetParameter(348, FirstVolume); // Ch1Vol
        TSequencerTrack* t = song.Track(*card);
        t->MIDIChannel = int16_t(Channel);
        TTrackClip* c = t->AddClip();
        c->BeginUpdate();
        c->SetPattern(song.Master.Patterns().AddPattern(song.Sequencer.AudioPool()->AddFileByName(low)));
        c->SetPosition(0);
        c->EndUpdate();
        static_cast<TCustomSynthMaster&>(*song.Rack).SetBlockCallback(&SongRig::OfflineBlock, &song.Clock);
        song.Sequencer.Playing = true;
        song.Clock.LocateAndPrime(0);
        std::vector<float> out = song.Render(kPlayMs, kFloats44);
        song.Sequencer.Playing = false;
        static_cast<TCustomSynthMaster&>(*song.Rack).ClearBlockCallback();
        return out;
    };
    const std::vector<float> first = play(0, 1000);
    ASSERT_GT(Energy(first), 1.0);
    // Channel 16 counts from zero, so it is the seventeenth. Exact equality is asked, since the
    // same clip through the same strip should run the same arithmetic.
    EXPECT_EQ(play(16, 1000), first);
    EXPECT_LT(Energy(play(16, 0)), 1e-9) << "the first strip's volume of 0 silences channel 17";
}

// The nine effect cards of this family that the registry had waiting are created by name.
TEST(EffectCardRegistry, TheChannelStripAndPitchCardsAreCreatedByName)
{
    // One row for each card. Id holds four characters and the terminating null; Count is the
    // expected number of parameters.
    struct Case {
        const char* Library;
        char Id[5];
        uint8_t Kind;
        int32_t Count;
        bool WaveEditor;
    };
    const Case cases[] = {
        {"SPCHORUS3LIB.DLL", "Chr3", cards::kKindEffect, 19, true},
        {"SPCHORUS2LIB.DLL", "stKC", cards::kKindEffect, 13, true},
        {"SPPITCHSHIFT1LIB.DLL", "pCHs", cards::kKindEffect, 15, true},
        {"SPPITCHSHIFT2LIB.DLL", "stKP", cards::kKindEffect, 13, true},
        {"SPSTKNREV1LIB.DLL", "stKR", cards::kKindEffect, 12, true},
        {"SPUNIVERSALFX1CVVLIB.DLL", "UVXF", cards::kKindEffect, 327, true},
        {"SPAUDIOCHANNEL1CVVLIB.DLL", "AcNh", cards::kKindInstrument, 341, false},
        {"SPWAVEDRUM1CVVLIB.DLL", "WdRm", cards::kKindInstrument, 638, false},
        {"SPSOUNDINCARD1LIB.DLL", "SniD", cards::kKindInstrument, 12, false},
    };
    // All rows share one rack, so each create also runs beside the cards made before it.
    RackFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        const rack::RegistryRow* row = rack::FindRegistryRow(c.Library);
        ASSERT_TRUE(row && row->Factory);
        // ASSERT, because the checks below read LastAdded and would otherwise judge some other
        // card than this row's.
        ASSERT_TRUE(f.Rack->CreateCard(c.Library, 0, true, f.Rack->NextFreeCardId(), 0));
        const TDSPPLuginX* card = f.Rack->LastAdded->Card();
        EXPECT_EQ(card->UniqueID, FourCC(c.Id[0], c.Id[1], c.Id[2], c.Id[3]));
        EXPECT_EQ(card->GetKind(), c.Kind);
        EXPECT_EQ(card->ParameterCount, c.Count);
        // False both for a card with no row in the table and for one whose row has the flag off;
        // the instrument rows accept either.
        const bool offered = std::ranges::any_of(
            efx::kEffectCards, [&](const efx::EffectCardRow& r) { return r.LibraryName == c.Library && r.WaveEditor; });
        EXPECT_EQ(offered, c.WaveEditor);
    }
    EXPECT_TRUE(f.Rack->HasSoundInputCard());
    // The counter-check: a query that answered true for any rack would pass the line above.
    RackFixture empty;
    EXPECT_FALSE(empty.Rack->HasSoundInputCard());
}
