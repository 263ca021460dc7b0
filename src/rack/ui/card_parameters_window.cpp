/*
 * Shows one card's parameters as rows painted from a list model inside a scroll area, under a tool
 * bar and a program box. ShowCardParameters makes one window per rack on first use, keeps it in a
 * map and points it at another card through Attach; closing hides it, and FreeCardParameters
 * deletes it. Mouse steps reach the model while a rack hold is in force, and keys go to the rack's
 * keyboard. The window and the rack share rack_.ParameterWindow, which tells the rack which card
 * is shown and how to ask for a refresh.
 */
#include "rack/ui/card_parameters_window.h"

#include <map>

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "foundation/settings.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/menu_items.h"
#include "plugins/param_display.h"
#include "plugins/ui/card_window_parts.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_midi.h"
#include "rack/synth.h"
#include "themes/ui/theme_gui_window.h"
#include "widgets/ui/pc_key_map_form.h"
#include "widgets/ui/virtual_key.h"

using plat::qt::ToQString;
using rack::CardParameterList;

namespace {

// The check box's click handler writes the same section and key, so the two must stay alike or the
// user's choice is not found when the next window is built.
bool PlayKeyboardSetting() { return IniReadBool("SYNTH", "PARAMSPCKEYBOARD", true); }

// The rows, painted from the list model; the mouse goes to the model in list coordinates.
class ParameterRows : public QWidget {
public:
    // Both references are borrowed: the model is a member of the window that makes this widget,
    // and the rack must outlive that window.
    ParameterRows(CardParameterList& List, TSynth& Rack, QWidget* Parent) : QWidget(Parent), list_(List), rack_(Rack)
    {
        setObjectName(QStringLiteral("sbControllers"));
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QPainter p(this);
        const int h = CardParameterList::kRowHeight;
        // Paints just the rows the dirty area touches. Were a row 20 pixels high, an area from y
        // 50 to 109 would give first 2 and last 6, so rows 2 to 5 are drawn; RowCount() keeps last
        // inside the list.
        const int first = std::max(Event->rect().top() / h, 0);
        const int last = std::min(Event->rect().bottom() / h + 1, list_.RowCount());
        QFont small(QStringLiteral("Arial"));
        small.setPixelSize(11);
        p.setFont(small);
        // The rows read the card under the rack lock: a card that holds it too long is named.
        const rack::GuiRackLock lock(rack_);
        // Without the lock no row may be read, so the message takes the place of the whole list
        // until a later repaint gets the lock.
        if (!lock) {
            p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       ToQString(rack::NotRespondingText(rack_)));
            return;
        }
        for (int i = first; i < last; ++i) {
            const CardParameterList::Row row = list_.RowAt(i);
            const int y = i * h;
            // Wire rows have their name in dark blue; the pen goes back to black before the arrows
            // and the value are drawn.
            p.setPen(row.Connection ? QColor(0, 0, 128) : Qt::black);
            p.drawText(QRect(0, y, CardParameterList::kStepDownLeft - 4, h), Qt::AlignRight | Qt::AlignVCenter,
                       ToQString(row.Name));
            p.setPen(Qt::black);
            // The columns use the model's own constants because clicks are handed to it as bare x
            // and y. A column moved here alone would no longer lie where the model expects it.
            const QRect down(CardParameterList::kStepDownLeft, y + 3, 19, h - 6);
            const QRect up(CardParameterList::kStepUpLeft, y + 3, 19, h - 6);
            p.fillRect(down, QColor(192, 192, 192));
            p.fillRect(up, QColor(192, 192, 192));
            p.drawText(down, Qt::AlignCenter, QStringLiteral("<<"));
            p.drawText(up, Qt::AlignCenter, QStringLiteral(">>"));
            const QRect bar(CardParameterList::kBarLeft, y + 6, CardParameterList::kBarWidth + 1, h - 12);
            p.fillRect(bar, QColor(64, 64, 64));
            p.fillRect(QRect(CardParameterList::ThumbLeft(row.BarValue), y + 3, CardParameterList::kThumbWidth, h - 6),
                       QColor(255, 200, 0));
            p.drawText(QRect(CardParameterList::kValueLeft, y, width() - CardParameterList::kValueLeft, h),
                       Qt::AlignLeft | Qt::AlignVCenter, ToQString(row.ValueText));
        }
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        const QPoint p = Event->position().toPoint();
        // The hold is declared in the if statement, so it covers the model call and is let go
        // before update() asks for a repaint.
        if (const auto hold = StepHold(); hold) list_.MouseDown(Event->button() == Qt::LeftButton, p.x(), p.y());
        update();
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        const QPoint p = Event->position().toPoint();
        // Moves without the left button are no drag and do not ask for a hold. This handler
        // requests no repaint itself; list_.OnChanged does that.
        if (!(Event->buttons() & Qt::LeftButton)) return;
        if (const auto hold = StepHold(); hold) list_.MouseMove(p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent*) override { list_.MouseUp(); }

private:
    // A step of a row while a card hangs in its render is refused, told once, and ends the drag.
    std::shared_ptr<rack::GuiRackLock> StepHold()
    {
        auto hold = rack::HoldForCommand(rack_, false);
        if (!hold) list_.MouseUp();
        return hold;
    }

    CardParameterList& list_;
    TSynth& rack_;
};

// Holds plain pointers, one for each rack with a window. The window's destructor erases its own
// entry, so a found entry can be used without a further check.
std::map<TSynth*, TAForm_RizudUdiv*>& Windows()
{
    static std::map<TSynth*, TAForm_RizudUdiv*> windows;
    return windows;
}

} // namespace

TAForm_RizudUdiv::TAForm_RizudUdiv(TSynth& Rack) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), rack_(Rack)
{
    setWindowTitle(QStringLiteral("Plugin Parameters"));
    // The window is still hidden, so Qt keeps the resize event back until it is shown. By then
    // programs_ and scroll_, which resizeEvent uses, exist.
    resize(420, 400);
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("pnlTools"));
    tools->setGeometry(0, 0, 420, kToolsHeight);
    tools_ = new QMenu(this);
    tools_->setObjectName(QStringLiteral("pmTools"));
    // Each entry gives object name, caption, hint, left edge, width and action. Left and width are
    // pixels in the tool bar: "Random" starts at 54 and is 54 wide, so it ends at 108, just before
    // "All" at 110.
    const cards::ToolButton buttons[] = {
        {"btnSetDefault", "Default", "Reset to default values", 2, 50, [] {}},
        {"btnRandom", "Random", "Create random values for preset randomizable parameters .", 54, 54,
         [this] { list_.Randomize(false); }},
        {"Button1", "All", "Randomize all controllers", 110, 30, [this] { list_.Randomize(true); }},
        {"SpeedButton1", "Reset KB", "Reset keyboard root octave and transpose .", 142, 58,
         [this] { rack_.Keyboard.ResetRootKey(); }},
        {"SpeedButton2", "MENU", "", 202, 46, {}},
    };
    // MENU has to stay the last entry, since back() picks its button. Its click is connected here
    // because the handler needs the button itself to open the menu at its lower left corner.
    QPushButton* menuButton = cards::AddToolButtons(*tools, buttons, 4).back();
    connect(menuButton, &QPushButton::clicked, this,
            [this, menuButton] { tools_->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
    playKeyboard_ = new QCheckBox(QStringLiteral("Play PC Keyboard"), tools);
    playKeyboard_->setObjectName(QStringLiteral("cbxPCKeyboard"));
    playKeyboard_->setToolTip(
        QStringLiteral("If the plugin is an instrument , you can play it with your PC keyboard , "
                       "otherwise you can fine-tune the parameters using the keyboard arrow keys ."));
    playKeyboard_->setGeometry(252, 4, 130, 20);
    playKeyboard_->setChecked(PlayKeyboardSetting());
    // The clicked signal comes from the user and not from setChecked, so loading the setting above
    // does not write it back.
    connect(playKeyboard_, &QCheckBox::clicked, this, [](bool On) { IniWriteBool("SYNTH", "PARAMSPCKEYBOARD", On); });
    // Before a card is attached the box shows placeholder entries. Adding the first one already
    // makes it current, which is why the handler is connected afterwards; it also returns at once
    // while there is no card.
    programs_ = cards::AddProgramBox(*this);
    std::vector<std::string> placeholders;
    FillEmptyProgramList(&placeholders);
    for (const std::string& p : placeholders)
        programs_->addItem(ToQString(p));
    connect(programs_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!list_.Card()) return;
        // Refused, the list shows the program the card kept.
        if (!cards::ChooseProgram(*list_.Card(), i)) FillPrograms();
        rows_->update();
    });
    // The menu is rebuilt each time it opens, because its items depend on the card shown and the
    // hooks set at that moment. The old actions are cleared before their model is replaced, and
    // the clicks are guarded in the model before FillQMenu turns it into actions.
    connect(tools_, &QMenu::aboutToShow, this, [this] {
        tools_->clear();
        toolsModel_ = BuildToolsMenu();
        rack::GuardMenuClicks(*toolsModel_, rack_);
        themes::FillQMenu(*tools_, toolsModel_, *toolsModel_);
    });

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget makes the scroll area its owner.
    rows_ = new ParameterRows(list_, rack_, nullptr);
    scroll_->setWidget(rows_);
    list_.OnChanged = [this] { rows_->update(); };
    // Lets the rack have the window read its card again without knowing the window class. The
    // callback captures this, so the destructor must clear it.
    rack_.ParameterWindow.Refresh = [this] {
        if (rack_.ParameterWindow.Card) Attach(*rack_.ParameterWindow.Card);
    };
}

// Takes back what the rack holds of this window, so that Refresh cannot reach a freed object. It
// writes to rack_, hence the window has to be freed before the rack.
TAForm_RizudUdiv::~TAForm_RizudUdiv()
{
    rack_.ParameterWindow.Visible = false;
    rack_.ParameterWindow.Refresh = nullptr;
    Windows().erase(&rack_);
}

// The model gets the card first, because FillPrograms and RefreshRows ask list_.Card() for it. May
// be called again for the same card to read everything anew.
void TAForm_RizudUdiv::Attach(TDSPPLuginX& Card)
{
    list_.Attach(&rack_, &Card);
    rack_.ParameterWindow.Card = &Card;
    std::string caption;
    {
        // The two strings are copied under the lock and the title is set after it is released, so
        // no window call runs inside the lock. "Reverb" and "Hall" give "Reverb : Hall".
        std::lock_guard lock(GlobalSection);
        caption = Card.EffectName + " : " + Card.ProductString;
    }
    setWindowTitle(ToQString(caption));
    FillPrograms();
    RefreshRows();
}

void TAForm_RizudUdiv::RefreshRows()
{
    // Recount comes first because ScrollRange gives the height for the rows just counted. The
    // width never falls below the value column plus 120 pixels; a narrower view scrolls sideways
    // instead of cutting the values off.
    list_.Recount();
    rows_->resize(std::max(scroll_->viewport()->width(), CardParameterList::kValueLeft + 120), list_.ScrollRange());
    rows_->update();
}

// Does just as much as the request needs: a new title, a full Attach, a recount, the program box,
// or a plain repaint for opcodes not named here.
void TAForm_RizudUdiv::CardRequest(int32_t Opcode, int32_t Parameter)
{
    TDSPPLuginX* card = list_.Card();
    if (!card) return;
    switch (Opcode) {
    case cards::kHostChanged: {
        std::string caption;
        {
            std::lock_guard lock(GlobalSection);
            caption = card->EffectName + " : " + card->ProductString;
        }
        setWindowTitle(ToQString(caption));
        rows_->update();
        break;
    }
    case rack::kRefreshParameters:
        Attach(*card);
        break;
    case cards::kHostConnectionGain:
        // The rows must be resized before the scroll bar is read, or maximum() would still belong
        // to the old row count.
        RefreshRows();
        // The wire rows stand first; the card's own parameters are shown below them.
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
        break;
    case cards::kHostProgramList:
        FillPrograms();
        break;
    case cards::kHostEditorRefresh:
        // A program number outside the box leaves the selection as it is. The card already runs
        // this program, so the signals are blocked; otherwise the box's handler would choose it on
        // the card once more.
        if (card->CurrentProgram >= 0 && card->CurrentProgram < programs_->count()) {
            const QSignalBlocker quiet(programs_);
            programs_->setCurrentIndex(card->CurrentProgram);
        }
        break;
    default:
        (void)Parameter;
        // The whole list is repainted whichever parameter changed, so its number is not needed.
        rows_->update();
        break;
    }
}

void TAForm_RizudUdiv::FillPrograms()
{
    if (TDSPPLuginX* card = list_.Card()) cards::FillProgramBox(*programs_, *card);
}

// Returns an empty model while no card is attached. The items capture the card pointer of this
// moment, which fits because the model is built anew at each opening.
std::shared_ptr<TMenuItemModel> TAForm_RizudUdiv::BuildToolsMenu()
{
    using cards::AddItem;
    using cards::AddSeparator;
    auto model = std::make_shared<TMenuItemModel>();
    TMenuItemModel& m = *model;
    TDSPPLuginX* card = list_.Card();
    if (!card) return model;
    cards::AddPresetItems(
        m, *card, [this] { FillPrograms(); }, "Copy Preset", false);
    AddSeparator(m);
    AddItem(m, "PC Keyboard Map", [] { ShowPCKeyMap(); });
    AddSeparator(m);
    // Items that rely on a hook are left out while that hook is not set, so their handlers can
    // call it without a test.
    if (cards::Hooks().WriteControllersToTrack)
        AddItem(m, "Write Controllers To Track", [card] { cards::Hooks().WriteControllersToTrack(*card); })->Hint =
            cards::kWriteControllersHint;
    if (cards::Hooks().ChangePluginPort)
        AddItem(m, "Change Plugin Port", [this, card] {
            // After a successful port change the card is attached again, so that title, programs
            // and rows are read afresh.
            if (cards::Hooks().ChangePluginPort(*card)) Attach(*card);
        })->Hint = "Select your own port number for the plugin ...";
    return model;
}

void TAForm_RizudUdiv::closeEvent(QCloseEvent* Event)
{
    // Closing only hides: the rack keeps its one window.
    Event->ignore();
    // Ends a drag still under way, so the model does not go on with it when the window is shown
    // again.
    list_.MouseUp();
    rack_.ParameterWindow.Visible = false;
    hide();
}

void TAForm_RizudUdiv::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The event also comes when the window loses activation, hence the isActiveWindow test. The
    // window may still point at a card the rack has dropped, so PortNumber is read after
    // ContainsCard has confirmed the pointer.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && list_.Card() &&
        rack_.ContainsCard(list_.Card()))
        rack_.SelectActiveCard(list_.Card()->PortNumber);
}

void TAForm_RizudUdiv::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // With the tool bar 28 high, a window of 420 by 400 puts the program box at y 30 with width
    // 250, and the rows from y 56 with height 344. The rows are refreshed last because their width
    // follows the new viewport.
    programs_->setGeometry(2, kToolsHeight + 2, std::min(width() - 4, 250), 22);
    scroll_->setGeometry(0, kToolsHeight + 28, width(), height() - kToolsHeight - 28);
    RefreshRows();
}

bool TAForm_RizudUdiv::PlayKey(QKeyEvent& Event, bool Down)
{
    // Repeats of a held key are not taken, so one long press reaches the rack's keyboard as one
    // KeyDown and one KeyUp.
    if (!playKeyboard_->isChecked() || Event.isAutoRepeat()) return false;
    const Qt::KeyboardModifiers m = Event.modifiers();
    const TKeyMessage key{vkFromKeyEvent(Event), bool(m & Qt::ShiftModifier), bool(m & Qt::ControlModifier),
                          bool(m & Qt::AltModifier)};
    return Down ? rack_.Keyboard.KeyDown(key) : rack_.Keyboard.KeyUp(key);
}

void TAForm_RizudUdiv::keyPressEvent(QKeyEvent* Event)
{
    // A key the rack did not take goes to the base class, so ordinary key handling still works.
    if (!PlayKey(*Event, true)) QWidget::keyPressEvent(Event);
}

void TAForm_RizudUdiv::keyReleaseEvent(QKeyEvent* Event)
{
    if (!PlayKey(*Event, false)) QWidget::keyReleaseEvent(Event);
}

namespace rack::ui {
TAForm_RizudUdiv& ShowCardParameters(TSynth& Rack, TDSPPLuginX& Card)
{
    // A reference to the map's slot: a rack not seen before gets a null entry here, and the new
    // window is stored straight into it.
    TAForm_RizudUdiv*& window = Windows()[&Rack];
    if (!window) {
        window = new TAForm_RizudUdiv(Rack);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // The card is attached before show(), so the window never appears with the previous card's
    // rows.
    window->Attach(Card);
    Rack.ParameterWindow.Visible = true;
    window->show();
    window->raise();
    return *window;
}

void CardParametersRequest(TSynth& Rack, TDSPPLuginX& Card, int32_t Opcode, int32_t Parameter)
{
    // Uses find and not [], because a request for a rack without a window must not leave a null
    // entry behind. Requests for a hidden window or another card are dropped; the next
    // ShowCardParameters reads everything again.
    const auto it = Windows().find(&Rack);
    if (it == Windows().end() || !it->second->isVisible() || it->second->List().Card() != &Card) return;
    it->second->CardRequest(Opcode, Parameter);
}

void FreeCardParameters(TSynth& Rack)
{
    const auto it = Windows().find(&Rack);
    // The destructor erases the map entry, so the iterator is invalid after the delete and must
    // not be used again.
    if (it != Windows().end()) delete it->second;
}
} // namespace rack::ui
