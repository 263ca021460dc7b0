#pragma once

// The models of two small dialogs over the configuration folder's environment files: the
// external tools list and the background picture. Each edits its own copy and writes the
// file only on Ok.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/env_files.h"

namespace tools {

class EnvToolsEditor {
public:
    // Reads the tools list.
    void Open();
    // Ok: the whole list written back; false when it could not be.
    bool Ok() const;

    // Sorted, as the combo box shows them.
    std::vector<std::string> Names() const;
    // The path of the first tool whose name matches without case; empty when none does.
    std::string PathOf(const std::string& name) const;
    // Adds a tool or changes the first one of that name; an empty name saves nothing.
    bool SaveTool(const std::string& name, const std::string& path);
    // The tool of exactly that name; false when there is none.
    bool DeleteTool(const std::string& name);
    // A chosen program: an error for anything but an executable file; else its path and,
    // with autoName, its name without folder and extension.
    bool Browse(const std::string& fileName, bool autoName, std::string& name, std::string& path) const;

    static bool IsExecutableFile(const std::string& fileName);

    TEnvToolsFile Tools;
};

class ImagesEditor {
public:
    void Open();
    // Ok: the settings written; false when they could not be.
    bool Ok() const { return Images.Save(); }

    bool Tile() const { return Images.Tile(); }
    bool Stretch() const { return Images.Stretch(); }
    bool AllForms() const { return Images.ThirdFlag() != 0; }
    // Tile and stretch exclude each other.
    void SetTile(bool on);
    void SetStretch(bool on);
    void Clear() { Images.SetPath(""); }
    // A chosen picture file: its path and the picture.
    void Choose(const std::string& fileName);
    // The preview is drawn only for a loaded picture with a path.
    bool ShowsPreview() const { return Images.Picture.Width() > 0 && !Images.Path().empty(); }

    TAudioImages Images;
};

} // namespace tools
