/*
 * Parses an old bank from memory: magic, optional style mark, bank name, two counts, then the
 * presets with their values. Results are collected in locals and moved into the members at the
 * end.
 */
#include "plugins/pch_file.h"

#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"

using fnd::TrimBlanks;

namespace {
constexpr char kMagic[] = "ZQRVSCPR";
constexpr char kStyleMark[] = "newstyle";
constexpr int64_t kBankNameField = 65;
constexpr int64_t kPresetNameField = 129;
} // namespace

bool TRizudUdivFile::Load()
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec)) return false;
    TMemoryStream s;
    s.LoadFromFile(FileName);
    if (!ReadTagIf(s, kMagic)) return false;
    char mark[8];
    s.ReadBuffer(mark, sizeof mark);
    // The mark is optional. With it, a 4-byte value follows and is dropped; without it, the eight
    // bytes already belong to the bank name, so the stream steps back.
    if (TrimBlanks(std::string(mark, sizeof mark)) == kStyleMark)
        ReadInt32(s);
    else
        s.Seek(-int64_t(sizeof mark), soCurrent);
    std::string bankName = ReadShortStrField(s, kBankNameField);
    const int32_t presets = ReadInt32(s);
    const int32_t values = ReadInt32(s);
    if (presets < 0 || values < 0) throw EReadError("old bank: negative counts");
    // With 10 values a preset takes 129 + 40 = 169 bytes. The 64-bit sum cannot overflow, and
    // dividing the remaining bytes by it bounds the preset count before the list is allocated.
    const int64_t each = kPresetNameField + 4 * int64_t(values);
    if (presets > 0 && presets > s.Remaining() / each) throw EReadError("old bank: more presets than data");
    std::vector<TRizudUdivPreset> list(static_cast<size_t>(presets));
    for (auto& p : list) {
        p.Name = ReadShortStrField(s, kPresetNameField);
        for (int32_t k = 0; k < values; ++k) {
            // Skipped values are still read, or the following ones would be taken from the wrong
            // place.
            const int32_t v = ReadInt32(s);
            if (k >= SkipValues) p.Values.push_back(v);
        }
    }
    BankName = std::move(bankName);
    Presets = std::move(list);
    return true;
}
