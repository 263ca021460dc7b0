#pragma once

// Seeded damage for files a writer made, and a child process that reads them under a capped
// address space and an alarm, so a reader that crashes, hangs or allocates what a file
// merely claims fails the test with the case that did it. The suite runs a few hundred cases;
// TLV_FUZZ_ROUNDS asks for a longer run by hand, TLV_FUZZ_SEED for other cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tlv_test {

inline int FuzzRounds(int quick)
{
    const char* env = std::getenv("TLV_FUZZ_ROUNDS");
    return env ? std::max(1, std::atoi(env)) : quick;
}

namespace fuzz_detail {

inline void StoreWidth(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t width)
{
    for (size_t k = 0; k < width && at + k < bytes.size(); ++k)
        bytes[at + k] = uint8_t(value >> (8 * k));
}

// Where a chunk's four-letter tag starts, searched from a random place on, or bytes.size().
inline size_t SomeTag(const std::vector<uint8_t>& bytes, std::mt19937& random)
{
    const auto letter = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' '; };
    if (bytes.size() < 8) return bytes.size();
    const size_t n = bytes.size() - 7, from = random() % n;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (from + k) % n;
        if (letter(bytes[i]) && letter(bytes[i + 1]) && letter(bytes[i + 2]) && letter(bytes[i + 3])) return i;
    }
    return bytes.size();
}

inline void DamageOnce(std::vector<uint8_t>& bytes, std::mt19937& random)
{
    if (bytes.empty()) return;
    const auto at = [&] { return size_t(random() % bytes.size()); };
    switch (random() % 8) {
    case 0: // truncated
        bytes.resize(at());
        break;
    case 1: // bit flips
        for (uint32_t k = 0, n = 1 + random() % 4; k < n; ++k)
            bytes[at()] ^= uint8_t(1u << (random() % 8));
        break;
    case 2: { // a run of one byte
        static constexpr uint8_t kFill[] = {0x00, 0xff, 0x7f, 0x80};
        const size_t from = at(), n = std::min<size_t>(1 + random() % 32, bytes.size() - from);
        const uint8_t fill = random() % 2 ? kFill[random() % 4] : uint8_t(random());
        std::fill_n(bytes.begin() + int64_t(from), n, fill);
        break;
    }
    case 3:
    case 4: { // a length field set huge or negative, 16 or 32 bits wide
        static constexpr uint32_t kLengths[] = {0x7fffffffu, 0x80000000u, 0xffffffffu, 0xfffffff0u,
                                                0x00010000u, 0x7fffu,     0x8000u,     0xffffu};
        StoreWidth(bytes, at(), kLengths[random() % 8], random() % 2 ? 4 : 2);
        break;
    }
    case 5: // bytes inserted: every later field moves
        bytes.insert(bytes.begin() + int64_t(at()), 1 + random() % 8, uint8_t(random()));
        break;
    case 7: { // the size after a chunk's tag set huge, or a little off, in either byte order
        const size_t tag = SomeTag(bytes, random);
        if (tag == bytes.size()) break;
        static constexpr uint32_t kSizes[] = {0x7fffffffu, 0xffffffffu, 0x80000000u, 0};
        const bool big = random() % 2;
        uint32_t size = uint32_t(bytes[tag + 4]) | uint32_t(bytes[tag + 5]) << 8 | uint32_t(bytes[tag + 6]) << 16 |
                        uint32_t(bytes[tag + 7]) << 24;
        if (big) size = __builtin_bswap32(size);
        size = random() % 2 ? kSizes[random() % 4] : size + uint32_t(int32_t(random() % 17) - 8);
        StoreWidth(bytes, tag + 4, big ? __builtin_bswap32(size) : size, 4);
        break;
    }
    default: { // bytes removed
        const size_t from = at(), to = std::min<size_t>(bytes.size(), from + 1 + random() % 8);
        bytes.erase(bytes.begin() + int64_t(from), bytes.begin() + int64_t(to));
        break;
    }
    }
}

} // namespace fuzz_detail

// One to three kinds of damage, drawn from random.
inline std::vector<uint8_t> Damage(std::vector<uint8_t> bytes, std::mt19937& random)
{
    for (uint32_t k = 0, n = 1 + random() % 3; k < n; ++k)
        fuzz_detail::DamageOnce(bytes, random);
    return bytes;
}

// The address space a reader may grow by: anything near it on the tiny files fed here is a
// length believed from the file. The address checker keeps up to 256 MB of freed blocks.
inline rlim_t ReaderHeadroom()
{
#if defined(__SANITIZE_ADDRESS__)
    return rlim_t(64 + 256 + 64) << 20;
#elif defined(__SANITIZE_THREAD__)
    // The thread checker's allocator maps its own regions 64 MB at a time.
    return rlim_t(64 + 256) << 20;
#else
    return rlim_t(64) << 20;
#endif
}

// Caps the calling process at what it maps now plus the headroom.
inline void CapAddressSpace(rlim_t headroom)
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
}

// Waits for a reading child; it must exit with 0. The codes: 2 an allocation failed, 3 the
// read's own check failed, 4 an exception escaped.
inline void ExpectCleanExit(pid_t pid, const std::function<std::string()>& where)
{
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << where() << ": signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << where()
                                      << " (2: allocation failed, 3: the read's own check, 4: exception "
                                         "escaped)";
}

// Runs read on rounds damaged copies of good (seeded) in a capped child with an alarm. The
// read sees the damaged bytes and returns false for a fault it found itself; exceptions that
// escape, crashes and time-outs fail too, naming the round.
inline void FuzzInChild(const std::vector<uint8_t>& good, uint32_t seed, int rounds,
                        const std::function<bool(const std::vector<uint8_t>&)>& read)
{
    auto* round =
        static_cast<int*>(mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(round, MAP_FAILED);
    *round = -1;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CapAddressSpace(ReaderHeadroom());
        const char* extra = std::getenv("TLV_FUZZ_SEED");
        std::mt19937 random(seed + (extra ? uint32_t(std::atoi(extra)) : 0u));
        try {
            for (int i = 0; i < rounds; ++i) {
                *round = i;
                // Far beyond what one round takes, also in a sanitizer build on a busy machine:
                // only a reader caught in a loop reaches it.
                alarm(60);
                if (!read(Damage(good, random))) _exit(3);
            }
        } catch (const std::bad_alloc&) {
            _exit(2);
        } catch (...) {
            _exit(4);
        }
        _exit(0);
    }
    const std::string where = "seed " + std::to_string(seed) + " (+TLV_FUZZ_SEED) round ";
    ExpectCleanExit(pid, [&] { return where + std::to_string(*round); });
    munmap(round, sizeof(int));
}

} // namespace tlv_test
