#pragma once

// Editable arrays of 128 values (0..1) that turn a key, a velocity or a 0..1 position into a
// value: key and velocity curves and harmonic amplitude tables. Saved as the "MaPD" block,
// which is also the .map file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"

class TValueMap {
public:
    static constexpr int32_t kDefaultCount = 128;
    static constexpr std::size_t kMaxCaption = 24;

    TValueMap();
    virtual ~TValueMap() = default;
    TValueMap(const TValueMap&) = delete;
    TValueMap& operator=(const TValueMap&) = delete;

    virtual void Reset();
    virtual void RestoreDefaults();
    virtual int64_t WriteToStream(TStream& stream) const;
    // Resets first; 0 with the position unchanged when the stream holds no map block. A
    // damaged block throws EReadError and leaves the map reset.
    virtual int64_t ReadFromStream(TStream& stream);
    virtual bool IsDefault() const;
    virtual float ValueAt(int32_t index) const;
    virtual float ValueAtPosition(float x) const;
    float InterpolatedValueAt(float p) const;

    void SetCount(int32_t n);
    void Assign(const TValueMap* source);
    bool IsMarkedIndex(int32_t index) const;
    bool InKeyVelRange(int16_t key, int16_t velocity) const;
    void SetKeyMin(uint8_t v) { KeyMin = v; }
    void SetKeyMax(uint8_t v) { KeyMax = v; }
    void SetVelocityMin(uint8_t v) { VelocityMin = v; }
    void SetVelocityMax(uint8_t v) { VelocityMax = v; }
    void SetInterpolated(bool v) { Interpolated = v; }
    void SetCaption(const std::string& text);
    void Compose(int32_t kind);
    void SmoothOrRoughen(int32_t mode, int32_t times);

    // False when the file could not be written.
    bool SaveToFile(const std::string& fileName) const;
    // A missing file leaves the map unchanged.
    void LoadFromFile(const std::string& fileName);
    bool OpenWithDialog();
    bool SaveWithDialog();
    bool CopyToClipboard() const;
    void PasteFromClipboard();

    uint8_t KeyMin = 0;
    uint8_t VelocityMax = 127;
    uint8_t VelocityMin = 0;
    uint8_t KeyMax = 127;
    std::string Caption;
    bool Interpolated = false;
    int32_t HarmonicFunction = 0;
    int32_t HarmonicScaleHigh = 0;
    int32_t HarmonicMode = 0;
    int32_t MarkStep = 0;
    float DefaultValue = 0.0f;
    int32_t SizeInBytes = kDefaultCount * 4;
    int32_t Count = kDefaultCount;
    std::vector<float> Values;
    bool Signed = false;
    bool SignedAdjustable = true;
    bool RangeAdjustable = true;
    int32_t Range = 1;
    std::string FileFilter = "Map Files(*.map)|*.map";
    std::string DefaultExtension = "map";

protected:
    bool BaseIsDefault() const;
    // The index a position lookup may read at most.
    int32_t LastPositionIndex() const { return std::min(Count, kDefaultCount) - 1; }
};

class TUnsignedValueMap : public TValueMap {
public:
    TUnsignedValueMap();
    void RestoreDefaults() override;
    bool IsDefault() const override;
};

// Source's values and reading into To, as every copy of a stored map takes them.
void AssignMap(TValueMap& To, const TValueMap& Source);

class TSignedValueMap : public TValueMap {
public:
    TSignedValueMap();
    void RestoreDefaults() override;
    bool IsDefault() const override;
};

class THarmonicsValueMap : public TSignedValueMap {
public:
    THarmonicsValueMap();
    void Reset() override;
    int64_t WriteToStream(TStream& stream) const override;
    int64_t ReadFromStream(TStream& stream) override;
    bool IsDefault() const override;
};

bool ValueMapClipboardHasData();

namespace dsp {
// The value-map folder (with a final "/"; empty until the card framework sets it) and the
// clipboard file below the user's cache folder.
extern std::string ValueMapFolder;
extern std::string ValueMapClipboardFile;
void InitValueMapUnit();
void FinalizeValueMapUnit();
void SetValueMapFolder(const std::string& folder);
} // namespace dsp
