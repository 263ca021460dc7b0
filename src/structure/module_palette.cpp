/*
 * Turns constant tables of captions, type ids and hints into a tree of menu items, and fills one
 * branch from folders on disk. BuildPaletteMenu adds items from top to bottom, so the order of its
 * calls is the order of the menu. AddCategory makes a submenu out of one table, and both it and
 * the library walk create their entries through AddItem. What an item's Tag means depends on the
 * click handler attached to it: a type id, a port size, a preset number, or -1 where the tag
 * carries nothing. No state is kept between calls, and folders that can't be read just yield fewer
 * entries.
 */
#include "structure/module_palette.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/path_lookup.h"

namespace {

// TypeId ends up as the Tag of the menu item, so the number has to stay with its row when rows are
// moved. Row order within a table is simply the order shown in the submenu.
struct PaletteRow {
    const char* Caption;
    int32_t TypeId;
    const char* Hint;
};

// Rows is a view and owns nothing. The temporary Category values built in BuildPaletteMenu work
// because the tables and string literals they point to live for the whole program.
struct Category {
    const char* Caption;
    const char* Hint;
    std::span<const PaletteRow> Rows;
};

constexpr PaletteRow kMath[] = {
    {"Constant", 28, "Define a Constant value signal"},
    {"Add", 30, "Add two or more signals"},
    {"Add2", 127, "Add two signals"},
    {"Divide", 31, "Divide a signal by another signal"},
    {"Multiply", 128, "Multiply 2 or more signals"},
    {"Multiply2", 27, "Multiply 2 signals"},
    {"Subtract", 32, "Subtract a signal from another signal"},
};
constexpr PaletteRow kArithmetic[] = {
    {"Abs", 46, "Absolute value - (eg abs(2) = 2 and abs(-2) = 2)"},
    {"Ceil", 42, "Calculate the Ceiling of a signal"},
    {"Exp", 129, "Calculate exponential of a signal"},
    {"Frac", 132, "Calculate the fractional part of a signal"},
    {"Floor", 41, "Calculate the Floor of a signal"},
    {"Log2", 47, "Log2"},
    {"Log10", 48, "Log10"},
    {"Ln", 130, "Calculate the natural log of a signal"},
    {"LogN", 131, "Calculate the log base N of a signal"},
    {"Power", 38, "Power Of X"},
    {"Round", 43, "Round a signal"},
    {"Square Root", 39, "Calculate the Square Root of a signal"},
};
constexpr PaletteRow kTrig[] = {
    {"Arccos", 45, "Arccos"},
    {"Arctan", 35, "Apply the Arctan function to a signal"},
    {"Cotan", 37, "Apply the Cotan function to a signal"},
    {"Cos", 34, "Cos"},
    {"Sin", 33, "Sin"},
    {"Tan", 36, "Apply the tan function to a signal"},
};
// Fader and Knob share type id 26, so the tag alone does not tell a click handler which of the two
// was picked.
constexpr PaletteRow kPanelControls[] = {
    {"Fader", 26, "Fader control"},   {"Knob", 26, "Knob control"},
    {"Switch", 29, "Switch control"}, {"MultiSwitch", 89, "Switch Control with multiple sections."},
    {"Label", 50, "Label control"},   {"Picture", 141, "Place pictures in panels"},
    {"Meter", 149, "VU meter"},
};
constexpr PaletteRow kMidi[] = {
    {"Gate", 54, "Get the Gate signal for a voice"},
    {"Note Pitch", 58, "Get the Midi Pitch of a voice"},
    {"Note Velocity", 55, "Get the Note Velocity"},
    {"Pitch Bend", 56, "Midi Pitch Bend"},
    {"Midi Controller", 57, "Access a midi Controller Value for a specified Midi Controller number"},
    {"RPN Controller", 59, "Access a RPN Controller"},
    {"NRPN Controller", 60, "Access a NRPN Controller"},
    {"Tick Length", 66, "Create a signal that is the Tick Length in milliseconds"},
    {"Beats Per Measure", 67, "Beats Per Measure of song at current position"},
    {"Beat Value", 68, "Beat Value of Bar at current position in song"},
    {"Samplerate", 69, "Samplerate of wave-out device of the synthesizer"},
    {"Tempo", 70, "Tempo at current position in song"},
};
constexpr PaletteRow kOscillators[] = {
    {"Ramp", 174, "Ramp oscillator"},
    {"Sine", 92, "Sine wave generator"},
    {"Parabola", 125, "Parabola generator - similar to sine"},
    {"SineFM", 106, "Sinewave generator with FM and sync"},
    {"Triangle", 163, "Triangle waveform generator"},
    {"TriangleFM", 107, "Triangle generator with FM and sync"},
    {"TrianglePW", 124, "Triangle waveform generation with adjustable pulsewidth"},
    {"Sawtooth", 126, "Sawtooth generator"},
    {"SawtoothAA", 122, "Antialiasing sawtooth oscillator"},
    {"SawtoothFM", 164, "Bandlimited Sawtooth generator with FM and sync"},
    {"Pulse", 123, "Square waveform generation with adjustable pulsewidth"},
    {"PulseFM", 165, "Pulse generator with FM and sync , as well as pulsewidth modulation"},
    {"Whitenoise", 93, "Whitenoise generator"},
    {"Noise2", 108, "Noise generation with frequency control"},
};
constexpr PaletteRow kEnvelopes[] = {
    {"Envelope", 173, "Multi section Envelope"},
    {"A", 62, "Attack Envelope"},
    {"AD", 63, "Attack,Decay Envelope"},
    {"ADR", 64, "Attack,Decay,Release Envelope"},
    {"ADSR", 65, "Attack,Decay,Sustain,Release Envelope"},
    {"DSR", 74, "Decay,Sustain,Release Envelope"},
    {"D", 76, "Decay Envelope"},
    {"DR", 75, "Decay,Release Envelope"},
    {"DBDR", 166, "Decay,Break,Decay and Release Envelope"},
};
constexpr PaletteRow kDelay[] = {
    {"Delay", 95, "Integer length delay in a tapped delay"},
    {"Comb", 10, "Comb filter delay"},
    {"Comb2", 159, "Alternative Comb Filter"},
    {"Allpass", 11, "Allpass Filter Delay line"},
    {"Allpass2", 158, "Alternative allpass filter"},
    {"Waveguide", 101, "Waveguide delay for physical modelling synthesis"},
    {"Waveguide2", 102, "Waveguide delay for physical modelling synthesis with probability factor"},
    {"FMWaveguide", 103, "Waveguide delay for physical modelling synthesis that includes modulation"},
    {"FMWaveguide2", 104, "Waveguide delay for physical modelling synthesis that includes modulation"},
};
constexpr PaletteRow kFilter[] = {
    {"24 DB Lowpass", 109, "24 DB Resonant Lowpass filter"},
    {"24 DB Highpass", 110, "24 DB Highpass filter"},
    {"24 DB Bandpass", 111, "24 DB Bandpass filter"},
    {"ButterworthLP", 142, "Butterworth lowpass resonant filter"},
    {"ButterworthHP", 143, "Butterworth highpass resonant filter"},
    {"Butterworth2LP", 144, "Butterworth lowpass filter"},
    {"Butterworth2HP", 145, "Butterworth highpass filter"},
    {"Butterworth2BP", 146, "Butterworth bandpass filter"},
    {"Butterworth2BR", 147, "Butterworth band release filter"},
    {"3BandEQ", 150, "3 Band Equalizer"},
};
constexpr PaletteRow kDistortion[] = {{"Distortion1", 88, "Distort a signal"}};
constexpr PaletteRow kUtilities[] = {
    {"Diatonic Tuner", 87, "Tune a pitch or signal diatonically or normally"},
    {"Frequency Slider", 78,
     "Slide from a start frequency to an end frequency over time , nice for kick drums and tom-toms"},
    {"One Sample Delay", 170, "Make one sample at a time style feedback"},
    {"Relay", 90, "Relay with multiple sections and controllable threshhold"},
    {"Smoother", 77, "Smooth a signal over time"},
    {"Undenormalize", 139, "Detect and zap denormal numbers"},
};
constexpr PaletteRow kVoices[] = {
    {"Voice Combiner", 61,
     "Combine a multi voice process into a single voice signal , you have to use this for synths with more than one "
     "voice"},
    {"Voice Reduction", 105, "Reduce CPU overload by using voice reduction ."},
};
constexpr PaletteRow kRootIO[] = {
    {"Plugin Input", 2, "Processor for plugin input, creates a new channel for the plugin input channels"},
    {"Plugin Output", 1, "Processor for plugin output, creates a new channel for the plugin output channels"},
};
// These ids differ from the root pair: input and output are 4 and 3 here, against 2 and 1 in
// kRootIO. BuildPaletteMenu shows just one of the two tables.
constexpr PaletteRow kNestedIO[] = {
    {"Processor Input", 4, "Processor for Processor input, creates a new input"},
    {"Processor Output", 3, "Processor for Processor output, creates a new output"},
};
constexpr PaletteRow kCustom[] = {
    {"Custom Processor", 25, "Design Custom Signal Processors that can be re-used in multiple designs"}};

constexpr Category kMathSubmenus[] = {
    {"Arithmetic", "Arithmetic functions", kArithmetic},
    {"Trig", "Trigonometry functions", kTrig},
};
constexpr Category kEffectSubmenus[] = {
    {"Delay", "Delay Effects", kDelay},
    {"Filter", "Filter Effects", kFilter},
    {"Distortion", "Distortion Effects", kDistortion},
};

// Ownership of the new item moves into Menu; the pointer handed back is there for hanging child
// items on it. Without a Click argument the item gets an empty handler, as submenu headers and
// separators do.
TMenuItemModel* AddItem(TMenuItemModel& Menu, const std::string& Caption, int32_t Tag, const std::string& Hint,
                        const TMenuItemModel::TClick& Click = {})
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = Caption;
    item->Tag = Tag;
    item->Hint = Hint;
    item->OnClick = Click;
    return Menu.Add(std::move(item));
}

// Click goes to the rows only. The header itself has no handler and a tag of -1, so it can't be
// taken for a module type.
TMenuItemModel* AddCategory(TMenuItemModel& Menu, const Category& C, const TMenuItemModel::TClick& Click)
{
    TMenuItemModel* sub = AddItem(Menu, C.Caption, -1, C.Hint);
    for (const PaletteRow& r : C.Rows)
        AddItem(*sub, r.Caption, r.TypeId, r.Hint, Click);
    return sub;
}

} // namespace

namespace sct {

// Returns bare file names without the folder. The error_code overloads keep a missing or
// unreadable folder from throwing: the loop ends at once and the list is empty, or holds what was
// read before the error.
std::vector<std::string> CollectModuleFiles(const std::string& Folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // If the type can't be determined this yields false, so the entry is still judged by its
        // name below.
        if (it->is_directory(kind)) continue;
        const std::string name = it->path().filename().string();
        if (fnd::TrimBlanks(name).empty()) continue;
        // A file named just ".sci" is left out, because std::filesystem treats a leading dot as
        // part of the stem and reports an empty extension.
        if (fnd::EqualNoCase(it->path().extension().string(), ".sci")) names.push_back(name);
    }
    // Plain byte order puts capitals first: "Zap.sci" comes before "alpha.sci".
    std::sort(names.begin(), names.end());
    return names;
}

bool BuildLibraryMenu(TMenuItemModel& Menu, const std::string& Folder, const TMenuItemModel::TClick& Click)
{
    // Menu may already hold items, so the result compares against this starting count and not
    // against zero.
    const size_t before = Menu.Items.size();
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind)) folders.push_back(it->path());
    }
    // Directory listings come in no defined order; name order keeps the menu stable.
    std::sort(folders.begin(), folders.end());
    for (const auto& f : folders) {
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = f.filename().string();
        sub->Tag = -1;
        // The submenu is filled before it is attached. A folder with no module file at any depth
        // returns false and its submenu is destroyed here, so no empty branches appear. With
        // A/B/Lead.sci, B gains an item, so A does too, and both stay.
        if (BuildLibraryMenu(*sub, f.string(), Click)) Menu.Add(std::move(sub));
    }
    // The full path travels in Hint, while the caption is the name without extension: "Lead.sci"
    // in folder "X" gives caption "Lead" and hint "X/Lead.sci". The tag 1 is the same for each
    // file and is no palette type id, since these items go to a different handler.
    for (const std::string& name : CollectModuleFiles(Folder))
        AddItem(Menu, std::filesystem::path(name).stem().string(), 1, Folder + "/" + name, Click);
    return Menu.Items.size() > before;
}

// The subfolder is appended directly, so DataFolder has to end with a separator.
std::string ModuleLibraryFolder() { return plat::FindPathNoCase(DataFolder + "Synth/Designs"); }

void BuildPaletteMenu(TMenuItemModel& Menu, bool Root, const std::string& LibraryFolder, const PaletteHandlers& H)
{
    // The returned submenu is kept so that the Arithmetic and Trig submenus can be added below the
    // plain Math rows.
    TMenuItemModel* math =
        AddCategory(Menu, {"Math", "Math functions which can be applied to signals", kMath}, H.Palette);
    for (const Category& c : kMathSubmenus)
        AddCategory(*math, c, H.Palette);
    AddCategory(Menu, {"Panel Controls", "Panel Control Objects like faders and switches", kPanelControls}, H.Palette);
    AddCategory(Menu, {"Midi", "Midi Signal Processors", kMidi}, H.Palette);
    AddCategory(Menu, {"Oscillators", "Oscillator Processors", kOscillators}, H.Palette);
    AddCategory(Menu, {"Envelopes", "Envelope Processors", kEnvelopes}, H.Palette);
    TMenuItemModel* effects = AddItem(Menu, "Effects", -1, "Effects for modifying signals");
    for (const Category& c : kEffectSubmenus)
        AddCategory(*effects, c, H.Palette);
    AddCategory(Menu, {"Utilities", "Utility controls for conversions etc ...", kUtilities}, H.Palette);
    AddCategory(Menu, {"Voices", "Voice controllers", kVoices}, H.Palette);
    // The explicit span gives both branches one type that carries its length. Arrays of different
    // lengths would otherwise decay to plain pointers, so either table can grow on its own.
    AddCategory(Menu, {"IO", "Input/Output", Root ? std::span<const PaletteRow>(kRootIO) : kNestedIO}, H.Palette);
    AddItem(Menu, "-", -1, "");
    AddCategory(Menu, {"Custom", "", kCustom}, H.Palette);
    TMenuItemModel* library = AddItem(Menu, "Library", -1, "");
    // An empty name or a path that is no directory leaves the Library submenu in place without
    // entries; the error_code overload keeps the check from throwing.
    std::error_code ec;
    if (!LibraryFolder.empty() && std::filesystem::is_directory(LibraryFolder, ec))
        BuildLibraryMenu(*library, LibraryFolder, H.Library);
    AddItem(Menu, "Open...", -1, "Open a custom Modulith Module and use it like a normal signal processor", H.Open);
    AddItem(Menu, "-", -1, "");

    TMenuItemModel* options = AddItem(Menu, "Options", -1, "");
    TMenuItemModel* size = AddItem(*options, "IOSIZE", -1, "Size of connection points");
    // The three sizes share one handler, which can tell them apart by the tag: 5, 8 or 11.
    AddItem(*size, "Small", 5, "", H.PortSize);
    AddItem(*size, "Medium", 8, "", H.PortSize);
    AddItem(*size, "Big", 11, "", H.PortSize);
    AddItem(*options, "Colors", -1, "", H.Colours);
    // Tags run from 1 to 4 and match the number in the caption, so they are not zero-based.
    for (int32_t preset = 1; preset <= 4; ++preset)
        AddItem(*options, "Default Colors " + std::to_string(preset), preset, "", H.ColourPreset);

    TMenuItemModel* edit = AddItem(Menu, "Edit", -1, "");
    AddItem(*edit, "Copy", -1, "", H.Copy);
    AddItem(*edit, "Paste", -1, "", H.Paste);
    AddItem(*edit, "Delete", -1, "", H.Delete);
    AddItem(*edit, "-", -1, "");
    AddItem(*edit, "Clear Descriptions", -1, "Clear unwanted description text from all processors",
            H.ClearDescriptions);
}

} // namespace sct
