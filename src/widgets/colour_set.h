#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/colour.h"

// The environment colours the user edits: views, wave displays, card kinds and the scope.
// Readers take the fields directly; OnChange tells the owner that a whole set came in.
class TMirelColors {
public:
    static constexpr int32_t kEditableCount = 25;
    static constexpr int32_t kViewColorCount = 12;

    TMirelColors();

    // Fired by SetDefaults and by a successful LoadFromFile.
    std::function<void(TMirelColors& sender)> OnChange;
    // The colours-changed notice of a live edit; the main window re-lays out its controls.
    // Optional listener.
    std::function<void(TMirelColors& sender)> OnColorsChanged;

    TColor Background;
    TColor Note;
    TColor NoteMouseDown;
    TColor NoteSelected;
    TColor NoteSelectedMouseDown;
    TColor MajorLines;
    TColor MinorLines;
    TColor Selection;
    TColor EbonyPianoKeys;
    TColor IvoryPianoKeys;
    TColor WaveBackground;
    TColor WaveForeground;
    TColor WaveLoopPoints;
    TColor WaveSelectedBackground;
    TColor WaveSelectedForeground;
    TColor WaveSelectedLoopPoints;
    TColor GeneratorPlugin;
    TColor EffectPlugin;
    TColor MasterPlugin;
    TColor SynthBackground;
    TColor ScopeBackground;
    TColor ScopeForeground;
    TColor ScopeLevelsText;
    TColor ScopeChannelText;
    TColor ScopeBordersAndLines;

    // Sequencer view colours kept by the colour themes; not edited, not in the file.
    std::array<TColor, kViewColorCount> ViewColors{};

    // The editable colours in file and editor order (index 0..24).
    TColor& Editable(int32_t index);
    TColor Editable(int32_t index) const;
    static const char* EditorLabel(int32_t index);

    // Copies the 25 editable colours only; nothing fires.
    void Assign(const TMirelColors& source);
    // Colours 1-10 and ViewColors; nothing fires.
    void SetSequencerDefaults();
    void SetDefaults();
    // Reads an "envColor.ecl" file; false (and nothing changed) when it is missing or foreign.
    bool LoadFromFile(const std::string& fileName);
    // Fires OnColorsChanged when set.
    void NotifyColorsChanged();

    // Runs the installed colour editor; true when it closed with OK. False without an editor.
    static bool Edit();
};

extern TMirelColors* GlobalColors;
void CreateGlobalColors();
void FreeGlobalColors();

// Colours of one kind of card panel.
struct TCardKindColors {
    TColor Face;
    TColor Text;
    TColor LightEdge;
    TColor DarkEdge;
    int32_t FaceShade; // percent
    TColor SliderTrack;
    TColor SliderKnob;
    TColor SliderFrame;
    int32_t EdgeContrast; // percent
    int32_t FrameWidth;
};

// How the rack draws card panels and its own background; the colour themes store it as 49
// 32-bit values in this order.
struct TCardPanelColors {
    // 0 effect cards, 1 instrument cards, 2 cards of kind 0, 3 MIDI-processing cards.
    std::array<TCardKindColors, 4> Kinds;
    TColor RackBackground;
    TColor RackReserved; // kept by the themes only
    int32_t RackBackgroundShade;
    TColor WireFill;
    TColor WireOutline;
    TColor RackFill;
    TColor WireFill2;
    TColor WireOutline2;
    TColor RackFill2;

    // The group a card of this kind draws with.
    const TCardKindColors& ForCard(int32_t cardKind, bool midiProcessing) const;
};
static_assert(sizeof(TCardPanelColors) == 49 * 4);

extern TCardPanelColors CardPanelColors;
void InitCardPanelColors();

// A named colour as the colour editor lists it.
struct TColorName {
    const char* Name;
    TColor Value;
};
// Every colour with a name: the standard colours, then the system colours.
std::span<const TColorName> ColorNames();
// The name of this exact colour value; nullptr when it has none.
const char* ColorToIdent(TColor colour);
