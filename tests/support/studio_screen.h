#pragma once

// A started studio's display seen from outside (xdotool, xprop): its windows by title,
// answered with keys as a person at that display would.

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_process.h"
#include "test_files.h"

namespace tlv_test {

// The studio's display seen from outside: its windows by title, answered with keys as a person
// at that display would.
class StudioScreen {
public:
    explicit StudioScreen(std::string whereFile) : whereFile_(std::move(whereFile)) {}

    // Ids of the shown top-level windows of exactly that title ("" for all).
    std::vector<std::string> Windows(const std::string& title)
    {
        std::string out;
        if (!Run({"xdotool", "search", "--onlyvisible", "--name", title.empty() ? "." : "^" + title + "$"}, &out))
            return {};
        std::vector<std::string> ids;
        std::istringstream lines(out);
        for (std::string id; lines >> id;)
            ids.push_back(id);
        return ids;
    }
    // The shown window of that title, waited for; empty when none came.
    std::string Await(const std::string& title)
    {
        std::vector<std::string> ids;
        WaitUntil([&] { return !(ids = Windows(title)).empty(); });
        return ids.empty() ? std::string() : ids.front();
    }
    bool Shown(const std::string& title, const std::string& id)
    {
        const std::vector<std::string> ids = Windows(title);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Gives the window the focus and types keys (blank-separated, in turn) until it closes. A key
    // typed before the window took the focus is lost, so a window still open after a while gets
    // them again.
    bool Answer(const std::string& title, const std::string& id, const std::string& keys)
    {
        std::vector<std::string> argv = {"xdotool", "windowfocus", id, "key", "--clearmodifiers"};
        std::istringstream each(keys);
        for (std::string key; each >> key;)
            argv.push_back(key);
        for (int attempt = 0; attempt < 5; ++attempt) {
            Run(argv, nullptr);
            if (WaitUntilShort([&] { return !Shown(title, id); })) return true;
        }
        return false;
    }
    std::string Listing()
    {
        std::string text = "shown:";
        for (const std::string& id : Windows(""))
            text += " \"" + Name(id) + "\"";
        return text;
    }
    // The studio's main window: a plain window (neither the splash nor a dialog) named after
    // the studio.
    // The main window's title is its song's name: a new song's until one is opened.
    bool MainWindowShown()
    {
        for (const std::string& id : Windows("Untitled.*")) {
            const std::string type = Property(id, "_NET_WM_WINDOW_TYPE");
            if (type.find("_NET_WM_WINDOW_TYPE_NORMAL") != std::string::npos &&
                type.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
                return true;
        }
        return false;
    }
    // Titles of the shown modal windows: the questions, boxes and choosers a person must answer
    // (progress windows are not modal).
    std::vector<std::string> Questions()
    {
        std::vector<std::string> titles;
        for (const std::string& id : Windows(""))
            if (Property(id, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL") != std::string::npos)
                titles.push_back(Name(id));
        return titles;
    }

private:
    template <typename Pred> static bool WaitUntilShort(Pred pred)
    {
        for (int i = 0; i < 40; ++i) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string Name(const std::string& id)
    {
        std::string name;
        Run({"xdotool", "getwindowname", id}, &name);
        return name.substr(0, name.find('\n'));
    }
    std::string Property(const std::string& id, const std::string& atom)
    {
        std::string value;
        Run({"xprop", "-id", id, atom}, &value);
        return value;
    }
    bool Run(const std::vector<std::string>& argv, std::string* out)
    {
        std::istringstream where(tlv_test::ReadFileText(whereFile_));
        std::string display, authority;
        if (!(where >> display >> authority)) return false;
        tlv_test::ScopedEnv d("DISPLAY", display), x("XAUTHORITY", authority);
        return tlv_test::RunProgram(argv, out) == 0;
    }
    std::string whereFile_;
};

} // namespace tlv_test
