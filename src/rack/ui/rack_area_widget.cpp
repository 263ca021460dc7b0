/*
 * Draws the rack's card boxes and wires in a scrolled viewport and turns mouse input into box
 * drags, wire edits and popup menus. The constructor hands callbacks to the panels, the card menu,
 * the commands and the rack; the destructor takes the rack's back. Mouse points arrive in viewport
 * pixels and become rack coordinates by adding the scroll offset. A left press stores the card's
 * id, and the moves and the release find the box through it until it is reset to -1. Drag steps
 * and wire lookups ask for the rack lock first, and a refused drag step cancels the drag.
 */
#include "rack/ui/rack_area_widget.h"

#include "foundation/folders.h"

#include "rack/ui/card_parameters_window.h"
#include "rack/ui/card_properties_dialog.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/ui/plugin_explorer_dialog.h"

#include <optional>

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include "foundation/help_topics.h"
#include "foundation/paths.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_midi.h"
#include "song/sequencer_tracks.h"
#include "song/sequencer.h"
#include "structure/ui/designer_dialog_windows.h"
#include "themes/ui/theme_gui_window.h"
#include "widgets/colour_set.h"

namespace rack {

namespace {

// Buttons other than the right one count as left, so a middle press on a box also starts a drag.
PanelButton ButtonOf(Qt::MouseButton B) { return B == Qt::RightButton ? kRightButton : kLeftButton; }

// Viewport pixels with the fraction cut off. Callers add ScrollOffset for rack coordinates: x 50
// with the view scrolled to 300 is rack x 350.
TPoint ViewPoint(const QMouseEvent* E) { return {int32_t(E->position().x()), int32_t(E->position().y())}; }

// Returns a copy, empty when there are no global paths or no list of that kind, so the menu
// builders need no null check.
std::vector<std::string> PathList(int32_t Kind)
{
    const TPaths* paths = GlobalPaths();
    const std::vector<std::string>* list = paths ? paths->GetList(Kind) : nullptr;
    return list ? *list : std::vector<std::string>{};
}

constexpr int32_t kDesignInstrumentPaths = 3, kDesignEffectPaths = 4;
// A maker's tool: in the menu, never shown.
constexpr char kRecreateFactoryBanksItem[] = "Recreate All Factory Banks";

// Searches the submenus too and compares the whole text. The action is hidden rather than removed,
// so the item stays in the menu model.
void HideItem(QMenu& Menu, const QString& Caption)
{
    for (QAction* a : Menu.actions()) {
        if (a->menu()) HideItem(*a->menu(), Caption);
        if (a->text() == Caption) a->setVisible(false);
    }
}

} // namespace

RackAreaWidget::RackAreaWidget(TSynth& Rack, QWidget* parent)
    : QAbstractScrollArea(parent), rack_(Rack), panels_(std::make_unique<CardPanels>(Rack)), commands_(Rack),
      cardMenu_(Rack, commands_)
{
    // Without tracking, moves with no button down would not arrive, and mouseMoveEvent could not
    // show the hints of the box under the pointer.
    viewport()->setMouseTracking(true);
    // Qt then does not clear the viewport before a paint, so paintEvent must cover all of it
    // itself, also when the rack lock is refused.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    PanelArea& area = panels_->Area;
    area.Invalidate = [this] { viewport()->update(); };
    // Runs from the visible top left corner to the rack's far edge, in rack coordinates: scrolled
    // to 300, 200 it gives 300, 200, kExtent, kExtent.
    area.ScrollRange = [this] {
        const TPoint s = ScrollOffset();
        return KRect{s.X, s.Y, kExtent, kExtent};
    };
    // One menu object serves the boxes in turn, so it is set to this box's card before its model
    // is shown. The coordinates are ignored because ShowPopup opens at the cursor.
    area.ShowCardMenu = [this](TRizudUdivPanel& Panel, int32_t, int32_t) {
        cardMenu_.PrepareFor(Panel.CardId());
        ShowPopup(cardMenu_.Model());
    };
    area.ShowHint = [this](const std::string& Text, int32_t, int32_t) {
        viewport()->setToolTip(QString::fromStdString(Text));
    };
    area.ShowParametersWindow = [this](TDSPPLuginX& Card) { ui::ShowCardParameters(rack_, Card); };
    cardMenu_.ShowParameters = area.ShowParametersWindow;
    cardMenu_.ShowProperties = [](TDSPPLuginX& Card) { return RunCardProperties(Card); };
    cardMenu_.ShowAbout = [](TDSPPLuginX& Card) {
        sct::ShowCardAbout(Card.EffectName, Card.VendorString, std::to_string(Card.Version), Card.Description);
    };
    cardMenu_.ShowHelp = [](int32_t Topic) { ShowHelpContext(Topic); };
    commands_.MarkSongModified = [this] { MarkRackEdited(rack_); };
    commands_.WriteFactoryBank = [](TDSPPLuginX& Card) {
        // A card that opened its window on creation closes it before it goes.
        Card.Editor.reset();
        // An empty path means there is no bank to write and counts as a failure, just as a failed
        // save does.
        const std::string file = Card.GetFactoryBankPath();
        return !file.empty() && Card.SaveBankFile(file);
    };
    // Without a sequencer there are no project settings to read, and the mode reported is
    // kMidiAuto.
    commands_.GetRoutingMode = [this] {
        return rack_.Sequencer ? int32_t(rack_.Sequencer->ProjectSettings.Byte(kPsMidiInMode)) : kMidiAuto;
    };
    commands_.SetRoutingMode = [this](int32_t Mode) {
        // The range is checked before the mode is narrowed to a byte, since a value such as 256
        // would otherwise be stored as 0.
        if (!rack_.Sequencer || Mode < kTracksByChannel || Mode > kMidiAuto) return;
        rack_.Sequencer->ProjectSettings.SetByte(kPsMidiInMode, uint8_t(Mode));
        rack_.Sequencer->Modified = true;
    };
    // From here on the rack can call into this widget. What is set on the rack below captures or
    // points to this, so the destructor has to undo it.
    rack_.PanelParent = this;
    rack_.View = this;
    rack_.OnPanelRequest = [this](TRizudUdivRecord& Record, int32_t Opcode, int32_t Parameter) {
        PanelRequest(Record, Opcode, Parameter);
    };
    // A card's parameter list changed: the tracks look up their outputs again.
    rack_.OnCardEvent = [this](int32_t Opcode, TDSPPLuginX&, float, float, float) {
        if (Opcode == kRefreshParameters && rack_.Sequencer) rack_.Sequencer->Tracks().ResolveOutputs();
    };
    rack_.OnWireLevel = [this](TDSPPLuginX&) { rack_.UpdateWireLevel(); };
    levelBar_ = new QSlider(Qt::Vertical, viewport());
    levelBar_->setObjectName(QStringLiteral("WireLevelBar"));
    // Runs to twice kWireBarUnity, which puts the unity position in the middle of the bar.
    levelBar_->setRange(0, 2 * kWireBarUnity);
    levelBar_->setFixedSize(20, kWireBarHeight);
    levelBar_->setTickInterval(12);
    levelBar_->setToolTip(QStringLiteral("Adjust volume of connection wire. From 0 to double."));
    // The top is level 2: the slider's maximum stands at its top.
    levelBar_->setInvertedAppearance(true);
    levelBar_->hide();
    // Reached by the user's changes, as WireBarChanged blocks the signal for the rack's own. The
    // position is stored first because WireLevelChanged is given no value.
    connect(levelBar_, &QSlider::valueChanged, this, [this](int Value) {
        rack_.Wiring->Bar.Position = Value;
        rack_.WireLevelChanged();
        MarkRackEdited(rack_);
    });
    // The slider must exist by now: WireBarChanged, which the rack can reach through View, uses
    // levelBar_ without a check.
    rack_.CreateWireLevelBar();
    // Cards made before the window get their boxes with a fresh rack.
    if (Rack.Cards.Count() <= 1) Rack.NewRack();
    // The returned menu is not needed here. The call fills commands_.Menus and addMenu_, so the
    // plug-in menus are there before the first popup.
    BuildAddMenu();
    UpdateScrollRanges();
}

// PanelParent and View are cleared when they still point to this widget, so a successor that has
// already registered itself keeps its place. The callbacks capture this and must not stay behind
// in the rack.
RackAreaWidget::~RackAreaWidget()
{
    if (rack_.PanelParent == this) rack_.PanelParent = nullptr;
    if (rack_.View == this) rack_.View = nullptr;
    rack_.OnPanelRequest = nullptr;
    rack_.OnCardEvent = nullptr;
    rack_.OnWireLevel = nullptr;
    delete menu_.data();
}

void RackAreaWidget::RepaintRack() { viewport()->update(); }

void RackAreaWidget::WireBarChanged(const WireLevelBar& Bar)
{
    {
        // Without the blocker setValue would emit valueChanged, and merely showing a wire's level
        // would write it back and mark the rack edited.
        const QSignalBlocker quiet(levelBar_);
        levelBar_->setValue(Bar.Position);
    }
    levelBar_->move(Bar.Left, Bar.Top);
    levelBar_->setVisible(Bar.Visible);
    // With the focus on the slider, the arrow keys change the level straight away.
    if (Bar.Visible) levelBar_->setFocus();
}

// Runs the explorer in exchange mode, at the placement the commands hold; the dialog place the
// rack passes is not used.
bool RackAreaWidget::SelectPlugin(TSynth& Rack, const DialogPlace&, const TSynth::PluginMenus& Menus)
{
    return RunPluginExplorer(Rack, Menus, commands_.Placement(), {kExtent, kExtent}, true);
}

void RackAreaWidget::PanelRequest(TRizudUdivRecord& Record, int32_t Opcode, int32_t Parameter)
{
    auto* panel = static_cast<TRizudUdivPanel*>(Record.Panel);
    // Comes before the panel check, so the parameters window hears of the request even when the
    // card has no box.
    if (TDSPPLuginX* card = Record.Card()) ui::CardParametersRequest(rack_, *card, Opcode, Parameter);
    if (!panel) return;
    if (Opcode == cards::kHostChanged || Opcode == kRefreshParameters || Opcode == cards::kHostConnectionGain) {
        // The box may change its size, and the wires with it.
        panel->MarkLayoutDirty();
        viewport()->update();
        return;
    }
    // Only the box is painted again: its bars or a parameter it shows.
    const TPoint s = ScrollOffset();
    const KRect b = panel->BoundsRect();
    // Moves the box from rack to viewport coordinates: with the view scrolled to 100, a box from
    // 250 to 400 is repainted at 150 with a width of 150.
    viewport()->update(QRect(b.Left - s.X, b.Top - s.Y, b.Right - b.Left, b.Bottom - b.Top));
}

TPoint RackAreaWidget::ScrollOffset() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

// The scroll bars clamp the values to their ranges, so a target outside the rack stops at its
// edge.
void RackAreaWidget::ScrollTo(int32_t X, int32_t Y)
{
    horizontalScrollBar()->setValue(X);
    verticalScrollBar()->setValue(Y);
    viewport()->update();
}

// The last scroll position shows the rack's far edge: a view 800 wide can scroll to kExtent - 800.
// A view larger than the rack gets 0 instead of a negative maximum. It must run again whenever the
// viewport changes its size.
void RackAreaWidget::UpdateScrollRanges()
{
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, kExtent - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, kExtent - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void RackAreaWidget::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollRanges();
}

void RackAreaWidget::scrollContentsBy(int, int) { viewport()->update(); }

void RackAreaWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const TPoint s = ScrollOffset();
    plat::qt::QtCanvas canvas(painter);
    const QRect area = viewport()->rect();
    // QRect's right and bottom are the last pixel inside, while KRect ends one past it: a view 800
    // wide has right 799 and is passed as 800. Painted before the translation, the background
    // fills the view wherever it is scrolled.
    rack::PaintRackBackground(canvas, KRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                              CardPanelColors.RackBackground, CardPanelColors.RackBackgroundShade);
    // A card that holds the rack lock too long is named instead of freezing the window. The
    // boxes and wires read the cards under the lock in short steps and draw after them, so a
    // repaint never holds up a block.
    if (!GuiRackLock(rack_)) {
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QString::fromStdString(NotRespondingText(rack_)));
        return;
    }
    // From here the painter works in rack coordinates, as the panels do; the text above was placed
    // in the view itself.
    painter.translate(-s.X, -s.Y);
    panels_->PaintArea(canvas);
}

// Looks the box up by id at every call instead of keeping a pointer to it. Null means no drag is
// on; an id of 0 is valid, and -1 stands for none.
TRizudUdivPanel* RackAreaWidget::PressedPanel() const
{
    return pressedId_ >= 0 ? panels_->PanelOf(pressedId_) : nullptr;
}

void RackAreaWidget::mousePressEvent(QMouseEvent* Event)
{
    const TPoint v = ViewPoint(Event), s = ScrollOffset();
    const TPoint p{v.X + s.X, v.Y + s.Y};
    if (TRizudUdivPanel* panel = panels_->PanelAt(p.X, p.Y)) {
        pressedId_ = panel->CardId();
        // A right press is finished here: the id is dropped at once, so later moves and the
        // release do not reach the box as a drag.
        if (ButtonOf(Event->button()) == kRightButton) {
            panel->MouseDown(kRightButton, p.X - panel->Left, p.Y - panel->Top);
            pressedId_ = -1;
            return;
        }
        // Each step of a drag holds the rack lock, waiting a bounded time for it.
        const GuiRackLock lock(rack_, false);
        if (!lock) return RefuseDrag(*panel);
        panel->MouseDown(kLeftButton, p.X - panel->Left, p.Y - panel->Top);
        return;
    }
    pressedId_ = -1;
    rack_.HideWireLevel();
    // The wires are looked up under the rack lock: a card that holds it leaves the click on no wire.
    TSynth::WireRecord wire{};
    // The lock lasts for this statement alone and is released before a menu or the level bar is
    // shown. When it is refused, wire keeps its zeroed value and the click goes on as one on empty
    // rack.
    if (const GuiRackLock lock(rack_); lock) wire = rack_.WireAtPoint(p.X, p.Y);
    if (wire.Valid) {
        if (Event->button() == Qt::RightButton)
            ShowPopup(BuildHotSpotMenu(p));
        else
            rack_.ShowWireLevel(wire, p.X, p.Y);
        viewport()->update();
        return;
    }
    if (Event->button() == Qt::RightButton) {
        // The placement is stored before the menu opens, since its commands run later, when the
        // pointer is somewhere else.
        commands_.RememberPlacement(v.X, v.Y, s.X, s.Y);
        ShowPopup(BuildAddMenu());
    }
}

void RackAreaWidget::mouseMoveEvent(QMouseEvent* Event)
{
    const TPoint v = ViewPoint(Event), s = ScrollOffset();
    const TPoint p{v.X + s.X, v.Y + s.Y};
    const bool dragging = Event->buttons() != Qt::NoButton;
    // During a drag the pressed box gets the moves even when the pointer has left it; otherwise
    // the box under the pointer gets them. A drag that began outside the boxes finds no panel and
    // ends here.
    TRizudUdivPanel* panel = dragging ? PressedPanel() : panels_->PanelAt(p.X, p.Y);
    if (!panel) return;
    // Stays empty while hovering, so plain pointer moves take no lock. For a drag step the lock is
    // held until the function returns, which covers the MouseMove call.
    std::optional<GuiRackLock> lock;
    if (dragging && !lock.emplace(rack_, false)) return RefuseDrag(*panel);
    panel->MouseMove(p.X - panel->Left, p.Y - panel->Top);
    viewport()->setToolTip(QString::fromStdString(panel->Hint));
}

void RackAreaWidget::mouseReleaseEvent(QMouseEvent* Event)
{
    const TPoint v = ViewPoint(Event), s = ScrollOffset();
    if (TRizudUdivPanel* panel = PressedPanel()) {
        // Asked, not held: the drop may show a box, and the audio thread must not wait for it.
        // The wire the drop makes waits a bounded time itself.
        if (!GuiRackLock(rack_, false)) return RefuseDrag(*panel);
        const TPoint p{v.X + s.X, v.Y + s.Y};
        panel->MouseUp(ButtonOf(Event->button()), p.X - panel->Left, p.Y - panel->Top);
    }
    pressedId_ = -1;
    viewport()->update();
}

// The drag is fully undone before the message appears, so a mouse event that arrives while it is
// up finds no pressed box.
void RackAreaWidget::RefuseDrag(TRizudUdivPanel& Panel)
{
    Panel.CancelDrag();
    pressedId_ = -1;
    viewport()->update();
    ShowErrorMessage(CommandRefusedText(rack_));
}

// Only boxes are looked up here, so a double click on a wire opens the explorer just as one on
// empty rack does.
void RackAreaWidget::mouseDoubleClickEvent(QMouseEvent* Event)
{
    const TPoint v = ViewPoint(Event), s = ScrollOffset();
    if (TRizudUdivPanel* panel = panels_->PanelAt(v.X + s.X, v.Y + s.Y))
        panel->DoubleClick();
    else
        OpenExplorer();
}

// The menu is rebuilt first, because the explorer takes its entries from commands_.Menus and the
// path lists may have changed since the last build.
void RackAreaWidget::OpenExplorer()
{
    BuildAddMenu();
    RunPluginExplorer(rack_, commands_.Menus, commands_.Placement(), {kExtent, kExtent}, false);
    viewport()->update();
}

// Builds the whole menu anew and also renews addMenu_ and commands_.Menus, which the plug-in
// explorer reads. The caller shares ownership of the returned tree with addMenu_.
std::shared_ptr<TMenuItemModel> RackAreaWidget::BuildAddMenu()
{
    auto root = std::make_shared<TMenuItemModel>();
    // Returns the added item, still owned by root, so that a submenu can be filled through it.
    // Separators and submenu holders get a null click.
    const auto add = [&](const std::string& Caption, const std::string& Hint, TMenuItemModel::TClick Click) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = Caption;
        item->Hint = Hint;
        item->OnClick = std::move(Click);
        return root->Add(std::move(item));
    };
    TMenuItemModel* native = add("Native", "", nullptr);
    BuildNativeMenu(*native, [this](const TMenuItemModel& Item) { commands_.AddNativeCard(Item.Caption); });
    TMenuItemModel* vst = add("VST", "VST", nullptr);
    // For plug-in files and designs the item's Hint carries what is to be loaded, while the
    // Caption is what the user sees; native cards are found by their Caption.
    BuildVstMenu(*vst, PathList(TPaths::kVstKind),
                 [this](const TMenuItemModel& Item) { commands_.AddPluginFile(Item.Hint); });
    TMenuItemModel* custom = add("Custom", "", nullptr);
    for (const auto& [caption, kind, tag] : {std::tuple{"Synths", kDesignInstrumentPaths, kDesignSynthTag},
                                             std::tuple{"Effects", kDesignEffectPaths, kDesignEffectTag}}) {
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = caption;
        BuildDesignMenu(*sub, PathList(kind), tag,
                        [this](const TMenuItemModel& Item) { commands_.AddCardByLibrary(Item.Hint); });
        custom->Add(std::move(sub));
    }
    // Plain pointers into root, kept valid by addMenu_ on the next line. Setting them first means
    // they never point into a tree that addMenu_ has just let go. The order is native, custom,
    // vst, unlike the menu's own.
    commands_.Menus = {native, custom, vst};
    addMenu_ = root;
    add("-", "", nullptr);
    add("Plugin Explorer", "Choose multiple plugins from a tree view",
        [this](const TMenuItemModel&) { OpenExplorer(); });
    add("Open VST...", "Load a VST or custom plugin from disk", [this](const TMenuItemModel&) {
        commands_.BrowsePlugin();
        viewport()->update();
    });
    auto recent = std::make_unique<TMenuItemModel>();
    recent->Caption = "Recent Plugin";
    // The submenu joins the menu only when the builder returns true; otherwise it is dropped here.
    if (BuildRecentPluginMenu(*recent, VSTHistoryFile, [this](const TMenuItemModel& Item) {
            commands_.AddPluginFile(Item.Hint);
            viewport()->update();
        }))
        root->Add(std::move(recent));
    add("-", "", nullptr);
    add("New Plugin", "Create new Modulith plugin", [this](const TMenuItemModel& Item) {
        // The caption doubles as the name of the card to add, so changing the menu text changes
        // what is asked for.
        commands_.AddNativeCard(Item.Caption);
        viewport()->update();
    });
    add("Clear Plugins", "Deletes all plugins except the Master", [this](const TMenuItemModel&) {
        commands_.ClearPlugins();
        viewport()->update();
    });
    add("-", "", nullptr);
    // The cards' mute and solo are kept in the song's file: each is a change the quit must offer
    // to save.
    const auto mix = [this](void (*change)(TSynth&)) {
        return [this, change](const TMenuItemModel&) {
            change(rack_);
            MarkRackEdited(rack_);
        };
    };
    add("Mute All", "Mute all plugins", mix([](TSynth& r) { r.SetAllMuted(true); }));
    add("Mute All Instruments", "", mix([](TSynth& r) { r.MuteAllInstruments(); }));
    add("UnMute All", "Unmute all plugins", mix([](TSynth& r) { r.SetAllMuted(false); }));
    add("Solo Random", "Solo a plugin at random - Useful to find a cool part to go to during breaks and bridges",
        mix([](TSynth& r) { r.SoloRandomInstrument(); }));
    add("-", "", nullptr);
    add("Load plugins setup", "", [this](const TMenuItemModel&) {
        // The permission is asked first, so a refusal opens no dialog, and the view is repainted
        // only after a setup was opened.
        if (commands_.EditingAllowed() && rack_.OpenRackDialog()) viewport()->update();
    });
    add("Save plugins setup", "Save the network of plugins for re-use",
        [this](const TMenuItemModel&) { rack_.SaveRackDialog(); });
    add("CPU Monitor", "", [this](const TMenuItemModel&) { ShowCpuUsage(rack_, this); });
    TMenuItemModel* options = add("Options", "", nullptr);
    BuildOptionsMenu(*options, rack_);
    const auto option = [options](const std::string& Caption, std::function<void()> Click) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = Caption;
        // An empty function leaves OnClick unset, as the separator below needs.
        if (Click) item->OnClick = [Click = std::move(Click)](const TMenuItemModel&) { Click(); };
        options->Add(std::move(item));
    };
    option("-", nullptr);
    option("Clear All Loaded Sub Presets From Plugins", [this] { commands_.ClearAllSubPresets(); });
    option("Reset All Plugins Controller Maps", [this] { commands_.ResetAllControllerMaps(); });
    option("Ensure all plugins in view", [this] { BringAllCardsIntoView(); });
    // native may be captured as a plain pointer because it belongs to the same tree as this click
    // handler.
    option(kRecreateFactoryBanksItem, [this, native] {
        commands_.RecreateAllFactoryBanks(*native);
        viewport()->update();
    });
    // Takes the finished tree, so new items belong above this call.
    GuardMenuClicks(*root, rack_);
    return root;
}

// Moves the boxes into the part of the rack now visible, rather than scrolling to them.
void RackAreaWidget::BringAllCardsIntoView()
{
    const TPoint s = ScrollOffset();
    const int32_t width = viewport()->width(), height = viewport()->height();
    bool moved = false;
    for (const auto& panel : panels_->Panels()) {
        // With the view at 100 and 800 wide, a box 200 wide at 1500 moves to 700, and one at 20
        // moves to 100. The maximum is taken last, so a box wider than the view shows its left
        // edge.
        const int32_t left = std::max(s.X, std::min(panel->Left, s.X + width - panel->Width));
        const int32_t top = std::max(s.Y, std::min(panel->Top, s.Y + height - panel->Height));
        // Boxes already in view are skipped, so the rack is not marked edited when nothing moved.
        if (left == panel->Left && top == panel->Top) continue;
        panel->Left = left;
        panel->Top = top;
        if (TRizudUdivRecord* record = rack_.GetCardRecordById(panel->CardId()))
            rack_.SetCardBoxPosition(*record, top, left);
        moved = true;
    }
    if (moved) MarkRackEdited(rack_);
    viewport()->update();
}

// The clicks keep the point, in rack coordinates, and not the wire. The wire is looked up again
// when an item is chosen, as it may have gone while the menu was open.
std::shared_ptr<TMenuItemModel> RackAreaWidget::BuildHotSpotMenu(TPoint At)
{
    auto root = std::make_shared<TMenuItemModel>();
    const auto add = [&](const std::string& Caption, const std::string& Hint, std::function<void()> Click) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = Caption;
        item->Hint = Hint;
        item->OnClick = [Click = std::move(Click)](const TMenuItemModel&) { Click(); };
        root->Add(std::move(item));
    };
    add("Delete Connection", "", [this, At] {
        // When no wire was deleted the rack is neither marked edited nor refreshed.
        if (!rack_.DeleteWireAt(At.X, At.Y)) return;
        MarkRackEdited(rack_);
        rack_.RefreshRack();
    });
    add("Oscilloscope", "Displays oscilloscope for connection source channel audio",
        [this, At] { rack_.ScopeWireAt(At.X, At.Y); });
    add("Stream To Disk", "", [this, At] { rack_.StreamWireAt(At.X, At.Y); });
    GuardMenuClicks(*root, rack_);
    return root;
}

// popup() returns at once, so the menu lives on the heap and deletes itself when it closes. One
// that is still there from an earlier call is deleted first, which leaves a single popup at a
// time.
void RackAreaWidget::ShowPopup(const std::shared_ptr<TMenuItemModel>& Menu)
{
    delete menu_.data();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    themes::FillQMenu(*menu, Menu, *Menu);
    // Has to follow FillQMenu, as the actions do not exist before it.
    HideItem(*menu, QString::fromLatin1(kRecreateFactoryBanksItem));
    menu_ = menu;
    menu->popup(QCursor::pos());
}

} // namespace rack
