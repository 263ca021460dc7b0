#pragma once

#include <cstdint>
#include <string>

enum TTextStyle : uint8_t { tsNone, tsRaised, tsLightRaised, tsRecessed, tsHeavyRecessed, tsShadow };
enum TBorderType : uint8_t { btDefault, btRecessed, btRaised };
enum TLabelStyle : uint8_t { lsDefault, lsWWWAddress, lsEMailAddress };
enum TEllipsesStyle : uint8_t { esNone, esEnd, esPath };

// Escapement kept in 0..360: negative angles gain 360, angles above 360 lose it.
int32_t NormalizeEscapement(int32_t degrees);

// The link a label of this style opens for Address: a web address gets "http://" when it
// names no scheme and must be http or https; a mail address becomes "mailto:" + address.
// False (nothing to open) for other styles, an empty address or any other scheme.
bool LabelLinkUrl(TLabelStyle style, const std::string& address, std::string& url);

// Where rotated text of cx by cy pixels starts inside its rectangle and the box it fills.
struct TRotatedPlacement {
    int32_t Dx = 0;
    int32_t Dy = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};
TRotatedPlacement PlaceRotatedText(int32_t degrees, int32_t cx, int32_t cy);
