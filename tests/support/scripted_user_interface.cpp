/*
 * Plays the user for the program under test. The Expect calls queue the answers in order; each
 * prompt method then wraps its arguments in a Prompt and passes it to Take, which records it,
 * checks it against the front of the queue and hands back the answer to return. Progress steps
 * need no script: they are only logged and kept on a stack. Expectations left in the queue are
 * reported at destruction.
 */
#include "scripted_user_interface.h"

#include <gtest/gtest.h>

namespace tlv_test {

namespace {

const char* WhatName(ScriptedUserInterface::What what)
{
    switch (what) {
    case ScriptedUserInterface::What::Message: return "message";
    case ScriptedUserInterface::What::AskText: return "text query";
    case ScriptedUserInterface::What::OpenFile: return "open-file chooser";
    case ScriptedUserInterface::What::SaveFile: return "save-file chooser";
    case ScriptedUserInterface::What::Folder: return "folder chooser";
    case ScriptedUserInterface::What::Colour: return "colour chooser";
    case ScriptedUserInterface::What::OpenUrl: return "link";
    }
    return "prompt";
}

} // namespace

// Keeps the interface that was installed before, so nested instances must go in reverse order of
// their making.
ScriptedUserInterface::ScriptedUserInterface() { previous_ = plat::InstallUserInterface(this); }

ScriptedUserInterface::~ScriptedUserInterface()
{
    plat::InstallUserInterface(previous_);
    // ADD_FAILURE does not stop the loop, so each leftover expectation gets its own report.
    for (const Expectation& e : expected_)
        ADD_FAILURE() << "expected " << WhatName(e.what) << " containing \"" << e.textContains << "\" was never shown";
}

// A kind or buttons left out match anything, as does an empty textContains. Returning *this lets a
// script be chained in the order the prompts will come.
ScriptedUserInterface& ScriptedUserInterface::ExpectMessage(std::string textContains, TModalResult answer,
                                                            std::optional<TMsgDlgType> kind,
                                                            std::optional<TMsgDlgButtons> buttons)
{
    Expectation e{What::Message, std::move(textContains), kind, buttons};
    e.answer = answer;
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::ExpectAskText(std::string promptContains, bool accept, std::string value)
{
    Expectation e{What::AskText, std::move(promptContains)};
    e.accept = accept;
    e.value = std::move(value);
    expected_.push_back(std::move(e));
    return *this;
}

// The empty text matches any title, so a chooser is checked by its type and its place in the
// script alone.
ScriptedUserInterface& ScriptedUserInterface::ExpectOpenFile(bool accept, std::string fileName)
{
    Expectation e{What::OpenFile, {}};
    e.accept = accept;
    e.value = std::move(fileName);
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::ExpectSaveFile(bool accept, std::string fileName)
{
    Expectation e{What::SaveFile, {}};
    e.accept = accept;
    e.value = std::move(fileName);
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::ExpectFolder(bool accept, std::string folder)
{
    Expectation e{What::Folder, {}};
    e.accept = accept;
    e.value = std::move(folder);
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::ExpectColour(bool accept, TColor colour)
{
    Expectation e{What::Colour, {}};
    e.accept = accept;
    e.colour = colour;
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::ExpectOpenUrl(std::string urlContains, bool opened)
{
    Expectation e{What::OpenUrl, std::move(urlContains)};
    e.accept = opened;
    expected_.push_back(std::move(e));
    return *this;
}

// The prompt is recorded before it is checked, so Prompts() also lists the unexpected ones.
std::optional<ScriptedUserInterface::Expectation> ScriptedUserInterface::Take(const Prompt& prompt)
{
    prompts_.push_back(prompt);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected " << WhatName(prompt.what) << ": \"" << prompt.text << "\"";
        return std::nullopt;
    }
    const Expectation& e = expected_.front();
    // The text match is a case-sensitive substring search: "changes" accepts "Save changes?", but
    // "save" does not.
    const bool matches = e.what == prompt.what && prompt.text.find(e.textContains) != std::string::npos &&
                         (!e.kind || *e.kind == prompt.kind) && (!e.buttons || *e.buttons == prompt.buttons);
    if (!matches) {
        ADD_FAILURE() << "expected " << WhatName(e.what) << " containing \"" << e.textContains << "\", got "
                      << WhatName(prompt.what) << " \"" << prompt.text << "\" (kind " << int(prompt.kind)
                      << ", buttons " << prompt.buttons << ")";
        expected_.pop_front(); // spent on the wrong prompt; the rest of the script still lines up
        return std::nullopt;
    }
    // Copied first, because e refers into the deque and pop_front destroys that element.
    Expectation taken = e;
    expected_.pop_front();
    return taken;
}

TModalResult ScriptedUserInterface::MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                                  int32_t)
{
    auto e = Take({What::Message, text, kind, buttons});
    return e ? e->answer : plat::CancelSideResult(buttons);
}

// Caption and prompt are joined by a newline, so an expectation may match text from either:
// "Rename" and "New name:" are searched as "Rename\nNew name:". On refusal or mismatch value stays
// as the caller had it.
bool ScriptedUserInterface::AskText(const std::string& caption, const std::string& prompt, std::string& value)
{
    auto e = Take({What::AskText, caption + "\n" + prompt});
    if (!e || !e->accept) return false;
    value = e->value;
    return true;
}

void ScriptedUserInterface::BeginStep(int32_t position, const std::string& caption, const std::string& task,
                                      const std::string& status, int32_t)
{
    // Only an outermost step clears a cancel request. One made before it is dropped, while one
    // made during it survives nested steps and stays set after the last EndStep.
    if (steps_.empty()) cancel_ = false;
    steps_.push_back(caption);
    // Position 0, caption "Load" and task "Reading" log as "begin Load: Reading 0".
    stepLog_.push_back("begin " + caption + ": " + task + " " + std::to_string(position));
    (void)status;
}

void ScriptedUserInterface::Progress(int32_t position, const std::string& status)
{
    stepLog_.push_back("progress " + std::to_string(position) + (status.empty() ? "" : " " + status));
}

void ScriptedUserInterface::EndStep()
{
    // An EndStep with no open step is ignored and leaves no log entry.
    if (!steps_.empty()) {
        stepLog_.push_back("end " + steps_.back());
        steps_.pop_back();
    }
}

bool ScriptedUserInterface::ChooseOpenFile(const plat::FileDialogOptions& options, std::string& fileName)
{
    // The initial folder is only recorded for the test to read from Prompts(); Take does not
    // compare it.
    auto e = Take({What::OpenFile, options.title, mtCustom, 0, options.initialDir});
    if (!e || !e->accept) return false;
    fileName = e->value;
    return true;
}

bool ScriptedUserInterface::ChooseSaveFile(const plat::FileDialogOptions& options, std::string& fileName)
{
    auto e = Take({What::SaveFile, options.title, mtCustom, 0, options.initialDir});
    if (!e || !e->accept) return false;
    fileName = e->value;
    return true;
}

bool ScriptedUserInterface::ChooseFolder(const std::string& caption, std::string& folder)
{
    auto e = Take({What::Folder, caption});
    if (!e || !e->accept) return false;
    folder = e->value;
    return true;
}

bool ScriptedUserInterface::ChooseColour(TColor& colour)
{
    auto e = Take({What::Colour, {}});
    if (!e || !e->accept) return false;
    colour = e->colour;
    return true;
}

bool ScriptedUserInterface::OpenUrl(const std::string& url)
{
    auto e = Take({What::OpenUrl, url});
    return e && e->accept;
}

// Always refuses, without consulting the script or recording a prompt, and leaves the bitmap
// untouched.
bool ScriptedUserInterface::DecodePicture(const std::vector<uint8_t>&, const std::string&, TBitmap&) { return false; }

} // namespace tlv_test
