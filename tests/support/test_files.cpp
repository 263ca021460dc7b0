/*
 * Gives tests throwaway folders, environment overrides, whole-file reads and writes, and program
 * lookup. The folder and environment classes do their work in the constructor and undo it in the
 * destructor, so the effect lasts as long as the object's scope. FakeHome joins the two: its
 * TempDir base must exist before its ScopedEnv members take their values from Path() and File().
 * The file helpers report no errors, so a file that cannot be opened reads as empty.
 */
#include "test_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "platform/process.h"

namespace tlv_test {

TempDir::TempDir()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, which then
    // holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tlv-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value, bool unset) : name_(std::move(name))
{
    // The old value is copied because setenv may invalidate the pointer from getenv. had_ tells a
    // variable that was set to an empty string from one that was not set.
    if (const char* old = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = old;
    }
    if (unset)
        unsetenv(name_.c_str());
    else
        setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// Members go before the base, so the variables are restored before the folder they point to is
// removed.
FakeHome::FakeHome()
    : home_("HOME", Path()), data_("XDG_DATA_HOME", File("data")), config_("XDG_CONFIG_HOME", File("config")),
      cache_("XDG_CACHE_HOME", File("cache")), runtime_("XDG_RUNTIME_DIR", Path())
{
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> ReadTabRows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(ReadFileText(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string>& f = rows.emplace_back();
        std::istringstream cells(line);
        std::string cell;
        // Inner empty cells are kept but a trailing one is not: "a", tab, tab, "b" gives three
        // cells, while "a", tab gives one.
        while (std::getline(cells, cell, '\t'))
            f.push_back(cell);
    }
    return rows;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) { return plat::RunAndWait(argv, output); }

std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // For "/a:/b" (size 5) start runs 0, 3, 6 and the loop ends; min turns a missing colon into
    // the end of the string.
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
        start = end + 1;
    }
    return {};
}

std::string SourcePath(const std::string& relative) { return std::string(TLV_SOURCE_DIR) + "/" + relative; }
std::string TestDataPath(const std::string& relative) { return std::string(TLV_TEST_DATA_DIR) + "/" + relative; }

} // namespace tlv_test
