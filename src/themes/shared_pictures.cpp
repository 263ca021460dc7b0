/*
 * Lets callers that give equal bytes and extension share one decoded picture for as long as
 * someone holds it. DecodeShared looks in a process-wide cache of weak references, asks the
 * installed user interface to decode on a miss, and records the result. The picture then hands out
 * its bitmap through Shown, with one slot per transparency flag. One mutex guards both the cache
 * and those slots.
 */
#include "themes/shared_pictures.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/user_interface.h"

namespace themes {
namespace {

struct Entry {
    std::string Ext;
    std::vector<uint8_t> Bytes;
    // Weak, so the cache does not keep a picture alive; an entry whose picture is gone stays until
    // the next insert removes it.
    std::weak_ptr<const SharedPicture> Picture;
};

std::mutex& CacheLock()
{
    static std::mutex lock;
    return lock;
}

// By a hash of the file's bytes; the entries compare the bytes themselves.
std::unordered_multimap<size_t, Entry>& Cache()
{
    static std::unordered_multimap<size_t, Entry> cache;
    return cache;
}

// A one-pixel PNG file.
constexpr uint8_t kProbePicture[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                     0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                     0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
                                     0xDA, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0xC8, 0xEA, 0xEB,
                                     0xF9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

size_t HashOf(std::span<const uint8_t> bytes, const std::string& ext)
{
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The shift keeps equal hashes of the two parts from cancelling out to zero.
    return std::hash<std::string_view>{}(view) ^ (std::hash<std::string>{}(ext) << 1);
}

} // namespace

SharedPicture::SharedPicture(std::shared_ptr<TBitmap> decoded)
{
    // The flag is read before the move empties decoded, which must not be null. One slot is filled
    // here and Shown never leaves both empty, which Image relies on.
    const bool transparent = decoded->Transparent;
    shown_[transparent] = std::move(decoded);
}

std::shared_ptr<const TBitmap> SharedPicture::Shown(bool transparent) const
{
    std::lock_guard lock(CacheLock());
    std::shared_ptr<TBitmap>& wanted = shown_[transparent];
    std::shared_ptr<TBitmap>& other = shown_[!transparent];
    if (!wanted) {
        // A count of 1 means only this slot owns the bitmap. If slot 1 is filled and still held
        // elsewhere, Shown(false) copies it into slot 0 and both stay.
        if (other.use_count() == 1) {
            // Nobody shows the other variant: the pixels change their flag, not their place.
            other->Transparent = transparent;
            wanted = std::move(other);
        } else {
            wanted = std::make_shared<TBitmap>(*other);
            wanted->Transparent = transparent;
        }
    }
    return wanted;
}

std::shared_ptr<const SharedPicture> DecodeShared(std::span<const uint8_t> bytes, const std::string& ext)
{
    if (bytes.empty()) return nullptr;
    const size_t hash = HashOf(bytes, ext);
    {
        std::lock_guard lock(CacheLock());
        auto& cache = Cache();
        const auto [first, last] = cache.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (it->second.Ext == ext && std::ranges::equal(it->second.Bytes, bytes))
                if (auto picture = it->second.Picture.lock()) return picture;
    }
    // The lock is released while decoding, so two threads missing together each decode and insert;
    // the multimap accepts both entries.
    auto decoded = std::make_shared<TBitmap>();
    const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    if (!plat::CurrentUserInterface().DecodePicture(copy, ext, *decoded) || decoded->Width() <= 0 ||
        decoded->Height() <= 0)
        return nullptr;
    auto picture = std::make_shared<const SharedPicture>(std::move(decoded));
    std::lock_guard lock(CacheLock());
    auto& cache = Cache();
    std::erase_if(cache, [](const auto& item) { return item.second.Picture.expired(); });
    cache.emplace(hash, Entry{ext, copy, picture});
    return picture;
}

bool DecoderReads(const std::string& ext)
{
    const std::vector<uint8_t> probe(std::begin(kProbePicture), std::end(kProbePicture));
    TBitmap decoded;
    return plat::CurrentUserInterface().DecodePicture(probe, ext, decoded) && decoded.Width() == 1 &&
           decoded.Height() == 1;
}

} // namespace themes
