#pragma once

// Pins of what each parameter change writes: a fingerprint per key (index or role) of the words a
// change altered, by their place, kept in a data file. A record whose layout changes on purpose
// gets its pins written anew by running the test with the named variable set on the code before
// the change.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tlv_test {

using ChangePins = std::vector<std::pair<int32_t, uint64_t>>;

// A raw copy of the records a change may write, part by part. Bytes marked in Unwritten (a
// record's padding) are copied as zero: they hold whatever the heap held before.
struct ChangeRegion {
    const void* At;
    size_t Size;
    const uint8_t* Unwritten = nullptr;
};

// Fills Size bytes at At with Byte, kept even when a constructor runs there next: the compiler
// may drop stores into an object's bytes made just before its lifetime starts.
inline void FillKept(void* At, int Byte, size_t Size)
{
    std::memset(At, Byte, Size);
    asm volatile("" : : "r"(At) : "memory");
}

// One flag per byte of a T made by Make(At) (a placement new returning the T) that the making
// leaves as it was (padding, and fields with no initializer): a T made over zeros and one made
// over ones differ there.
template <class T, class Make> std::vector<uint8_t> UnwrittenBytesOf(Make M)
{
    std::vector<uint8_t> m(sizeof(T));
    void* a = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
    void* b = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
    FillKept(a, 0, sizeof(T));
    FillKept(b, 0xff, sizeof(T));
    T* x = M(a);
    T* y = M(b);
    for (size_t i = 0; i < sizeof(T); ++i)
        m[i] = static_cast<const uint8_t*>(a)[i] != static_cast<const uint8_t*>(b)[i] ? 1 : 0;
    x->~T();
    y->~T();
    ::operator delete(a, std::align_val_t(alignof(T)));
    ::operator delete(b, std::align_val_t(alignof(T)));
    return m;
}

template <class T> const uint8_t* UnwrittenBytes()
{
    // A trivial constructor writes nothing at all: such a record is taken whole.
    if constexpr (std::is_trivially_default_constructible_v<T>) return nullptr;
    static const std::vector<uint8_t> mask = UnwrittenBytesOf<T>([](void* At) { return new (At) T; });
    return mask.data();
}

// Adds to Mask, the flags of the object at Base, the bytes that the making of the record X inside
// it leaves: a record made among others may have its padding written along with them.
template <class T> void AddUnwritten(std::vector<uint8_t>& Mask, const void* Base, const T& X)
{
    const uint8_t* m = UnwrittenBytes<T>();
    if (!m) return;
    const size_t at = size_t(reinterpret_cast<const char*>(&X) - static_cast<const char*>(Base));
    for (size_t i = 0; i < sizeof(T); ++i)
        Mask[at + i] |= m[i];
}

inline ChangeRegion RegionBetween(const void* First, const void* End)
{
    return {First, size_t(static_cast<const char*>(End) - static_cast<const char*>(First))};
}

using RegionBytes = std::vector<std::vector<uint8_t>>;

inline RegionBytes TakeRegions(const std::vector<ChangeRegion>& R)
{
    RegionBytes out;
    for (const ChangeRegion& r : R) {
        const auto* b = static_cast<const uint8_t*>(r.At);
        out.emplace_back(b, b + r.Size);
        if (r.Unwritten)
            for (size_t i = 0; i < r.Size; ++i)
                if (r.Unwritten[i]) out.back()[i] = 0;
    }
    return out;
}

class PinHash {
public:
    void Add(uint64_t X)
    {
        for (int i = 0; i < 8; ++i) {
            h_ ^= (X >> (8 * i)) & 0xff;
            h_ *= 1099511628211ull;
        }
    }
    // A 4-byte word as a pin keeps it: words that read as ordinary floats keep 16 bits of
    // mantissa, so the last bits of a libm result do not count; integers and flags stay exact.
    void AddWord(uint32_t W, uint32_t Kept = 0xffffffffu)
    {
        const uint32_t e = (W >> 23) & 0xff;
        Add((e > 87 && e < 167 ? W & 0xffffff80u : W) & Kept);
    }
    void AddFloat(float X)
    {
        uint32_t w;
        std::memcpy(&w, &X, 4);
        AddWord(w);
    }
    // The words that differ between Before and After: their part, place and new value. Only the
    // bytes that changed count: a word may hold padding, whose bytes are whatever was there.
    void AddChanges(const RegionBytes& Before, const RegionBytes& After)
    {
        for (size_t i = 0; i < Before.size(); ++i)
            for (size_t w = 0; w < Before[i].size(); w += 4) {
                // A part's last word may be short: the rest of it counts as zero.
                const size_t n = std::min<size_t>(4, Before[i].size() - w);
                uint32_t b = 0, a = 0;
                std::memcpy(&b, &Before[i][w], n);
                std::memcpy(&a, &After[i][w], n);
                if (a == b) continue;
                uint32_t changed = 0;
                for (int k = 0; k < 4; ++k)
                    if (((a ^ b) >> (8 * k)) & 0xff) changed |= 0xffu << (8 * k);
                Add(i);
                Add(w / 4);
                AddWord(a, changed);
            }
    }
    uint64_t Value() const { return h_; }

private:
    uint64_t h_ = 1469598103934665603ull;
};

// A pin file's lines "key<TAB>hex pin", written from Pins; false when the file cannot be written.
template <class Pins> bool WritePins(const std::string& File, const Pins& P)
{
    std::ofstream out(File);
    for (const auto& [key, pin] : P)
        out << key << '\t' << std::hex << pin << std::dec << '\n';
    return bool(out);
}
// The pins File holds by key; empty when there is no such file.
template <class Key> std::map<Key, uint64_t> ReadPins(const std::string& File)
{
    std::ifstream in(File);
    std::map<Key, uint64_t> pins;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Key key{};
        uint64_t pin = 0;
        s >> key >> std::hex >> pin;
        pins[key] = pin;
    }
    return pins;
}

// Writes the pins when RecordVariable is set (and skips), else compares them with File's and
// names at most twenty keys that differ.
inline void CheckChangePins(const std::string& File, const char* RecordVariable, const ChangePins& Pins,
                            const std::function<std::string(int32_t Key)>& Name)
{
    if (std::getenv(RecordVariable)) {
        ASSERT_TRUE(WritePins(File, Pins)) << File;
        GTEST_SKIP() << "pins written to " << File;
    }
    ASSERT_TRUE(std::ifstream(File)) << File;
    const std::map<int32_t, uint64_t> expected = ReadPins<int32_t>(File);
    ASSERT_EQ(expected.size(), Pins.size());
    int32_t wrong = 0;
    for (const auto& [key, pin] : Pins) { // in the order of the changes
        const auto e = expected.find(key);
        ASSERT_NE(e, expected.end()) << key;
        if (e->second != pin && ++wrong <= 20) ADD_FAILURE() << Name(key) << " changes other state";
    }
    EXPECT_EQ(wrong, 0);
}

// Pins kept by name (a card, a card and rate): written when RecordVariable is set (and skipped),
// else compared with File's, naming each that differs or has no pin.
inline void CheckNamedPins(const std::string& File, const char* RecordVariable,
                           const std::map<std::string, uint64_t>& Pins)
{
    if (std::getenv(RecordVariable)) {
        ASSERT_TRUE(WritePins(File, Pins)) << File;
        GTEST_SKIP() << "pins written to " << File;
    }
    ASSERT_TRUE(std::ifstream(File)) << File;
    const std::map<std::string, uint64_t> expected = ReadPins<std::string>(File);
    EXPECT_EQ(expected.size(), Pins.size());
    for (const auto& [key, pin] : Pins) {
        const auto e = expected.find(key);
        if (e == expected.end())
            ADD_FAILURE() << key << " has no pin";
        else
            EXPECT_EQ(e->second, pin) << key << " differs from its pin";
    }
}

} // namespace tlv_test
