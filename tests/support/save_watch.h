#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/atomic_file.h"

namespace tlv_test {

// While it lives, counts the whole-file saves of each file and can break the saves of one
// file after their temporary file is written (as a crash or a full disk would).
class SaveWatch : public plat::AtomicWriteWatch {
public:
    SaveWatch() : previous_(plat::SetAtomicWriteWatch(this)) {}
    ~SaveWatch() override { plat::SetAtomicWriteWatch(previous_); }
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    void BreakAfterTemporary(std::string fileName) { broken_ = std::move(fileName); }
    // Saves tried, whatever their result.
    int Saves(const std::string& fileName) const
    {
        const auto it = saves_.find(fileName);
        return it == saves_.end() ? 0 : it->second;
    }

    bool TemporaryWritten(const std::string& fileName) override { return fileName != broken_; }
    void Finished(const std::string& fileName, bool) override { ++saves_[fileName]; }

private:
    plat::AtomicWriteWatch* previous_;
    std::string broken_;
    std::map<std::string, int> saves_;
};

} // namespace tlv_test
