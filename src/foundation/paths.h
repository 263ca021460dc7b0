#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The eight search-path lists (waves, wave banks, VST plug-ins, design instruments and
// effects, synth generators and effects, SoundFonts), each kept in a ".pth" file of the
// configuration folder's "Config" folder.
class TPaths {
public:
    static constexpr int32_t kKindCount = 8;
    static constexpr int32_t kVstKind = 2;

    TPaths() = default;
    ~TPaths() { Clear(); }

    void Clear();
    void LoadPaths();
    // False when a list file could not be written.
    bool SavePaths() const;
    void DropMissing();
    // Only the low 7 bits of the kind select a list; none above 7.
    std::vector<std::string>* GetList(int32_t kind);
    const std::vector<std::string>* GetList(int32_t kind) const;
    // Kept for its callers: a copy of one folder list.
    void CopyListTo(int32_t kind, std::vector<std::string>& list) const;
    static std::string GetMask(int32_t kind);
    static std::string GetKindName(int32_t kind);
    static std::string PathFileName(int32_t kind);
    bool AddPathInteractive(int32_t kind);
    bool DeletePath(int32_t kind, int32_t index);
    void Assign(const TPaths& other);
    // Asks the user about each copy of the file found in the kind's folders and then in the
    // program folder; takes the first one confirmed.
    bool FindInPaths(int32_t kind, std::string& path) const;

private:
    std::array<std::vector<std::string>, kKindCount> lists_;
};

void CreateGlobalPaths();
void FreeGlobalPaths();
// The process-wide instance; nullptr before CreateGlobalPaths.
TPaths* GlobalPaths();

namespace fnd {

// Appends the standard design, plug-in, sampler-bank and wave folders that exist and are not
// listed yet to their lists, then saves the lists.
void AddDesignFolders(TPaths& paths);

} // namespace fnd
