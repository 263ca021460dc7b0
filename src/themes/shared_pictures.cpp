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

size_t HashOf(std::span<const uint8_t> bytes, const std::string& ext)
{
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::hash<std::string_view>{}(view) ^ (std::hash<std::string>{}(ext) << 1);
}

} // namespace

SharedPicture::SharedPicture(std::shared_ptr<TBitmap> decoded)
{
    const bool transparent = decoded->Transparent;
    shown_[transparent] = std::move(decoded);
}

std::shared_ptr<const TBitmap> SharedPicture::Shown(bool transparent) const
{
    std::lock_guard lock(CacheLock());
    std::shared_ptr<TBitmap>& wanted = shown_[transparent];
    std::shared_ptr<TBitmap>& other = shown_[!transparent];
    if (!wanted) {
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

} // namespace themes
