#pragma once

#include <string>

#include "foundation/system_utils.h"

namespace dsp_test {

// Points the user's cache folder (where clipboard files live) elsewhere for its lifetime.
class ScopedWindowsFolder {
public:
    explicit ScopedWindowsFolder(const std::string& folder) : old_(WindowsFolder) { WindowsFolder = folder; }
    ~ScopedWindowsFolder() { WindowsFolder = old_; }
    ScopedWindowsFolder(const ScopedWindowsFolder&) = delete;
    ScopedWindowsFolder& operator=(const ScopedWindowsFolder&) = delete;

private:
    std::string old_;
};

} // namespace dsp_test
