/*
 * Builds any card from a table, sets it up with a chosen voice count and lets a test send notes,
 * collect output and look inside its voices. CardCase ties a factory to the parameter variant its
 * card uses, and CardRig owns the card made from it. The constructor must finish its setup before
 * notes are sent; Render then advances the card and copies out what it played. With Recording on,
 * the voices' models can be read back as RecordingModel, which shows the control traffic in place
 * of sound.
 */
#pragma once

// The physical-model cards made by their factories and played offline block by block, as the
// rack plays them; and a model that records what a card sends it.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"

namespace physical_test {

using physical::Variant;
using Factory = TDSPPLuginX** (*)();

struct CardCase {
    const char* Name;
    Factory Make;
    // Must match the layer type Make produces: parameter numbers are looked up by V, while layer
    // calls go by the card's real type.
    Variant V;
};

inline const std::vector<CardCase>& AllCards()
{
    using namespace physical;
    // Built on the first call and kept for the whole run, so references to its entries stay valid
    // in any rig.
    static const std::vector<CardCase> cards = {
        {"Brass", BrassRizudUdivMain, Variant::Static},
        {"Flute", FluteRizudUdivMain, Variant::Dynamic},
        {"Shakers", ShakersRizudUdivMain, Variant::Static},
        {"Clarinet", ClarinetRizudUdivMain, Variant::Dynamic},
        {"StifKarp", StifKarpRizudUdivMain, Variant::Dynamic},
        {"Plucked", PluckedRizudUdivMain, Variant::Dynamic},
        {"FMVoices", FMVoicesRizudUdivMain, Variant::Static},
        {"RhodesFM", RhodesFMRizudUdivMain, Variant::Dynamic},
        {"Wurlitzer", WurlitzerRizudUdivMain, Variant::Dynamic},
        {"Sitar", SitarRizudUdivMain, Variant::Static},
        {"FMFlute", FMFluteRizudUdivMain, Variant::Dynamic},
        {"FeedbackFM", FeedbackFMRizudUdivMain, Variant::Dynamic},
        {"Saxofony", SaxofonyRizudUdivMain, Variant::Static},
        {"Bowed", BowedRizudUdivMain, Variant::Dynamic},
        {"BlowHole", BlowHoleRizudUdivMain, Variant::Static},
        {"Bottle", BottleRizudUdivMain, Variant::Dynamic},
        {"Mesh2D", Mesh2DRizudUdivMain, Variant::Static},
        {"HammondFM", HammondFMRizudUdivMain, Variant::Dynamic},
        {"BandedWG", BandedWGRizudUdivMain, Variant::Static},
        {"FMBells", FMBellsRizudUdivMain, Variant::Dynamic},
        {"ModalBar", ModalBarRizudUdivMain, Variant::Static},
    };
    return cards;
}

// Compares by content, case included; an unknown name yields the first entry, Brass, not an error.
inline const CardCase& CardNamed(const std::string& Name)
{
    for (const CardCase& c : AllCards())
        if (Name == c.Name) return c;
    return AllCards().front();
}

// Logs every control change; renders silence.
class RecordingModel : public TDSPSTK_Instrmnt {
public:
    struct Change {
        int32_t Number;
        float Value;
    };
    // Room for 512 changes up front, so logging doesn't reallocate until that many have arrived.
    RecordingModel() { Log.reserve(512); }
    void ControlChange(int32_t Number, float Value) override { Log.push_back({Number, Value}); }
    void NoteOn(float Hz, float) override
    {
        ++NoteOns;
        LastHz = Hz;
    }
    void ResetState() override { ++Resets; }
    void ProcessBlock() override
    {
        // Set once, by the first block: with 5 changes logged by then it stays 5, and Log[5]
        // onward arrived later. -1 means no block has run, which 0 could not tell apart from an
        // empty log.
        if (LoggedBeforeFirstBlock < 0) LoggedBeforeFirstBlock = int32_t(Log.size());
        std::fill_n(OutputBlock, RenderBlockLength(), 0.0f);
    }
    std::vector<Change> Log;
    int32_t LoggedBeforeFirstBlock = -1;
    int32_t NoteOns = 0, Resets = 0;
    float LastHz = 0.0f;
};

// One card by its factory, with quick envelopes, played a block at a time.
struct CardRig {
    // Runs Fn on the card as its concrete template type. Fn is compiled for both variants, so it
    // needs a generic parameter and the same return type for each.
    template <class F> auto Layer(F&& Fn)
    {
        if (Static) return Fn(*Static);
        return Fn(*Dynamic);
    }
    explicit CardRig(const CardCase& Case, int32_t Voices = 4, bool Recording = false) : Case(Case)
    {
        // The factory returns a pointer to the card pointer; the rig takes ownership of the card
        // itself.
        Card.reset(*Case.Make());
        // The cast that doesn't fit gives null, and Layer picks its branch by that.
        Static = dynamic_cast<TInstrXSeriesLayer<Variant::Static>*>(Card.get());
        Dynamic = dynamic_cast<TInstrXSeriesLayer<Variant::Dynamic>*>(Card.get());
        Seam = dynamic_cast<physical::ModelCardSeam*>(Card.get());
        Card->Initialize();
        if (Recording) Seam->SetModelFactory([](int32_t) { return std::make_unique<RecordingModel>(); });
        Layer([&](auto& L) {
            L.RequestPolyphony(Voices, false);
            // Parameters are found by role because their numbers can differ between variants.
            L.SetParameter(L.Roles.ParamOf(zrp::kRoleVoices), float(Voices));
            L.SetParameter(L.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvAttack), -13160);
            L.SetParameter(L.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvSustain), 127);
        });
        // One block is played here, so Render's first block is the card's second.
        Card->ProcessBlock();
    }
    const physical::XSeriesParams& P() const { return physical::Params(Case.V); }
    // Card parameter N (0..17) of the card block.
    int32_t Block(int32_t N) const { return P().CardBlock[0] + N; }
    // 144 is the MIDI note-on status; any other Kind goes to NoteOff. A note-on with velocity 0 is
    // still passed to NoteOn.
    void Note(int32_t Kind, int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = Kind;
        e.Number = Key;
        e.Value = Velocity;
        if (Kind == 144)
            Card->NoteOn(e);
        else
            Card->NoteOff(e);
    }
    // Pointers are borrowed from the layer, in its voice order; empty slots and voices of another
    // type are skipped.
    std::vector<TDSPSTK_Voice2*> Pool()
    {
        std::vector<TDSPSTK_Voice2*> v;
        Layer([&](auto& L) {
            for (auto& p : L.Voices)
                if (auto* x = dynamic_cast<TDSPSTK_Voice2*>(p.get())) v.push_back(x);
        });
        return v;
    }
    // The first voice in pool order that isn't free, or null if all are; with several in use, the
    // later ones are not reported.
    TDSPSTK_Voice2* Sounding()
    {
        for (TDSPSTK_Voice2* v : Pool())
            if (v->State != ::kVoiceFree) return v;
        return nullptr;
    }
    // The cast is unchecked: use it only on a rig built with Recording true, and with N inside the
    // voice's Models.
    RecordingModel& Recorder(TDSPSTK_Voice2& V, int32_t N)
    {
        return static_cast<RecordingModel&>(*V.Models[size_t(N)]);
    }
    // Interleaved stereo of Blocks blocks.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        out.reserve(size_t(Blocks) * size_t(Card->Frames()) * 2);
        for (int32_t b = 0; b < Blocks; ++b) {
            Card->ProcessBlock();
            // Copied after each block, so the result doesn't depend on the card's buffer. 3 blocks
            // of 64 frames would give 3 * 64 * 2 = 384 floats.
            const float* o = Card->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * Card->Frames());
        }
        return out;
    }

    // Held by reference, so the case must outlive the rig; entries of AllCards do.
    const CardCase& Case;
    std::unique_ptr<TDSPPLuginX> Card;
    // Static, Dynamic and Seam are views of the object Card owns and must not be deleted.
    TInstrXSeriesLayer<Variant::Static>* Static = nullptr;
    TInstrXSeriesLayer<Variant::Dynamic>* Dynamic = nullptr;
    physical::ModelCardSeam* Seam = nullptr;
};

// Takes all samples together, so interleaved stereo gives one level for both channels: {3, 4}
// gives sqrt(25 / 2), about 3.54. Empty input gives 0 instead of dividing by zero.
inline double Rms(const std::vector<float>& X)
{
    double s = 0.0;
    for (float v : X)
        s += double(v) * v;
    return X.empty() ? 0.0 : std::sqrt(s / double(X.size()));
}

} // namespace physical_test
