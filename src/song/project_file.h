#pragma once

// The project file: a 17-byte head and one zlib stream of the song's sections. The
// sequencer's operations on it are declared in sequencer.h and defined in project_file.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace song {

inline constexpr char kProjectMagic[] = "ZQRVSONG";
inline constexpr char kProjectVersion[] = "3.01";
inline constexpr size_t kProjectHeadSize = 17;
inline constexpr size_t kProjectHeaderSize = 136;
// The inflated song may not pass this, whatever the file claims.
inline constexpr size_t kMaxInflatedProject = size_t(1) << 30;

// Offsets of the 136-byte header.
inline constexpr size_t kHdrTpqn = 10;
inline constexpr size_t kHdrLoopStart = 12;
inline constexpr size_t kHdrLoopEnd = 16;
inline constexpr size_t kHdrEditTime = 32;
inline constexpr size_t kHdrCreated = 40;
inline constexpr size_t kHdrSaved = 48;
inline constexpr size_t kHdrVersion = 56;
inline constexpr size_t kHdrTempoPercent = 60;
inline constexpr size_t kHdrLoopEnabled = 62;
inline constexpr size_t kHdrTranspose = 64;
inline constexpr size_t kHdrExcludeDrums = 66;
inline constexpr size_t kHdrVelocity = 68;

// The inner stream of a container checked whole: head, version, length within the file,
// one complete zlib stream with its Adler-32 that inflates to at most cap bytes. False
// with a text saying what is wrong; version is the file's four characters.
struct OpenedContainer {
    std::string version;
    std::vector<uint8_t> inner;
};
// head, when given, is what the inflated bytes must begin with.
bool InflateProjectData(const uint8_t* data, size_t size, size_t cap, std::vector<uint8_t>& out, std::string& error,
                        std::string_view head = {});
// Refuses anything but our magic; does not look at the version.
bool OpenContainer(std::string_view file, size_t cap, OpenedContainer& out, std::string& error);
// Head and zlib stream around the inner bytes; false when zlib fails. A fast level: a large
// song saves in a fraction of a second, and every level reads back alike.
inline constexpr int kProjectCompressLevel = 1;
bool BuildContainer(const std::vector<uint8_t>& inner, std::string& file);

// The cap the reader applies; tests lower it to feed a bomb without a gigabyte.
// Test seam: a smaller bound on what a project file may inflate to.
void SetInflateCap(size_t cap);

// A file's time, size and inode on disk (a save through a temporary file makes a new inode,
// so two saves within one clock tick still differ); Size is -1 when there is no such file.
struct DiskStamp {
    int64_t ModifiedNs = 0;
    int64_t Size = -1;
    uint64_t Inode = 0;
    bool operator==(const DiskStamp&) const = default;
};
DiskStamp StampOf(const std::string& fileName);
// The name of the lock that every song holding the file takes, in this studio or another.
std::string ProjectLockName(const std::string& fileName);
// False, after telling the user, when the name is no file that could be opened: gone or a folder.
bool CheckOpenablePath(const std::string& fileName);

} // namespace song
