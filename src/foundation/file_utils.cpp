/*
 * Holds the helpers for paths, folder walks, file search, number text, bit arrays and links that
 * other code builds on. Folder arguments are brought to one form, ending in "/", so names can be
 * appended and prefixes compared directly. The searches resolve links to real paths and share a
 * set of visited folders, so a link cycle ends. LocateFile combines most of this: it prunes the
 * search folders, walks them, removes duplicate hits and turns to the user when that does not
 * settle the matter.
 */
#include "foundation/file_utils.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/application_hooks.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace fnd {

// An empty text becomes "/", the root, so a caller that does not mean the root has to test for
// empty first, as IsInsideFolder does.
std::string IncludeSlash(const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

std::string ExtractFileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the final "/", so this and ExtractFileName join back to the input: "/a/b.wav" gives "/a/"
// and "b.wav". Without a slash the result is empty.
std::string ExtractFilePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The size test comes first because this form of std::equal would read past the end of a
    // shorter second text.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return plat::AsciiLower(x) == plat::AsciiLower(y);
           });
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return plat::AsciiLower(c); });
    return text;
}

// Everything up to the space counts as blank, including tabs, line ends and NUL. The unsigned cast
// keeps UTF-8 bytes, negative as a signed char, from being trimmed too.
std::string TrimBlanks(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

// An empty file succeeds with empty content; a file that cannot be opened leaves the content
// untouched.
bool ReadWholeFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Creates each level in turn: "/a/b/" tries "/a", "/a/b" and then the whole text. Results of mkdir
// are ignored because existing levels fail as well; the final test decides.
bool ForceFolders(const std::string& folder)
{
    if (folder.empty()) return false;
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting one past the last slash steps over the leading "/" of an absolute path.
        const size_t next = folder.find('/', pos + 1);
        path = folder.substr(0, next);
        if (!path.empty()) mkdir(path.c_str(), 0777);
        pos = next;
    }
    return plat::FolderExists(folder);
}

void RemoveFileIfExists(const std::string& path)
{
    if (!path.empty() && plat::FileExists(path)) std::remove(path.c_str());
}

} // namespace fnd

namespace {

using fnd::ExtractFileName;
using fnd::IncludeSlash;

// Identity of a folder, so that a tree walk never enters one folder twice through links.
using FolderId = std::pair<dev_t, ino_t>;

// True on the first visit only. stat follows links, so a folder reached through a link has the
// same device and inode as the folder itself.
bool EnterOnce(const std::string& folder, std::set<FolderId>& seen)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return seen.insert({st.st_dev, st.st_ino}).second;
}

// Returns the first hit, looking in the folder and its direct subfolders before going deeper, so a
// nearby file wins. The folder must end in "/". Folders starting with a dot are skipped, because
// ListSubFolders leaves them out.
std::string FindInTree(const std::string& folder, const std::string& name, std::set<FolderId>& seen)
{
    if (plat::CurrentUserInterface().CancelRequested() || !EnterOnce(folder, seen)) return {};
    if (plat::FileExists(folder + name)) return folder + name;
    std::vector<std::string> subs;
    ListSubFolders(subs, folder);
    for (const std::string& s : subs)
        if (plat::FileExists(folder + s + "/" + name)) return folder + s + "/" + name;
    for (const std::string& s : subs) {
        std::string hit = FindInTree(folder + s + "/", name, seen);
        if (!hit.empty()) return hit;
    }
    return {};
}

// A walk the user can stop: a moved file may be looked for in large trees.
void SearchTree(const std::string& folder, const std::string& name, std::vector<std::string>& found,
                std::set<FolderId>& seen)
{
    if (plat::CurrentUserInterface().CancelRequested() || !EnterOnce(folder, seen)) return;
    plat::CurrentUserInterface().Progress(50, folder);
    if (plat::FileExists(folder + name)) found.push_back(folder + name);
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> subs;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // Only the two self references are skipped, so unlike FindInTree this walk also enters
        // hidden folders.
        if (n == "." || n == "..") continue;
        if (plat::FolderExists(folder + n)) subs.push_back(n);
    }
    // Closed before the recursion, so a deep tree does not hold one open handle per level.
    closedir(d);
    for (const std::string& s : subs)
        SearchTree(folder + s + "/", name, found, seen);
}

// A path that cannot be resolved comes back unchanged, so comparisons of missing folders fall back
// to their text. realpath allocates the result here, hence the free.
std::string RealPath(const std::string& path)
{
    char* r = realpath(path.c_str(), nullptr);
    if (!r) return path;
    std::string s = r;
    std::free(r);
    return s;
}

// "0.00", "#,##0.0": integer digits, thousands groups and the decimals the pattern asks for.
std::string FormatFloatPattern(const std::string& format, double value)
{
    const size_t point = format.find('.');
    const std::string intPart = format.substr(0, point);
    const std::string fracPart = point == std::string::npos ? "" : format.substr(point + 1);
    // Each "0" before the point demands a digit; each one after it demands a decimal, and "#"
    // there allows an optional one. "#,##0.0" gives one integer digit, groups and one decimal, so
    // 1234.56 becomes "1,234.6".
    const int minInt = int(std::count(intPart.begin(), intPart.end(), '0'));
    const bool groups = intPart.find(',') != std::string::npos;
    const int required = int(std::count(fracPart.begin(), fracPart.end(), '0'));
    const int decimals = required + int(std::count(fracPart.begin(), fracPart.end(), '#'));
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    // to_chars: "." whatever the locale.
    char buf[512];
    // Formats the magnitude; the sign is added at the end. The largest double has 309 integer
    // digits, which leaves room for 202 decimals in the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
    std::string digits(buf, r.ptr);
    std::string frac;
    if (const size_t p = digits.find('.'); p != std::string::npos) {
        frac = digits.substr(p + 1);
        digits.resize(p);
    }
    // Drops only zeros in optional places: "0.0#" turns 1.50 into "1.5" but keeps "1.0".
    while (int(frac.size()) > required && frac.back() == '0')
        frac.pop_back();
    while (digits.size() > 1 && digits[0] == '0' && int(digits.size()) > minInt)
        digits.erase(0, 1);
    // A pattern without an integer "0" shows no leading zero: "#.##" prints 0.5 as ".5".
    if (digits == "0" && minInt == 0 && !frac.empty()) digits.clear();
    while (int(digits.size()) < minInt)
        digits.insert(0, "0");
    // Runs after the padding, so padded zeros are grouped too. Going from right to left keeps the
    // remaining positions valid: 1234567 becomes "1234,567", then "1,234,567".
    if (groups)
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(size_t(i), ",");
    // A negative value that rounds to zero loses its sign: -0.001 with "0.00" prints "0.00".
    const bool zero =
        digits.find_first_not_of("0,") == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero) ? "-" : "";
    out += digits;
    if (!frac.empty()) out += "." + frac;
    return out;
}

} // namespace

// Compares real paths, so links and a missing final "/" make no difference.
bool fnd::SameFolder(const std::string& a, const std::string& b)
{
    return IncludeSlash(RealPath(a)) == IncludeSlash(RealPath(b));
}

// Trims before cutting, so NULs at the front are removed as blanks instead of ending the text at
// once.
std::string CutAtNul(const std::string& text)
{
    const std::string t = fnd::TrimBlanks(text);
    return t.substr(0, t.find('\0'));
}

std::string FormatFloatTrim(const std::string& format, double value)
{
    // Only decimal zeros go: stripping every trailing zero would turn 10 into 1.
    return TrimZeros(FormatFloatPattern(format, value));
}

// Text without a point is returned as it is, so "10" stays "10" while "10.50" becomes "10.5" and
// "10.00" becomes "10".
std::string TrimZeros(const std::string& text)
{
    if (text.find('.') == std::string::npos) return text;
    std::string s = text;
    while (s.size() >= 2 && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // ".00" loses its zeros and then its point; the empty rest is given as "0".
    return s.empty() ? "0" : s;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int32_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Adds the digits from the right: "1F" is 15 + (1 << 4) = 31, and "FFFFFFFF" gives -1. A character
// that is no hex digit counts as 0 but keeps its place. The remainder by 32 keeps the shift below
// the width of the type.
int32_t HexToInt(const std::string& text)
{
    const std::string t = fnd::TrimBlanks(text);
    uint32_t v = 0;
    for (size_t k = 0; k < t.size(); ++k)
        v += uint32_t(HexDigitValue(t[t.size() - 1 - k])) << ((4 * k) % 32);
    return int32_t(v);
}

// Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1. The index must not be
// negative, and the array must reach byte n / 8.
bool BitIsSet(int32_t n, const uint8_t* bits) { return (bits[n / 8] >> (n % 8)) & 1; }

void SetBit(int32_t n, bool value, uint8_t* bits)
{
    if (value)
        bits[n / 8] |= uint8_t(1u << (n % 8));
    else
        bits[n / 8] &= uint8_t(~(1u << (n % 8)));
}

// Copies to the start of the destination, whatever the first source bit is. Destination bits from
// count on keep their values, even within the last byte touched.
int32_t CopyBits(const uint8_t* source, uint8_t* destination, int32_t first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        SetBit(i, BitIsSet(first + i, source), destination);
    return count;
}

// Replaces one character by one "_", so the length stays the same: "a/b:c" becomes "a_b_c". Since
// "/" is replaced too, pass a bare name, not a path.
std::string SafeFileName(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (std::string_view("?\\/:*\"<>|").find(c) != std::string_view::npos) c = '_';
    return s;
}

void ListFiles(std::vector<std::string>& list, const std::string& mask) { ListFilesShort(list, mask); }

// Appends bare names to the list without clearing it, in the order the system returns them. A
// folder that cannot be opened adds nothing.
void ListSubFolders(std::vector<std::string>& list, const std::string& folder)
{
    const std::string f = IncludeSlash(folder);
    DIR* d = opendir(f.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (!n.empty() && n[0] != '.' && plat::FolderExists(f + n)) list.push_back(n);
    }
    closedir(d);
}

void DeleteFilesInFolder(const std::string& folder, const std::string& mask)
{
    DeleteFilesInFolderShort(IncludeSlash(folder), mask);
}

std::string FileNameNoExt(const std::string& path) { return ShortFileNameNoExt(path); }

// The ending is appended as given, so it must bring its own dot.
std::string ChangeFileNameKeepFolder(const std::string& path, const std::string& ending)
{
    return fnd::ExtractFilePath(path) + FileNameNoExt(path) + ending;
}

// Counts up from 1 to the first free name but creates no file. When the folder is missing, the
// result is a fixed name without any folder.
std::string UniqueFileName(const std::string& prefix, const std::string& folder, const std::string& suffix)
{
    if (!plat::FolderExists(folder)) return "AName" + suffix;
    const std::string f = IncludeSlash(folder);
    for (uint64_t n = 1;; ++n) {
        const std::string name = f + prefix + std::to_string(n) + suffix;
        struct stat st {};
        // lstat does not follow links, so a link whose target is gone still counts as a taken
        // name.
        if (lstat(name.c_str(), &st) != 0) return name;
    }
}

// Gives 0 for a missing path and for anything but a regular file, so 0 does not prove that an
// empty file exists.
int64_t FileSizeOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return int64_t(st.st_size);
}

// Compares exactly eight bytes: a shorter magic or a shorter file gives false, and characters of
// the magic past the eighth are ignored.
bool FileHasMagic(const std::string& path, const std::string& magic)
{
    if (!plat::FileExists(path)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[8];
    if (!in.read(head, 8)) return false;
    return magic.size() >= 8 && std::equal(head, head + 8, magic.begin());
}

// Returns the input path when nothing is found, so the caller must still test that the result
// exists. The root is never searched.
std::string FindFileInFolders(const std::string& path, const std::string& folder)
{
    if (plat::FileExists(path) || IncludeSlash(RealPath(folder)) == "/") return path;
    std::set<FolderId> seen;
    const std::string hit = FindInTree(IncludeSlash(folder), ExtractFileName(path), seen);
    return hit.empty() ? path : hit;
}

// Takes the path itself if it exists, else searches the folders by file name, and may then ask the
// user. An empty result means the file was not found or chosen.
std::string LocateFile(const std::string& path, const std::vector<std::string>& folders, bool ask)
{
    const std::string name = ExtractFileName(path);
    std::string result;
    if (plat::FileExists(path)) {
        result = path;
    } else {
        plat::ProgressStep step(50, "File Search", "Locating File");
        // Folders by their real path: case or links must not make two of one, nor hide one.
        std::vector<std::string> work;
        for (const std::string& entry : folders.empty() ? std::vector<std::string>{ProgramFolder} : folders) {
            // A folder named without its final "/" is still that folder; any other entry
            // stands for the folder that holds it.
            const std::string dir = plat::FolderExists(entry) ? entry : fnd::ExtractFilePath(entry);
            // A name read from a file may sit at the root: the whole system is never searched.
            if (plat::FolderExists(dir) && IncludeSlash(RealPath(dir)) != "/")
                work.push_back(IncludeSlash(RealPath(dir)));
        }
        // A folder inside another would only be walked again. Since every entry ends in "/", the
        // prefix test cannot confuse names: "/song/" is no prefix of "/songs/".
        std::vector<std::string> pruned;
        for (size_t i = 0; i < work.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < work.size() && !inside; ++j) {
                if (i == j) continue;
                const bool same = work[j] == work[i];
                // Of equal entries the first stays; a folder inside another one goes.
                inside = same ? j < i : work[i].compare(0, work[j].size(), work[j]) == 0;
            }
            if (!inside) pruned.push_back(work[i]);
        }
        std::vector<std::string> found;
        // One set for all folders, so a part of the tree that links reach from several of them is
        // entered once.
        std::set<FolderId> seen;
        for (const std::string& dir : pruned)
            SearchTree(dir, name, found, seen);
        // Several links to one file count as a single hit, which keeps the chooser from offering
        // it twice.
        std::vector<std::string> unique;
        std::set<std::string> real;
        for (const std::string& f : found)
            if (real.insert(RealPath(f)).second) unique.push_back(f);
        // A single hit is taken without asking. Several need the chooser hook; when it is not set
        // or declines, the result stays empty.
        if (unique.size() == 1) {
            result = unique[0];
        } else if (const auto& choose = fnd::Hooks().FoundFilesChooser; unique.size() > 1 && choose) {
            std::string chosen;
            if (choose(unique, chosen)) result = chosen;
        }
    }
    result = fnd::TrimBlanks(result);
    // Repeats the test for the chooser's answer and after trimming; a name that fails it leads to
    // the question below.
    if (!plat::FileExists(result)) result.clear();
    if (result.empty() && ask &&
        ConfirmYesNo("The system needed file " + name + " but it did not exist in any of the program folders.\r\n" +
                     " Would you like to try to find it yourself ?")) {
        plat::FileDialogOptions options;
        options.title = "Locate File";
        options.filter = "All Files (*.*)|*.*";
        std::string chosen = name;
        if (plat::CurrentUserInterface().ChooseOpenFile(options, chosen)) result = chosen;
    }
    return result;
}

void OpenMailLink(const std::string& address)
{
    const std::string a = fnd::TrimBlanks(address);
    if (a.empty()) {
        ShowErrorMessage("Bad e-mail address .");
        return;
    }
    plat::CurrentUserInterface().OpenUrl("mailto:" + a);
}

void OpenWebLink(const std::string& address)
{
    std::string a = fnd::TrimBlanks(address);
    if (a.empty()) {
        ShowErrorMessage("Bad website address .");
        return;
    }
    // A link that names its scheme keeps it; "http:\\" in front would make it unopenable.
    const std::string lower = fnd::LowerCase(a);
    // rfind with position 0 tests only the start of the text. The lower-cased copy serves the test
    // alone, so the link keeps its own letter case.
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) a = "http://" + a;
    plat::CurrentUserInterface().OpenUrl(a);
}

namespace fnd {

// Resolves the folder that holds the path, so links and ".." in it cannot disguise where it lies.
// The last part of the path need not exist, but its folder must; a path without a slash gives
// false.
bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || !plat::FolderExists(folder)) return false;
    const std::string parent = ExtractFilePath(path);
    if (parent.empty() || !plat::FolderExists(parent)) return false;
    const std::string inner = IncludeSlash(RealPath(parent));
    const std::string outer = IncludeSlash(RealPath(folder));
    // Both sides end in "/", so "/data/songs/" is not taken as inside "/data/song/", while a
    // folder counts as inside itself.
    return inner.compare(0, outer.size(), outer) == 0;
}

} // namespace fnd
