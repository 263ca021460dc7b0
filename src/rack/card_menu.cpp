/*
 * Holds the card menu as a list of named items, built once and adjusted for each card it is shown
 * for. PrepareFor must run before Model or Choose, because it stores the card id and sets what is
 * visible, enabled and checked. Model copies the visible items into a menu tree whose clicks come
 * back through Choose, which tests the item again and runs its action with the stored id. Actions
 * that change the rack report it through commands_.Modified or leave the work to the window's
 * commands.
 */
#include "rack/card_menu.h"

#include <algorithm>
#include <random>

#include "platform/user_interface.h"
#include "plugins/vst_host_card.h"
#include "rack/design_link.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_hooks.h"
#include "sampler/sampler_card_base.h"
#include "soundengine/sound_engine.h"

namespace rack {

namespace {

constexpr int32_t kPanParameter = 1;
// Marks the items that come from a card's own list; PrepareFor finds and removes them by this
// prefix, so a fixed item's hint must not start with it.
const std::string kCommandHint = "COMMAND : ";
constexpr int32_t kPropertiesChanged = 8023;

constexpr char kReopenForProgramChange[] = "Save and re-open the song for these changes to take effect.";
constexpr char kLinkedDesignHelp[] =
    "Modulith files can be stored on disk or inside the project. When you store to disk"
    " and then edit the file. The changes take effect for all songs that use the file like this. This"
    " includes the programs or presets. If you need custom programs or edited the parameters save the plugin file "
    "inside the project"
    " so that it will not affect other songs that use the plugin file.";

} // namespace

CardMenu::CardMenu(TSynth& Rack, RackWindowCommands& Commands) : rack_(Rack), commands_(Commands)
{
    // The actions keep an id and look the card up when clicked, so a card that has gone since
    // gives null and the action does nothing.
    const auto card = [this](int32_t Id) { return rack_.GetCardById(Id); };
    // Shared by both pan items. Value is normalized, so 0.5 is the centre.
    const auto pan = [this, card](int32_t Id, float Value) {
        if (TDSPPLuginX* c = card(Id)) {
            c->SetParameterNormalized(kPanParameter, Value);
            commands_.Modified();
            rack_.RefreshPanels(false);
        }
    };
    Add("miCenterPan", "Center Pan", "", [pan](int32_t Id) { pan(Id, 0.5f); });
    Add("miRandomPan", "Random Pan", "", [this, pan](int32_t Id) {
        // Seeded once, at the first click, and then shared by all menus. A Random function set by
        // the owner takes its place as the source of the value.
        static std::minstd_rand source{std::random_device{}()};
        pan(Id, Random ? Random() : std::uniform_real_distribution<float>(0, 1)(source));
    });
    Add("miSolo", "Solo", "", [this](int32_t Id) {
        rack_.ToggleSolo(Id);
        commands_.Modified();
    });
    Add("miMute", "Mute", "", [this, card](int32_t Id) {
        if (TDSPPLuginX* c = card(Id)) {
            // Any value other than 0 counts as muted and becomes 0. UpdateActive follows the
            // change so that it works from the new value.
            c->SetParameterNormalized(cards::kMuteParameter, c->GetParameterInt(cards::kMuteParameter) == 0 ? 1 : 0);
            c->UpdateActive();
            commands_.Modified();
            rack_.RefreshPanels(false);
        }
    });
    Add("miRizudUdivPanel", "Panel", "", [this, card](int32_t Id) {
        if (TDSPPLuginX* c = card(Id); c && ShowParameters) ShowParameters(*c);
    });
    Add("miCreateTrack", "Create Track", "", [this](int32_t Id) {
        if (TRizudUdivRecord* r = rack_.GetCardRecordById(Id); r && Hooks().OfferTrack) Hooks().OfferTrack(*r, true);
    });
    Add("miParameters", "Parameters", "", [this, card](int32_t Id) {
        if (TDSPPLuginX* c = card(Id); c && ShowParameters) ShowParameters(*c);
    });
    Add("miProperties1", "Properties", "", [this, card](int32_t Id) {
        TDSPPLuginX* c = card(Id);
        // A dialog that is not set or returns false ends the action here, with nothing marked as
        // modified.
        if (!c || !ShowProperties || !ShowProperties(*c)) return;
        // The caption typed there is the one the box shows and the rack file keeps.
        if (TRizudUdivRecord* r = rack_.GetCardRecordById(Id)) {
            r->Caption = c->ProductString;
            RecordSourcesOutOfDate = true;
        }
        // The card hears of its new properties before the channel map is rebuilt and the panels
        // are drawn again.
        c->Perform(kPropertiesChanged, nullptr, 0, 0, 0);
        rack_.RebuildChannelMap();
        commands_.Modified();
        rack_.RefreshPanels(true);
        rack_.PostRackRefresh();
    });
    Add("miControllers", "Controllers", "", [card](int32_t Id) {
        if (TDSPPLuginX* c = card(Id)) c->ShowControllerMap();
    });
    // Without an action, Choose refuses the item and Model shows it disabled; separators are made
    // the same way but are exempt from the disabling.
    Add("mivstprograms", "VST Programs", "", nullptr);
    Add("miDeleteRizudUdiv", "&Delete", "", [this](int32_t Id) { commands_.DeleteCard(Id); });
    Add("miOscilloscope1", "Oscilloscope", "View the oscilloscope for the final output",
        [this](int32_t Id) { rack_.ScopeCardOutput(Id); });
    Add("miStreamToDisk1", "Stream To Disk", "", [this](int32_t Id) { rack_.StreamCardOutput(Id); });
    Add("-", "-", "", nullptr);
    Add("miProgramChangeToPresets", "Use MIDI Program Change For Plugin Program Change", "", [card, this](int32_t Id) {
        TDSPPLuginX* c = card(Id);
        // The sampler's setting is a number switched between 0 and 1, and the user is told to open
        // the song again. The VST branch flips its flag without a message. A null card fails both
        // casts, so nothing happens.
        if (auto* sampler = dynamic_cast<TSCSamplerBase*>(c)) {
            sampler->ProgramChangeSelectsPreset = sampler->ProgramChangeSelectsPreset ? 0 : 1;
            commands_.Modified();
            ShowInfoMessage(kReopenForProgramChange);
        } else if (auto* vst = dynamic_cast<TVSTPluginMaster*>(c)) {
            vst->MidiPassThrough = !vst->MidiPassThrough;
            commands_.Modified();
        }
    });
    Add("miLinkedSCD", "Save Plugin In Song", "Saves the Plugin design inside the project, otherwise to disk.",
        [card, this](int32_t Id) {
            // The song is marked as modified just when the toggle reports success.
            if (TDSPPLuginX* c = card(Id); c && ToggleDesignInSong(*c)) commands_.Modified();
        });
    Add("miAboutLinkedSCD", "Whats this?", "", [](int32_t) { ShowInfoMessage(kLinkedDesignHelp); });
    Add("-", "-", "", nullptr);
    Add("miReplace", "Replace", "Replace the plugin.", [this](int32_t Id) { commands_.ReplaceCard(Id); });
    Add("miInsertBefore", "Insert Before",
        "Put a plugin before this one. It will take over all the current input connections.",
        [this](int32_t Id) { commands_.InsertCardBefore(Id); });
    Add("miCloneFX", "Clone FX", "Put in a pluign with the same connections as this one",
        [this](int32_t Id) { commands_.CloneCard(Id); });
    Add("miAbout", "About", "", [this, card](int32_t Id) {
        if (TDSPPLuginX* c = card(Id); c && ShowAbout) ShowAbout(*c);
    });
    Add("miSCHelp", "Help ...", "", [this](int32_t) {
        // Takes the number from the item's own Tag, where PrepareFor puts the card's help context,
        // and ignores the card id.
        if (const CardMenuItem* help = Find("miSCHelp"); help && ShowHelp) ShowHelp(help->Tag);
    });
}

CardMenuItem& CardMenu::Add(const std::string& Name, const std::string& Caption, const std::string& Hint,
                            std::function<void(int32_t)> Click)
{
    return items_.emplace_back(CardMenuItem{Name, Caption, Hint, 0, false, true, true, std::move(Click)});
}

// Returns the first match. The separators share the name "-", so they cannot be told apart this
// way.
const CardMenuItem* CardMenu::Find(const std::string& Name) const
{
    for (const CardMenuItem& i : items_)
        if (i.Name == Name) return &i;
    return nullptr;
}

// Without a record or card it returns after storing the id, and the items keep the state of the
// card shown before.
void CardMenu::PrepareFor(int32_t CardId)
{
    cardId_ = CardId;
    const TRizudUdivRecord* record = rack_.GetCardRecordById(CardId);
    const TDSPPLuginX* card = record ? record->Card() : nullptr;
    if (!card) return;
    const bool master = record == rack_.MasterRecord;
    // Compares the file name without its folder, so where the library lies does not matter.
    const bool design = SameNameIgnoringCase(FileNamePart(record->LibraryName), kDesignLibraryName);
    const bool vst = dynamic_cast<const TVSTPluginMaster*>(card) != nullptr;
    // The commands of the card shown before stay with it.
    std::erase_if(items_, [](const CardMenuItem& i) { return i.Hint.starts_with(kCommandHint); });
    for (CardMenuItem& i : items_) {
        // Each item goes back to its defaults before the tests below, or marks and hidden items of
        // the previous card would carry over.
        i.Tag = CardId;
        i.Checked = false;
        i.Enabled = true;
        i.Visible = true;
        if (i.Name == "miSolo") i.Checked = card->GetParameterInt(cards::kSoloParameter) != 0;
        if (i.Name == "miMute") i.Checked = card->GetParameterInt(cards::kMuteParameter) != 0;
        if (i.Name == "miSCHelp") i.Tag = card->HelpContext;
        // Cards here show their parameters in their own window, never on the box.
        if (i.Name == "mivstprograms" || i.Name == "miRizudUdivPanel") i.Visible = false;
        if (i.Name == "miLinkedSCD" || i.Name == "miAboutLinkedSCD") i.Visible = design;
        // No answer about where the design is kept shows as unchecked.
        if (i.Name == "miLinkedSCD") i.Checked = DesignInSong(*card).value_or(false);
        // Scope and streaming are offered on the master card alone, which in turn cannot be
        // deleted.
        if (i.Name == "miOscilloscope1" || i.Name == "miStreamToDisk1") i.Visible = master;
        if (i.Name == "miDeleteRizudUdiv") i.Enabled = !master;
        // One item serves three kinds of card, so its caption, hint and check mark are set again
        // each time. The sampler is tested before the VST, in the same order as in the click
        // action; for other cards the item is a disabled line of dashes.
        if (i.Name == "miProgramChangeToPresets") {
            i.Hint.clear();
            if (const auto* sampler = dynamic_cast<const TSCSamplerBase*>(card)) {
                i.Caption = "MIDI Program Change To SoundFont Synth(Otherwise Plugin Programs)";
                i.Checked = sampler->ProgramChangeSelectsPreset != 0;
            } else if (vst) {
                i.Caption = "Volume, Pan, And Program Change CC to VST";
                i.Hint =
                    "Normally, vol and pan is for the plugin host, but can be routed to the VST directly from here.";
                // The cast needs no test of its own, because vst is true just when the
                // dynamic_cast of this card succeeded.
                i.Checked = static_cast<const TVSTPluginMaster*>(card)->MidiPassThrough;
            } else {
                i.Caption = "--------------";
                i.Enabled = false;
            }
        }
    }
    // The card's own commands go right after Delete, or at the end if that item is not found.
    auto at = std::ranges::find(items_, std::string("miDeleteRizudUdiv"), &CardMenuItem::Name);
    if (at != items_.end()) ++at;
    for (const TDSPPLuginX::MenuCommand& c : card->ExtraMenuEntries) {
        CardMenuItem item{"cmd" + std::to_string(c.Command), c.Name, kCommandHint + c.Name, c.Command};
        // The command number is copied into the action, so a click does not depend on the card's
        // list still being there.
        item.Click = [this, command = c.Command](int32_t Id) {
            if (TDSPPLuginX* target = rack_.GetCardById(Id)) target->Perform(command, nullptr, 0, 0, 0);
        };
        // Inserting can invalidate the iterator, so it is taken anew from the result. Moving one
        // past the new item keeps the commands in the card's order.
        at = items_.insert(at, std::move(item)) + 1;
    }
}

bool CardMenu::Choose(const std::string& Name)
{
    const CardMenuItem* item = Find(Name);
    // The same conditions decide what Model shows, and they are tested again because a menu on
    // screen can be older than the items' present state.
    if (!item || !item->Visible || !item->Enabled || !item->Click) return false;
    // A card that holds the rack would freeze the window in the command's wait.
    if (!RackAnswersCommand(rack_)) return false;
    item->Click(cardId_);
    return true;
}

// The tree is a copy: a later PrepareFor does not change one already handed out. Its click
// handlers point back to this CardMenu, which must outlive it.
std::shared_ptr<TMenuItemModel> CardMenu::Model()
{
    auto root = std::make_shared<TMenuItemModel>();
    for (const CardMenuItem& i : items_) {
        if (!i.Visible) continue;
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = i.Caption;
        item->Hint = i.Hint;
        item->Tag = i.Tag;
        item->Checked = i.Checked;
        item->Enabled = i.Enabled && (i.Click != nullptr || i.Caption == "-");
        // Holds the item's name, not a pointer to it, because PrepareFor erases and inserts items.
        // A name that has gone by then makes Choose return false.
        if (i.Click) item->OnClick = [this, name = i.Name](const TMenuItemModel&) { Choose(name); };
        root->Add(std::move(item));
    }
    return root;
}

} // namespace rack
