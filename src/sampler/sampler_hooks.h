#pragma once

// What the sampler asks of the windows built after it. Filled at start-up; each may stay empty.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMirageBase;
class TSampler;
class TSBGlobalMIDIBanks;

namespace smp {

// The texts the bank information dialog edits.
struct BankInfoTexts {
    std::string BankName, Author, Copyright, Comment;
};

struct SamplerHooks {
    // The MIDI bank number dialog: the chosen root number, -1 when cancelled. While empty,
    // every question for a number answers -1.
    std::function<int32_t(const TSBGlobalMIDIBanks& banks)> SelectBankNumber;
    // Shows the sampler's window, creating it first; while empty the sampler has no window.
    std::function<void(TSampler& sampler)> ShowEditor;
    // The hidden audition card of the rack the sampler's project plays; while empty (or null)
    // the window auditions nothing.
    std::function<TMirageBase*(TSampler& sampler)> AuditionCard;
    // Points the PC keyboard at the window's audition (2 instrument, 3 preset, 4 sample)
    // when the keyboard follows the window; while empty it keeps its destination.
    std::function<void(int32_t destination)> SetKeyboardDest;
    // The bank information dialog over the texts: true on OK. While empty nothing can be edited.
    std::function<bool(BankInfoTexts& texts)> EditBankInfo;
    // The sample-selection dialog with its caption, the entry at preselect (when there is one)
    // selected: the chosen entries, none when cancelled (and while empty).
    std::function<std::vector<int32_t>(const std::string& caption, const std::vector<std::string>& names,
                                       int32_t preselect)>
        SelectSamples;
    // The open dialog with a preview of the selected file, several files allowed, titled and
    // starting in the folder: the chosen files, none when cancelled. While empty the one file
    // the user interface's chooser gives.
    std::function<std::vector<std::string>(const std::string& title, const std::string& folder)> ChooseSampleFiles;
};
SamplerHooks& Hooks();

} // namespace smp
