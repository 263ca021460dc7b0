// AudioChannel: the plain channel strip for the audio tracks of the sequencer.

#include "cards/effects/audio_channel_base.h"
#include "cards/effects/effect_family.h"
#include "plugins/card_identity.h"

namespace {

// Puts a mixer strip together from TAudioChannelBase without state or sound code of its own: the
// constructor sets the editor size and the identity, and the overrides add panels, their layout
// and the placing of the main controls. Each override calls the base version first, so the card's
// additions come after whatever the base has set up.
class TAudioChannelX : public efx::TAudioChannelBase {
public:
    TAudioChannelX() : TAudioChannelBase({24, 339, 340})
    {
        EditorWidth = 772;
        EditorHeight = 420;
        cards::SetIdentity(*this, {.Name = "AudioChannel",
                                   .Description = "Audio Channel - for audio tracks in the sequencer. Supports volume "
                                                  "and pan for all 16 MIDI channels when using many tracks.",
                                   .Id = "AcNh",
                                   .Help = 4114,
                                   .ParameterCount = 341,
                                   .Product = "AudioChan"});
    }
    void CreatePanels() override
    {
        TAudioChannelBase::CreatePanels();
        CreateStripPanels();
    }
    void LayoutPanels() override
    {
        TAudioChannelBase::LayoutPanels();
        LayoutStripPanels(0);
    }
    void DeclareParameters() override
    {
        TAudioChannelBase::DeclareParameters();
        PlaceMainControls(MainFXPanel);
    }
};

} // namespace

namespace efx {
// The card is created on the heap and only its handle goes out; nothing here keeps the pointer or
// deletes the card.
TDSPPLuginX** AudioChannelRizudUdivMain() { return (new TAudioChannelX)->GetHandle(); }
} // namespace efx
