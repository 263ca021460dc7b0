// MonoNoise: sample-and-hold noise clocked five octaves above the key, through the light
// cards' low-pass or high-pass filter.

#include <cmath>
#include <utility>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"

namespace mono {

namespace {

using namespace light;

// Its envelope is filled a tick ahead: a note or a release taken now acts in the next fill, at the
// place the event has in its tick, so a tick after the event, as at a block's start.
class TNoiseVoice : public TLightVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override
    {
        // A free voice's envelope starts anew.
        if (Record.PrevState != kVoiceFree) AheadToFillFrame();
        TLightVoice::Trigger(Record);
    }
    void Release() override
    {
        ReleaseFrame = NextFillFrame;
        TLightVoice::Release();
    }
    // Where the next sample stands in the tick's fill.
    int32_t NextFillFrame = 0;

private:
    // The envelope a tick ahead of the render: the next fill's first NextFillFrame samples
    // taken now, a release waiting in them included.
    void AheadToFillFrame()
    {
        const int32_t c = NextFillFrame;
        if (c <= 0) return;
        TDSPADSR& e = Envelope1;
        const int32_t r = std::exchange(e.ResetFrame, 0);
        if (r > 0 && r < c) {
            e.ProcessSpan(0, r);
            e.Reset();
            e.ProcessSpan(r, c);
            return;
        }
        e.ProcessSpan(0, c);
        if (r > 0) e.Reset();
    }
};

class TMonoSynth1 : public PanelCard<182>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoNoise", "Monophonic noise synthesizer", "MnoP", 1326, 27, 467, 186, true});
        RequestPolyphony(1, false);
        SplitsAtEvents = true;
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        Frame.ControlCounter = -1;
        RequestPolyphony(1, false);
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        const std::vector<Row> rows = NoiseRows();
        light::DeclareRows(*this, rows.data(), rows.size(), true, CardPanel);
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        Frame.ControlCounter = -1;
        return MakeVoice<TNoiseVoice>();
    }

    void StartVoice(int16_t Index) override
    {
        Card::StartVoice(Index);
        StartFrameVoice(Frame);
        BendAt = SwitchAt = -1;
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        ApplyNoiseParameter(*this, Frame, Index, true);
    }

    void Process() override
    {
        BeginSplitBlock(*this);
        TakeBend();
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); }, [this] { TakeBend(); });
    }

private:
    // Its ticks count from the note's frame, and each sample reads the envelope at its place in
    // the tick, so a note that starts inside a block sounds as one at a block's start.
    void Render(int32_t From, int32_t To)
    {
        auto* v = static_cast<TNoiseVoice*>(StartSplitRun(*this));
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter == -1) ControlTick(*v);
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        // The next count the loop stops at: the tick, or a bend's place before it.
        const auto markAfter = [&] { return SwitchAt > f.ControlCounter ? SwitchAt : period; };
        int32_t mark = markAfter();
        for (int32_t i = From; i < To; ++i) {
            float x = f.Noise[0].Next(ph, 0, f.Random);
            ph += f.OscStep;
            if (std::fabs(x) > t) x = 2.0f * SignOf(x);
            const float y = f.Filter.Run(x);
            // The envelope of this tick, read before a tick after the sample renders the next.
            out[2 * i] = out[2 * i + 1] = y * v->LevelTarget * v->Envelope1.OutputBlock[f.ControlCounter];
            if (++f.ControlCounter < mark) continue;
            if (f.ControlCounter < period) {
                f.OscStep =
                    PitchStep(TickKey + TotalTune + 36.0f + PitchBendSemitones + 24.0f, float(Info->SampleRate));
                mark = period;
                continue;
            }
            ph = WrapPhase(ph);
            ControlTick(*v);
            v->Age += period;
            // A tick that ends the envelope ends the voice there.
            if (v->Envelope1.Finished) break;
            mark = markAfter();
        }
        v->OscPhase = ph;
        v->NextFillFrame = f.ControlCounter;
        if (EndVoiceIfFinished(*this, *v)) v->NextFillFrame = 0;
    }

    void ControlTick(TLightVoice& V)
    {
        // A bend taken inside the last millisecond comes in at its place in this one.
        SwitchAt = std::exchange(BendAt, -1);
        const float p = NoiseTick(*this, Frame, V, SwitchAt > 0 ? BendBefore : PitchBendSemitones);
        TickKey = GlidedKey(*this, V);
        // Five octaves above the note.
        Frame.OscStep = PitchStep(p + 24.0f, float(Info->SampleRate));
        Frame.ControlCounter = 0;
    }

    // A bend acts a millisecond after its frame, as everything the tick takes: one inside a tick
    // comes in at its place in the next.
    void TakeBend()
    {
        if (PitchBendSemitones == SeenBend) return;
        if (BendAt < 0 && Frame.ControlCounter > 0 && SoundingVoice(*this)) {
            BendAt = Frame.ControlCounter;
            BendBefore = SeenBend;
        }
        SeenBend = PitchBendSemitones;
    }

    float SeenBend = 0.0f, BendBefore = 0.0f;
    // Where in the next tick, and in this one, the bend comes in; -1: at the tick.
    int32_t BendAt = -1, SwitchAt = -1;
    // The glided key of the last tick.
    float TickKey = 0.0f;
};

} // namespace

TDSPPLuginX** MonoNoiseRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono
