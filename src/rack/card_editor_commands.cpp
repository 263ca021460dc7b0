#include "rack/card_editor_commands.h"

#include <charconv>

#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "rack/synth.h"

namespace rack {

namespace {
// The whole text as a number; false for anything else.
bool ParseNumber(const std::string& Text, int32_t& Value)
{
    const std::string t = fnd::TrimBlanks(Text);
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, Value);
    return !t.empty() && r.ec == std::errc() && r.ptr == end;
}
} // namespace

bool ChangeCardPort(TSynth& Rack, TDSPPLuginX& Card)
{
    std::string text = std::to_string(Card.PortNumber);
    if (!AskText("Change Plugin Port", "Enter new port number ...", text)) return false;
    int32_t port = 0;
    if (!ParseNumber(text, port)) {
        ShowErrorMessage("\"" + text + "\" is not a port number.");
        return false;
    }
    if (port == Card.PortNumber) {
        ShowInfoMessage("That is the same port number ...");
        return false;
    }
    if (const TDSPPLuginX* other = Rack.Cards.CardById(port); other && other != &Card) {
        ShowInfoMessage("That port number is already being used by " + other->EffectName + " - " +
                        other->ProductString);
        return false;
    }
    {
        std::lock_guard lock(GlobalSection);
        Card.PortNumber = port;
    }
    Card.MarkModifiedAndRefreshTracks();
    return true;
}

} // namespace rack
