// The routing cards: MIDIChanSplit, MIDIKeySplit, MIDIRouter and MidiIn. They keep no voices and
// do all their work when an event arrives: transpose notes, scale note-on velocities and send
// the copy to the output its channel, key or switches choose.

#include <array>
#include <string>

#include "cards/midi/midi_card_base.h"
#include "cards/midi/midi_family.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using cards::ControlRow;
using mcard::ParamRow;

// Gain and Tune have the same indices on all four cards, which lets the base class declare and
// apply them once. The cards that add parameters of their own start them at 12.
enum : int32_t { kGain = 10, kTune = 11 };
constexpr int32_t kVolumeParameter = 0;
// Gain is stored as a percentage and becomes a factor when applied: the default 100 gives 1.0, 250
// gives 2.5 and the maximum 1000 gives 10.0.
constexpr int32_t kGainPercent = 100;

// clang-format off
constexpr ParamRow kGainTune[] = {
    {.Index = kGain, .Name = "Gain", .Kind = ParamKind::Number, .Min = 0, .Max = 1000, .Default = 100, .Randomizable = 0, .Hint = "Master Gain"},
    {.Index = kTune, .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones by which to adjust the pitch ."},
};
// clang-format on

constexpr std::array<const char*, 16> kChannelOutputs = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                                         "9", "10", "11", "12", "13", "14", "15", "16"};

// Each card fills this by position, so the field order must match the constructor calls below. Id
// holds exactly four characters with no terminating zero and must not be read as a C string. Count
// is one more than the card's highest parameter index: MIDIKeySplit ends at 23 and passes 24.
struct Identity {
    const char* Name;
    const char* Product;
    const char* Text;
    char Id[4];
    int32_t Count;
    int16_t EditorWidth, EditorHeight; // 0: no editor
    int32_t Help;                      // 0: the framework's
};

// The card's one captioned panel under the title and the controls on it.
struct PanelSpec {
    // A null caption keeps MainPanel at -1 through CreatePanels, and the layout code then has
    // nothing to place.
    const char* Caption = nullptr; // none: no editor
    int16_t Height = 0;
    std::span<const ControlRow> Controls;
};

// Stepped selectors have their caption left of the box; the fader takes the wider style.
constexpr ControlRow Fader(int32_t Index, const char* Label, int32_t Top, int32_t Left)
// clang-format off
{
    return {.Index = Index, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = Label, .Top = Top, .Left = Left, .Flag = 1};
}
// clang-format on
constexpr ControlRow Selector(int32_t Index, ControlKind Kind, const char* Label, int32_t Top, int32_t Left)
{
    // The values follow the field order that Fader spells out by name, so a change to the order of
    // ControlRow's fields has to be carried over here by hand.
    return {Index, Kind, CaptionLook::Left, Label, Top, Left, 0};
}

// What the four share: identity, no voices, "Gain" and "Tune".
class RoutingCard : public TRizududivMidiBase {
public:
    // The panel specification is kept, not used at once: its caption, height and controls are read
    // later, by the panel and parameter methods. Its span does not own the controls, so the array
    // behind it must outlive the card, as the namespace-level constexpr arrays do.
    explicit RoutingCard(const Identity& Id, PanelSpec Panel = {}) : panel_(Panel)
    {
        cards::SetIdentity(*this, {Id.Name, Id.Text, Id.Id, Id.Help ? Id.Help : HelpContext, Id.Count});
        ProductString = Id.Product;
        // The width alone decides whether there is an editor. MidiIn passes 0 and leaves the
        // inherited editor size untouched.
        HasEditorFlag = Id.EditorWidth > 0;
        if (HasEditorFlag) {
            EditorWidth = Id.EditorWidth;
            EditorHeight = Id.EditorHeight;
        }
    }

    // Subclasses call this first and then declare their own rows, so Gain and Tune are in place
    // before the rows from index 12 on.
    bool DeclareCardParameters() override
    {
        mcard::DeclareRows(*this, kGainTune);
        cards::PlaceControls(*this, MainPanel, panel_.Controls);
        return true;
    }
    void CreatePanels() override
    {
        TRizududivMidiBase::CreatePanels();
        // Without a caption, an editor or a body no panel is made and MainPanel stays -1.
        // LayoutPanels here and the panel methods of MIDIKeySplit test for that before they index
        // Panels.
        if (!panel_.Caption || !HasEditor() || !Body) return;
        MainPanel = AddCaptionedPanel(Body.get(), panel_.Caption);
    }
    void LayoutPanels() override
    {
        TRizududivMidiBase::LayoutPanels();
        if (MainPanel < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        // The panel takes the title's left edge and width and starts at its bottom edge, so it
        // depends on the base layout having placed the title first.
        SetPanelBounds(MainPanel, int16_t(title->AbsLeft), int16_t(title->AbsTop + title->Height),
                       int16_t(title->Width), panel_.Height);
    }
    void UpdatePanels() override
    {
        TRizududivMidiBase::UpdatePanels();
        PlaceNameLabel(-1, 90);
    }
    // The results are cached in GainFactor and Tune, which the event handlers read for each note,
    // so a parameter change affects the notes that arrive after it. Overrides must call this
    // version or both values go stale.
    void ApplyParameter(int32_t Index) override
    {
        if (Index == kGain)
            GainFactor = GetParameter(kGain) / float(kGainPercent);
        else if (Index == kTune)
            Tune = GetParameterInt(kTune);
    }

protected:
    int32_t AddCaptionedPanel(TSPThemeGUIControl* Parent, const char* Caption)
    {
        auto* panel = new TSPThemeGUIPanel(Parent, Caption);
        panel->ShowCaption = true;
        return AddPanel(panel);
    }
    // Index into Panels, not a pointer; -1 means that the card has no panel.
    int32_t MainPanel = -1;

    // A note with the velocity factor and semitones applied; other kinds unchanged.
    static TCardMidiEvent Shaped(const TCardMidiEvent& Event, float Factor, int32_t Semitones)
    {
        // Velocity and key are changed independently. A factor of 1 with 0 semitones is the
        // neutral setting, which SwitchedCard uses for a switch that is off.
        return mcard::Transposed(mcard::Scaled(Event, Factor), Semitones);
    }
    static bool IsProgramController(const TCardMidiEvent& Event)
    {
        // Both tests are needed, because Number is the key in a note event and a key could equal
        // the controller's number. The cards use this to keep the controller to themselves: the
        // base handles it and it is not forwarded.
        return Event.Kind == cards::kKindCC && Event.Number == mcard::kProgramController;
    }

private:
    PanelSpec panel_;

protected:
    // The framework's volume and pan parameters re-send when their flags are on.
    void ApplyVolumePan(int32_t Index)
    {
        // SendVolume and SendPan are virtual, so on MIDIKeySplit these calls reach its overrides
        // and go to both sides. Only cards that call this helper from ApplyParameter re-send in
        // this way.
        if (Index == kVolumeParameter && SendVolumeFlag) SendVolume();
        if (Index == cards::kPanParameter && SendPanFlag) SendPan();
    }
};

// ---- MIDIChanSplit ----

constexpr ControlRow kChanSplitControls[] = {Fader(kGain, "Gain", 36, 22),
                                             Selector(kTune, ControlKind::ValueBox, "Tune", 10, 150)};

// Uses the event's channel directly as the output number, so channel 0 leaves on the output named
// "1". Notes are shaped by Gain and Tune; program changes and controllers pass through as they
// came.
class TMIDIChanSplit : public RoutingCard {
public:
    TMIDIChanSplit()
        : RoutingCard({"MIDIChanSplit",
                       "Channel Split",
                       "Splits the MIDI channels to different outputs. Play different plugins from your keyboard by "
                       "changing the channel switch.",
                       {'M', 'd', 'S', 'C'},
                       12,
                       480,
                       180,
                       4132},
                      {"MIDI Split", 90, kChanSplitControls})
    {
        InternalVolumePan = false;
        NameMidiOutputs(kChannelOutputs);
    }
    bool AcceptsProgramChange() const override { return false; }

    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        // An active card passes program changes on and returns before the base sees them, so they
        // select programs on the connected plugins and not on this card. An inactive card leaves
        // the event to the base.
        if (Event.Kind == mcard::kProgramChange && Active) {
            Forward(Event, Event.Channel);
            return;
        }
        RoutingCard::ReceiveMidi(Event);
        // Only notes are forwarded here. Controllers are sent from HandleProgramController, and
        // forwarding them here too could send them twice.
        if (Active && mcard::IsNote(Event)) Forward(Shaped(Event, GainFactor, Tune), Event.Channel);
    }
    void HandleProgramController(const TCardMidiEvent& Event) override
    {
        RoutingCard::HandleProgramController(Event);
        if (Active && !IsProgramController(Event)) Forward(Event, Event.Channel);
    }
};

// ---- MIDIKeySplit ----

namespace keysplit {
// The left block 13 to 16 and the right block 17 to 20 must stay contiguous and in the same order:
// SideControls counts up from the first index of a block, and ApplyParameter picks the side by
// comparing with kRightTune.
enum : int32_t {
    kSplitKey = 12,
    kLeftTune = 13,
    kLeftGain = 14,
    kLeftNotes = 15,
    kLeftCCs = 16,
    kRightTune = 17,
    kRightGain = 18,
    kRightNotes = 19,
    kRightCCs = 20,
    kUseVolume = 21,
    kUsePan = 22,
    kSplitOn = 23,
};
// The side gains are per mille.
constexpr float kSideGainUnit = 0.001f;

// clang-format off
constexpr ParamRow kRows[] = {
    {.Index = kSplitKey, .Name = "SplitKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "SplitKey"},
    {.Index = kLeftTune, .Name = "LeftTune", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 24, .Randomizable = 0, .Hint = "LeftTune"},
    {.Index = kLeftGain, .Name = "LeftGain", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 4000, .Default = 1000, .Randomizable = 0, .Hint = "LeftGain"},
    {.Index = kLeftNotes, .Name = "LeftSendNotes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "LeftSendNotes"},
    {.Index = kLeftCCs, .Name = "LeftSendCCS", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "LeftSendCCS"},
    {.Index = kRightTune, .Name = "RightTune", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = -24, .Randomizable = 0, .Hint = "RightTune"},
    {.Index = kRightGain, .Name = "RightGain", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 4000, .Default = 1000, .Randomizable = 0, .Hint = "RightGain"},
    {.Index = kRightNotes, .Name = "RightSendNotes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "RightSendNotes"},
    {.Index = kRightCCs, .Name = "RightSendCCS", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "RightSendCCS"},
    {.Index = kUseVolume, .Name = "Use Vol", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Volume"},
    {.Index = kUsePan, .Name = "Use Pan", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Pan"},
    {.Index = kSplitOn, .Name = "SplitEnabled", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "SplitEnabled"},
};
// clang-format on

enum : int32_t { kLeft = 0, kRight = 1 };

constexpr ControlRow kKeySplitControls[] = {
    Fader(kGain, "Gain", 36, 22),
    Selector(kTune, ControlKind::ValueBox, "Tune", 10, 150),
    Selector(kSplitKey, ControlKind::ValueBox, "Split Key", 25, 150),
    Selector(kSplitOn, ControlKind::ValueBox, "Split On", 40, 150),
    Selector(kUseVolume, ControlKind::ChoiceBox, "Use Volume", 10, 280),
    Selector(kUsePan, ControlKind::ChoiceBox, "Use Pan", 25, 280),
};
// One side's panel: tune, gain and the two send switches from its first parameter on.
constexpr std::array<ControlRow, 4> SideControls(int32_t First)
{
    // With First = 13 the rows address 13, 14, 15 and 16, the left tune, gain, notes and CCs; with
    // First = 17 they address the same four settings of the right side.
    return {Selector(First, ControlKind::ValueBox, "Tune", 28, 100),
            Selector(First + 1, ControlKind::ValueBox, "Gain", 43, 100),
            Selector(First + 2, ControlKind::ChoiceBox, "Send Notes", 58, 100),
            Selector(First + 3, ControlKind::ChoiceBox, "Send CCS", 73, 100)};
}
constexpr auto kLeftControls = SideControls(kLeftTune);
constexpr auto kRightControls = SideControls(kRightTune);
// Cached settings of one side, refreshed by ApplyParameter. Tune and Gain come on top of the
// card's own Tune and Gain; Notes and CCs decide what the side lets through.
struct Side {
    int32_t Tune = 0;
    float Gain = 1.0f;
    bool Notes = true, CCs = true;
};

// Sends each note to the left output 0 or the right output 1 by its key, while controllers, volume
// and pan go to every side whose CCs switch is on, whatever the key split says. The constants
// kLeft and kRight serve both as output numbers and as indices into the side arrays.
class TMIDIKeySplit : public RoutingCard {
public:
    TMIDIKeySplit()
        : RoutingCard({"MIDIKeySplit",
                       "Key Split",
                       "Splits the keys to 2 channels. Use this to play two instruments from one keyboard.",
                       {'M', 'd', 's', 'K'},
                       24,
                       480,
                       226,
                       4133},
                      {"MIDI Split", 190, kKeySplitControls})
    {
        static constexpr const char* kNames[] = {"L", "R"};
        NameMidiOutputs(kNames);
    }

    bool DeclareCardParameters() override
    {
        RoutingCard::DeclareCardParameters();
        mcard::DeclareRows(*this, kRows);
        cards::PlaceControls(*this, sidePanels_[kLeft], kLeftControls);
        cards::PlaceControls(*this, sidePanels_[kRight], kRightControls);
        return true;
    }
    void CreatePanels() override
    {
        RoutingCard::CreatePanels();
        if (MainPanel < 0) return;
        // The side panels are children of the split panel, so they can only be made once the base
        // has created it. Without it both indices stay -1.
        sidePanels_[kLeft] = AddCaptionedPanel(Panels[size_t(MainPanel)], "LEFT");
        sidePanels_[kRight] = AddCaptionedPanel(Panels[size_t(MainPanel)], "RIGHT");
    }
    // The sides sit at a fixed top in the body, the left one 10 pixels into the split panel.
    void LayoutPanels() override
    {
        RoutingCard::LayoutPanels();
        if (MainPanel < 0) return;
        const int32_t left = Panels[size_t(MainPanel)]->AbsLeft + 10;
        SetPanelBounds(sidePanels_[kLeft], int16_t(left), kSideTop, kSideWidth, kSideHeight);
        // The right panel starts 4 pixels after the left one ends. With the split panel at 0, the
        // left side covers 10 to 230 and the right side starts at 234.
        SetPanelBounds(sidePanels_[kRight], int16_t(left + kSideWidth + 4), kSideTop, kSideWidth, kSideHeight);
    }
    void ApplyParameter(int32_t Index) override
    {
        RoutingCard::ApplyParameter(Index);
        ApplyVolumePan(Index);
        const bool on = GetParameter(Index) > 0;
        // Indices below 17 select the left side and the rest the right, so 14 sets the left gain
        // and 18 the right. Parameters outside the two blocks also get a side here, but their
        // cases do not use it.
        Side& side = sides_[Index < kRightTune ? kLeft : kRight];
        switch (Index) {
        case kSplitKey:
            splitKey_ = GetParameterInt(Index);
            break;
        case kLeftTune:
        case kRightTune:
            side.Tune = GetParameterInt(Index);
            break;
        case kLeftGain:
        case kRightGain:
            // The stored value is in thousandths: 1500 becomes a factor of 1.5, and the maximum
            // 4000 becomes 4.0.
            side.Gain = GetParameter(Index) * kSideGainUnit;
            break;
        case kLeftNotes:
        case kRightNotes:
            side.Notes = on;
            break;
        case kLeftCCs:
        case kRightCCs:
            side.CCs = on;
            break;
        case kUseVolume:
            SetSendVolume(GetParameter(Index) != 0);
            break;
        case kUsePan:
            SetSendPan(GetParameter(Index) != 0);
            break;
        case kSplitOn:
            splitOn_ = GetParameter(Index) != 0;
            break;
        default:
            break;
        }
    }

    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        RoutingCard::ReceiveMidi(Event);
        if (!Active || !mcard::IsNote(Event)) return;
        // With the split off, both outputs get the same note shaped by the card's Gain and Tune
        // alone; the sides' tune, gain and note switches have no effect.
        if (!splitOn_) {
            const TCardMidiEvent e = Shaped(Event, GainFactor, Tune);
            Forward(e, kLeft);
            Forward(e, kRight);
            return;
        }
        // The split key itself belongs to the right side: at 60, key 59 goes left and key 60 goes
        // right. The incoming key is compared before any transposing, so the tunes do not move the
        // split point. At 0 every key goes right.
        const int32_t s = Event.Number < splitKey_ ? kLeft : kRight;
        // Gains multiply and tunes add. A card gain of 0.5 with a side gain of 2.0 leaves the
        // velocity factor at 1.0, and a card tune of 2 with the default left tune of 24 raises key
        // 48 to 74.
        if (sides_[s].Notes) Forward(Shaped(Event, GainFactor * sides_[s].Gain, Tune + sides_[s].Tune), s);
    }
    void HandleProgramController(const TCardMidiEvent& Event) override
    {
        RoutingCard::HandleProgramController(Event);
        if (Active && !IsProgramController(Event)) ToSides(Event);
    }
    // Controllers 7 and 10 are channel volume and pan in the MIDI standard.
    void SendVolume() override { SendLevelToSides(7, EffectiveVolume); }
    void SendPan() override { SendLevelToSides(10, EffectivePan); }

private:
    // Controllers carry no key to split by, so each side with its CCs switch on gets an unchanged
    // copy, even when the split is off.
    void ToSides(const TCardMidiEvent& Event)
    {
        for (int32_t s : {kLeft, kRight})
            if (sides_[s].CCs) Forward(Event, s);
    }
    // Volume and pan obey the CCs switches as other controllers do, so a side with its switch off
    // keeps its level when the card's volume moves.
    void SendLevelToSides(int16_t Controller, float Level)
    {
        for (int32_t s : {kLeft, kRight})
            if (sides_[s].CCs) SendLevel(Controller, Level, s);
    }

    // Indexed by kLeft and kRight. The initial values only hold until ApplyParameter stores the
    // declared ones, such as the left tune of 24.
    std::array<Side, 2> sides_{};
    std::array<int32_t, 2> sidePanels_{-1, -1};
    static constexpr int16_t kSideTop = 116, kSideWidth = 220, kSideHeight = 106;
    int32_t splitKey_ = 60;
    bool splitOn_ = true;
};
} // namespace keysplit

// ---- MIDIRouter and MidiIn ----

enum : int32_t { kOnlyNotes = 12, kUseTune = 13, kUseGain = 14, kRouterUseVolume = 15, kRouterUsePan = 16 };

constexpr ControlRow kRouterControls[] = {
    Fader(kGain, "Gain", 36, 22),
    Selector(kTune, ControlKind::ValueBox, "Tune", 10, 150),
    Selector(kOnlyNotes, ControlKind::ChoiceBox, "Only Notes", 25, 150),
    Selector(kUseTune, ControlKind::ChoiceBox, "Use Tune", 40, 150),
    Selector(kUseGain, ControlKind::ChoiceBox, "Use Gain", 55, 150),
    Selector(kRouterUseVolume, ControlKind::ChoiceBox, "Use Volume", 10, 280),
    Selector(kRouterUsePan, ControlKind::ChoiceBox, "Use Pan", 25, 280),
};

// clang-format off
constexpr ParamRow kRouterRows[] = {
    {.Index = kOnlyNotes, .Name = "Only Notes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Only notes"},
    {.Index = kUseTune, .Name = "Use Tune", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Use Tune"},
    {.Index = kUseGain, .Name = "Use Gain", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Gain"},
    {.Index = kRouterUseVolume, .Name = "Use Vol", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Volume"},
    {.Index = kRouterUsePan, .Name = "Use Pan", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Use Pan"},
};
// clang-format on
// clang-format off
constexpr ParamRow kInRows[] = {
    {.Index = kOnlyNotes, .Name = "Only Notes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Only Notes"},
    {.Index = kUseTune, .Name = "Use Tune", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Use Tune"},
    {.Index = kUseGain, .Name = "Use Gain", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Use Gain"},
};
// clang-format on

// Router and MidiIn read their switches when an event arrives.
class SwitchedCard : public RoutingCard {
public:
    using RoutingCard::RoutingCard;

protected:
    // Reading the switches here means that they need no case in ApplyParameter and take effect
    // with the next event. MIDIRouter and MidiIn must keep kUseTune and kUseGain at the same
    // indices, since this code serves both.
    TCardMidiEvent Shaped(const TCardMidiEvent& Event) const
    {
        const bool gain = GetParameter(kUseGain) > 0, tune = GetParameter(kUseTune) > 0;
        // The qualified name is required: this one-argument version hides the base function of the
        // same name. With Use Gain off and Tune at 3, key 60 leaves as 63 with its velocity
        // unchanged.
        return RoutingCard::Shaped(Event, gain ? GainFactor : 1.0f, tune ? Tune : 0);
    }
};

// Merges all channels onto output 0: notes are shaped by the two switches, and controllers pass
// unchanged.
class TMidiRouter : public SwitchedCard {
public:
    TMidiRouter()
        : SwitchedCard({"MIDIRouter",
                        "MIDIRouter",
                        "Routes MIDI messages. Use it to play multiple plugins at the same time.",
                        {'M', 'd', 't', 'R'},
                        17,
                        380,
                        126,
                        0},
                       {"MIDI Router", 90, kRouterControls})
    {
    }
    bool DeclareCardParameters() override
    {
        RoutingCard::DeclareCardParameters();
        mcard::DeclareRows(*this, kRouterRows);
        return true;
    }
    void ApplyParameter(int32_t Index) override
    {
        RoutingCard::ApplyParameter(Index);
        // The base comes first to refresh Gain and Tune; this call then covers the framework's
        // volume and pan, and the two lines below switch their sending on or off.
        ApplyVolumePan(Index);
        if (Index == kRouterUseVolume) SetSendVolume(GetParameter(Index) != 0);
        if (Index == kRouterUsePan) SetSendPan(GetParameter(Index) != 0);
    }
    // "Only Notes" is stored and shown but filters nothing: songs made with it play as they did.
    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        RoutingCard::ReceiveMidi(Event);
        if (Active && mcard::IsNote(Event)) Forward(Shaped(Event), 0);
    }
    void HandleProgramController(const TCardMidiEvent& Event) override
    {
        RoutingCard::HandleProgramController(Event);
        // Applies whatever "Only Notes" says; the program controller is the one left out.
        if (Active && !IsProgramController(Event)) Forward(Event, 0);
    }
};

// Has no editor, so its switches are reached as parameters only. It does all its forwarding in
// ReceiveMidi, with no controller handler of its own, and can therefore filter every kind of event
// in one place.
class TMidiIn : public SwitchedCard {
public:
    TMidiIn()
        : SwitchedCard({"MidiIn",
                        "MidiIn",
                        "Midi Input. Sends MIDI messages to one of sixteen outputs depending on channel.",
                        {'M', 'i', 'N', 'D'},
                        15,
                        0,
                        0,
                        0})
    {
        AutoMapNRPN = true;
        NameMidiOutputs(kChannelOutputs);
    }
    bool DeclareCardParameters() override
    {
        RoutingCard::DeclareCardParameters();
        mcard::DeclareRows(*this, kInRows);
        return true;
    }
    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        // An inactive card drops the event before the base sees it, whereas the other three cards
        // let the base handle it first.
        if (!Active) return;
        RoutingCard::ReceiveMidi(Event);
        // Channels 0 to 15 map to the sixteen outputs. An event outside that range, such as
        // channel 16, has already been handled by the base but is not forwarded.
        if (Event.Channel < 0 || Event.Channel >= int16_t(kChannelOutputs.size())) return;
        // With "Only Notes" off, controllers and other events also reach Forward; Shaped changes
        // only notes, so they leave as they came.
        if (GetParameter(kOnlyNotes) > 0 && !mcard::IsNote(Event)) return;
        Forward(Shaped(Event), Event.Channel);
    }
};

} // namespace

namespace mcard {
// Each entry function creates a new card on the heap and returns its handle, so the card lives on
// after the call and every call gives a separate instance with its own settings.
TDSPPLuginX** MIDIChanSplitRizudUdivMain() { return (new TMIDIChanSplit)->GetHandle(); }
TDSPPLuginX** MIDIKeySplitRizudUdivMain() { return (new keysplit::TMIDIKeySplit)->GetHandle(); }
TDSPPLuginX** MIDIRouterRizudUdivMain() { return (new TMidiRouter)->GetHandle(); }
TDSPPLuginX** MIDIInRizudUdivMain() { return (new TMidiIn)->GetHandle(); }
} // namespace mcard
