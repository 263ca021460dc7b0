#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tlv_test {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for its lifetime (empty value with unset=true removes it).
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value, bool unset = false);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A temporary home: HOME and the XDG data, configuration, cache and runtime folders point
// into a fresh folder for its lifetime, so nothing a test writes reaches the user's own.
class FakeHome : public TempDir {
public:
    FakeHome();

private:
    ScopedEnv home_, data_, config_, cache_, runtime_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
// The rows of a tab-separated data file, each split into its cells; empty lines and lines
// starting with '#' are left out.
std::vector<std::vector<std::string>> ReadTabRows(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);

// Runs a program (argument vector, no shell) to its end; returns its exit code.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
// The program's path: found on PATH, or the name itself when it holds a slash and can be
// run; empty when there is none.
std::string FindProgram(const std::string& name);
inline bool HaveProgram(const std::string& name) { return !FindProgram(name).empty(); }
// Debian's Python, which sees Debian's numpy, scipy and mido.
inline const char* kSystemPython = "/usr/bin/python3";

// Files of the source tree and of tests/data.
std::string SourcePath(const std::string& relative);
std::string TestDataPath(const std::string& relative);

} // namespace tlv_test
