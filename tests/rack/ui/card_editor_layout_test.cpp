// Every built-in card's editor as a musician first sees it, at the fixed font set: each card made
// by its library name, its editor opened and drawn offscreen, then every page of every notebook
// shown in turn. No control may leave its panel or the editor, no two visible controls may cover
// each other (except the pairs listed below), no two captions may run together, no control may
// lack its theme, every parameter placed on a page that shows has its control there, and every
// page that shows has a control on it.
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decoding_user_interface.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/card_registry.h"
#include "support/rack_fixture.h"
#include "ui/themed_editor_windows.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/gui_control.h"
#include "themes/theme.h"
#include "themes/value_array_editor.h"

using namespace rack_test;

namespace {

// Pairs placed on each other on purpose: the card's name and the captions of both controls.
struct Covering {
    const char* Card;
    const char* A;
    const char* B;
    const char* Why;
};
constexpr std::array<Covering, 0> kCoverings{};

// Editors not laid out for the test fonts yet: each still has faults, which the test prints;
// one that turns clean fails until it leaves this list, so the list only shrinks. Most come
// from captions sized for a narrower font than the test set's, and from the 64-step pages
// showing over the instrument pages where the card has no sequencer-page notebook yet.
constexpr std::initializer_list<const char*> kStillToLayOut = {};

// Faults of one kind a card still has, printed rather than failed; an entry whose card no longer
// has them fails, so the list only shrinks.
struct KnownGap {
    const char* Library;
    const char* Fault; // a part of each such fault's text
    const char* Why;
};
constexpr KnownGap kKnownGaps[] = {
    {"SPEFM1_VER1XYZ.DLL", "run together", "the envelope knobs stand 25 apart, narrower than their values"},
    {"SPEFM2_VER1XYZ.DLL", "run together", "the envelope knobs stand 25 apart, narrower than their values"},
    {"SPEFM3_VER1XYZ.DLL", "run together", "the envelope and operator knobs stand closer than their values"},
    {"SPSTEPSEQUENCERCVV3LIB.DLL", "run together", "the sequencer's \"Diatonic Mode\" meets the modulator column"},
};

bool StillToLayOut(const std::string& Library)
{
    for (const char* l : kStillToLayOut)
        if (Library == l) return true;
    return false;
}

// The editor sizes the cards' descriptions give.
struct EditorSize {
    const char* Library;
    int32_t Width, Height;
};
constexpr EditorSize kSizes[] = {
    {"ZRPSAMPLERCARDLIB.DLL", 774, 368},
    {"SPMIRAGECVV1LIB.DLL", 774, 368},
    {"VORNSPMELODRUM_X5002.DLL", 774, 383},
};

std::string NameOf(TSPThemeGUIControl& C)
{
    std::string text = C.Caption;
    if (text.empty() && !C.AsPanel()) text = C.GetCaption();
    std::string out = "\"" + text + "\"";
    if (C.ParamIndex >= 0) out += " #" + std::to_string(C.ParamIndex);
    return out;
}

std::string RectOf(const TSPThemeGUIControl& C)
{
    return "(" + std::to_string(C.AbsLeft) + "," + std::to_string(C.AbsTop) + " " + std::to_string(C.Width) + "x" +
           std::to_string(C.Height) + ")";
}

bool Covers(const TSPThemeGUIControl& A, const TSPThemeGUIControl& B)
{
    return A.AbsLeft < B.GetRight() && B.AbsLeft < A.GetRight() && A.AbsTop < B.GetBottom() && B.AbsTop < A.GetBottom();
}

// Captions side by side that touch read as one word; a strip narrower than this is a frame.
constexpr int32_t kCaptionGap = 1, kLeastText = 3;

// What the control drew, its caption with it; empty when it draws no caption.
KRect Drawn(const TSPThemeGUIControl& C)
{
    const KRect& r = C.PaintedRect;
    if (r.Left == -1 && r.Right == -1) return {};
    return r;
}

// Where the control drew its texts outside its own bounds: beside it (left, right), above and
// below it.
std::vector<KRect> CaptionParts(TSPThemeGUIControl& C)
{
    const KRect d = Drawn(C), b = C.BoundsRect();
    std::vector<KRect> parts;
    if (d.IsEmpty() || C.GetCaption().empty()) return parts;
    // Texts above or below no wider than the control are centred on it, clear of its edges.
    const int32_t inset = d.Left >= b.Left && d.Right <= b.Right ? kLeastText : 0;
    for (const KRect& r : {KRect{d.Left, b.Top, b.Left, b.Bottom}, KRect{b.Right, b.Top, d.Right, b.Bottom},
                           KRect{d.Left + inset, d.Top, d.Right - inset, b.Top},
                           KRect{d.Left + inset, b.Bottom, d.Right - inset, d.Bottom}})
        // The frame a drawn control adds around itself is no text.
        if (r.Width() >= kLeastText && r.Height() >= kLeastText) parts.push_back(r);
    return parts;
}

// The horizontal room between two rectangles on one row; none when they share no row.
std::optional<int32_t> RowGap(const KRect& A, const KRect& B)
{
    if (!(A.Top < B.Bottom && B.Top < A.Bottom)) return std::nullopt;
    return std::max(B.Left - A.Right, A.Left - B.Right);
}

bool Meets(const KRect& A, const KRect& B)
{
    return !A.IsEmpty() && !B.IsEmpty() && A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

std::string RectOf(const KRect& R)
{
    return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + " " + std::to_string(R.Width()) + "x" +
           std::to_string(R.Height()) + ")";
}

bool Holds(const TSPThemeGUIControl& Outer, const TSPThemeGUIControl& Inner)
{
    return Inner.AbsLeft >= Outer.AbsLeft && Inner.AbsTop >= Outer.AbsTop && Inner.GetRight() <= Outer.GetRight() &&
           Inner.GetBottom() <= Outer.GetBottom();
}

bool Allowed(const std::string& Card, const std::string& A, const std::string& B)
{
    for (const Covering& c : kCoverings)
        if (Card == c.Card && ((A == c.A && B == c.B) || (A == c.B && B == c.A))) return true;
    return false;
}

void Walk(TSPThemeGUIPanel& Panel, std::vector<TSPThemeGUIControl*>& Controls, std::vector<TSPThemeGUIPanel*>& Panels)
{
    for (int32_t i = 0; i < Panel.Children.Count(); ++i) {
        TSPThemeGUIControl* c = Panel.Children[i];
        if (TSPThemeGUIPanel* p = c->AsPanel()) {
            Panels.push_back(p);
            Walk(*p, Controls, Panels);
        } else {
            Controls.push_back(c);
        }
    }
}

// The drawn-data editors (envelopes, value maps, pads, pictures, texts) paint their own look
// and take no theme entry, so they never show the placeholder.
bool PaintsItsOwnLook(TSPThemeGUIControl& C)
{
    return dynamic_cast<themes::PressEditor*>(&C) || dynamic_cast<TSPThemeGUIEnvelopeEditor*>(&C) ||
           dynamic_cast<TSPThemeGUIValueArrayEditor*>(&C) || dynamic_cast<TSPThemeGUIMultiController*>(&C);
}

// What is wrong with the editor as it shows now; one line each.
void CheckShowing(TDSPPLuginX& Card, std::set<std::string>& Faults)
{
    TSPThemeGUIBody& body = *Card.Body;
    std::vector<TSPThemeGUIControl*> controls;
    std::vector<TSPThemeGUIPanel*> panels;
    Walk(body, controls, panels);
    std::vector<TSPThemeGUIControl*> shown;
    for (TSPThemeGUIControl* c : controls)
        if (c->Visible && c->IsShowing()) shown.push_back(c);
    for (TSPThemeGUIPanel* p : panels) {
        if (!p->IsShowing()) continue;
        if (!p->ThemeControl) Faults.insert("panel " + NameOf(*p) + " has no theme");
        if (!Holds(body, *p)) Faults.insert("panel " + NameOf(*p) + " " + RectOf(*p) + " leaves the editor");
    }
    for (TSPThemeGUIControl* c : shown) {
        if (!c->ThemeControl && !PaintsItsOwnLook(*c))
            Faults.insert(NameOf(*c) + " " + RectOf(*c) + " has no theme control");
        if (!Holds(body, *c)) Faults.insert(NameOf(*c) + " " + RectOf(*c) + " leaves the editor");
        if (c->Parent && c->Parent != &body && !Holds(*c->Parent, *c))
            Faults.insert(NameOf(*c) + " " + RectOf(*c) + " leaves its panel " + NameOf(*c->Parent) + " " +
                          RectOf(*c->Parent));
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            TSPThemeGUIControl& a = *shown[i];
            TSPThemeGUIControl& b = *shown[j];
            if (Allowed(Card.EffectName, a.GetCaption(), b.GetCaption())) continue;
            if (Covers(a, b)) {
                Faults.insert(NameOf(a) + " " + RectOf(a) + " covers " + NameOf(b) + " " + RectOf(b));
                continue;
            }
            // A caption drawn onto another control is a label nobody can read.
            for (auto [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}})
                if (Meets(Drawn(*x), y->BoundsRect()))
                    Faults.insert("the caption of " + NameOf(*x) + " " + RectOf(Drawn(*x)) + " runs onto " +
                                  NameOf(*y) + " " + RectOf(*y));
        }
    for (TSPThemeGUIControl* c : shown) {
        const KRect drawn = Drawn(*c);
        if (!drawn.IsEmpty() &&
            (drawn.Left < 0 || drawn.Top < 0 || drawn.Right > body.Width || drawn.Bottom > body.Height))
            Faults.insert("the caption of " + NameOf(*c) + " " + RectOf(drawn) + " is cut by the editor's edge");
    }
    // Two captions side by side that touch read as one word.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            for (const KRect& ca : CaptionParts(*shown[i]))
                for (const KRect& cb : CaptionParts(*shown[j]))
                    if (const auto gap = RowGap(ca, cb); gap && *gap < kCaptionGap)
                        Faults.insert("the captions of " + NameOf(*shown[i]) + " " + RectOf(ca) + " and " +
                                      NameOf(*shown[j]) + " " + RectOf(cb) + " run together");
    // Every parameter the card places on a panel that shows has its control showing there, so that
    // no caption of a page stands without the control it names.
    for (int32_t p = 0; p < Card.ParameterCount && Card.ValidParameter(p); ++p) {
        const TParamInfo& d = Card.ParamInfo(p);
        if (d.ControlKind == -1 || d.ControlPanel < 0 || size_t(d.ControlPanel) >= Card.Panels.size()) continue;
        TSPThemeGUIControl* panel = Card.Panels[size_t(d.ControlPanel)];
        if (!panel || !panel->IsShowing()) continue;
        const auto it = std::find_if(controls.begin(), controls.end(),
                                     [&](TSPThemeGUIControl* c) { return c->ParamIndex == p && c->Parent == panel; });
        if (it == controls.end())
            Faults.insert("parameter #" + std::to_string(p) + " \"" + d.ControlLabel + "\" has no control on " +
                          NameOf(*panel));
        else if (!(*it)->Visible || !(*it)->IsShowing())
            Faults.insert("parameter #" + std::to_string(p) + " \"" + d.ControlLabel + "\" is hidden on " +
                          NameOf(*panel));
    }
    // A page that shows has something to set on it.
    for (TSPThemeGUIPanel* page : panels) {
        if (page->GroupKey <= 0 || !page->IsShowing()) continue;
        const bool any = std::any_of(shown.begin(), shown.end(), [&](TSPThemeGUIControl* c) {
            for (TSPThemeGUIControl* up = c->Parent; up; up = up->Parent)
                if (up == page) return c->ParamIndex >= 0 || PaintsItsOwnLook(*c);
            return false;
        });
        if (!any) Faults.insert("page " + NameOf(*page) + " shows no control");
    }
}

// Draws the editor; the first view of each card is also written into the folder that
// TLV_CARD_PICTURES names, for a look by eye.
void Draw(TDSPEditorWindow& Window, bool First = false)
{
    const QPixmap picture = Window.Panel()->grab();
    if (const char* folder = std::getenv("TLV_CARD_PICTURES"); folder && First)
        picture.save(QString::fromUtf8(folder) + "/" + QString::fromStdString(Window.Panel()->Card()->EffectName) +
                     ".png");
}

// Every page of every notebook in turn, each drawn afresh first so that controls take their drawn size.
void CheckEveryPage(TDSPPLuginX& Card, TDSPEditorWindow& Window, std::set<std::string>& Faults)
{
    Draw(Window, true);
    CheckShowing(Card, Faults);
    std::vector<TSPThemeGUIControl*> controls;
    std::vector<TSPThemeGUIPanel*> panels;
    Walk(*Card.Body, controls, panels);
    std::set<std::pair<int32_t, int32_t>> pages;
    for (TSPThemeGUIPanel* p : panels)
        if (p->GroupKey > 0) pages.insert({p->GroupKey, p->PageIndex});
    // As a tab click does: the page switches and the whole editor is drawn again, so that each
    // page's captions are measured as that page draws them.
    auto show = [&](int32_t Key, int32_t Page) {
        Card.Body->SetGroupPage(Key, Page);
        Card.Body->Refresh(false, true, false, nullptr);
    };
    for (auto [key, page] : pages) {
        // The pages that hold this one show too, so that a notebook inside a page is seen.
        for (TSPThemeGUIPanel* p : panels) {
            if (p->GroupKey != key || p->PageIndex != page) continue;
            for (TSPThemeGUIControl* up = p->Parent; up; up = up->Parent)
                if (up->GroupKey > 0 && up->AsPanel()) show(up->GroupKey, up->PageIndex);
            break;
        }
        show(key, page);
        Draw(Window);
        CheckShowing(Card, Faults);
    }
}

class CardEditorLayout : public testing::Test {
protected:
    rack_test::ThemedEditorWindows windows_;
};

TEST_F(CardEditorLayout, EveryCardsControlsSitInsideTheirPanelsWithoutCoveringEachOther)
{
    std::set<rack::CardFactory> seen;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        if (!seen.insert(row.Factory).second) continue;
        const std::string library(row.LibraryName);
        SCOPED_TRACE(library);
        RackFixture rig;
        const bool made = rig.Rack->CreateCard(library, 0, true, rig.Rack->NextFreeCardId(), 0);
        TDSPPLuginX* card = made && rig.Rack->LastAdded ? rig.Rack->LastAdded->Card() : nullptr;
        if (!card) {
            ADD_FAILURE() << library << " is not made";
            continue;
        }
        if (!card->HasEditorFlag) continue;
        card->ShowEditor();
        auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
        if (!window || !card->Body) {
            ADD_FAILURE() << library << " opens no drawn editor";
            continue;
        }
        EXPECT_EQ(card->Body->Width, card->EditorWidth) << library;
        EXPECT_EQ(card->Body->Height, card->EditorHeight) << library;
        EXPECT_GE(window->Panel()->width(), card->EditorWidth) << library;
        EXPECT_GE(window->Panel()->height(), card->EditorHeight) << library;
        for (const EditorSize& s : kSizes)
            if (library == s.Library) {
                EXPECT_EQ(card->EditorWidth, s.Width) << library;
                EXPECT_EQ(card->EditorHeight, s.Height) << library;
            }

        std::set<std::string> faults;
        CheckEveryPage(*card, *window, faults);
        for (const KnownGap& gap : kKnownGaps) {
            if (library != gap.Library) continue;
            const size_t before = faults.size();
            std::erase_if(faults, [&](const std::string& f) {
                if (f.find(gap.Fault) == std::string::npos) return false;
                std::cout << library << " (known: " << gap.Why << "): " << f << "\n";
                return true;
            });
            if (faults.size() == before)
                ADD_FAILURE() << library << " no longer has \"" << gap.Fault << "\": take it off the known gaps";
        }
        std::ostringstream out;
        out << card->EffectName << " (" << library << "): " << faults.size() << " faults";
        size_t shown = 0;
        for (const std::string& f : faults)
            if (!StillToLayOut(library) || ++shown <= 3) out << "\n  " << f;
        if (StillToLayOut(library)) {
            if (faults.empty())
                ADD_FAILURE() << library << " lays out cleanly now: take it off the list";
            else
                std::cout << out.str() << "\n";
        } else if (!faults.empty()) {
            ADD_FAILURE() << out.str();
        }
        cards::CloseEditorWindows();
    }
}

} // namespace
