/*
 * Turns held keys into sines, mixes them and runs the mix through the FX layer's rack and output
 * stage. Note events just fill or clear slots in Notes; the next ProcessBlock renders the slots
 * still held. PrepareEditor gives the roles their parameters, which Param and Set rely on.
 */
#include "fx_test_instrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/conversions.h"

namespace synth_test {

FXTestInstrument::FXTestInstrument()
{
    EffectName = "FX Test Instrument";
    SetUniqueId('t', 'F', 'X', 'i');
    SetParameterCount(kFirstRoleParameter + kPlacedRoles);
}

void FXTestInstrument::PrepareEditor()
{
    // The flag makes a later call return before the map is built again. Role 3 lands on parameter
    // 13.
    if (FXRolesPlaced) return;
    FXRolesPlaced = true;
    for (int32_t r = 0; r < kPlacedRoles; ++r)
        RoleParam[size_t(r)] = int16_t(kFirstRoleParameter + r);
    BuildFXParamMap();
}

void FXTestInstrument::NoteOn(const TCardMidiEvent& Event)
{
    // A negative key marks a free slot. With all eight taken the note is dropped. Velocity 127
    // gives level 0.5.
    auto it = std::find_if(Notes.begin(), Notes.end(), [](const Note& n) { return n.Key < 0; });
    if (it != Notes.end()) *it = {Event.Number, 0.5f * float(Event.Value) / 127.0f, 0};
}

void FXTestInstrument::NoteOff(const TCardMidiEvent& Event)
{
    // One key can hold several slots, so the loop goes on after a match.
    for (auto& n : Notes)
        if (n.Key == Event.Number) n = {};
}

void FXTestInstrument::RenderVoices()
{
    float* l = MixL.Data();
    float* r = MixR.Data();
    for (auto& n : Notes) {
        if (n.Key < 0) continue;
        OutputSounding = true; // a playing voice restarts the rack's tail
        const double step = 2 * std::numbers::pi * double(NoteToHz(float(n.Key))) / double(Info->SampleRate);
        for (int32_t i = 0; i < Frames(); ++i) {
            const float v = n.Level * float(std::sin(n.Phase));
            l[i] += v;
            r[i] += v;
            n.Phase += step;
        }
    }
}

bool FXTestInstrument::ProcessBlock()
{
    Resume();
    // RenderVoices adds to the mix, so the mix has to start from silence.
    std::fill_n(MixL.Data(), Frames(), 0.0f);
    std::fill_n(MixR.Data(), Frames(), 0.0f);
    RenderVoices();
    ProcessFXRack();
    ProcessOutputStage();
    const bool r = OutputSounding;
    ProducedSignal = r;
    Suspend();
    return r;
}

std::unique_ptr<FXTestInstrument> MakeFXTestInstrument()
{
    auto card = std::make_unique<FXTestInstrument>();
    card->Initialize();
    card->Resume();
    card->Suspend();
    return card;
}

} // namespace synth_test
