// The Pitchscale card: one phase-vocoder pitch scaler per channel, tuned by one parameter.

#include <array>
#include <memory>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "cards/effects/fft_pitchscale.h"
#include "plugins/param_kind.h"

namespace {
namespace pitchscale {

// Splits each interleaved stereo block into its two channels, runs each through its own
// phase-vocoder scaler and interleaves the results again. The constructor creates both scalers, so
// the rate, tune and audio calls that come later can use them without a null check. A tune change
// goes to both scalers, which keeps the two channels at the same pitch setting.
enum : int32_t { kTune = 10 };

// clang-format off
constexpr efx::ParamRow kRows[] = {{.Index = kTune, .Name = "Tune", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 500, .Default = 200, .Randomizable = 0, .Hint = ""}};
// clang-format on

class TRizudUdivEffect : public efx::EffectCard<TRizududivFX> {
public:
    TRizudUdivEffect()
    {
        // The help topic stays the framework's own.
        efx::SetIdentity(
            *this, {"Pitchscale", "Phase vocoder pitch scaler.", HelpContext, 400, 400, {'p', 'c', 'h', '3'}, 11});
        HasEditorFlag = false;
        for (auto& s : scalers_) {
            s = std::make_unique<TDSP_FFT_Pitchscale>();
            s->FollowSharedInfo();
            s->SetBuffered(true);
        }
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        EffectCard::SetInfo(Record);
        for (auto& s : scalers_)
            s->SetInfo(Record);
    }
    void DeclareParameters() override
    {
        EffectCard::DeclareParameters();
        efx::DeclareRows(*this, kRows);
    }
    void ParameterChanged(int32_t Index) override
    {
        EffectCard::ParameterChanged(Index);
        if (Index != kTune) return;
        // The parameter counts hundredths: the default 200 gives 2.0, the value tune_ starts with,
        // and the range 1 to 500 gives 0.01 to 5.0, so the row's limits keep zero out.
        tune_ = GetParameter(Index) * 0.01f;
        for (auto& s : scalers_)
            s->SetPitch(tune_);
    }
    void Process() override
    {
        OutputSounding = true;
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        for (size_t c = 0; c < 2; ++c) {
            TDSP_FFT_Pitchscale& s = *scalers_[c];
            // Frame i of channel c sits at 2 * i + c, so frame 3 of the right channel is sample 7.
            // The scaler's own block must have room for Frames() samples, as the loop does not
            // check.
            for (int32_t i = 0; i < n; ++i)
                s.InputBlock[i] = in[2 * i + c];
            s.ProcessBlock();
            for (int32_t i = 0; i < n; ++i)
                out[2 * i + c] = s.OutputBlock[i];
        }
    }

private:
    float tune_ = 2.0f;
    std::array<std::unique_ptr<TDSP_FFT_Pitchscale>, 2> scalers_;
};

} // namespace pitchscale
} // namespace

namespace efx {
TDSPPLuginX** PitchscaleRizudUdivMain() { return (new pitchscale::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
