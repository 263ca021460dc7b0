#pragma once

// What the global options dialog edits, without its window: a working copy of the
// application object's settings, the search paths with a copy for Cancel, the minimum loop
// length and the page the dialog opens on. The application object changes only on Ok.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/paths.h"
#include "foundation/settings.h"

class TCustomMirelApplication;
struct TSoundEngineClient;

namespace tools {

enum OptionsPage : int32_t { kGeneralPage, kAutosavePage, kFilePathsPage, kGraphicsPage, kShellPage, kCpuPage };
inline constexpr std::array<const char*, 6> kOptionsPages = {"General",  "Autosave", "File Paths",
                                                             "Graphics", "Shell",    "CPU"};

// A check box and the setting it shows; an inverted box shows the opposite of the setting.
struct OptionFlag {
    int32_t Page;
    const char* Caption;
    bool fnd::MirelSettings::*Field;
    bool Inverted = false;
};
extern const std::array<OptionFlag, 32> kOptionFlags;

// A numeric edit, its range and the setting it shows.
struct OptionNumber {
    int32_t Page;
    const char* Caption;
    int32_t Min, Max;
    int32_t (*Get)(const fnd::MirelSettings&);
    void (*Set)(fnd::MirelSettings&, int32_t);
};
extern const std::array<OptionNumber, 9> kOptionNumbers;

inline constexpr int32_t kRatioMax = 10000;

// "Ratio = 1.50 : 1 ( safe )" for a track-bar position.
std::string RatioText(int32_t position);

class GlobalOptions {
public:
    explicit GlobalOptions(TCustomMirelApplication& app);
    ~GlobalOptions();

    // Loads everything as the dialog opens.
    void Open();
    // Ok: paths and settings stored, the hints applied.
    void Ok();
    // Cancel: nothing is stored.
    void Cancel();
    // The dialog closes either way: its page is remembered.
    void Close();
    // Every setting to its default; the loop length and the paths stay.
    void Defaults();

    bool Flag(const OptionFlag& f) const { return (Working.*f.Field) != f.Inverted; }
    void SetFlag(const OptionFlag& f, bool checked) { Working.*f.Field = checked != f.Inverted; }
    int32_t Number(const OptionNumber& n) const { return n.Get(Working); }
    void SetNumber(const OptionNumber& n, int32_t value);

    // File Paths page.
    int32_t PathKind = 0;
    // The client held while the folder chooser is open; none for a dialog without audio.
    TSoundEngineClient* EngineClient = nullptr;
    const std::vector<std::string>& Folders() const;
    // The folder chooser with the sound engine's client held; a folder listed already is refused.
    void AddFolder();
    void DeleteFolder(int32_t index);

    // Shell page: stores the association flags and registers the file types at once.
    void UpdateAssociations();

    fnd::MirelSettings Working;
    int32_t MinLoopQuarters = 4;
    int32_t Page = 0;
    // "Remember Layout(Currently Unused)": kept only while the program runs.
    static bool RememberLayout;

private:
    TCustomMirelApplication& app_;
    TPaths paths_;
    TPaths pathsAtOpen_;
};

} // namespace tools
