/*
 * Keeps the set of editable colours, their labels and defaults, and apart from them the colours of
 * the card panels. An index into the facet table is the common key: it picks the member, its
 * label, its default and its place in a colour file. Defaults are laid down on construction, and a
 * loaded file then replaces only the colours it holds in usable form. GlobalColors is null until
 * CreateGlobalColors has run and again after FreeGlobalColors, while the card panel colours are
 * there from the start.
 */
#include "widgets/colour_set.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "foundation/stream_helpers.h"
#include "widgets/kit_hooks.h"

namespace {

using Field = TColor TMirelColors::*;

// The member pointer lets one loop reach each colour by index, with no switch over the names.
struct Facet {
    Field field;
    const char* label;
};

// The order is part of the file layout, so moving a row makes existing files load into the wrong
// colours. A missing row would still compile and leave a null member pointer and label at the end.
constexpr std::array<Facet, TMirelColors::kEditableCount> kFacets = {{
    {&TMirelColors::Background, "Background"},
    {&TMirelColors::Note, "Note"},
    {&TMirelColors::NoteMouseDown, "Note Mouse Down"},
    {&TMirelColors::NoteSelected, "Note Selected"},
    {&TMirelColors::NoteSelectedMouseDown, "Note Selected Mouse Down"},
    {&TMirelColors::MajorLines, "Major Lines"},
    {&TMirelColors::MinorLines, "Minor Lines"},
    {&TMirelColors::Selection, "Selection"},
    {&TMirelColors::EbonyPianoKeys, "Ebony Piano Keys"},
    {&TMirelColors::IvoryPianoKeys, "Ivory Piano Keys"},
    {&TMirelColors::WaveBackground, "Wave Background"},
    {&TMirelColors::WaveForeground, "Wave Foreground"},
    {&TMirelColors::WaveLoopPoints, "Wave LoopPoints"},
    {&TMirelColors::WaveSelectedBackground, "Wave Selected Background"},
    {&TMirelColors::WaveSelectedForeground, "Wave Selected Foreground"},
    {&TMirelColors::WaveSelectedLoopPoints, "Wave Selected Loop Points"},
    {&TMirelColors::GeneratorPlugin, "Generator Plugin"},
    {&TMirelColors::EffectPlugin, "Effect Plugin"},
    {&TMirelColors::MasterPlugin, "Master Plugin"},
    {&TMirelColors::SynthBackground, "Synth Background"},
    {&TMirelColors::ScopeBackground, "Scope Background"},
    {&TMirelColors::ScopeForeground, "Scope ForeGround"},
    {&TMirelColors::ScopeLevelsText, "Scope Levels Text"},
    {&TMirelColors::ScopeChannelText, "Scope Channel Text"},
    {&TMirelColors::ScopeBordersAndLines, "Scope Borders And Lines"},
}};

// Matched to the facets by position alone: the third value belongs to "Note Mouse Down". A row
// added to one table needs its partner at the same place in the other.
constexpr std::array<TColor, TMirelColors::kEditableCount> kDefaults = {
    RGB(247, 247, 252),
    RGB(0, 0, 0),
    RGB(209, 202, 247),
    RGB(0, 0, 0),
    RGB(0, 0, 0),
    RGB(104, 104, 104),
    RGB(69, 69, 69),
    RGB(136, 136, 136),
    RGB(0, 0, 0),
    RGB(240, 240, 240),
    clBlack,
    clLime,
    clWhite,
    clGray,
    clBlue,
    clWhite,
    clBtnFace,
    clBtnFace,
    clBtnFace,
    clBtnFace,
    RGB(0, 0, 0),
    RGB(255, 255, 0),
    RGB(255, 255, 255),
    RGB(255, 255, 255),
    RGB(80, 80, 80),
};
// The first ten facets, "Background" to "Ivory Piano Keys", form the group that can be reset by
// itself, so they have to stay at the front.
constexpr int32_t kSequencerColorCount = 10;

constexpr std::array<TColor, TMirelColors::kViewColorCount> kViewDefaults = {
    clBlack, clBlack, clBlack, clBlack, clWhite, RGB(90, 90, 90), clBlack, clBlack, clBlack, clBlack, clBlack, clBlack,
};

// The array also holds a closing zero, which is why the size is given apart and only eight bytes
// are compared.
constexpr char kMagic[] = "ZQRVCLOR";
constexpr size_t kMagicSize = 8;
constexpr size_t kReservedSize = 4;
// Signature, four skipped bytes, then four bytes per colour: index 0 lies at offset 12, index 1 at
// 16.
constexpr size_t kFileSize = kMagicSize + kReservedSize + 4 * TMirelColors::kEditableCount;
constexpr uint32_t kSystemIndexCount = 31;

// A stored value the drawing code can use: a plain RGB value or a known system colour.
bool IsUsableColour(uint32_t v)
{
    // With a zero top byte, the other three are the colour itself and any value will do.
    if ((v & 0xFF000000u) == 0) return true;
    const uint32_t top = v & 0xFF000000u;
    // A system colour carries its index in the low byte, and the two middle bytes must be zero.
    // 0x80000005 passes with index 5; 0x8000001F fails, as 31 is one past the last index.
    return (top == 0xFF000000u || top == 0x80000000u) && (v & 0x00FFFF00u) == 0 && (v & 0xFFu) < kSystemIndexCount;
}

// Searched from the top by ColorToIdent, so if two names share a value the earlier row gives the
// name.
constexpr TColorName kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
};

// Owns the object; GlobalColors is only a plain pointer to it.
std::unique_ptr<TMirelColors> gColors;

// A kind varies in face, text, edge and shade alone. The edge colour fills two neighbouring
// members, and the values are placed by position, so they follow the member order of
// TCardKindColors.
constexpr TCardKindColors KindDefaults(TColor face, TColor text, TColor edge, int32_t shade)
{
    return {face, text, edge, edge, shade, RGB(220, 220, 220), RGB(40, 40, 40), RGB(0, 0, 0), 0, 1};
}

// The indexes of Kinds are those ForCard returns, so the two have to change together.
constexpr TCardPanelColors DefaultCardPanelColors()
{
    TCardPanelColors c{};
    c.Kinds[0] = KindDefaults(RGB(210, 210, 210), RGB(0, 0, 0), RGB(130, 130, 130), 0);
    c.Kinds[1] = KindDefaults(RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), 0);
    c.Kinds[2] = KindDefaults(RGB(70, 112, 174), RGB(255, 255, 255), RGB(0, 0, 0), 38);
    c.Kinds[3] = KindDefaults(RGB(0, 96, 0), RGB(255, 255, 255), RGB(0, 96, 0), 0);
    c.RackBackground = RGB(192, 192, 192);
    c.RackReserved = clBlack;
    c.RackBackgroundShade = 0;
    c.WireFill = clWhite;
    c.WireOutline = clBlack;
    c.RackFill = clBlack;
    c.WireFill2 = RGB(0, 255, 0);
    c.WireOutline2 = RGB(0, 44, 0);
    c.RackFill2 = clBlack;
    return c;
}

} // namespace

TMirelColors* GlobalColors = nullptr;
// Constant-initialised, so the defaults hold before any start-up code runs.
TCardPanelColors CardPanelColors = DefaultCardPanelColors();

TMirelColors::TMirelColors() { SetDefaults(); }

// The index is checked: a negative one turns into a huge size_t, and at() throws for it as for one
// past the end. EditorLabel answers such an index with an empty text instead.
TColor& TMirelColors::Editable(int32_t index) { return this->*kFacets.at(size_t(index)).field; }
TColor TMirelColors::Editable(int32_t index) const { return this->*kFacets.at(size_t(index)).field; }

const char* TMirelColors::EditorLabel(int32_t index)
{
    return index >= 0 && index < kEditableCount ? kFacets[size_t(index)].label : "";
}

// Copies the colours in the facet table and nothing else: ViewColors and the callbacks stay as
// they are, and OnChange is not fired.
void TMirelColors::Assign(const TMirelColors& source)
{
    for (const Facet& f : kFacets)
        this->*f.field = source.*f.field;
}

// Resets ViewColors along with the first ten facets. It fires no OnChange, which lets SetDefaults
// report once, after the remaining colours are set too.
void TMirelColors::SetSequencerDefaults()
{
    for (int32_t i = 0; i < kSequencerColorCount; ++i)
        Editable(i) = kDefaults[size_t(i)];
    ViewColors = kViewDefaults;
}

void TMirelColors::SetDefaults()
{
    SetSequencerDefaults();
    for (int32_t i = kSequencerColorCount; i < kEditableCount; ++i)
        Editable(i) = kDefaults[size_t(i)];
    if (OnChange) OnChange(*this);
}

// False means the file could not be opened or lacks the signature, and no colour has changed. True
// does not promise that each colour was replaced.
bool TMirelColors::LoadFromFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    // Only the known layout is read; anything past it is ignored.
    std::array<unsigned char, kFileSize> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file shorter than the buffer puts the stream in a failed state, so the byte count is what
    // gets judged, not the stream.
    const size_t got = size_t(in.gcount());
    if (got < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) return false;
    for (int32_t i = 0; i < kEditableCount; ++i) {
        const size_t at = kMagicSize + kReservedSize + 4 * size_t(i);
        // With 30 bytes read, the colours at offsets 12, 16, 20 and 24 are taken; the next would
        // end at 32, so the loop stops.
        if (at + 4 > got) break; // a short file keeps the colours it does not reach
        const uint32_t v = LoadLE32(bytes.data() + at);
        // An unusable value is passed over and the colour already held stays; the later ones are
        // still read.
        if (IsUsableColour(v)) Editable(i) = v;
    }
    if (OnChange) OnChange(*this);
    return true;
}

// SetDefaults and LoadFromFile do not come through here; they call OnChange.
void TMirelColors::NotifyColorsChanged()
{
    if (OnColorsChanged) OnColorsChanged(*this);
}

// Without an installed hook the answer is false, the same as when the hook itself returns false.
bool TMirelColors::Edit()
{
    const auto& edit = kit::Hooks().EditColours;
    return edit && edit();
}

// A second call destroys the earlier object, so a pointer saved from GlobalColors before it must
// not be used afterwards.
void CreateGlobalColors()
{
    gColors = std::make_unique<TMirelColors>();
    GlobalColors = gColors.get();
}

void FreeGlobalColors()
{
    // Cleared before the object goes, so the global pointer never refers to a destroyed one.
    GlobalColors = nullptr;
    gColors.reset();
}

// MIDI processing outranks the card's kind: kind 2 gives Kinds[0], but Kinds[3] once the flag is
// set. A kind other than 1 or 2 falls to Kinds[2].
const TCardKindColors& TCardPanelColors::ForCard(int32_t cardKind, bool midiProcessing) const
{
    constexpr int32_t kEffectCard = 2, kInstrumentCard = 1;
    if (midiProcessing) return Kinds[3];
    if (cardKind == kEffectCard) return Kinds[0];
    if (cardKind == kInstrumentCard) return Kinds[1];
    return Kinds[2];
}

// Overwrites the whole structure, so changes made to it since start-up are lost.
void InitCardPanelColors() { CardPanelColors = DefaultCardPanelColors(); }

// The span refers to a static table, so it stays valid after the call.
std::span<const TColorName> ColorNames() { return kColorNames; }

// Needs an exact match; a colour without a row gives nullptr, which callers must check before
// using it as text.
const char* ColorToIdent(TColor colour)
{
    for (const TColorName& n : kColorNames)
        if (n.Value == colour) return n.Name;
    return nullptr;
}
