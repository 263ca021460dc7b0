#pragma once

// Feeds damaged copies of chunk fixtures to their readers: cut, bytes changed and counts
// blown up. The readers run in a child process whose address space is capped, so a reader
// that believed a length in the file would fail to allocate instead of passing quietly on a
// large machine.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <unistd.h>
#include <vector>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "platform/user_interface.h"

namespace song_test {

struct DamageFixture {
    std::vector<uint8_t> bytes;
    // Reads the bytes into a fresh object; sets the bytes it consumed. Read errors are the
    // reader's to catch: any exception that escapes fails the test.
    std::function<void(const std::vector<uint8_t>&, int64_t& consumed)> read;
};

// A fixture whose reader runs on a stream of the bytes; a read error counts as refused.
template <typename Read> DamageFixture Refusable(std::vector<uint8_t> bytes, Read read)
{
    return {std::move(bytes), [read](const std::vector<uint8_t>& b, int64_t& consumed) {
                TMemoryStream in(b);
                try {
                    consumed = read(in);
                } catch (const EReadError&) {
                    consumed = 0;
                }
            }};
}

inline void ExpectDamagedReadsSafe(const std::vector<DamageFixture>& fixtures)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A damaged name may make a reader ask for a file: the cancel-side answer, no script.
        plat::InstallUserInterface(nullptr);
        tlv_test::CapAddressSpace(tlv_test::ReaderHeadroom());
        std::mt19937 random(1234);
        try {
            for (const DamageFixture& f : fixtures) {
                for (int round = 0; round < 400; ++round) {
                    std::vector<uint8_t> bytes = f.bytes;
                    switch (round % 4) {
                    case 0:
                        bytes.resize(random() % bytes.size());
                        break;
                    case 1:
                        for (int k = 0; k < 3; ++k)
                            bytes[random() % bytes.size()] = uint8_t(random());
                        break;
                    case 2: {
                        const size_t at = random() % (bytes.size() - 3);
                        const uint32_t huge = round % 8 == 2 ? 0x7fffffffu : 0xfffffff0u;
                        for (int k = 0; k < 4; ++k)
                            bytes[at + size_t(k)] = uint8_t(huge >> (8 * k));
                        break;
                    }
                    default:
                        bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
                        break;
                    }
                    int64_t consumed = 0;
                    f.read(bytes, consumed);
                    if (consumed < 0 || consumed > int64_t(bytes.size())) _exit(3);
                }
            }
        } catch (const std::bad_alloc&) {
            _exit(2);
        } catch (...) {
            _exit(4);
        }
        _exit(0);
    }
    // Code 3 here: a reader consumed more bytes than it was given.
    tlv_test::ExpectCleanExit(pid, [] { return std::string("damaged fixture"); });
}

} // namespace song_test
