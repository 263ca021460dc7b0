/*
 * Feeds stereo audio pair by pair through input rings, transforms a frame whenever enough new
 * pairs have arrived, lets a subclass edit the spectrum in ProcessSpectrum, and overlap-adds the
 * inverse into output rings. ParameterChanged records a new frame size as a request; StartBlock
 * turns it into working sizes and positions before RunPairs uses them. Input and output positions
 * advance together in rings of 8192 cells, so the treated signal leaves 8192 pairs after it came
 * in, whatever the frame size. The two-input class supplies carrier storage through pointers and
 * runs the same loop.
 */
#include "cards/effects/fft_effect_frame.h"

#include <algorithm>
#include <cmath>

#include "dsp/fft.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using Base = TFX_FFTEffectBase;

// clang-format off
constexpr efx::ParamRow kFrameRows[] = {
    {.Index = Base::kDryOut, .Name = "Dry Out", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = Base::kWetOut, .Name = "Wet Out", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = ""},
    {.Index = Base::kFFTSize, .Name = "FFTSize", .Kind = ParamKind::PowerOfTwo, .Min = 3, .Max = 13, .Default = 13, .Randomizable = 0, .Hint = "FFT Frame Size . Use smaller sizes if playback is jittery"},
    {.Index = Base::kOsamp, .Name = "Osamp", .Kind = ParamKind::Number, .Min = 1, .Max = 64, .Default = 2, .Randomizable = 0, .Hint = "Only supports 2 at present"},
    {.Index = Base::kReserved1, .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"},
    {.Index = Base::kReserved2, .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"},
    {.Index = Base::kFilter, .Name = "Filter", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = Base::kFilterType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"},
    {.Index = Base::kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
    {.Index = Base::kQ, .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"},
    {.Index = Base::kBandwidth, .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow kEQControls[] = {
    {.Index = Base::kWetOut, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Wet", .Top = 36, .Left = 8},
    {.Index = Base::kDryOut, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dry", .Top = 36, .Left = 54},
    {.Index = Base::kFFTSize, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "Size", .Top = 36, .Left = 100},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow kFilterControls[] = {
    {.Index = Base::kFilter, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Power", .Top = 24, .Left = 66},
    {.Index = Base::kFilterType, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Filter Type", .Top = 48, .Left = 66},
    {.Index = Base::kCutoff, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 26, .Left = 144},
    {.Index = Base::kQ, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 26, .Left = 190},
    {.Index = Base::kBandwidth, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 26, .Left = 236},
};
// clang-format on

constexpr float kSoundingLevel = 0.00001f;

} // namespace

TFX_FFTEffectBase::TFX_FFTEffectBase()
{
    SetParameterCount(kFrameParameterCount);
    PrepareFFTTables();
}

void TFX_FFTEffectBase::SetInfo(TDSPRateInfo& Record)
{
    EffectCard::SetInfo(Record);
    PostFilters.SetInfo(Record);
    // The next frame brings the counter to 0, so the wait before ModulationTick starts afresh.
    ModulationCounter = -1;
}

void TFX_FFTEffectBase::ParameterChanged(int32_t Index)
{
    EffectCard::ParameterChanged(Index);
    if (ApplyLevel(Index)) return;
    cards::PluginLock lock(*this);
    const float v = GetParameter(Index);
    if (Index == kFFTSize || Index == kOsamp) {
        // The size parameter's range is 3..13; a stored value outside it must not index past
        // the arrays.
        const int32_t bits = std::clamp(GetParameterInt(kFFTSize), 1, 13);
        // The exponent becomes a size: 10 gives 1 << 10 = 1024. Nothing is resized here;
        // StartBlock applies the request, so a block runs from start to end with one frame size.
        RequestedFrameSize = 1 << bits;
        // Stays at two overlapping frames whatever kOsamp holds; changing that parameter just
        // requests a re-initialisation.
        Oversampling = 2;
        ReinitRequest = true;
    } else if (Index == kFilter) {
        PostFilterOn = GetParameterInt(kFilter) == 1;
    } else {
        // Every index not handled above lands here, including those a subclass adds, because
        // subclasses call this method first.
        PostFilters.Apply(Index, kFilterType, v);
    }
}

void TFX_FFTEffectBase::DeclareParameters()
{
    EffectCard::DeclareParameters();
    efx::DeclareRows(*this, kFrameRows);
    // EQPanel and FilterPanel are the indexes stored by CreatePanels; until then both are -1.
    efx::PlaceControls(*this, EQPanel, kEQControls);
    efx::PlaceControls(*this, FilterPanel, kFilterControls);
}

void TFX_FFTEffectBase::CreatePanels()
{
    EffectCard::CreatePanels();
    AddMainPanel("EQ");
    EQPanel = MainPanel;
    if (EQPanel < 0) return;
    auto* panel = new TSPThemeGUIPanel(Panels[size_t(EQPanel)], "Filter");
    panel->ShowCaption = true;
    FilterPanel = AddPanel(panel);
}

void TFX_FFTEffectBase::LayoutPanels()
{
    EffectCard::LayoutPanels();
    PlaceMainPanel(80);
    // FilterPanel is set only after CreatePanels has found EQPanel valid, so this one test also
    // covers the EQPanel index used below.
    if (FilterPanel < 0) return;
    const TSPThemeGUIPanel* eq = Panels[size_t(EQPanel)];
    SetPanelBounds(FilterPanel, int16_t(eq->AbsLeft + 186), int16_t(eq->AbsTop + 2), 276, 76);
}

// The library's transform: its twiddle table at the angles +-2 pi, four butterflies at a time.
void TFX_FFTEffectBase::FFT(const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut, float Angle)
{
    FourierBits(FrameN, Log2N, RealIn, ImagIn, RealOut, ImagOut, Angle);
}

void TFX_FFTEffectBase::SelectSpectrumViews()
{
    // The four view pointers stay null until SwapRequest is first set. They point into fixed
    // member arrays, so a later change of frame size does not invalidate them.
    if (!SwapRequest) return;
    SwapRequest = false;
    FirstLeft = Swap ? Left.SpectrumIm.data() : Left.SpectrumRe.data();
    FirstRight = Swap ? Right.SpectrumIm.data() : Right.SpectrumRe.data();
    SecondLeft = Swap ? Left.SpectrumRe.data() : Left.SpectrumIm.data();
    SecondRight = Swap ? Right.SpectrumRe.data() : Right.SpectrumIm.data();
}

void TFX_FFTEffectBase::ApplyFrameSize()
{
    ReinitRequest = false;
    // Rings, window and channel arrays have room for frames of at most 8192 values.
    FrameN = std::min(RequestedFrameSize, kFFTMaxFrame);
    FrameMask = FrameN - 1;
    HalfN = FrameN / 2;
    HalfMask = HalfN - 1;
    InvN = 1.0f / float(FrameN);
    // The lowest set bit equals the logarithm because the size is a power of two: 8192 has just
    // bit 13 set.
    Log2N = int16_t(LowestSetBit(uint16_t(FrameN)));
    // These positions must restart together: a frame is added to the output ring at the same
    // indexes it was read from in the input ring.
    InputWritePos = OutputReadPos = FrameReadPos = OverlapAddPos = HopCounter = 0;
    OversamplingInUse = Oversampling;
    Hop = FrameN / OversamplingInUse;
    Overlap = FrameN - Hop;
    BuildWindow();
}

void TFX_FFTEffectBase::BuildWindow()
{
    const float half = float(HalfN);
    for (int32_t i = 0; i < FrameN; ++i) {
        // The window is a triangle: for FrameN 8 the weights are 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5,
        // 0.25. Weights half a frame apart sum to 1, such as 0.25 + 0.75, so overlapped frames
        // rebuild an unedited signal at its own level. Without overlap nothing would fill in the
        // slopes, hence the flat window.
        if (Overlap == 0)
            Window[size_t(i)] = 1.0f;
        else
            Window[size_t(i)] = i < HalfN ? float(i) / half : 1.0f - float(i - HalfN) / half;
    }
}

void TFX_FFTEffectBase::StartBlock()
{
    PostFilters.AdoptPending();
    // The resize happens between blocks, before RunPairs loads any position. SelectSpectrumViews
    // is virtual, so the two-input class updates its carrier views from here as well.
    if (ReinitRequest) ApplyFrameSize();
    SelectSpectrumViews();
}

void TFX_FFTEffectBase::Process()
{
    StartBlock();
    // Cleared once per block; RunPairs raises it at the first mixed pair above the threshold and
    // does not lower it again.
    OutputSounding = false;
    RunPairs(InputBlock(0), nullptr, OutputBlock(0));
}

void TFX_FFTEffectBase::RunPairs(const float* In, const float* Carrier, float* Out)
{
    // FrameN is 0 until a size request has been applied. Without this return the hop test below
    // would pass on every pair and run empty frames; Out is left unwritten.
    if (FrameN == 0) return;
    const int32_t frames = Frames();
    const float wet = WetLevel, dry = DryLevel;
    for (int32_t s = 0; s < frames; ++s) {
        const float l = In[2 * s], r = In[2 * s + 1];
        InputRingL[size_t(InputWritePos)] = l;
        InputRingR[size_t(InputWritePos)] = r;
        if (Carrier) {
            CarrierRings[0][InputWritePos] = Carrier[2 * s];
            CarrierRings[1][InputWritePos] = Carrier[2 * s + 1];
        }
        // This cell was last filled from the input that stood at the same ring index 8192 pairs
        // ago. The filters below therefore work on the treated signal alone, before any dry signal
        // is mixed in.
        float yl = OutputRingL[size_t(OutputReadPos)], yr = OutputRingR[size_t(OutputReadPos)];
        if (PostFilterOn) {
            PostFilters.Left.ProcessValue(yl);
            PostFilters.Right.ProcessValue(yr);
        }
        if (Carrier) {
            Out[2 * s] = yl;
            Out[2 * s + 1] = yr;
        } else {
            // The dry part is the current input pair, not delayed to match the wet part.
            const float ol = yl * wet + l * dry, or_ = yr * wet + r * dry;
            // The threshold of 0.00001 is -100 dB relative to 1.0, and one channel above it is
            // enough.
            if (std::fabs(ol) > kSoundingLevel || std::fabs(or_) > kSoundingLevel) OutputSounding = true;
            Out[2 * s] = ol;
            Out[2 * s + 1] = or_;
        }
        // Frames are added into this ring with +=, so a cell must be zero again before the write
        // position comes round to it.
        OutputRingL[size_t(OutputReadPos)] = OutputRingR[size_t(OutputReadPos)] = 0.0f;
        OutputReadPos = (OutputReadPos + 1) & kFFTRingMask;
        InputWritePos = (InputWritePos + 1) & kFFTRingMask;
        if (++HopCounter < FrameN) continue;

        // Starting from Overlap instead of 0 makes the next frame due after Hop pairs: with FrameN
        // 8192 the count restarts at 4096 and needs 4096 more. The very first frame after a resize
        // waits for all 8192.
        HopCounter = Overlap;
        const int32_t start = FrameReadPos;
        for (int32_t j = 0, p = start; j < FrameN; ++j, p = (p + 1) & kFFTRingMask) {
            Left.FrameRe[size_t(j)] = InputRingL[size_t(p)];
            Right.FrameRe[size_t(j)] = InputRingR[size_t(p)];
            // The inverse transform of the previous frame wrote its result into FrameIm, so it has
            // to be zeroed before real input is transformed.
            Left.FrameIm[size_t(j)] = Right.FrameIm[size_t(j)] = 0.0f;
        }
        if (Carrier)
            for (int32_t c = 0; c < 2; ++c) {
                TFFTChannel& ch = *CarrierChannels[c];
                for (int32_t j = 0, p = start; j < FrameN; ++j, p = (p + 1) & kFFTRingMask) {
                    ch.FrameRe[size_t(j)] = CarrierRings[c][p];
                    ch.FrameIm[size_t(j)] = 0.0f;
                }
            }
        // The next frame starts one hop after this one.
        const bool moveBack = !Carrier || Overlap != 0;
        // The step is FrameN - Hop, which equals Hop at two frames per sample: 8192 - 4096 = 4096.
        // The mask wraps it, so successive frames start at 0, 4096, 0.
        FrameReadPos = (start + FrameN - (moveBack ? Hop : 0)) & kFFTRingMask;

        FFT(Left.FrameRe.data(), Left.FrameIm.data(), Left.SpectrumRe.data(), Left.SpectrumIm.data(), kFFTForwardAngle);
        FFT(Right.FrameRe.data(), Right.FrameIm.data(), Right.SpectrumRe.data(), Right.SpectrumIm.data(),
            kFFTForwardAngle);
        if (Carrier)
            for (TFFTChannel* ch : CarrierChannels)
                FFT(ch->FrameRe.data(), ch->FrameIm.data(), ch->SpectrumRe.data(), ch->SpectrumIm.data(),
                    kFFTForwardAngle);
        ProcessSpectrum();
        // Carrier spectra are input to ProcessSpectrum and are not transformed back; the output
        // comes from Left and Right.
        for (TFFTChannel* ch : {&Left, &Right}) {
            FFT(ch->SpectrumRe.data(), ch->SpectrumIm.data(), ch->FrameRe.data(), ch->FrameIm.data(), kFFTInverseAngle);
            for (int32_t j = 0; j < FrameN; ++j) {
                // A forward and an inverse transform together scale the signal by FrameN, which
                // this factor undoes.
                ch->FrameRe[size_t(j)] *= InvN;
                ch->FrameIm[size_t(j)] *= InvN;
            }
        }
        for (int32_t j = 0, p = OverlapAddPos; j < FrameN; ++j, p = (p + 1) & kFFTRingMask) {
            // Only the real part is heard; whatever an edited spectrum leaves in FrameIm is
            // dropped.
            OutputRingL[size_t(p)] += Left.FrameRe[size_t(j)] * Window[size_t(j)];
            OutputRingR[size_t(p)] += Right.FrameRe[size_t(j)] * Window[size_t(j)];
        }
        // Must move by the same step as FrameReadPos, or overlapping frames would be added out of
        // line.
        OverlapAddPos = (OverlapAddPos + FrameN - (moveBack ? Hop : 0)) & kFFTRingMask;

        // The counter stops at INT32_MAX because signed overflow is undefined. Nothing in this
        // loop resets it, so once it reaches Frames() the tick runs on every frame until an
        // override or SetInfo lowers it.
        if (ModulationCounter < INT32_MAX) ++ModulationCounter;
        if (ModulationCounter >= Frames()) ModulationTick();
    }
}

TFX_FFTEffect2In::TFX_FFTEffect2In()
{
    // The base loop reaches the carrier storage through these pointers alone. They refer to this
    // object's own arrays, so a memberwise copy would still point into the source object.
    CarrierRings[0] = CarrierRingL.data();
    CarrierRings[1] = CarrierRingR.data();
    CarrierChannels[0] = &CarrierLeft;
    CarrierChannels[1] = &CarrierRight;
}

void TFX_FFTEffect2In::Initialize()
{
    TFX_FFTEffectBase::Initialize();
    efx::MakeTwoInputs(*this, "M", "Input signal for modulator", "C", "Input signal for carrier");
}

void TFX_FFTEffect2In::Process()
{
    StartBlock();
    RunPairs(InputBlock(0), InputBlock(1), OutputBlock(0));
}

void TFX_FFTEffect2In::SelectSpectrumViews()
{
    // The flag is tested before the base call because that call clears it; tested afterwards it
    // would read false and the carrier views would never be set.
    if (!SwapRequest) return;
    TFX_FFTEffectBase::SelectSpectrumViews();
    CarrierFirstLeft = Swap ? CarrierLeft.SpectrumIm.data() : CarrierLeft.SpectrumRe.data();
    CarrierFirstRight = Swap ? CarrierRight.SpectrumIm.data() : CarrierRight.SpectrumRe.data();
    CarrierSecondLeft = Swap ? CarrierLeft.SpectrumRe.data() : CarrierLeft.SpectrumIm.data();
    CarrierSecondRight = Swap ? CarrierRight.SpectrumRe.data() : CarrierRight.SpectrumIm.data();
}

namespace efx {

void MakeTwoInputs(TDSPPLuginX& Card, const char* First, const char* FirstHint, const char* Second,
                   const char* SecondHint)
{
    Card.AudioInputCount = 2;
    Card.AudioOutputCount = 1;
    // The counts have to be set before the ports are allocated, and the ports have to exist before
    // their captions are written below.
    Card.AllocateAudioPorts();
    const char* names[2][2] = {{First, FirstHint}, {Second, SecondHint}};
    for (size_t k = 0; k < 2; ++k) {
        Card.AudioInputs[k].InputChannel->Caption = names[k][0];
        Card.AudioInputs[k].InputChannel->Description = names[k][1];
    }
}

} // namespace efx
