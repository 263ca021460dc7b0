/*
 * Holds the arrangement's look in one ThemeFields value and moves it between memory, the SqTm
 * chunk and the widget kit. A static table gives the chunk order and the version that introduced a
 * field; reading, writing and the brightness change all walk it. Changes end in Changed, which
 * derives the small font, hands the application-control fields to the kit, the card panels and the
 * clip editors, then calls the handlers. BeginUpdate and EndUpdate bracket a group so that this
 * happens once, at the outermost end. With a folder, the constructor loads the state file over the
 * defaults and the destructor saves it.
 */
#include "song/seq_theme.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "widgets/colour_set.h"
#include "widgets/kit_look.h"

namespace song {
namespace {

using F = ThemeFields;
// An index into AppValues. It is a type of its own, apart from AppFont, because the variant picks
// the Reader or Writer overload by type and both wrap the same integer.
struct AppValue {
    int32_t index;
};
struct AppFont {
    int32_t index;
};
using FieldRef = std::variant<TColor F::*, uint8_t F::*, int32_t F::*, FontSpec F::*, AppValue, AppFont>;
// One stored field: the first chunk version that contains it and where it lives in ThemeFields.
struct FieldEntry {
    int16_t since;
    FieldRef ref;
};

constexpr std::string_view kTag = "SqTm";
// The application-control fields of version 2 in chunk order: '4' a value, 'f' a font.
constexpr std::string_view kAppV2 = "44444f444f44444ffff4444444444ff4f4f"
                                    "4444444444444444444444444ff"
                                    "44444444444444444444444444444444444444444444444444444444444444444444";
// Both later groups hold plain values without fonts, which is why IsAppFontField can answer from
// kAppV2 alone.
constexpr int32_t kAppV4 = 8;
constexpr int32_t kAppV5 = 14;

// The order of the entries is the byte order of the chunk, so moving or dropping one would shift
// what follows it in themes already stored. The 74 entries of version 1 come first, which is why
// application-control numbering starts at 75.
std::vector<FieldEntry> BuildTable()
{
    std::vector<FieldEntry> t = {
        {1, &F::TrackForeground},
        {1, &F::TrackBackground},
        {1, &F::ScrollBackground},
        {1, &F::ScrollThumb},
        {1, &F::ClipBackground},
        {1, &F::ClipEvents},
        {1, &F::ClipAudio},
        {1, &F::ClipTopLeft},
        {1, &F::ClipBottomRight},
        {1, &F::ClipFontColor},
        {1, &F::ScrollButtonBackground},
        {1, &F::ScrollButtonForeground},
        {1, &F::TimelineBackground},
        {1, &F::TimelineForeground},
        {1, &F::TrackCommandBackground},
        {1, &F::TrackCommandForeground},
        {1, &F::GeneralTracksBackground},
        {1, &F::GeneralCommandBackground},
        {1, &F::FolderCommandFontColor},
        {1, &F::FolderCommandBackground},
        {1, &F::FolderCommandForeground},
        {1, &F::FolderForeground},
        {1, &F::FolderBackground},
        {1, &F::TrackCommandFontColor},
        {1, &F::ClipGradients},
        {1, &F::TrackGradients},
        {1, &F::FolderCommandGradient},
        {1, &F::TrackCommandGradient},
        {1, &F::TimelineGradients},
        {1, &F::GeneralTracksGradients},
        {1, &F::GeneralCommandGradient},
        {1, &F::FolderGradients},
        {1, &F::TimelineFontColor},
        {1, &F::ScrollTopLeft},
        {1, &F::ScrollBottomRight},
        {1, &F::RecordText},
        {1, &F::SelectColor},
        {1, &F::SelectText},
        {1, &F::MuteColor},
        {1, &F::SoloText},
        {1, &F::RecordColor},
        {1, &F::MuteText},
        {1, &F::SoloColor},
        {1, &F::SelectionType},
        {1, &F::SelectionColor},
        {1, &F::ButtonBackground},
        {1, &F::ButtonForeground},
        {1, &F::ButtonTopLeft},
        {1, &F::ButtonBottomRight},
        {1, &F::ToolbarGradients},
        {1, &F::ButtonGradients},
        {1, &F::ToolbarTopLeft},
        {1, &F::ToolbarBottomRight},
        {1, &F::MasterHintText},
        {1, &F::ToolbarBackground},
        {1, &F::ActiveBackground},
        {1, &F::ActiveForeground},
        {1, &F::ActiveTopLeft},
        {1, &F::ActiveBottomRight},
        {1, &F::GradientsOn},
        {1, &F::AlternateTracks},
        {1, &F::AlternateBy},
        {1, &F::ShowEvents},
        {1, &F::ShowAudio},
        {1, &F::AmpBackground},
        {1, &F::AmpForeground},
        {1, &F::VolumeBackground},
        {1, &F::VolumeForeground},
        {1, &F::PanBackground},
        {1, &F::PanForeground},
        {1, &F::TimelineFont},
        {1, &F::TrackFont},
        {1, &F::FolderFont},
        {1, &F::ClipFont},
    };
    // Values and fonts are counted separately, since they go to separate arrays: the string's
    // sixth character is the first font and gets font index 0, while the value after it gets index
    // 5.
    int32_t value = 0, font = 0;
    for (char c : kAppV2)
        t.push_back({2, c == 'f' ? FieldRef(AppFont{font++}) : FieldRef(AppValue{value++})});
    for (int32_t i = 0; i < kAppV4; ++i)
        t.push_back({4, AppValue{value++}});
    for (int32_t i = 0; i < kAppV5; ++i)
        t.push_back({5, AppValue{value++}});
    t.push_back({6, &F::ClipFontBackground});
    t.push_back({6, &F::LinkedBorder});
    t.push_back({6, &F::UseFontBackground});
    static_assert(kThemeAppFonts == 12);
    // Catches a string or group size that no longer matches the array sizes, before an index could
    // run past AppValues or AppFonts: 118 + 8 + 14 values must make 140.
    if (value != kThemeAppFields || font != kThemeAppFonts) throw std::logic_error("theme field table out of step");
    return t;
}

const std::vector<FieldEntry>& Table()
{
    // Built on the first call and shared from then on; if BuildTable throws, the next call tries
    // again.
    static const std::vector<FieldEntry> table = BuildTable();
    return table;
}

// Reads one field from the stream into f, with the overload chosen by the kind of field. Its
// widths must mirror Writer's, because the chunk stores neither field lengths nor field names.
struct Reader {
    TStream& s;
    F& f;
    void operator()(TColor F::*m) { f.*m = TColor(ReadInt32(s)); }
    void operator()(uint8_t F::*m) { f.*m = ReadByte(s); }
    void operator()(int32_t F::*m) { f.*m = ReadInt32(s); }
    void operator()(FontSpec F::*m) { ReadFontBlock(s, f.*m); }
    void operator()(AppValue v) { f.AppValues[size_t(v.index)] = ReadInt32(s); }
    void operator()(AppFont v) { ReadFontBlock(s, f.AppFonts[size_t(v.index)]); }
};

struct Writer {
    TStream& s;
    const F& f;
    void operator()(TColor F::*m) { WriteInt32(s, int32_t(f.*m)); }
    void operator()(uint8_t F::*m) { WriteByte(s, f.*m); }
    void operator()(int32_t F::*m) { WriteInt32(s, f.*m); }
    void operator()(FontSpec F::*m) { WriteFontBlock(s, f.*m); }
    void operator()(AppValue v) { WriteInt32(s, f.AppValues[size_t(v.index)]); }
    void operator()(AppFont v) { WriteFontBlock(s, f.AppFonts[size_t(v.index)]); }
};

// Rounds first and limits afterwards, so 287.6 becomes 255 instead of wrapping around in the byte.
uint8_t Channel(float v) { return uint8_t(std::clamp(RoundF(v), 0, 255)); }

} // namespace

bool IsAppFontField(int32_t field)
{
    const int32_t i = field - kFirstAppField;
    return i >= 0 && size_t(i) < kAppV2.size() && kAppV2[size_t(i)] == 'f';
}

// Channels are limited one by one, so the hue can shift near the ends: adding 20 to 250, 100, 0
// gives 255, 120, 20.
TColor LightenColor(TColor colour, int32_t amount)
{
    const TColor c = ColorToRGB(colour);
    auto ch = [amount](uint8_t v) { return uint8_t(std::clamp(int32_t(v) + amount, 0, 255)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

TSeqTheme::TSeqTheme(std::string folder) : folder_(std::move(folder))
{
    // Defaults go in before the file is read, so they remain when there is no state file, when it
    // is damaged, or for fields that an older version does not store.
    ResetDefaults();
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    try {
        LoadFromFile(StateFile());
    } catch (const EStreamError& e) {
        plat::LogLine(std::string("Theme state not loaded: ") + e.what());
    }
}

TSeqTheme::~TSeqTheme()
{
    if (!folder_.empty()) SaveToFile(StateFile());
}

std::string TSeqTheme::StateFile() const { return (std::filesystem::path(folder_) / "CurrentThemeState.tmp").string(); }

std::string TSeqTheme::PresetFile(const std::string& name) const
{
    return (std::filesystem::path(folder_) / (name + ".sqt")).string();
}

// Updates nest: after two BeginUpdate calls the first EndUpdate only lowers the count from 2 to 1.
// A call without a matching BeginUpdate does nothing.
void TSeqTheme::EndUpdate()
{
    if (updates_ > 0 && --updates_ == 0) Changed();
}

void TSeqTheme::Changed()
{
    if (updates_ > 0) return;
    // The small font follows the track font's face and colour, and adding the italic bit keeps a
    // bold style.
    smallFont_ = fields_.TrackFont;
    smallFont_.Size = 8;
    smallFont_.Style |= fsItalic;
    ++ChangeCount;
    // The three colour targets are filled before any handler runs, so a repaint started by OnApply
    // or OnChange sees the new look.
    ApplyToKit(fields_, KitLook());
    ApplyToCardPanels(fields_, CardPanelColors);
    if (GlobalColors) ApplyClipEditorColours(fields_, *GlobalColors);
    if (OnApply) OnApply();
    if (OnChange) OnChange();
}

void TSeqTheme::Assign(const ThemeFields& fields)
{
    fields_ = fields;
    Changed();
}

void TSeqTheme::ResetDefaults()
{
    BeginUpdate();
    fields_ = ThemeFields{};
    // The application-control defaults are the kit's own, as they are now.
    KitLook() = TKitLook();
    TakeFromKit(fields_, KitLook());
    InitCardPanelColors();
    TakeFromCardPanels(fields_, CardPanelColors);
    TakeClipEditorColours(fields_, TMirelColors());
    EndUpdate();
}

// Changes the version 1 colours except SelectionColor; font colours and application-control fields
// stay. The neutral amount depends on the mode: 100 for plain multiplying, 0 for the other three.
void TSeqTheme::AdjustBrightness(int32_t amount, bool multiply, bool weighted)
{
    BeginUpdate();
    for (const FieldEntry& e : Table()) {
        if (e.since != 1) continue;
        auto* m = std::get_if<TColor F::*>(&e.ref);
        if (!m || *m == &F::SelectionColor) continue;
        TColor& c = fields_.**m;
        const TColor rgb = ColorToRGB(c);
        // The mean of the channels as 0..1. Weighting by 1 - light moves dark colours more: for
        // grey 192 light is about 0.75, so an amount of 40 adds about 10, while black gets the
        // full 40. Weighted multiplying by 50 takes the same grey to about 216.
        const float light = float(GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb)) / 3.0f / 255.0f;
        auto ch = [&](uint8_t v) {
            const float x = float(v);
            if (!multiply) return Channel(x + (weighted ? (1.0f - light) * float(amount) : float(amount)));
            return Channel(weighted ? x * ((1.0f - light) * float(amount) / 100.0f + 1.0f)
                                    : x * float(amount) / 100.0f);
        };
        c = RGB(ch(GetRValue(rgb)), ch(GetGValue(rgb)), ch(GetBValue(rgb)));
    }
    EndUpdate();
}

int64_t TSeqTheme::ReadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    char tag[4] = {};
    if (s.Read(tag, 4) != 4 || std::string_view(tag, 4) != kTag) {
        s.SetPosition(start);
        return 0;
    }
    // Starting from the current fields lets an older chunk leave alone what it lacks: version 1
    // replaces the first 74 fields and keeps the rest. Working on a copy keeps a chunk that breaks
    // off halfway from showing.
    ThemeFields next = fields_;
    try {
        const int16_t version = ReadInt16(s);
        for (const FieldEntry& e : Table()) {
            if (e.since > version) continue;
            std::visit(Reader{s, next}, e.ref);
        }
    } catch (const EStreamError&) {
        s.SetPosition(start);
        throw EReadError("The theme is damaged: its fields end early");
    }
    Assign(next);
    return s.Position() - start;
}

// Writes the whole table whatever the since values are, so kSeqThemeVersion must be no lower than
// the highest of them. Otherwise ReadFromStream would skip a field that is in the bytes and
// misread those after it.
int64_t TSeqTheme::WriteToStream(TStream& s) const
{
    const int64_t start = s.Position();
    s.WriteBuffer(kTag.data(), 4);
    WriteInt16(s, kSeqThemeVersion);
    for (const FieldEntry& e : Table())
        std::visit(Writer{s, fields_}, e.ref);
    return s.Position() - start;
}

// Also returns 0 when the file cannot be read or does not begin with the tag; a damaged chunk
// throws, as ReadFromStream does.
int64_t TSeqTheme::LoadFromFile(const std::string& fileName)
{
    std::string content;
    if (!std::filesystem::exists(fileName) || !fnd::ReadWholeFile(fileName, content)) return 0;
    TMemoryStream s(std::vector<uint8_t>(content.begin(), content.end()));
    return ReadFromStream(s);
}

bool TSeqTheme::SaveToFile(const std::string& fileName) const
{
    TMemoryStream s;
    WriteToStream(s);
    return plat::WriteFileAtomically(fileName,
                                     std::string_view(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())));
}

} // namespace song
