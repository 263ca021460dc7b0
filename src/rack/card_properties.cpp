/*
 * Translates a card's properties between their stored form and what an editor shows. kListKinds
 * ties a list kind to the routines that fill its items, find the item of a stored code and turn an
 * item's name back into a code; ViewOf reads through that table and SetItem writes back through
 * it, so the two stay in step. Edits land in Working, and the model changes the card only in
 * Accept.
 */
#include "rack/card_properties.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/user_interface.h"
#include "rack/rack_config.h"
#include "structure/value_names.h"

namespace rack {

namespace {

// Module types whose lists a card's properties show: a fader's looks and sizes, a switch's look,
// a picture's modes.
constexpr int32_t kFaderModule = 26, kSwitchModule = 29, kPictureModule = 141;

// Switch looks come first and fader looks follow, so SelectControlLook searches one joined list.
// List is not cleared here; ViewOf passes a new, empty one.
void FillLooks(TNameList& List)
{
    TNameList faders;
    FillControlLookItems(List, kSwitchModule);
    FillControlLookItems(faders, kFaderModule);
    List.insert(List.end(), faders.begin(), faders.end());
}
void FillSizes(TNameList& List) { FillControlSizeItems(List, kFaderModule); }
void FillPictureModes(TNameList& List) { FillDrawStyleItems(List, kPictureModule); }
void FillItems(TNameList& List)
{
    List.clear();
    FillUndenormalizeItems(List);
}
void FillTimeUnits(TNameList& List)
{
    List.clear();
    FillTimeUnitItems(List);
}
void FillMidiTypes(TNameList& List)
{
    List.clear();
    FillMidiTypeItems(List);
}

// A list kind: its items, the item of a stored code and the code of an item's name; kind 16
// stores the item itself.
struct ListKind {
    int32_t Kind;
    void (*Fill)(TNameList&);
    int32_t (*Select)(const TNameList&, int32_t);
    int32_t (*CodeOf)(const std::string&);
};
// The first row with a matching kind wins, so kinds must not repeat. A kind that is not boolean
// and is found neither here nor in kPlainEditors gets no editor.
constexpr ListKind kListKinds[] = {
    {5, FillLooks, SelectControlLook, ControlLookFromName},
    {6, FillDataTypeItems, SelectDataType, DataTypeFromName},
    {7, FillMidiTypes, SelectMidiType, MidiTypeFromName},
    {8, FillSizes, SelectControlSize, ControlSizeFromName},
    {10, FillTimeUnits, SelectTimeUnit, TimeUnitFromName},
    {11, FillPictureModes, SelectDrawStyle, DrawStyleFromName},
    {12, FillOrientationItems, SelectOrientation, OrientationFromName},
    {13, FillMeterStyleItems, SelectMeterStyle, MeterStyleFromName},
    {14, FillColourItems, SelectColour, ColourFromName},
    {15, FillVUMethodItems, SelectVUMethod, VUMethodFromName},
    {kItemProperty, FillItems, nullptr, nullptr},
};

// The kinds edited as a value of their own, without a list.
constexpr std::pair<int32_t, PropertyEditor> kPlainEditors[] = {{kIntegerProperty, PropertyEditor::Integer},
                                                                {kRealProperty, PropertyEditor::Real},
                                                                {kTextProperty, PropertyEditor::Text},
                                                                {kControllerProperty, PropertyEditor::Controller}};

const ListKind* ListOf(int32_t Kind)
{
    for (const ListKind& k : kListKinds)
        if (k.Kind == Kind) return &k;
    return nullptr;
}

} // namespace

PropertyView ViewOf(const TDSPPLuginX::Property& P)
{
    PropertyView v;
    if (P.Kind == kBooleanProperty) {
        v.Editor = PropertyEditor::TrueFalse;
        v.Items = {"True", "False"};
        v.Selected = P.Boolean ? 0 : 1;
        return v;
    }
    // Plain kinds return without items and with Selected at -1, which is also why SetItem refuses
    // any item for them.
    for (const auto& [kind, editor] : kPlainEditors)
        if (kind == P.Kind) {
            v.Editor = editor;
            return v;
        }
    if (const ListKind* list = ListOf(P.Kind)) {
        v.Editor = PropertyEditor::List;
        list->Fill(v.Items);
        // Without a Select routine the value is the index itself, and one outside the list falls
        // back to the first item: with three items, 3 selects item 0.
        v.Selected = list->Select                                        ? list->Select(v.Items, P.Value)
                     : P.Value >= 0 && P.Value < int32_t(v.Items.size()) ? P.Value
                                                                         : 0;
    }
    return v;
}

// Copies the card's texts and properties but keeps a reference to the card, which must outlive the
// model. Rows are 26 pixels apart from 4 on, so two rows sit at 4 and 30 and leave contentHeight_
// at 56.
CardPropertiesModel::CardPropertiesModel(TDSPPLuginX& Card)
    : Name(Card.EffectName), Caption(Card.ProductString), Description(Card.Description), Working(Card.Properties),
      card_(Card)
{
    int32_t y = kTop;
    for (size_t i = 0; i < Working.size(); ++i) {
        rows_.push_back({Bounds(kLabelLeft, y, kEditorLeft - kLabelLeft, kEditorHeight),
                         Bounds(kEditorLeft, y, kEditorWidth, kEditorHeight), int32_t(i)});
        y += kEditorHeight + kRowGap;
    }
    contentHeight_ = y;
}

// Four rows need 108 + 75 = 183 and fit; five need 209, are held to 200 and make Scrolls true.
int32_t CardPropertiesModel::PreferredHeight() const { return std::min(contentHeight_ + kExtraHeight, kMaxHeight); }

void CardPropertiesModel::SetValue(int32_t Index, int32_t Value)
{
    if (Index >= 0 && size_t(Index) < Working.size()) Working[size_t(Index)].Value = Value;
}

void CardPropertiesModel::SetNumber(int32_t Index, double Value)
{
    if (Index < 0 || size_t(Index) >= Working.size()) return;
    TDSPPLuginX::Property& p = Working[size_t(Index)];
    // In the default rounding mode lrint takes a half to the even neighbour, so 2.5 is stored as 2
    // and 3.5 as 4.
    if (p.Kind == kRealProperty)
        p.Real = Value;
    else
        p.Value = int32_t(std::lrint(Value));
}

void CardPropertiesModel::SetText(int32_t Index, const std::string& Text)
{
    if (Index >= 0 && size_t(Index) < Working.size())
        Working[size_t(Index)].Text = Text.substr(0, size_t(kLongestPropertyText));
}

void CardPropertiesModel::SetItem(int32_t Index, int32_t Item)
{
    if (Index < 0 || size_t(Index) >= Working.size()) return;
    TDSPPLuginX::Property& p = Working[size_t(Index)];
    const PropertyView view = ViewOf(p);
    if (Item < 0 || Item >= int32_t(view.Items.size())) return;
    if (p.Kind == kBooleanProperty) {
        p.Boolean = Item == 0;
        return;
    }
    const ListKind* list = ListOf(p.Kind);
    if (!list) return;
    // The code is found from the item's name, so an item's position need not match its code.
    p.Value = list->CodeOf ? list->CodeOf(view.Items[size_t(Item)]) : Item;
}

bool CardPropertiesModel::Accept()
{
    // The check comes before the first assignment, so a refusal leaves the card untouched. Name is
    // not written back.
    if (Caption.empty()) {
        ShowInfoMessage(kMustHaveCaption);
        return false;
    }
    card_.Description = Description;
    card_.ProductString = Caption;
    card_.Properties = Working;
    return true;
}

} // namespace rack
