/*
 * Tells what kind of plug-in a file is, starting with facts read from its bytes. GetPluginFileKind
 * settles design files by extension and hands other regular files to ScanElf, which reads the
 * header, the section table and each dynamic symbol table through File. The flags ScanElf returns
 * decide the next step: an entry point name leads to GetVSTInfo for the final word, and a card
 * export is accepted from the symbol table. Offsets and sizes in the file are treated as claims
 * and tested against its real size before memory is reserved for symbols.
 */
#include "plugins/vst_files.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"

namespace cards {
namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "set the ELF machine of this processor"
#endif

// The symbol table is read whole; a larger one is not a plug-in's.
constexpr uint64_t kMaxTableBytes = 64u << 20;

// Owns the descriptor for its lifetime. A failed open, a failed fstat or something other than a
// regular file leaves the size at 0, which ScanElf reports as unreadable.
class File {
public:
    explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = uint64_t(st.st_size);
    }
    ~File()
    {
        if (fd_ >= 0) close(fd_);
    }
    uint64_t Size() const { return size_; }
    bool Read(uint64_t offset, void* out, uint64_t n) const
    {
        // The subtraction comes after the test of offset, so it cannot wrap. Comparing offset + n
        // with the size could overflow for a huge offset and let it through.
        if (offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped.
            // An error, or an end of file reached early because the file shrank, fails the whole
            // read.
            const ssize_t got = pread(fd_, p, n, off_t(offset));
            if (got <= 0) return false;
            p += got;
            offset += uint64_t(got);
            n -= uint64_t(got);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

bool Holds(const File& f, const Elf64_Shdr& s)
{
    return s.sh_offset <= f.Size() && s.sh_size <= f.Size() - s.sh_offset;
}

ElfScan Fail(const char* why)
{
    ElfScan r;
    r.Error = why;
    return r;
}

} // namespace

ElfScan ScanElf(const std::string& Path)
{
    File f(Path);
    if (f.Size() == 0) return Fail("not a readable file");
    Elf64_Ehdr eh{};
    if (!f.Read(0, &eh, sizeof eh)) return Fail("truncated ELF header");
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return Fail("not an ELF file");
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_machine != kMachine)
        return Fail("built for another architecture");
    if (eh.e_type != ET_DYN) return Fail("not a shared library");
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0) return Fail("no section table");
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!f.Read(eh.e_shoff, sections.data(), uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr)))
        return Fail("truncated section table");
    ElfScan r;
    r.Valid = true;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_DYNSYM) continue;
        // sh_link is the index of the string table that holds this table's names, so it must lie
        // inside the section list before it is used.
        if (s.sh_entsize != sizeof(Elf64_Sym) || s.sh_link >= sections.size()) return Fail("bad symbol table");
        const Elf64_Shdr& strs = sections[s.sh_link];
        if (s.sh_size > kMaxTableBytes || strs.sh_size > kMaxTableBytes) return Fail("symbol table too large");
        // The headers' sizes are only claims: nothing is allocated for bytes the file does not hold.
        if (!Holds(f, s) || !Holds(f, strs)) return Fail("truncated symbol table");
        // The division drops a partial last entry: with 24-byte symbols, a section of 50 bytes
        // yields 2.
        std::vector<Elf64_Sym> syms(s.sh_size / sizeof(Elf64_Sym));
        std::vector<char> names(strs.sh_size);
        if (!f.Read(s.sh_offset, syms.data(), syms.size() * sizeof(Elf64_Sym)) ||
            !f.Read(strs.sh_offset, names.data(), names.size()))
            return Fail("truncated symbol table");
        for (const Elf64_Sym& sym : syms) {
            // Undefined symbols are imports: a library that merely refers to one of these names
            // does not provide it.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name >= names.size()) continue;
            const int bind = ELF64_ST_BIND(sym.st_info);
            if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
            const char* start = names.data() + sym.st_name;
            // A name must end inside the string table; without this search the view could run past
            // the buffer.
            const void* end = std::memchr(start, 0, names.size() - sym.st_name);
            if (!end) continue;
            const std::string_view name(start, size_t(static_cast<const char*>(end) - start));
            if (name == "VSTPluginMain")
                r.HasVstEntry = true;
            else if (name == "main")
                r.HasMain = true;
            else if (name == "isrizududiv")
                r.HasCardExport = true;
        }
    }
    // A library without a dynamic symbol table is still valid, with its three name flags false.
    return r;
}

} // namespace cards

TPluginFileKind GetPluginFileKind(const std::string& Path)
{
    // Starts as not found with kind 255, which is what the early returns below report.
    TPluginFileKind result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(Path, ec)) return result;
    std::string ext = std::filesystem::path(Path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".scd") {
        result.Kind = 5;
        result.Found = 1;
        return result;
    }
    const cards::ElfScan scan = cards::ScanElf(Path);
    if (!scan.Valid) return result;
    // The name "main" alone proves little, so info.IsVST decides. When it says no, the file can
    // still count as a card library below.
    if (scan.HasVstEntry || scan.HasMain) {
        TVSTDllInfo info;
        std::string error;
        // A probe that could not run tells nothing about the file: the user learns why.
        if (!cards::GetVSTInfo(Path, info, &error)) {
            ShowErrorMessage(error);
            return result;
        }
        if (info.IsVST) {
            result.Kind = 1;
            result.Found = 1;
            result.IsSynth = info.IsSynth ? 1 : 0;
            result.Fault = info.Fault;
            return result;
        }
    }
    // The export is read from the symbol table: the library is never loaded for it.
    if (scan.HasCardExport) {
        result.Kind = 0;
        result.Found = 1;
    }
    return result;
}
