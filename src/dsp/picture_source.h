#pragma once

// A picture read as a waveform by the variable-wavetable oscillators: the scan runs through
// the pixels row by row and turns each pixel's weighted colour into one sample. The picture
// is kept as the bytes of its file (so a bank re-saves it unchanged) and decoded into a work
// bitmap through the user-interface service.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/canvas.h"

// The caller's scan record: where the scan stands and how it moves.
struct TImageScanState {
    float Position = 0; // pixel index with fraction, row by row from the top left
    float Advance1 = 0, Advance2 = 0, AdvanceMod = 0;
    float Step1 = 0, Step2 = 0, StepMod = 0;
    int32_t SampleCount = 0;
    float RedWeight = 0, BlueWeight = 0, GreenWeight = 0;
    uint32_t ColourMode = 0;
    int32_t WaveMode = 0;
};

class TVORNImage {
public:
    static constexpr int32_t kEmptySize = 25;

    TVORNImage();

    TBitmap Bitmap;
    bool Embedded = true;
    bool HasPicture = false;
    std::string FileName;
    TPictureFile Picture;
    std::string PictureExt; // of the file the bytes came from, with its "."
    std::function<void()> OnBeforeChange;
    std::function<void()> OnAfterChange;
    // The stored path of a picture that a read did not find; ResolveMissingPicture asks for it.
    std::string MissingFileName;

    // True when the picture decoded into a bitmap of at least one pixel; the scan is silent
    // otherwise.
    bool HasGraphic() const { return graphic_; }

    void Clear();
    void UpdateBitmap();
    void DoBeforeChange();
    void DoAfterChange();
    void SetEmbedded(bool value) { Embedded = value; }

    // 1 when a picture was loaded / saved, else 0.
    int32_t OpenWithDialog();
    int32_t SaveWithDialog();

    // The "DsIg" chunk; both return the bytes written or consumed. Reading never asks the
    // user: a picture file that cannot be found leaves the object cleared with
    // MissingFileName set. A damaged chunk throws EReadError and changes nothing.
    int64_t WriteToStream(TStream& stream);
    int64_t ReadFromStream(TStream& stream);
    // On the GUI thread after a read: asks whether the user will find the missing picture
    // and opens the picture dialog on Yes; the object stays cleared otherwise.
    void ResolveMissingPicture();

    // Kept for its callers: moves a scan to a point of the picture.
    void SetScanPosition(TImageScanState& state, float x) const;
    // Audio thread: no allocation, no lock.
    void RenderScan(TImageScanState& state, float* buffer) const;

private:
    bool LoadPictureFile(const std::string& path);

    bool graphic_ = false;
};

namespace dsp {

// The message asking the user to find a picture a bank needs.
std::string MissingPictureMessage(const std::string& fileName);

} // namespace dsp
