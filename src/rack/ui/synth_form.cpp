/*
 * Puts a row of buttons and the active-card label above the rack area and connects them to the
 * rack. The routing and channel menus are built anew at each click, so their check marks show the
 * present state, and both open through ShowMenu. Switches changed there are written to the
 * settings at once, and RefreshWindow reads the effects switch back into the rack. Diagnostics
 * settings are loaded in the constructor and saved in the destructor, so the rack must outlive the
 * window.
 */
#include "rack/ui/synth_form.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "foundation/settings.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_file.h"
#include "themes/ui/theme_gui_window.h"
#include "widgets/ui/pc_key_map_form.h"

using namespace rack;

TAForm_Synth::TAForm_Synth(TSynth& Rack, QWidget* parent)
    : QWidget(parent), rack_(Rack), area_(new RackAreaWidget(Rack, this)), active_(new QLabel(this))
{
    setWindowTitle("Synth");
    active_->setObjectName("lblActiveCard");
    active_->setToolTip("Selected card. Keyboard and MIDI events will be routed to this card.");
    area_->setObjectName("SBSynth");
    const auto button = [this](const char* Name, const char* Caption) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(Name);
        return b;
    };
    QPushButton* keyMap = button("SpeedButton1", "Key Map");
    QPushButton* routing = button("QuickButton1", "Menu");
    QPushButton* channel = button("QuickButton2", "PC Key Chan");
    QPushButton* scope = button("QuickButton3", "Scope");
    ShowKeyMap = ShowPCKeyMap;
    connect(keyMap, &QPushButton::clicked, this, [this] {
        if (ShowKeyMap) ShowKeyMap();
    });
    connect(routing, &QPushButton::clicked, this, [this, routing] {
        // Held by reference in the menu handlers; it belongs to the area widget, which lives as
        // long as this form.
        RackWindowCommands& c = area_->Commands();
        auto model = std::make_shared<TMenuItemModel>();
        BuildRoutingMenu(*model, c.GetRoutingMode ? c.GetRoutingMode() : kMidiAuto, rack_.InstrumentsOnly);
        // Items are recognised by their captions, so a routing item whose text no longer begins
        // with "MIDI" would get no handler here.
        for (auto& item : model->Items) {
            if (item->Caption.starts_with("MIDI"))
                item->OnClick = [&c](const TMenuItemModel& Item) {
                    if (c.SetRoutingMode) c.SetRoutingMode(Item.Tag);
                };
            else if (item->Caption == kExcludeEffectsItem)
                item->OnClick = [this](const TMenuItemModel&) {
                    rack_.SetInstrumentsOnly(!rack_.InstrumentsOnly);
                    // RefreshWindow reads this same key, so the choice survives a refresh.
                    IniWriteBool(kSynthSection, "MAINKEYSANDMIDINOFX", rack_.InstrumentsOnly);
                };
            else if (item->Caption == kResetTransposeItem)
                item->OnClick = [this](const TMenuItemModel&) { rack_.Keyboard.ResetRootKey(); };
        }
        ShowMenu(model, routing);
    });
    connect(channel, &QPushButton::clicked, this, [this, channel] {
        auto model = std::make_shared<TMenuItemModel>();
        // Channels are stored from 0 and shown from 1: the item "10" carries tag 9.
        for (int32_t c = 0; c < 16; ++c) {
            auto item = std::make_unique<TMenuItemModel>();
            item->Caption = std::to_string(c + 1);
            item->Tag = c;
            item->Checked = cards::PCKeyboardChannel.load() == c;
            item->OnClick = [](const TMenuItemModel& Item) {
                cards::PCKeyboardChannel = Item.Tag;
                IniWriteInt("KEYBOARD", "CHANNEL", Item.Tag);
            };
            model->Add(std::move(item));
        }
        ShowMenu(model, channel);
    });
    connect(scope, &QPushButton::clicked, this, [this] {
        // A rack without a master has no output port to show, and the click does nothing.
        if (rack_.Master) rack_.ScopeCardOutput(rack_.Master->PortNumber);
    });
    connect(area_, &RackAreaWidget::activeCardChanged, this, &TAForm_Synth::UpdateActiveLabel);
    // The rack's diagnostics settings, read as the window comes and written as it goes with its rack.
    RackSettingsRecord settings;
    LoadRackSettings(settings);
    rack_.ApplyRackSettings(settings);
    auto* bar = new QHBoxLayout;
    bar->addWidget(active_, 1);
    for (QPushButton* b : {keyMap, routing, channel, scope})
        bar->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(area_, 1);
    UpdateActiveLabel();
    resize(760, 540);
}

TAForm_Synth::~TAForm_Synth()
{
    SaveRackSettings(rack_.RackSettings);
    rack_.ClearActiveCard();
    rack_.SetCreateTracks(false);
    // The open menu's handlers refer to the rack and the area, so it goes first. The QPointer is
    // null when the menu has already closed, and deleting null does nothing.
    delete menu_.data();
}

// Applies the stored switches to the rack, both on when no setting exists, before the panels and
// the label are brought up to date.
void TAForm_Synth::RefreshWindow()
{
    rack_.SetCreateTracks(IniReadBool(kSynthSection, "MAINAUTOCREATETRACKS", true));
    rack_.SetInstrumentsOnly(IniReadBool(kSynthSection, "MAINKEYSANDMIDINOFX", true));
    rack_.RefreshPanels(true);
    UpdateActiveLabel();
    area_->viewport()->update();
}

void TAForm_Synth::closeEvent(QCloseEvent* Event)
{
    // The window lives as long as its rack.
    Event->ignore();
}

void TAForm_Synth::UpdateActiveLabel()
{
    const TDSPPLuginX* card = rack_.ActiveCard;
    active_->setText(QString::fromStdString(card ? "Active Plugin: " + card->ProductString
                                                 : std::string("Active Plugin: Not selected")));
}

// Opens the menu just below the button and closes the one shown before. popup returns at once, so
// the menu lives on the heap, deletes itself on closing and thereby clears menu_. GuardMenuClicks
// works on the model's handlers, so callers must set them before calling this.
void TAForm_Synth::ShowMenu(const std::shared_ptr<TMenuItemModel>& Model, QWidget* Under)
{
    delete menu_.data();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    GuardMenuClicks(*Model, rack_);
    themes::FillQMenu(*menu, Model, *Model);
    menu_ = menu;
    menu->popup(Under->mapToGlobal(QPoint(0, Under->height())));
}
