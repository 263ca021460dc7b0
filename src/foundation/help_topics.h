#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Help: every window carries a context number; the topic table maps it to a page of the
// help file, shown by the desktop's viewer.

struct THelpXTopic {
    std::string Name;
    int32_t Context = 0;
};

// The topic table in registration order; filled at start-up, read-only afterwards.
extern std::vector<THelpXTopic> HelpTopics;
// The application's help file.
extern std::string HelpFile;

void RegisterHelpTopic(const std::string& name, int32_t context);
void RegisterHelpTopics();
void FreeHelpTopics();
// DataFolder + "help/Tolvane.chm".
void SetHelpFile();

// Help requests of the windows: contents (data 0) or the page of a context number.
inline constexpr uint16_t kHelpCommandContents = 0;
inline constexpr uint16_t kHelpCommandContext = 1;
// A handler may clear callHelp; returns true when it handled the request.
using THelpHandler = std::function<bool(uint16_t command, intptr_t data, bool& callHelp)>;
// What the windows call; false when no handler is installed or it declined.
bool ApplicationHelpCommand(uint16_t command, intptr_t data);
// The page of a context number (a message box's Help button); without a help handler the
// user is told that no help is installed. False then.
bool ShowHelpContext(int32_t context);
// The notice shown when the help file is missing.
std::string NoHelpText(const std::string& file);

// While it exists, the application's help handler.
class THComp {
public:
    THComp();
    ~THComp();
    THComp(const THComp&) = delete;
    THComp& operator=(const THComp&) = delete;
    bool HelpHandler(uint16_t command, intptr_t data, bool& callHelp);
};

// Counted: the first acquisition creates the component, the last release frees it.
void AcquireHelpComponent();
void ReleaseHelpComponent();
// Test seam: whether the help component is held, for the help tests.
THComp* HelpComponent();

namespace fnd {

// The file of a help target: the help file itself, or for "<folder>/Tolvane.chm::/html/Topic.htm"
// the page "<folder>/html/Topic.htm" beside it.
std::string HelpPageFile(const std::string& target);
// The program's help viewer: the target's page on the desktop, or the notice that none is
// installed (false then).
bool OpenHelpPage(const std::string& target);

} // namespace fnd
