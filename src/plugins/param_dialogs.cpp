/*
 * Turns texts typed into the card's dialogs into numbers and builds the lines those dialogs show.
 * One strict integer parser serves both the scale factor and the coarse/fine calculator, which
 * differ in their answer to bad text: -1 for the factor, 0 for the calculator. Parameter details
 * come from searching the controller map backwards, from a target to the controllers that drive
 * it.
 */
#include "plugins/param_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "plugins/dsp_base_plugin.h"

namespace cards {

// Value is written on success alone; on failure it keeps what the caller had in it.
bool ParseInteger(const std::string& Text, int32_t& Value)
{
    const size_t first = Text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t last = Text.find_last_not_of(" \t");
    const std::string s = Text.substr(first, last - first + 1);
    const size_t digits = s[0] == '-' || s[0] == '+' ? 1 : 0;
    // A lone sign has no digits left and fails here. The check also stops strtoll from accepting a
    // numeric prefix, such as the 12 of "12ab".
    if (digits >= s.size() ||
        !std::all_of(s.begin() + long(digits), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    Value = int32_t(v);
    return true;
}

// Negative percentages parse too (-50 gives -0.5), so callers need ScaleFactorAccepted rather than
// a comparison with -1.
float ScaleFactorOf(const std::string& Text)
{
    int32_t percent = 0;
    return ParseInteger(Text, percent) ? float(percent) * 0.01f : -1.0f;
}

namespace {
// A number too large for 32 bits counts as 0 as well, so it does not reach the callers' upper
// limit.
int32_t NumberOr0(const std::string& Text)
{
    int32_t v = 0;
    return ParseInteger(Text, v) ? v : 0;
}
} // namespace

// Coarse 2 and fine 5 give 2 * 128 + 5 = 261; the limits keep the result within 0..16383.
void EncodeCoarseFine(std::string& Coarse, std::string& Fine, std::string& Encoded)
{
    const int32_t c = std::clamp(NumberOr0(Coarse), 0, 127);
    const int32_t f = std::clamp(NumberOr0(Fine), 0, 127);
    Coarse = std::to_string(c);
    Fine = std::to_string(f);
    Encoded = std::to_string(c * 128 + f);
}

// The inverse of EncodeCoarseFine: 300 splits into coarse 2 and fine 44, and 20000 is first
// limited to 16383.
void DecodeCoarseFine(std::string& Encoded, std::string& Coarse, std::string& Fine)
{
    const int32_t v = std::clamp(NumberOr0(Encoded), 0, 16383);
    Encoded = std::to_string(v);
    Coarse = std::to_string(v / 128);
    Fine = std::to_string(v % 128);
}

// Out stays untouched when Index is invalid; otherwise it is cleared first, so a reused struct
// keeps no old Mapped lines.
bool DescribeParameter(const TDSPBasePlugin& Card, int32_t Index, ParameterDetails& Out)
{
    if (!Card.ValidParameter(Index)) return false;
    const TParamInfo& info = Card.ParamInfo(Index);
    Out = {};
    Out.Name = "Parameter Name: " + info.Name.substr(0, 40);
    Out.Caption = "GUI Caption: " + info.ControlLabel.substr(0, 45);
    Out.Details = "Details: " + info.Hint.substr(0, 105);
    Out.Index = "Parameter Index: " + std::to_string(Index);
    // Adds a line per matching target, so an entry that drives the parameter twice is listed
    // twice. Aliases, sub-targets and controller targets do not count.
    const auto add = [&](const TCCMapping* Entry, const std::string& What) {
        if (!Entry) return;
        for (const TParamCtrl& t : Entry->Targets)
            if (t.TargetKind == kTargetParameter && t.Target == Index)
                Out.Mapped.push_back(What + (t.MapAsInteger ? " (Int)" : ""));
    };
    if (const TParamCtrlMap* map = Card.CtrlMap.get()) {
        const auto numbered = [&](const TCCMappings& List, const std::string& Prefix) {
            for (size_t n = 0; n < List.size(); ++n)
                add(List[n].get(), Prefix + std::to_string(n));
        };
        numbered(map->CCs, "Controller - ");
        numbered(map->RPNs, "RPN - ");
        numbered(map->NRPNs, "NRPN - ");
        add(map->PitchBend.get(), "Pitchbend");
        add(map->KeyPressure.get(), "KeyAft");
        add(map->ChannelPressure.get(), "ChanAft");
    }
    // On success Mapped therefore holds at least one line.
    if (Out.Mapped.empty()) Out.Mapped.emplace_back(kNoControllersMapped);
    return true;
}

const std::vector<std::string>& QuickHelpLines()
{
    static const std::vector<std::string> lines{
        "All knobs and value faders can be adjusted by selecting the control ",
        "and moving the mouse up or down. To fine tune a control, left click ",
        "to increment the value and right click to decrement the value. Other ",
        "controls like switches and popup selectors just let you pick a value ",
        "or turn a value on or off.",
        "",
        "Most parameters for things like volume and amounts use a DB log ",
        "scaled value, which means that there is a fine degree of control ",
        "between 0 and 1, and a not so fine amount for greater values. For ",
        "volumes a value of 1 indicates a level of 0 Db and a value of 0 is ",
        "-60 Db. Consult the manual for more details.",
        "",
        "Fine tune a value also by holding down SHIFT as you move the ",
        "mouse up or down.",
        "",
        "Use the EC parameter to control envelope continue level if the",
        "attack portion of notes is making to many clicks.",
        "",
        "To control how MIDI controllers are affected by program change,",
        "see the menu on the button labelled \"Menu\". Then click the",
        "\"MIDI CC Reset Mode\" item. ",
        "",
        "How MIDI controllers are used for all the presets in the current",
        "bank can be edited and controlled by clicking the \"Controllers\"",
        "menu item in the menu on the menu button.",
        "",
        "",
    };
    return lines;
}

} // namespace cards
