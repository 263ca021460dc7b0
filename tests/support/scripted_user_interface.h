#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace tlv_test {

// Answers the program's prompts from a script. Each prompt must match the next expected
// one (what is asked and a part of its text); anything else fails the test and gets the
// cancel-side answer. Installs itself for its lifetime; unanswered expectations fail the
// test when it goes.
class ScriptedUserInterface : public plat::UserInterface {
public:
    enum class What { Message, AskText, OpenFile, SaveFile, Folder, Colour, OpenUrl };

    struct Prompt {
        What what;
        std::string text;
        TMsgDlgType kind = mtCustom;
        TMsgDlgButtons buttons = 0;
        // The folder a file chooser opens in.
        std::string folder;
    };

    ScriptedUserInterface();
    ~ScriptedUserInterface() override;

    ScriptedUserInterface& ExpectMessage(std::string textContains, TModalResult answer,
                                         std::optional<TMsgDlgType> kind = {},
                                         std::optional<TMsgDlgButtons> buttons = {});
    ScriptedUserInterface& ExpectAskText(std::string promptContains, bool accept, std::string value = {});
    ScriptedUserInterface& ExpectOpenFile(bool accept, std::string fileName = {});
    ScriptedUserInterface& ExpectSaveFile(bool accept, std::string fileName = {});
    ScriptedUserInterface& ExpectFolder(bool accept, std::string folder = {});
    ScriptedUserInterface& ExpectColour(bool accept, TColor colour = 0);
    ScriptedUserInterface& ExpectOpenUrl(std::string urlContains, bool opened);

    // Every prompt seen, in order.
    const std::vector<Prompt>& Prompts() const { return prompts_; }
    bool AllAnswered() const { return expected_.empty(); }

    // Progress: the steps open now, and a cancel request as if the user pressed Escape.
    int StepDepth() const { return int(steps_.size()); }
    const std::vector<std::string>& StepLog() const { return stepLog_; }
    void RequestCancel() { cancel_ = true; }

    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                               int32_t helpContext) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override;
    void BeginStep(int32_t position, const std::string& caption, const std::string& task, const std::string& status,
                   int32_t interval) override;
    void Progress(int32_t position, const std::string& status) override;
    void EndStep() override;
    bool CancelRequested() override { return cancel_; }
    bool ChooseOpenFile(const plat::FileDialogOptions& options, std::string& fileName) override;
    bool ChooseSaveFile(const plat::FileDialogOptions& options, std::string& fileName) override;
    bool ChooseFolder(const std::string& caption, std::string& folder) override;
    bool ChooseColour(TColor& colour) override;
    bool OpenUrl(const std::string& url) override;
    bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) override;

private:
    struct Expectation {
        What what;
        std::string textContains;
        std::optional<TMsgDlgType> kind;
        std::optional<TMsgDlgButtons> buttons;
        int answer = 0;
        bool accept = false;
        std::string value;
        TColor colour = 0;
    };
    // The matching expectation, removed from the script; nullopt after reporting a failure.
    std::optional<Expectation> Take(const Prompt& prompt);

    plat::UserInterface* previous_;
    std::deque<Expectation> expected_;
    std::vector<Prompt> prompts_;
    std::vector<std::string> steps_;
    std::vector<std::string> stepLog_;
    bool cancel_ = false;
};

} // namespace tlv_test
