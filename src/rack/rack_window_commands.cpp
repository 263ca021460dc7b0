/*
 * Builds the rack window's menus as item models and carries out what their items ask of the rack.
 * The build functions clear the model they are given before filling it, so building again does not
 * double items. RackWindowCommands works on one rack held by reference and keeps one placement: a
 * right-click sets it, and the native, file and browse commands all end in AddCardByLibrary, which
 * creates the card there. Changes to the song are reported through Modified. The factory bank run
 * walks a finished menu and makes, writes and removes one card per leaf.
 */
#include "rack/rack_window_commands.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "audiofiles/audio_files_history.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "plugins/vst_files.h"
#include "rack/card_registry.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "structure/design_card_factory.h"

namespace rack {

namespace {

// The views point at string literals, so the table owns nothing. Row order is menu order, and a
// group appears where its first available card stands. An empty Path puts the card directly into
// the "Native" menu.
struct NativeItem {
    std::string_view Path; // submenus below "Native", separated by '/'
    std::string_view Caption;
};

// Where each built-in card sits in the "Native" menu.
constexpr NativeItem kNativeMenu[] = {
    {"Synths/Audio", "Audiocard"},
    {"Synths/Audio", "SoundIn"},
    {"Synths/Audio", "Audio Channel"},
    {"Synths/Drum", "Melodrum"},
    {"Synths/Drum", "Wavedrum"},
    {"Synths/Drum", "Hi-Hat"},
    {"Synths/Drum", "DUrezAvida"},
    {"Synths/Drum", "MonoKick"},
    {"Synths/Drum", "MonoNoise"},
    {"Synths/Drum", "MonoNoise2"},
    {"Synths/FM", "EFM1"},
    {"Synths/FM", "EFM2"},
    {"Synths/FM", "EFM3"},
    {"Synths/FM", "FMSynth"},
    {"Synths/FM", "QVFMSynth"},
    {"Synths/FM", "QVFMSynth2"},
    {"Synths/FM", "SPFMSynth6"},
    {"Synths/FM", "MonoFM"},
    {"Synths/FM", "CobaltFM"},
    {"Synths/FM", "VURorar"},
    {"Synths/Models/String", "Plucked"},
    {"Synths/Models/String", "StifKarp"},
    {"Synths/Models/String", "VStringSynth"},
    {"Synths/Models/String", "MultiString"},
    {"Synths/Models/String", "Sitar"},
    {"Synths/Models/String", "Bowed"},
    {"Synths/Models/String", "Mesh2D"},
    {"Synths/Models/String", "BandedWG"},
    {"Synths/Models/String", "Modalbar"},
    {"Synths/Models/Wind", "Clarinet"},
    {"Synths/Models/Wind", "Flute"},
    {"Synths/Models/Wind", "Brass"},
    {"Synths/Models/Wind", "BlowHole"},
    {"Synths/Models/Wind", "Saxofony"},
    {"Synths/Models/Wind", "Bottle"},
    {"Synths/Models/Wind", "Tube"},
    {"Synths/Models/STK", "Wurlitzer"},
    {"Synths/Models/STK", "RhodesFM"},
    {"Synths/Models/STK", "FMVoices"},
    {"Synths/Models/STK", "FeedbackFM"},
    {"Synths/Models/STK", "FMFlute"},
    {"Synths/Models/STK", "HammondFM"},
    {"Synths/Models/STK", "FMBells"},
    {"Synths/Models/STK", "Shakers"},
    {"Synths/Sampler", "Sampler1"},
    {"Synths/Sampler", "Sampler2"},
    {"Synths/Sampler", "WaveSynth"},
    {"Synths/Sampler", "Mirage"},
    {"Synths/Synth", "RX451"},
    {"Synths/Synth", "RX862"},
    {"Synths/Synth", "Velmora"},
    {"Synths/Synth", "Velmora20"},
    {"Synths/Synth", "Timbrel"},
    {"Synths/Synth", "Timbrel2"},
    {"Synths/Synth", "Kestrel2"},
    {"Synths/Synth", "Universal"},
    {"Synths/Synth", "BSynth"},
    {"Synths/Synth", "MonoSynth"},
    {"Synths/Synth", "ZRPSynth1"},
    {"Synths/Synth", "ZRPSynth2"},
    {"Synths/Synth", "ZRPSynth3"},
    {"Synths/Synth", "ZRPSynth6"},
    {"Synths/Synth", "SPSynth3"},
    {"Synths/Synth", "VadeDadiv"},
    {"Synths/Synth", "Solano1"},
    {"Synths/Synth", "Solano2"},
    {"Synths/Synth", "Solano3"},
    {"Synths/Synth", "Solano6"},
    {"Synths/Synth", "Sablet"},
    {"Synths/Synth", "Grendel"},
    {"Synths/Synth", "HSynth2"},
    {"Effects/Chrs/Flange", "Chorus"},
    {"Effects/Chrs/Flange", "Chorus2"},
    {"Effects/Chrs/Flange", "Chorus3"},
    {"Effects/Chrs/Flange", "ChorusX"},
    {"Effects/Chrs/Flange", "Flanger"},
    {"Effects/Chrs/Flange", "Flanger2"},
    {"Effects/Chrs/Flange", "Flanger3"},
    {"Effects/Chrs/Flange", "Phaser"},
    {"Effects/Chrs/Flange", "PhaserX"},
    {"Effects/Chrs/Flange", "PanMod"},
    {"Effects/Chrs/Flange", "AmpMod"},
    {"Effects/Convolution", "Convolution"},
    {"Effects/Delay", "Delay"},
    {"Effects/Delay", "Universal Delay"},
    {"Effects/Delay", "4TapDelay"},
    {"Effects/Delay", "EchoDelay"},
    {"Effects/Delay", "MultiDelay"},
    {"Effects/Distortion", "Distortion"},
    {"Effects/Distortion", "Distortion2"},
    {"Effects/Distortion", "CDistortion"},
    {"Effects/Distortion", "MultiShaper"},
    {"Effects/Filter", "AnalogFilter"},
    {"Effects/Filter", "BWFilter"},
    {"Effects/Filter", "MultiFilter"},
    {"Effects/Filter", "RezFilter1"},
    {"Effects/Filter", "RezFilter2"},
    {"Effects/Filter", "RezFilter3"},
    {"Effects/Filter", "3BandEQ"},
    {"Effects/Filter", "5BandEQ"},
    {"Effects/Filter", "16BandEQ"},
    {"Effects/Filter", "Universal FFT"},
    {"Effects/Pitch", "PitchShift"},
    {"Effects/Pitch", "PitchShift2"},
    {"Effects/Pitch", "Pitchscale"},
    {"Effects/Pitch", "Shift"},
    {"Effects/Reverb", "Reverb"},
    {"Effects/Reverb", "Reverb2"},
    {"Effects/Reverb", "ReverbX"},
    {"Effects/Reverb", "XVerb"},
    {"Effects/Reverb", "ModVerb"},
    {"Effects/Reverb", "Freeverb"},
    {"Effects/Reverb", "QVReverb"},
    {"Effects/Reverb", "PRCRev"},
    {"Effects/Reverb", "NRev"},
    {"Effects/Reverb", "Surround"},
    {"Effects/Util", "Universal FX"},
    {"Effects/Util", "Multiplexer"},
    {"Effects/Vocoder", "Vocoder"},
    {"Effects/Vocoder", "16bandVocoder"},
    {"Effects/Vocoder", "EQVocoder"},
    {"MIDI", "MIDI Mod"},
    {"MIDI", "MIDI Riff"},
    {"MIDI", "MIDI Arp"},
    {"MIDI", "MIDI Key Split"},
    {"MIDI", "MIDI Channel Split"},
    {"MIDI", "MIDI Router"},
    {"MIDI", "MIDI In"},
    {"MIDI", "Arpeggiator"},
    {"", "Designer"},
};

// The hints of the groups that have one.
constexpr std::pair<std::string_view, std::string_view> kGroupHints[] = {
    {"Models", "Modeled Instruments"},
    {"Chrs/Flange", "Chorus and flanger effects"},
    {"Convolution", "Convolution effects"},
    {"Delay", "Delay effects"},
    {"Distortion", "Distortion effects"},
    {"Filter", "Filter effects"},
    {"Pitch", "Pitch effects"},
    {"Reverb", "Reverb effects"},
    {"Util", "Utility effects"},
    {"Vocoder", "Vocoder effects"},
};

// Columns of a design menu start anew after this many items.
constexpr size_t kDesignsPerColumn = 26;
// Kept in lower case because HasDesignExtension lowers a name's ending before comparing. Its four
// characters are also counted by hand there and where BuildDesignMenu cuts the caption, so a
// longer extension needs changes in all three places.
constexpr const char* kDesignExtension = ".scd";
// Where the factory bank run puts its temporary cards; the user's kept placement is not touched by
// it.
constexpr TPoint kFactoryBankPlace{10, 10};

// The group names of a path; "Chrs/Flange" is one group although it holds the separator.
std::vector<std::string> PathGroups(std::string_view Path)
{
    // "Effects/Chrs/Flange" gives "Effects" and "Chrs/Flange"; an empty path gives no groups, so
    // its card stays at the top.
    std::vector<std::string> groups;
    while (!Path.empty()) {
        size_t cut = Path.find('/');
        // For "Chrs/Flange" the first cut is 4; the search goes on from 5, finds no further
        // separator and takes the whole rest as one group.
        if (Path.substr(0, cut).starts_with("Chrs")) cut = Path.find('/', cut + 1);
        groups.emplace_back(Path.substr(0, cut));
        // The last group needs its own case: npos + 1 wraps to 0, which would keep the same path
        // and loop forever.
        Path = cut == std::string_view::npos ? std::string_view{} : Path.substr(cut + 1);
    }
    return groups;
}

// Finds the group's submenu or adds it, so rows sharing a path share one menu. An item that has a
// click is a leaf and is passed over even when its caption matches.
TMenuItemModel& SubMenu(TMenuItemModel& Parent, const std::string& Caption)
{
    for (auto& item : Parent.Items)
        if (item->Caption == Caption && !item->OnClick) return *item;
    auto sub = std::make_unique<TMenuItemModel>();
    sub->Caption = Caption;
    // Matched by the group's own name, not by its full path; a group without a row keeps its hint
    // unset.
    for (const auto& [group, hint] : kGroupHints)
        if (group == Caption) sub->Hint = std::string(hint);
    return *Parent.Add(std::move(sub));
}

std::string LastPathComponent(std::string Folder)
{
    // Without this, "/home/designs/" would end in an empty name instead of "designs". A path of
    // separators alone still gives an empty one.
    while (!Folder.empty() && (Folder.back() == '/' || Folder.back() == '\\'))
        Folder.pop_back();
    std::string name =
        Folder.substr(Folder.find_last_of("/\\") == std::string::npos ? 0 : Folder.find_last_of("/\\") + 1);
    // One closing dot is dropped as well: "designs." becomes "designs".
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

bool HasDesignExtension(const std::string& Name)
{
    // A file called just ".scd" is refused too, as its caption would be empty.
    if (Name.size() <= 4) return false;
    std::string ext = Name.substr(Name.size() - 4);
    // The parameter is unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold in non-ASCII names. "Lead.SCD" passes this way.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == kDesignExtension;
}

// Every leaf of the tree, depth first, while Visit returns true.
template <class F> bool WalkLeaves(const TMenuItemModel& Item, F&& Visit)
{
    // A disabled item hides its whole branch from the walk. Items with neither children nor a
    // click, such as separators, are passed over without a visit.
    for (const auto& child : Item.Items) {
        if (!child->Enabled) continue;
        if (child->Items.empty()) {
            if (child->OnClick && !Visit(*child)) return false;
        } else if (!WalkLeaves(*child, Visit)) {
            // A false from Visit is handed up through every level, so it ends the whole walk and
            // not just this submenu.
            return false;
        }
    }
    return true;
}

} // namespace

// Every ampersand goes, so a doubled one that stands for a literal "&" is lost as well.
std::string WithoutAmpersands(std::string Text)
{
    std::erase(Text, '&');
    return Text;
}

std::string NativeLibraryName(const std::string& Caption)
{
    // The lookup writes into this string, which starts empty; callers test it for emptiness to see
    // whether a card was found.
    std::string library;
    GetInternalPluginLib(WithoutAmpersands(Caption), library);
    return library;
}

} // namespace rack

std::string TSynth::LibraryNameOfMenu(const std::string& Caption) { return rack::NativeLibraryName(Caption); }

namespace rack {

// A registry row alone is not enough: a row without a factory counts as unavailable, and an empty
// library name is not looked up.
bool NativeCardAvailable(const std::string& Caption)
{
    const std::string library = NativeLibraryName(Caption);
    const RegistryRow* row = library.empty() ? nullptr : FindRegistryRow(library);
    return row && row->Factory;
}

void BuildNativeMenu(TMenuItemModel& Native, const TMenuItemModel::TClick& Click)
{
    Native.Clear();
    Native.Hint = "Tolvane Plugins";
    for (const NativeItem& row : kNativeMenu) {
        const std::string caption(row.Caption);
        // Checked before any group is made, so a group whose cards are all unavailable never
        // appears as an empty submenu.
        if (!NativeCardAvailable(caption)) continue;
        TMenuItemModel* menu = &Native;
        // Goes one level down per group. For "Synths/Drum" the menu moves from Native to "Synths"
        // to "Drum", and the leaf is added there.
        for (const std::string& group : PathGroups(row.Path))
            menu = &SubMenu(*menu, group);
        auto leaf = std::make_unique<TMenuItemModel>();
        leaf->Caption = caption;
        leaf->Tag = kNativeItemTag;
        leaf->OnClick = Click;
        menu->Add(std::move(leaf));
    }
}

void BuildVstMenu(TMenuItemModel& Vst, const std::vector<std::string>& Folders, const TMenuItemModel::TClick& Click)
{
    Vst.Clear();
    Vst.Caption = "VST";
    Vst.Hint = "VST";
    // The application lists the libraries of its VST search paths; these folders stand for them.
    TPaths* paths = GlobalPaths();
    // A copy, not a reference: the application's own list is overwritten with Folders while
    // BuildPluginMenus reads it, and is put back from here afterwards.
    std::vector<std::string> saved;
    if (paths && paths->GetList(TPaths::kVstKind)) {
        saved = *paths->GetList(TPaths::kVstKind);
        *paths->GetList(TPaths::kVstKind) = Folders;
        TCustomQVApplication().BuildPluginMenus(Vst, Click);
        *paths->GetList(TPaths::kVstKind) = saved;
    }
    // Only clickable items directly in this menu get the tag; those inside submenus keep what
    // BuildPluginMenus gave them.
    for (auto& item : Vst.Items)
        if (item->OnClick) item->Tag = kVstItemTag;
    // Tested on the finished menu, so the explaining item covers both a search that found nothing
    // and a missing path list.
    if (Vst.Items.empty()) {
        auto none = std::make_unique<TMenuItemModel>();
        none->Caption = kNoVstText;
        // This item shows the advice itself and does not use the caller's click, which would look
        // for a library to load.
        none->OnClick = [](const TMenuItemModel&) { ShowInfoMessage(kVstPathsInfo); };
        Vst.Add(std::move(none));
    }
}

void BuildDesignMenu(TMenuItemModel& Menu, const std::vector<std::string>& Folders, int32_t Tag,
                     const TMenuItemModel::TClick& Click)
{
    namespace fs = std::filesystem;
    Menu.Clear();
    // The tag chooses the wording of the hint and is copied to each leaf; any tag but
    // kDesignEffectTag gets the instrument texts.
    const bool effects = Tag == kDesignEffectTag;
    Menu.Hint = Folders.empty()
                    ? (effects ? "No paths defined for Modulith Effects . Define paths in Application Options."
                               : "No paths defined for Modulith Instruments . Define paths in Application "
                                 "Options.")
                    : (effects ? "Load a Modulith Effect" : "Load a Modulith instrument");
    for (const std::string& folder : Folders) {
        std::vector<std::string> names;
        // With the error code the directory calls report a missing or unreadable folder instead of
        // throwing. Such a folder yields no names and gets no submenu.
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error) && HasDesignExtension(it->path().filename().string()))
                names.push_back(it->path().filename().string());
        if (names.empty()) continue;
        // Directory order is unspecified, so sorting keeps the menu stable. The comparison is by
        // character code: "Zap" comes before "bass".
        std::sort(names.begin(), names.end());
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = LastPathComponent(folder);
        sub->Hint = folder;
        for (size_t i = 0; i < names.size(); ++i) {
            auto leaf = std::make_unique<TMenuItemModel>();
            leaf->Caption = names[i].substr(0, names[i].size() - 4);
            // The caption has lost folder and extension, so the full path of the design travels in
            // the hint.
            leaf->Hint = (fs::path(folder) / names[i]).string();
            leaf->Tag = Tag;
            // With 26 per column the breaks fall on indexes 26, 52 and so on; index 0 is left out
            // because it starts the first column anyway.
            leaf->Break = i > 0 && i % kDesignsPerColumn == 0;
            leaf->OnClick = Click;
            sub->Add(std::move(leaf));
        }
        Menu.Add(std::move(sub));
    }
}

// Caption, hint and tag are taken over from the history entries. An empty history file name is not
// looked up and leaves the menu empty, so the result is false.
bool BuildRecentPluginMenu(TMenuItemModel& Recent, const std::string& HistoryFile, const TMenuItemModel::TClick& Click)
{
    Recent.Clear();
    if (!HistoryFile.empty())
        for (const files::HistoryMenuItem& entry : FillFileHistoryMenu(HistoryFile)) {
            auto item = std::make_unique<TMenuItemModel>();
            item->Caption = entry.Caption;
            item->Hint = entry.Hint;
            item->Tag = entry.Tag;
            item->OnClick = Click;
            Recent.Add(std::move(item));
        }
    return !Recent.Items.empty();
}

void BuildOptionsMenu(TMenuItemModel& Options, TSynth& Rack)
{
    struct Row {
        const char* Caption;
        const char* Section;
        const char* Key;
    };
    // The rows hold pointers to literals, which outlive this function; that lets each click
    // handler keep a copy of its row.
    constexpr Row kRows[] = {
        {"Create Tracks For New Synths", kSynthSection, "MAINAUTOCREATETRACKS"},
        {"Show Track Create Dialog Every Time", "NEWPLUGINTRACKSDLG", "SHOWEVERYTIME"},
        {"Confirm When Deleting A Plugin", kSynthSection, "CONFIRMPLUGDELETE"},
        {"Connect Synths To Master", "NEWPLUGINS", "AUTOCONNECT"},
        {"Auto Number Plugin Captions", kSynthSection, "AUTONUMBERPLUGCAPS"},
    };
    Options.Clear();
    Options.Caption = "Options";
    for (const Row& row : kRows) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = row.Caption;
        // Compared as a string_view because comparing two char pointers would compare addresses,
        // not text.
        const bool tracks = row.Key == std::string_view("MAINAUTOCREATETRACKS");
        // Track creation shows the rack's own flag; the others read their setting and count as on
        // while nothing is stored.
        item->Checked = tracks ? Rack.CreateTracks : IniReadBool(row.Section, row.Key, true);
        // The handler keeps the rack by reference, so the rack must outlive the menu. The row is
        // copied because the loop's variable is gone by the time of a click.
        item->OnClick = [&Rack, row, tracks](const TMenuItemModel& Item) {
            // Each stores the inverse of the check it showed.
            IniWriteBool(row.Section, row.Key, !Item.Checked);
            if (tracks) Rack.SetCreateTracks(!Item.Checked);
        };
        Options.Add(std::move(item));
    }
}

// The items get no click here. A mode item is known by its tag; the exclude and transpose items
// set none and are known by their caption constants.
void BuildRoutingMenu(TMenuItemModel& Menu, int32_t Mode, bool ExcludeEffects)
{
    Menu.Clear();
    struct Row {
        const char* Caption;
        int32_t Tag;
    };
    constexpr Row kRows[] = {{"MIDI Auto", kMidiAuto},
                             {"MIDI to tracks by channel", kTracksByChannel},
                             {"MIDI to plugins by channel", kPluginsByChannel},
                             {"MIDI to active plugin", kActivePlugin}};
    for (const Row& row : kRows) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = row.Caption;
        item->Tag = row.Tag;
        // Mode 2 checks only "MIDI to active plugin"; a mode outside 0..3 checks nothing.
        item->Checked = row.Tag == Mode;
        Menu.Add(std::move(item));
    }
    auto separator = std::make_unique<TMenuItemModel>();
    separator->Caption = "-";
    Menu.Add(std::move(separator));
    auto exclude = std::make_unique<TMenuItemModel>();
    exclude->Caption = kExcludeEffectsItem;
    exclude->Checked = ExcludeEffects;
    Menu.Add(std::move(exclude));
    auto second = std::make_unique<TMenuItemModel>();
    second->Caption = "-";
    Menu.Add(std::move(second));
    auto transpose = std::make_unique<TMenuItemModel>();
    transpose->Caption = kResetTransposeItem;
    Menu.Add(std::move(transpose));
}

void MarkRackEdited(TSynth& Rack)
{
    Rack.SetRackModified(true);
    if (Rack.Sequencer) Rack.Sequencer->Modified = true;
}

// Keeps a reference only, so the rack must outlive this object.
RackWindowCommands::RackWindowCommands(TSynth& Rack) : rack_(Rack) {}

void RackWindowCommands::Modified()
{
    // Without a handler this does nothing; the rack's own modified flag is not set here.
    if (MarkSongModified) MarkSongModified();
}

void RackWindowCommands::RememberPlacement(int32_t X, int32_t Y, int32_t ScrollLeft, int32_t ScrollTop)
{
    // A click at 120, 40 with the area scrolled 300 to the right is kept as 420, 40. The point
    // stays until the next call, so cards added in a row land on the same spot.
    placement_ = {X + ScrollLeft, Y + ScrollTop};
}

bool RackWindowCommands::AddCardByLibrary(const std::string& LibraryName)
{
    if (LibraryName.empty()) return false;
    // CreateCard takes the top before the id and the left after it; mind the order, as both are
    // plain integers.
    const bool made = rack_.CreateCard(LibraryName, placement_.Y, true, rack_.NextFreeCardId(), placement_.X);
    if (made) Modified();
    rack_.PostRackRefresh();
    return made;
}

bool RackWindowCommands::AddPluginFile(const std::string& Path)
{
    if (Path.empty()) return false;
    // Done before the card is made, so a file that fails to load is still in the history.
    if (!VSTHistoryFile.empty()) AddFileToHistory(Path, VSTHistoryFile);
    return AddCardByLibrary(Path);
}

bool RackWindowCommands::BrowsePlugin()
{
    plat::FileDialogOptions o;
    o.title = "Open Plugin...";
    o.defaultExt = "so";
    o.filter = "VST Plugin Files(*.so)|*.so|Modulith Plugins(*.scd)|*.scd";
    o.mustExist = true;
    o.initialDir = IniReadStr("PATHS", "BROWSEVSTPLUGINPATH", PluginsFolder);
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return false;
    // Stored only after a choice, so cancelling keeps the old folder; a file that then fails to
    // load still moves it.
    IniWriteStr("PATHS", "BROWSEVSTPLUGINPATH", fnd::ExtractFilePath(file));
    return AddPluginFile(file);
}

bool RackWindowCommands::AddNativeCard(const std::string& Caption)
{
    const std::string library = NativeLibraryName(Caption);
    // Read before the card exists: AddCardByLibrary asks for the next free id again and gets the
    // same one as long as nothing is added between. Asked afterwards, it would no longer name the
    // new card.
    const int32_t id = rack_.NextFreeCardId();
    if (!AddCardByLibrary(library)) return false;
    // A new design card is made to be designed: its designer opens at once.
    if (library == kDesignLibraryName)
        if (const TRizudUdivRecord* record = rack_.GetCardRecordById(id); record && record->Card())
            sct::OpenNewDesign(*record->Card());
    return true;
}

bool RackWindowCommands::EditingAllowed() const
{
    // A set handler decides alone and the song is not asked. With neither a handler nor a
    // sequencer, editing is allowed.
    if (EditAllowed) return EditAllowed();
    // The linked song refuses, with its message, while it plays, syncs or records.
    return !rack_.Sequencer || CheckStoppedEditAllowed(*rack_.Sequencer);
}

bool RackWindowCommands::DeleteCard(int32_t Id)
{
    // The master cannot go: no question for it.
    const TRizudUdivRecord* record = rack_.GetCardRecordById(Id);
    if (!record || record == rack_.MasterRecord) return false;
    // The question is skipped when the setting is off; with nothing stored it is asked.
    if (IniReadBool(kSynthSection, "CONFIRMPLUGDELETE", true) && !ConfirmYesNo("Delete plugin?")) return false;
    const bool removed = rack_.RemoveCard(Id);
    if (removed) {
        Modified();
        rack_.RefreshRack();
    }
    return removed;
}

bool RackWindowCommands::ClearPlugins()
{
    // The edit check comes first, so a refused edit never shows the question.
    if (!EditingAllowed() || !ConfirmYesNo("Clear synth ?")) return false;
    // Blocks play on: each card leaves the rack in a short step under the rack lock and is
    // freed after it.
    for (int32_t i = rack_.Cards.Count() - 1; i >= 0; --i) {
        const TRizudUdivRecord* record = rack_.Cards.RecordAt(i);
        // The master is told by its record's address. Records without a card are left in place
        // too.
        if (record == rack_.MasterRecord || !record->Card()) continue;
        // Going from the last index down keeps the remaining ones valid: with the master at 0 and
        // cards at 1 to 3, the steps remove 3, 2 and 1.
        rack_.RemoveCard(record->Card()->PortNumber);
    }
    Modified();
    rack_.PostRackRefresh();
    return true;
}

bool RackWindowCommands::ForEveryCardAfter(const std::string& Question, const std::function<void(TDSPPLuginX&)>& Act)
{
    // Asked before the lock is taken, because a dialog waiting for an answer would otherwise hold
    // up everything that needs the lock.
    if (!ConfirmYesNo(Question)) return false;
    {
        // The inner block ends the lock before Modified, so the song handler runs outside it. Act
        // runs inside it for every card and should be short.
        std::lock_guard lock(GlobalSection);
        for (int32_t i = 0; i < rack_.Cards.Count(); ++i)
            if (TDSPPLuginX* card = rack_.Cards.RecordAt(i)->Card()) Act(*card);
    }
    Modified();
    return true;
}

bool RackWindowCommands::ClearAllSubPresets()
{
    return ForEveryCardAfter("Clear all the sub-presets from these loaded plugins?",
                             [](TDSPPLuginX& Card) { Card.ClearAllSubPresets(); });
}

bool RackWindowCommands::ResetAllControllerMaps()
{
    return ForEveryCardAfter("Reset \"controller to parameter\" maps for all the plugins?",
                             [](TDSPPLuginX& Card) { Card.ResetControllerMap(); });
}

void RackWindowCommands::ReplaceCard(int32_t Id)
{
    // The dialog offers Menus as it stands at this moment, so the window has to fill it
    // beforehand; the insert and clone commands rely on the same.
    rack_.ReplaceCard(Id, Menus);
    Exchanged();
}

void RackWindowCommands::InsertCardBefore(int32_t Id)
{
    rack_.InsertCardBefore(Id, Menus);
    Exchanged();
}

void RackWindowCommands::CloneCard(int32_t Id)
{
    rack_.CloneCard(Id, Menus);
    Exchanged();
}

void RackWindowCommands::Exchanged()
{
    Modified();
    rack_.RefreshRack();
}

int32_t RackWindowCommands::RecreateAllFactoryBanks(const TMenuItemModel& Native)
{
    int32_t written = 0;
    // Kept so that the flag can be set back after the walk, which also happens when the walk stops
    // early.
    const bool createTracks = rack_.CreateTracks;
    rack_.SetCreateTracks(false);
    WalkLeaves(Native, [&](const TMenuItemModel& Item) {
        const std::string caption = WithoutAmpersands(Item.Caption);
        std::string lower = caption;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Written before the card is made, so the setting names the item being tried and not the
        // last one that succeeded.
        IniWriteStr("RECREATINGFB", "LASTTRIED", lower == "midi router" ? "helloX" : caption);
        const std::string library = NativeLibraryName(caption);
        if (library.empty()) {
            ShowErrorMessage("No plugin library for " + caption);
            // A caption without a library ends the whole run, whereas a card that cannot be made
            // or written is reported and the walk goes on.
            return false;
        }
        // The rack makes the card where no block reaches it and locks only to put it in.
        bool ok = rack_.CreateCard(library, kFactoryBankPlace.Y, true, rack_.NextFreeCardId(), kFactoryBankPlace.X);
        // Read only after a success; otherwise LastAdded could still name an earlier card.
        TRizudUdivRecord* record = ok ? rack_.LastAdded : nullptr;
        TDSPPLuginX* card = record ? record->Card() : nullptr;
        // Out of the rack first: the reset of every program and the file work then hold no
        // lock a block would wait on.
        const auto write = [&](TDSPPLuginX& Card) {
            // The controller map and the programs are reset before the write, so the bank is taken
            // from the card's initial state.
            Card.ResetControllerMap();
            Card.InitPrograms(false);
            ok = WriteFactoryBank ? WriteFactoryBank(Card) : Card.SaveBankFile(Card.GetFactoryBankPath());
        };
        // RemoveCard is given the write step to run on the removed card. A failed removal counts
        // as a failure whatever the write reported. After this line the card pointer is only
        // tested, never followed.
        if (card && !rack_.RemoveCard(card->PortNumber, write)) ok = false;
        if (ok && card)
            ++written;
        else
            ShowInfoMessage(caption);
        return true;
    });
    rack_.SetCreateTracks(createTracks);
    // Counts the banks written, not the items tried.
    return written;
}

} // namespace rack
