#pragma once

// A picture "decoder" for tests without the GUI: a file whose bytes read "PIC w h" decodes
// to a white bitmap of that size; anything else is no picture.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "scripted_user_interface.h"

namespace spm_test {

inline std::vector<uint8_t> FakePictureBytes(int32_t Width, int32_t Height)
{
    const std::string s = "PIC " + std::to_string(Width) + " " + std::to_string(Height);
    return {s.begin(), s.end()};
}

class FakePictureUserInterface : public tlv_test::ScriptedUserInterface {
public:
    bool DecodePicture(const std::vector<uint8_t>& Bytes, const std::string&, TBitmap& Bitmap) override
    {
        const std::string s(Bytes.begin(), Bytes.end());
        int w = 0, h = 0;
        if (std::sscanf(s.c_str(), "PIC %d %d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
        Bitmap.SetSize(w, h);
        return true;
    }
};

} // namespace spm_test
