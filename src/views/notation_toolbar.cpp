/*
 * Keeps the controller choice and drawing precision of the clip editor, saves them in the settings
 * and hands them to the controller lanes. A change of type, text or precision is clamped, written
 * to the settings and then passed on. When the clip changes, its id goes to the lanes, the legend
 * and the note window, while the list of names is rebuilt only if the track's output or the number
 * of names differs. The rest builds the clip and key-record menus and turns the fourth tool button
 * into the key-record button.
 */
#include "views/notation_toolbar.h"

#include <algorithm>
#include <charconv>

#include "foundation/settings.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "song/event_list.h"
#include "song/rack_interface.h"
#include "song/track_clip.h"
#include "song/pattern.h"
#include "song/sequencer_tracks.h"
#include "views/controller_window.h"
#include "views/notation_window.h"

using namespace views;

namespace {
// The stored value is a position in kControllerTypes, not a controller code, so reordering that
// table changes what a saved setting selects.
constexpr const char* kTypeKey = "CTRLTYPEIDX";

// Strips spaces and tabs only. Text made of nothing else gives an empty string, which callers use
// to switch to an "Untitled" caption.
std::string Trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string ClipName(TTrackClip& clip) { return clip.Pattern() ? clip.Pattern()->Name : std::string(); }

// The names the track knows for a controller type.
const std::vector<std::string>* NamesOf(const song::TrackInfoData& info, int32_t code)
{
    // The result points into info and is valid only as long as info lives. Null means the type has
    // no list of names, as for pitchbend (224) or velocity (144).
    switch (code) {
    case 176:
        return &info.ControllerNames;
    case 20:
        return &info.RpnNames;
    case 21:
        return &info.NrpnNames;
    case 192:
        return &info.PatchNames;
    case 160:
        return &info.NoteNames;
    default:
        return nullptr;
    }
}
} // namespace

// The index is clamped before the table lookup, so an out-of-range type uses the nearest entry.
// For the RPN type "20000" is held to 16383, while for Pitchbend the text is ignored and the
// result is 0.
int32_t views::ControllerNumberOf(int32_t typeIndex, const std::string& text)
{
    const ControllerType& t = kControllerTypes[std::clamp(typeIndex, 0, kControllerTypeCount - 1)];
    if (t.MaxNumber == 0) return 0;
    const int32_t n = LeadingInt(text, "=");
    return std::clamp(n, 0, t.MaxNumber);
}

// Parses as 64 bits so that a large number such as 5000000000 is clamped to 1024 instead of being
// refused. The whole trimmed text must be a number: "12x", an empty text or a value too big for 64
// bits keeps the current precision, and "0" becomes 1.
int32_t views::PrecisionOf(const std::string& text, int32_t current)
{
    const std::string s = Trimmed(text);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return current;
    return int32_t(std::clamp<int64_t>(v, kMinPrecision, kMaxPrecision));
}

TNotationToolBar::TNotationToolBar()
{
    // Code() and Number() index the table with TypeIndex unchecked, so a stored index must be
    // brought into range here.
    TypeIndex = std::clamp(IniReadInt(kControllerSection, kTypeKey, 0), 0, kControllerTypeCount - 1);
    for (int32_t i = 0; i < kControllerTypeCount; ++i)
        Numbers[size_t(i)] = IniReadInt(kControllerSection, kControllerTypes[i].Key, 0);
    Precision = std::clamp(IniReadInt("SEQ", "CTRLPRECISION", 4), kMinPrecision, kMaxPrecision);
}

int32_t TNotationToolBar::Number() const
{
    return kControllerTypes[TypeIndex].MaxNumber == 0 ? 0 : Numbers[size_t(TypeIndex)];
}

// Lanes may be null and are skipped. Precision goes only to lanes that are a TControllerWindow;
// kind and number go to both sorts.
void TNotationToolBar::PassToLanes()
{
    for (TCustomControllerWindow* lane : Lanes) {
        if (!lane) continue;
        lane->SetControllerKind(Code());
        lane->SetControllerNumber(Number());
        if (auto* w = dynamic_cast<TControllerWindow*>(lane)) w->Precision = Precision;
    }
}

void TNotationToolBar::UpdateControls()
{
    TBarViewToolbar::UpdateControls();
    ControlsEnabled = HasClip();
}

// TypeIndex has to change first because RefillList and PassToLanes read the code and number
// through it. ListDirty is set because the track's output is the same as before, and RefillList
// would otherwise keep the old type's names.
void TNotationToolBar::SetControllerType(int32_t index)
{
    TypeIndex = std::clamp(index, 0, kControllerTypeCount - 1);
    IniWriteInt(kControllerSection, kTypeKey, TypeIndex);
    ListDirty = true;
    RefillList();
    PassToLanes();
}

// The text is kept as given, and only the number found in it is remembered, separately for each
// type. Switching to another type and back therefore restores the number but not the wording.
void TNotationToolBar::SetControllerText(const std::string& text)
{
    ControllerText = text;
    const int32_t n = ControllerNumberOf(TypeIndex, text);
    Numbers[size_t(TypeIndex)] = n;
    IniWriteInt(kControllerSection, kControllerTypes[TypeIndex].Key, n);
    PassToLanes();
}

void TNotationToolBar::SetPrecision(int32_t value)
{
    Precision = std::clamp(value, kMinPrecision, kMaxPrecision);
    IniWriteInt("SEQ", "CTRLPRECISION", Precision);
    // The application setting holds 8 bits, so it is capped: 300 is stored there as 255 instead of
    // wrapping to 44. The lanes and the saved setting get the full value.
    if (TheApplication) TheApplication->Settings.CtrlPrecision = uint8_t(std::min(Precision, 255));
    PassToLanes();
}

void TNotationToolBar::EditPrecision()
{
    std::string text = std::to_string(Precision);
    if (!AskText("Draw Controller Precision", "Enter new precision value", text)) return;
    SetPrecision(PrecisionOf(text, Precision));
}

// Compares the track's output with the one the list was last built for and returns early when
// nothing differs. RefillCount rises only on a real rebuild.
void TNotationToolBar::RefillList()
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TSequencerTrack* track = clip ? clip->Track() : nullptr;
    if (!track || !clip->Pattern()) {
        ControllerList.clear();
        // Going back to the -1 defaults drops the memory of the last output, so that returning to
        // that same track later is seen as a change.
        FCached = {};
        return;
    }
    song::TrackInfoData info;
    song::RefreshNameLists(info, *track, Names);
    const std::vector<std::string>* names = NamesOf(info, Code());
    const size_t known = names ? names->size() : 0;
    // A different number of names forces a rebuild even on the same output. Type 192 is left out
    // of this test, so its list depends on the output state and ListDirty alone.
    if (!ListDirty && Code() != 192 && known != ControllerList.size()) ListDirty = true;
    const OutputState now{int32_t(track->TrackType), track->Port,  track->Bank, track->Patch,
                          track->MIDIChannel,        track->Plugin};
    if (now == FCached && !ListDirty) return;
    FCached = now;
    ListDirty = false;
    ++RefillCount;
    ControllerList = names ? *names : std::vector<std::string>{};
    // A rebuild replaces the typed text with the remembered number: after "7=Volume" the box shows
    // "7".
    ControllerText = std::to_string(Numbers[size_t(TypeIndex)]);
}

void TNotationToolBar::ClipChanged()
{
    // Another clip on the same output keeps the list: filling it can be slow for big
    // instrument definitions, and its names are the same.
    RefillList();
    for (TCustomControllerWindow* lane : Lanes)
        if (lane) lane->SetClipId(FClipId);
    if (TargetLegend) TargetLegend->SetClipId(FClipId);
    if (NoteWindow) NoteWindow->SetClipId(FClipId);
    PassToLanes();
    UpdateControls();
    if (OnCaption) OnCaption(WindowCaption());
    Invalidate();
}

void TNotationToolBar::Recalculate()
{
    TBarViewToolbar::Recalculate();
    RefillList();
    UpdateControls();
    if (OnCaption) OnCaption(WindowCaption());
}

void TNotationToolBar::ApplyEditMode()
{
    TBarViewToolbar::ApplyEditMode();
    for (TCustomControllerWindow* lane : Lanes)
        if (lane) lane->SetEditMode(Mode());
}

// A clip "Verse" on track "Bass" gives "Clip Editor: Verse [ TRACK- Bass]". A blank name is
// replaced by one showing the clip's id, so untitled clips can still be told apart.
std::string TNotationToolBar::WindowCaption()
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    if (!clip || !clip->Track()) return "Clip Editor - No Track Or Clip";
    std::string name = Trimmed(ClipName(*clip));
    if (name.empty()) name = "Untitled Clip ( Id = " + std::to_string(clip->Id) + " )";
    std::string track;
    clip->Track()->GetName(track);
    return "Clip Editor: " + name + " [ TRACK- " + track + "]";
}

void TNotationToolBar::ShowControllerMap()
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TSequencerTrack* track = clip ? clip->Track() : nullptr;
    if (!track) return;
    if (track->TrackType == ttMidi)
        ShowInfoMessage("Edit MIDI controller labels from the application options.");
    else if (track->TrackType == ttSynth && FSequencer->Rack())
        FSequencer->Rack()->ShowControllerMap(track->Port);
}

// Event times are relative to the clip and are converted to song ticks, while the play position
// and loop bounds are song ticks already. A tag outside 0 to 3 goes to the loop end.
void TNotationToolBar::Locate(int32_t tag)
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TCustomEventList* list = clip ? clip->Pattern() : nullptr;
    if (!list || !NoteWindow) return;
    int32_t tick = 0;
    switch (tag) {
    case 0:
        tick = ClipToSongTick(list->FirstEventTime());
        break;
    case 1:
        tick = ClipToSongTick(list->EndTime());
        break;
    case 2:
        tick = FSequencer->PlayTick;
        break;
    case 3:
        tick = FSequencer->LoopStart;
        break;
    default:
        tick = FSequencer->LoopEnd;
        break;
    }
    NoteWindow->SetFirstTick(tick);
}

void TNotationToolBar::ShowSnapMenu(int32_t x, int32_t y)
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes
    // different arguments.
    if (FSequencer) ::ShowSnapMenu(*FSequencer, true, x, y);
}

// Without a sequencer the menu is empty; without tracks it holds a single explanatory item. The
// click handlers capture this, so the toolbar must still exist when an item is chosen.
std::unique_ptr<TMenuItemModel> TNotationToolBar::BuildClipMenu()
{
    auto menu = std::make_unique<TMenuItemModel>();
    if (!FSequencer) return menu;
    std::vector<TSequencerTrack*> tracks;
    for (int32_t i = 0; i < FSequencer->Tracks().Count(); ++i)
        if (TSequencerTrack* t = FSequencer->Tracks().GetTrack(i)) tracks.push_back(t);
    if (tracks.empty()) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = "No Tracks = No Clips!";
        menu->Add(std::move(item));
        return menu;
    }
    for (TSequencerTrack* t : tracks) {
        auto trackItem = std::make_unique<TMenuItemModel>();
        std::string name;
        t->GetName(name);
        name = Trimmed(name);
        trackItem->Caption = name.empty() ? "Untitled" : name;
        for (int32_t c = 0; c < t->Clips.Count(); ++c) {
            TTrackClip* clip = t->Clips.GetClip(c);
            if (!clip) continue;
            auto clipItem = std::make_unique<TMenuItemModel>();
            const std::string clipName = Trimmed(ClipName(*clip));
            clipItem->Caption = clipName.empty() ? "Untitled Clip" : clipName;
            // The item carries the clip's id, not a pointer, and the click passes that id to
            // SetClipId.
            clipItem->Tag = clip->Id;
            clipItem->Checked = clip->Id == FClipId;
            // A track is ticked as soon as one of its clips is the current one, which shows where
            // to look before the submenu is opened.
            trackItem->Checked |= clipItem->Checked;
            clipItem->OnClick = [this](const TMenuItemModel& item) { SetClipId(item.Tag); };
            trackItem->Add(std::move(clipItem));
        }
        menu->Add(std::move(trackItem));
    }
    return menu;
}

namespace {
constexpr TColor kKeyRecordHover = RGB(245, 30, 0);
constexpr TColor kToolHover = RGB(0, 120, 215);
constexpr int32_t kLengthPercents[] = {100, 90, 75, 50, 25};
constexpr const char* kWhatsKeyRecord =
    "If Key Record is enabled you can enter notes into the piano roll using the PC Keyboard or external MIDI "
    "keyboard. TAB and ENTER step forward, BACKSPACE steps back. See PC Key Map for note keys...";
} // namespace

void TNotationToolBar::ShowEditMode()
{
    TBarViewToolbar::ShowEditMode();
    // The select button is the key-record switch here.
    const bool on = KeyRecord().Enabled;
    Buttons[3].Flat = on;
    KeyRecordHover = on ? kKeyRecordHover : kToolHover;
    Invalidate();
}

// The button is recognised by its address, so callers must pass the element of Buttons itself; a
// copy would be drawn by the base class. A disabled button takes the given colour and stays
// unfilled. Pen and brush are set back to plain values at the end.
void TNotationToolBar::PaintGlyph(TCanvas& canvas, const Button& b, TColor colour)
{
    if (&b != &Buttons[3]) {
        TBarViewToolbar::PaintGlyph(canvas, b, colour);
        return;
    }
    const int32_t cx = (b.Rect.Left + b.Rect.Right) / 2, cy = (b.Rect.Top + b.Rect.Bottom) / 2;
    const TColor red = b.Enabled ? kKeyRecordHover : colour;
    canvas.Pen = TPen{red, 2};
    canvas.Brush = TBrush{KeyRecord().Enabled && b.Enabled ? red : views::kToolbarPanel};
    canvas.Ellipse(KRect{cx - 7, cy - 7, cx + 8, cy + 8});
    canvas.Pen = TPen{clBlack, 1};
    canvas.Brush = TBrush{views::kToolbarPanel};
}

void TNotationToolBar::MouseDown(const views::MouseEvent& e)
{
    const Button& record = Buttons[3];
    // The right and bottom edges do not count as inside. A hit ends here without reaching the base
    // class, so this button opens its menu and does not select a tool; while it is disabled the
    // press goes on to the base class.
    if (record.Enabled && e.X >= record.Rect.Left && e.X < record.Rect.Right && e.Y >= record.Rect.Top &&
        e.Y < record.Rect.Bottom) {
        if (OnShowMenu) OnShowMenu(BuildKeyRecordMenu(), record.Rect.Left, record.Rect.Top);
        return;
    }
    TBarViewToolbar::MouseDown(e);
}

std::unique_ptr<TMenuItemModel> TNotationToolBar::BuildKeyRecordMenu()
{
    auto menu = std::make_unique<TMenuItemModel>();
    // Wraps an action so that a click changes the settings, saves them and then redraws the
    // button. KeyRecord() is called at click time, so a KeyRecordLink set after the menu was built
    // is respected. A null action, used for the "-" separators, leaves the item without a handler.
    auto add = [&](const std::string& caption, bool checked, std::function<void(song::StepRecordSettings&)> act) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = caption;
        item->Checked = checked;
        if (act)
            item->OnClick = [this, act](const TMenuItemModel&) {
                act(KeyRecord());
                song::SaveStepRecordSettings(KeyRecord());
                ShowEditMode();
            };
        menu->Add(std::move(item));
    };
    // The check marks are read once while building, so the menu has to be built anew to show
    // changed settings.
    const song::StepRecordSettings& k = KeyRecord();
    add("Key Record Enabled", k.Enabled, [](song::StepRecordSettings& s) { s.Enabled = !s.Enabled; });
    add("Key Record Auto Advance", k.AutoStep, [](song::StepRecordSettings& s) { s.AutoStep = !s.AutoStep; });
    add("Key Record MIDI Control Keys...", false, [this](song::StepRecordSettings&) {
        if (OnKeyRecordKeys) OnKeyRecordKeys();
    });
    add("-", false, nullptr);
    add("Use The Current Draw Length", k.UseDrawLength, [](song::StepRecordSettings& s) { s.UseDrawLength = true; });
    add("Use The Snap To Length", !k.UseDrawLength, [](song::StepRecordSettings& s) { s.UseDrawLength = false; });
    add("-", false, nullptr);
    for (int32_t percent : kLengthPercents)
        add("Make Length " + std::to_string(percent) + "% Of Used Length", k.AdjustLength == percent,
            [percent](song::StepRecordSettings& s) { s.AdjustLength = percent; });
    add("-", false, nullptr);
    // The reset callback runs only when there is a current clip with a track.
    add("Reset PC Keyboard Transpose", false, [this](song::StepRecordSettings&) {
        TTrackClip* clip = FSequencer ? GetClip() : nullptr;
        if (clip && clip->Track() && OnResetPcKeyboard) OnResetPcKeyboard();
    });
    add("Whats Key Record?", false, [](song::StepRecordSettings&) { ShowInfoMessage(kWhatsKeyRecord); });
    return menu;
}
