#include "platform/ini_file.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/log.h"

namespace plat {

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// "[name]" gives name; anything else is no section header.
bool SectionHeader(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

std::string EntryKey(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return {};
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) return {};
    return Trim(t.substr(0, eq));
}

std::string EntryValue(const std::string& line)
{
    const size_t eq = line.find('=');
    std::string v = Trim(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > IniFile::kMaxValueLength) v.resize(IniFile::kMaxValueLength);
    return v;
}

// The entry line of key among lines; lines.end() when there is none.
template <typename Lines> auto FindEntry(Lines& lines, const std::string& key) -> decltype(lines.begin())
{
    return std::find_if(lines.begin(), lines.end(),
                        [&](const auto& l) { return !l.key.empty() && EqualNoCase(l.key, key); });
}

// Modification time in nanoseconds.
int64_t StampOf(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

template <typename T> std::string ShortestText(T value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

} // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

void IniFile::Refresh() const
{
    if (pending_) return; // what is in memory is newer than the file
    struct stat st {};
    if (stat(fileName_.c_str(), &st) != 0) {
        if (stamp_ != 0 || size_ != 0 || sections_.empty()) {
            sections_.assign(1, Section{});
            stamp_ = 0;
            size_ = 0;
        }
        return;
    }
    const int64_t stamp = StampOf(st);
    if (stamp == stamp_ && int64_t(st.st_size) == size_) return;

    std::ifstream in(fileName_, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sections_.clear();
    sections_.push_back({});
    eol_ = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    finalNewline_ = content.empty() || content.back() == '\n';
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        std::string name;
        if (SectionHeader(line, name)) {
            sections_.push_back({name, {{line, {}}}});
        } else {
            sections_.back().lines.push_back({line, EntryKey(line)});
        }
    }
    stamp_ = stamp;
    size_ = int64_t(st.st_size);
}

IniFile::Section* IniFile::FindSection(const std::string& name) const
{
    for (size_t i = 1; i < sections_.size(); ++i)
        if (EqualNoCase(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

bool IniFile::Save() const
{
    std::string out;
    bool first = true;
    for (const Section& s : sections_)
        for (const Line& l : s.lines) {
            if (!first) out += eol_;
            out += l.text;
            first = false;
        }
    if (!first && finalNewline_) out += eol_;
    if (!WriteFileAtomically(fileName_, out)) {
        // Read the file again: what is in memory was not stored.
        sections_.clear();
        stamp_ = -1;
        return false;
    }
    struct stat st {};
    if (stat(fileName_.c_str(), &st) == 0) {
        stamp_ = StampOf(st);
        size_ = int64_t(st.st_size);
    }
    return true;
}

bool IniFile::Changed()
{
    if (batchDepth_ == 0) return Save();
    pending_ = true;
    return true;
}

bool IniFile::EndBatch()
{
    if (batchDepth_ == 0 || --batchDepth_ > 0 || !pending_) return true;
    pending_ = false;
    if (Save()) return true;
    LogLine("could not write " + fileName_);
    return false;
}

IniFile::Batch::Batch(IniFile& ini) : ini_(&ini) { ++ini.batchDepth_; }

IniFile::Batch::~Batch() { End(); }

bool IniFile::Batch::End()
{
    IniFile* ini = std::exchange(ini_, nullptr);
    return !ini || ini->EndBatch();
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    Refresh();
    if (const Section* s = FindSection(section))
        if (const auto l = FindEntry(s->lines, key); l != s->lines.end()) return EntryValue(l->text);
    return def;
}

bool IniFile::ParseInteger(const std::string& text, int32_t& value)
{
    std::string t = text;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    t = t.substr(i);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = "$" + t.substr(2);
    bool negative = false;
    size_t p = 0;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) {
        negative = t[p] == '-';
        ++p;
    }
    if (p < t.size() && t[p] == '$') {
        ++p;
        if (p >= t.size() || t.size() - p > 8) return false;
        uint32_t v = 0;
        const auto r = std::from_chars(t.data() + p, t.data() + t.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
        value = int32_t(negative ? 0u - v : v); // hexadecimal wraps into 32 bits
        return true;
    }
    if (p >= t.size()) return false;
    int64_t v = 0;
    const auto r = std::from_chars(t.data() + p, t.data() + t.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

bool IniFile::ParseFloat(const std::string& text, double& value)
{
    const std::string t = Trim(text);
    if (t.empty()) return false;
    const char* b = t.data();
    if (*b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    value = v;
    return true;
}

std::string IniFile::FormatFloat(double value) { return ShortestText(value); }

std::string IniFile::FormatFloat(float value) { return ShortestText(value); }

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const
{
    int32_t v;
    return ParseInteger(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const std::string& section, const std::string& key, double def) const
{
    double v;
    return ParseFloat(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Refresh();
    std::string v = value;
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' '; // one line per entry
    Section* s = FindSection(section);
    if (!s) {
        // A blank line before a new section, as other writers of the format do.
        Section& last = sections_.back();
        if (!(sections_.size() == 1 && last.lines.empty()) && !(last.lines.empty() || last.lines.back().text.empty()))
            last.lines.push_back({"", {}});
        sections_.push_back({section, {{"[" + section + "]", {}}}});
        s = &sections_.back();
    }
    if (const auto l = FindEntry(s->lines, key); l != s->lines.end()) {
        l->text = l->key + "=" + v;
    } else {
        // After the section's last entry, before trailing blank lines.
        size_t at = s->lines.size();
        while (at > 1 && Trim(s->lines[at - 1].text).empty())
            --at;
        s->lines.insert(s->lines.begin() + std::ptrdiff_t(at), Line{key + "=" + v, key});
    }
    return Changed();
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(const std::string& section, const std::string& key, double value)
{
    return WriteString(section, key, FormatFloat(value));
}

bool IniFile::WriteFloat(const std::string& section, const std::string& key, float value)
{
    return WriteString(section, key, FormatFloat(value));
}

bool IniFile::SectionExists(const std::string& section) const
{
    Refresh();
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const
{
    Refresh();
    const Section* s = FindSection(section);
    return s && FindEntry(s->lines, key) != s->lines.end();
}

std::vector<std::string> IniFile::ReadSections() const
{
    Refresh();
    std::vector<std::string> names;
    for (size_t i = 1; i < sections_.size(); ++i)
        names.push_back(sections_[i].name);
    return names;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    for (auto& kv : ReadSectionValues(section))
        keys.push_back(kv.first);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(const std::string& section) const
{
    Refresh();
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) out.emplace_back(l.key, EntryValue(l.text));
    return out;
}

bool IniFile::EraseSection(const std::string& section)
{
    Refresh();
    bool erased = false;
    for (size_t i = 1; i < sections_.size();)
        if (EqualNoCase(sections_[i].name, section)) {
            sections_.erase(sections_.begin() + std::ptrdiff_t(i));
            erased = true;
        } else {
            ++i;
        }
    return !erased || Changed();
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Refresh();
    Section* s = FindSection(section);
    if (!s) return true;
    const auto l = FindEntry(s->lines, key);
    if (l == s->lines.end()) return true;
    s->lines.erase(l);
    return Changed();
}

} // namespace plat
