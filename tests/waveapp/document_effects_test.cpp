/*
 * Checks effects on a document in two ways: rendered into the selection, and heard live during
 * playback. The offline tests load a card, select frames, call ApplyEffect and compare the
 * document with a computed result, with sox or with a card driven by hand. Silent blocks are run
 * through the card before the selection, and the statistics report how many there were. The live
 * tests pull small blocks from the playing document and watch the host come and go, also while
 * another thread renders. Most cards are gain cards, whose output can be worked out sample by
 * sample.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "audiofiles/disk_streamer.h"
#include "cards/effects/effect_family.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "support/effect_fixture.h"

using namespace tlv_test;

namespace {

struct OfflineApply : EffectFixture {
    TWaveFile d;
};

// ---- offline application ----

TEST_F(OfflineApply, SelectionOfOddLengthIsProcessedInWholeBlocksAndPastedExactly)
{
    Open(d, 2000, 2);
    const std::vector<float> before = Frames(d);
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.5f, 0.25f), "gain"));
    d.SetSelection(300, 763);
    wave::EffectApplyStats stats;
    ASSERT_TRUE(wave::ApplyEffect(d, {}, &stats));
    // Selected are 763 - 300 = 463 frames. Eleven blocks of 42 would hold 462, so the blocks must
    // be longer than that and the last one is partly filled. What it renders past the selection is
    // dropped: 463 frames are pasted and the document keeps its 2000.
    EXPECT_EQ(stats.RenderBlocks, 11);
    EXPECT_EQ(stats.PastedFrames, 463);
    EXPECT_EQ(stats.FlushBlocks, 3401);
    EXPECT_EQ(d.FrameCount(), 2000);
    const std::vector<float> after = Frames(d);
    for (size_t f = 0; f < 2000; ++f) {
        // The end of a selection is exclusive, so frame 763 must already be dry. The channels have
        // different gains, which would expose a swap of left and right.
        const bool inside = f >= 300 && f < 763;
        EXPECT_FLOAT_EQ(after[2 * f], inside ? before[2 * f] * 0.5f : before[2 * f]) << f;
        EXPECT_FLOAT_EQ(after[2 * f + 1], inside ? before[2 * f + 1] * 0.25f : before[2 * f + 1]) << f;
    }
    // Both temporary files are gone.
    for (const std::string& name : TempFiles())
        EXPECT_EQ(name.rfind("fxf", 0), std::string::npos) << name;
}

// At every rate a file has, the effect runs with denormals flushed, as every render thread
// does, and the caller's word comes back; sox's "vol" of the file is what the half-gain gives.
TEST_F(OfflineApply, TheEffectRunsWithDenormalsFlushedAtEveryRateAndMatchesSox)
{
    TLV_NEED_TOOLS("sox");
    for (const int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        TWaveFile doc;
        const std::string name = "rate" + std::to_string(rate) + ".wav";
        // A tenth of a second, which is 4410, 4800 or 9600 frames.
        Open(doc, size_t(rate / 10), 2, rate, name);
        const std::string want = dir.File("sox" + name);
        // The reference is written as 32-bit float so that rounding to integer samples does not
        // eat into the 1e-6 tolerance below.
        ASSERT_EQ(tlv_test::RunProgram(
                      {"sox", "-V1", dir.File(name), "-b", "32", "-e", "floating-point", want, "vol", "0.5"}),
                  0);
        TDSPPLuginX** handle = MakeGainCard(0.5f, 0.5f);
        // The pointer is taken before the handle goes to the document, because the card's counters
        // are read after the effect has run. The host must therefore not be freed before those
        // reads.
        auto* card = static_cast<GainCard*>(*handle);
        ASSERT_TRUE(wave::LoadEffectCard(doc, handle, "gain"));
        doc.SelectAll();
        const uint32_t caller = plat::kMxcsrAllMasked;
        // Gives this thread a known control word to start from and puts the old one back at the
        // end of the loop body. Without it, the check of the restored word would depend on what
        // ran earlier.
        const plat::FpuStateGuard callerWord(caller);
        ASSERT_TRUE(wave::ApplyEffect(doc, {}));
        const uint32_t flush = plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;
        // Shows that the card was really run; otherwise the recorded control word would mean
        // nothing.
        EXPECT_GT(card->Blocks, 0);
        EXPECT_EQ(card->Words & flush, flush);
        // The low six bits of MXCSR are sticky exception flags that ordinary arithmetic sets, so
        // they are masked out and the control bits alone are compared.
        EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, caller);
        TWaveFile reference;
        ASSERT_TRUE(reference.OpenFile(want));
        const std::vector<float> got = Frames(doc), expected = Frames(reference);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 1e-6f) << i;
    }
}

// A reverb's tail over a long silence decays into the smallest floats: flushed, it ends in exact
// zeros rather than running on in subnormals, at every rate a file has.
TEST_F(OfflineApply, AReverbsTailEndsInSilenceAtEveryRate)
{
    constexpr double kToneSeconds = 0.5, kSilenceSeconds = 40.0;
    for (const int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const size_t tone = size_t(kToneSeconds * rate), frames = tone + size_t(kSilenceSeconds * rate);
        std::vector<float> input = Signal(tone, 2, rate);
        // Everything after the tone is filled with zeros. The count is doubled because the samples
        // are interleaved stereo.
        input.resize(frames * 2, 0.0f);
        const std::string name = "tail" + std::to_string(rate) + ".wav";
        WriteFloatWave(dir.File(name), input, 2, rate);
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(dir.File(name)));
        ASSERT_TRUE(wave::LoadEffectCard(doc, efx::FreeverbRizudUdivMain(), "reverb"));
        doc.SelectAll();
        ASSERT_TRUE(wave::ApplyEffect(doc, {}));
        const std::vector<float> out = Frames(doc);
        ASSERT_EQ(out.size(), frames * 2);
        size_t lastSound = 0, subnormals = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            // The index counts samples, so half of it is the frame. After the loop this holds the
            // last frame with any nonzero sample in either channel.
            if (out[i] != 0.0f) lastSound = i / 2;
            if (std::fpclassify(out[i]) == FP_SUBNORMAL) ++subnormals;
        }
        EXPECT_EQ(subnormals, 0u);
        // At 44100 the tone ends at frame 22050 and the file at 1786050. The last sound must lie
        // past 66150, one second after the tone, and before 1565550, five seconds ahead of the
        // end.
        EXPECT_GT(lastSound, tone + size_t(rate)) << "the reverb left no tail";
        // The tail reaches -200 dB some 8 s after the tone and the floats' floor well before the end.
        EXPECT_LT(lastSound, frames - size_t(5 * rate)) << "the tail never ends";
    }
}

TEST_F(OfflineApply, UndoRestoresTheExactFramesAndRedoAppliesAgain)
{
    Open(d, 3000, 2);
    const std::vector<float> before = Frames(d);
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(-0.7f, 0.3f), "gain"));
    d.SetSelection(100, 2500);
    ASSERT_TRUE(wave::ApplyEffect(d, {}));
    const std::vector<float> applied = Frames(d);
    // Guards the checks below: had the effect changed nothing, undo would seem to work without
    // doing anything.
    ASSERT_NE(applied, before);
    ASSERT_TRUE(d.Undo().CanUndo());
    EXPECT_EQ(d.Undo().Items(d.Undo().Current)->Caption, "Effects");
    ASSERT_TRUE(d.Undo().Undo());
    // Compares the bytes, four per float, because undo has to bring back the very same bits. A
    // float comparison would take -0.0 for 0.0.
    EXPECT_EQ(std::memcmp(Frames(d).data(), before.data(), before.size() * 4), 0);
    ASSERT_TRUE(d.Undo().Redo());
    EXPECT_EQ(Frames(d), applied);
}

TEST_F(OfflineApply, MonoDocumentGetsTheMeanOfBothChannels)
{
    Open(d, 1000, 1);
    const std::vector<float> before = Frames(d);
    // Left kept, right silenced: the mono result is half the input.
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(1.0f, 0.0f), "gain"));
    d.SelectAll();
    ASSERT_TRUE(wave::ApplyEffect(d, {}));
    const std::vector<float> after = Frames(d);
    // Frames delivers two samples per frame for a mono document as well, hence the index 2 * f. An
    // input of 0.8 becomes 0.8 on the left and 0 on the right, and their mean is 0.4.
    for (size_t f = 0; f < 1000; ++f)
        EXPECT_FLOAT_EQ(after[2 * f], before[2 * f] * 0.5f) << f;
}

TEST_F(OfflineApply, FadesRiseToTheMiddleAndFallBackToDry)
{
    Open(d, 4000, 2);
    const std::vector<float> dry = Frames(d);
    // A card that silences: the result is dry x (1 - factor).
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.0f, 0.0f), "mute"));
    d.SetSelection(1000, 3000);
    wave::EffectApplyOptions o;
    o.Fade = true;
    // Both fades are percentages of the selection: 50 and 50 of 2000 frames give 1000 frames up
    // and 1000 down, with no flat part between them.
    o.FadeIn = 50;
    o.FadeOut = 50;
    ASSERT_TRUE(wave::ApplyEffect(d, o));
    const std::vector<float> got = Frames(d);
    for (size_t f = 0; f < 4000; f += 7) {
        double factor = 0;
        // The factor is the share of the effect in the mix. At frame 1500 it is 0.5 and half the
        // dry signal remains; at 2000 it is 1 and the result is silent; at 2500 it is back to 0.5.
        if (f >= 1000 && f < 2000) factor = double(f - 1000) / 1000.0;
        if (f >= 2000 && f < 3000) factor = 1.0 - double(f - 2000) / 1000.0;
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(got[2 * f + c], dry[2 * f + c] * (1.0 - factor), 1e-6) << f;
    }
}

TEST_F(OfflineApply, MatchAmplitudeRestoresTheLevelOfACardAtMinusSixDecibels)
{
    Open(d, 20000, 2);
    const std::vector<float> before = Frames(d);
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.5f, 0.5f), "half"));
    d.SelectAll();
    wave::EffectApplyOptions o;
    o.MatchAmp = true;
    wave::EffectApplyStats stats;
    ASSERT_TRUE(wave::ApplyEffect(d, o, &stats));
    // The card halves the level, so matching needs a gain of about 2. The tolerance of one percent
    // applies here and to the level ratio below.
    EXPECT_NEAR(stats.Gain, 2.0f, 0.02f);
    const std::vector<float> after = Frames(d);
    double a = 0, b = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        a += std::fabs(after[i]);
        b += std::fabs(before[i]);
    }
    EXPECT_NEAR(a / b, 1.0, 0.01);
}

TEST_F(OfflineApply, ACardThatNeverFallsQuietIsFlushedAtMost12001Blocks)
{
    Open(d, 500, 2);
    // The third argument keeps the card sounding even when its input is silent, so waiting for it
    // to fall quiet has no end of its own.
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(1.0f, 1.0f, 0.5f), "hum"));
    d.SelectAll();
    wave::EffectApplyStats stats;
    ASSERT_TRUE(wave::ApplyEffect(d, {}, &stats));
    // This is the upper bound of the flush. The plain gain card in the first test, which does fall
    // quiet, stops after 3401 blocks.
    EXPECT_EQ(stats.FlushBlocks, 12001);
}

TEST_F(OfflineApply, WithoutACardOrSelectionNothingChanges)
{
    Open(d, 500, 2);
    const std::vector<float> before = Frames(d);
    d.SelectAll();
    // A selection but no card: refused. The second attempt below has a card but an empty selection
    // from 200 to 200. Neither may leave an undo step behind.
    EXPECT_FALSE(wave::ApplyEffect(d, {}));
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.5f, 0.5f), "half"));
    d.SetSelection(200, 200);
    EXPECT_FALSE(wave::ApplyEffect(d, {}));
    EXPECT_EQ(Frames(d), before);
    EXPECT_FALSE(d.Undo().CanUndo());
}

TEST_F(OfflineApply, AFolderThatRefusesTheTemporaryFilesLeavesTheDocumentAsItWas)
{
    Open(d, 800, 2);
    const std::vector<float> before = Frames(d);
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.5f, 0.5f), "half"));
    d.SelectAll();
    // The temporary folder is a global, so it is put back as soon as the attempt is over. The
    // folder set meanwhile does not exist, which makes creating the files fail.
    const std::string saved = AudioTempFolder;
    AudioTempFolder = dir.File("missing/");
    ScriptedUserInterface ui;
    ui.ExpectMessage("The effect was not applied", mrOk);
    EXPECT_FALSE(wave::ApplyEffect(d, {}));
    AudioTempFolder = saved;
    EXPECT_EQ(Frames(d), before);
    EXPECT_FALSE(d.Undo().CanUndo());
}

// The delay card applied offline gives the samples it gives when the rack runs it: wired to a
// source, block by block through its own block routine.
TEST_F(OfflineApply, DelayCardMatchesTheCardRunOnItsOwn)
{
    Open(d, 6000, 2);
    const std::vector<float> dry = Frames(d);
    ASSERT_TRUE(wave::LoadEffect(d, "SPDELAY2LIB.DLL"));
    d.SelectAll();
    wave::EffectApplyStats stats;
    ASSERT_TRUE(wave::ApplyEffect(d, {}, &stats));
    const std::vector<float> got = Frames(d);

    // A second card is set up by hand with the document's sample rate and the factory bank. Its
    // settings must equal those of the card in the document, or the samples drift apart.
    TDSPPLuginX* card = *efx::DelayRizudUdivMain();
    card->FileProcessing = true;
    card->CreatePrivateInfo();
    card->SetSampleRate(44100, -1);
    card->Initialize();
    card->LoadFactoryBank(true);
    card->ApplyAllParameters(false);
    // The block length is asked for after the sample rate has been set and the card initialized.
    const int32_t n = card->Frames();
    std::vector<float> block(size_t(2 * n));
    // Repeats the silent blocks that ApplyEffect reported. What the card puts out depends on the
    // blocks it has already seen, so the count must be the same before the first real block.
    for (int32_t b = 0; b < stats.FlushBlocks; ++b) {
        std::fill(block.begin(), block.end(), 0.0f);
        card->ProcessBuffer(block.data());
    }
    std::vector<float> want;
    for (size_t f = 0; f < 6000; f += size_t(n)) {
        // The last block may reach beyond the 6000 frames; the rest of it is filled with silence.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 2 * f + i < dry.size() ? dry[2 * f + i] : 0.0f;
        std::copy(block.begin(), block.end(), card->InputBlock(0));
        // Marks the input as carrying signal before the card processes it.
        card->ProducedSignal = true;
        card->Process();
        card->ApplyOutputGain();
        const float* out = card->OutputBlock(0);
        want.insert(want.end(), out, out + block.size());
    }
    delete card;
    // Whole blocks were collected, so the surplus after the document's last frame is cut off
    // before comparing.
    want.resize(got.size());
    // A delay that passed its input through unchanged would make the two sides agree without
    // proving anything.
    EXPECT_NE(got, dry);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_FLOAT_EQ(got[i], want[i]) << i;
}

// ---- live effect ----

struct LiveEffect : EffectFixture {
    TWaveFile d;
    // Plays from frame 0 and returns the rendered blocks, 88 samples or 44 stereo frames in
    // length. Forty blocks are 1760 frames, well inside the 5000-frame document, so two calls
    // cover the same stretch and can be compared block by block.
    std::vector<std::vector<float>> Play(int blocks)
    {
        d.SetPlayPosition(0);
        d.StartPlayback();
        std::vector<std::vector<float>> out;
        std::vector<float> block(88);
        for (int b = 0; b < blocks; ++b) {
            files::OfflineRenderScope scope;
            d.RenderPlayback(block.data(), 88, 44100);
            out.push_back(block);
        }
        d.StopPlayback();
        return out;
    }
};

TEST_F(LiveEffect, PlayedBlocksAreTheDryBlocksThroughTheCard)
{
    Open(d, 5000, 2);
    const auto dry = Play(40);
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.5f, -1.0f), "gain"));
    const auto wet = Play(40);
    ASSERT_EQ(wet.size(), dry.size());
    // Even samples are the left channel and are halved, odd ones are the right and change sign:
    // 0.4 on both sides becomes 0.2 and -0.4.
    for (size_t b = 0; b < dry.size(); ++b)
        for (size_t i = 0; i < dry[b].size(); ++i)
            ASSERT_FLOAT_EQ(wet[b][i], dry[b][i] * (i % 2 ? -1.0f : 0.5f)) << b << " " << i;
    // Freed with its host, the effect is no longer heard.
    d.FreeEffectHost();
    EXPECT_EQ(Play(40), dry);
}

TEST_F(LiveEffect, FreeingTheHostWhilePlayingIsSafe)
{
    Open(d, 44100, 2);
    d.StartPlayback();
    std::atomic<bool> stop{false};
    // This thread renders without pause while the main thread loads and frees the host fifty
    // times, so hosts come and go in the middle of rendering.
    std::thread audio([&] {
        std::vector<float> block(88);
        while (!stop.load()) {
            files::OfflineRenderScope scope;
            d.RenderPlayback(block.data(), 88, 44100);
            // Rewinds well before frame 44100, so playback does not reach the end of the document
            // however long the loop below takes.
            if (d.PlayPosition() > 40000) d.FPlayPos = 0.0;
        }
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(0.5f, 0.5f), "gain"));
        d.FreeEffectHost();
    }
    // The thread uses the document and the flag by reference. It has to be stopped and joined
    // before playback ends and those objects go out of scope; destroying a thread that is still
    // joinable ends the process.
    stop = true;
    audio.join();
    d.StopPlayback();
    EXPECT_EQ(wave::EffectHostOf(d), nullptr);
}

TEST_F(LiveEffect, ACardWithoutEditorIsRefusedWithItsMessage)
{
    Open(d, 500, 2);
    ScriptedUserInterface ui;
    ui.ExpectMessage("That plugin has no editor window.", mrOk);
    // The last argument makes a card without an editor. The refusal must undo the load completely:
    // no host stays and the document does not count as having a live effect.
    EXPECT_FALSE(wave::LoadEffectCard(d, MakeGainCard(1, 1, 0, false), "plain"));
    EXPECT_EQ(wave::EffectHostOf(d), nullptr);
    EXPECT_FALSE(d.OnLiveEffect);
}

TEST_F(LiveEffect, ClosingTheCardsEditorLetsTheEffectGo)
{
    Open(d, 500, 2);
    ASSERT_TRUE(wave::LoadEffectCard(d, MakeGainCard(1, 1), "gain"));
    // Reporting the closed editor does not free the host on the spot. The work is queued and runs
    // in the two pumps below, the second one handling what the first has put in the queue.
    wave::EffectPluginOf(d)->Card()->NotifyEditorClosed(0);
    // The card's own request first, then the host's.
    plat::Dispatcher::Instance().Pump();
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(wave::EffectHostOf(d), nullptr);
    EXPECT_FALSE(d.OnLiveEffect);
}

TEST_F(LiveEffect, ReloadLastEffectWorksAfterARestart)
{
    Open(d, 500, 2);
    ASSERT_TRUE(wave::LoadEffect(d, "spflanger1lib.dll"));
    d.FreeEffectHost();
    // A new run of the program reads the same settings file.
    CloseGlobalConfig();
    OpenGlobalConfig(ConfigFolder + "settings.ini");
    TWaveFile other;
    Open(other, 500, 2, 44100, "other.wav");
    ASSERT_TRUE(wave::ReloadLastEffect(other));
    ASSERT_NE(wave::EffectPluginOf(other), nullptr);
    // The name comes back in the spelling used for loading, not in the upper case of the table.
    EXPECT_EQ(wave::EffectPluginOf(other)->LibraryName(), "spflanger1lib.dll");
}

TEST_F(LiveEffect, TheEffectTimerRunsIdleWorkOnlyWhileTheDocumentIsQuiet)
{
    Open(d, 5000, 2);
    TDSPPLuginX** handle = MakeGainCard(1, 1);
    auto* card = static_cast<GainCard*>(*handle);
    ASSERT_TRUE(wave::LoadEffectCard(d, handle, "gain"));
    wave::EffectIdleAll();
    EXPECT_EQ(card->Idles, 1);
    d.StartPlayback();
    // The count has to stay at 1, first while the document plays and then, below, with the host's
    // timer switched off. Either condition alone is enough to skip the idle work.
    wave::EffectIdle(d);
    d.StopPlayback();
    EXPECT_EQ(card->Idles, 1);
    wave::EffectHostOf(d)->TimerEnabled = false;
    wave::EffectIdle(d);
    EXPECT_EQ(card->Idles, 1);
}

} // namespace
