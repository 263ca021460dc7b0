/*
 * Checks the parts of the 3D label that need no window: bringing the text angle into range,
 * turning an address into a link, and placing rotated text in its box. Each test runs a table
 * through one free function. The link function reports refusal through its return value and hands
 * the link back through its last argument.
 */
#include "widgets/label_3d.h"

#include <gtest/gtest.h>

namespace {

TEST(Label3D, EscapementIsKeptInRange)
{
    // Whole turns are taken off or added: 725 - 720 = 5 and -721 + 1080 = 359. 360 itself is kept,
    // although -360 becomes 0.
    const struct {
        int32_t in, out;
    } cases[] = {{-30, 330}, {725, 5}, {360, 360}, {0, 0}, {-360, 0}, {-721, 359}, {90, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeEscapement(c.in), c.out);
    }
}

TEST(Label3D, LinkForEachAddressForm)
{
    const struct {
        TLabelStyle style;
        const char* address;
        const char* url; // nullptr: refused
    } cases[] = {
        {lsWWWAddress, "www.example.org", "http://www.example.org"},
        {lsWWWAddress, "http://example.org/a?b", "http://example.org/a?b"},
        {lsWWWAddress, "HTTPS://example.org", "HTTPS://example.org"},
        {lsWWWAddress, "localhost:8080/x", "http://localhost:8080/x"},
        {lsWWWAddress, "ftp://example.org", nullptr},
        {lsWWWAddress, "file:///etc/passwd", nullptr},
        {lsWWWAddress, "javascript:alert(1)", nullptr},
        {lsWWWAddress, "example.org\n--flag", nullptr},
        {lsWWWAddress, "", nullptr},
        {lsEMailAddress, "someone", "mailto:someone"},
        {lsEMailAddress, "a@b.org", "mailto:a@b.org"},
        {lsEMailAddress, "", nullptr},
        {lsDefault, "www.example.org", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::string url;
        EXPECT_EQ(LabelLinkUrl(c.style, c.address, url), c.url != nullptr);
        // The text is compared only for accepted addresses; nothing is expected of url after a
        // refusal.
        if (c.url) {
            EXPECT_EQ(url, c.url);
        }
    }
}

TEST(Label3D, RotatedBoxAndOrigin)
{
    // Text 40 wide and 10 high.
    const struct {
        // dx and dy say where the text's origin lies in the box. At 90 degrees the text runs
        // upwards, so it starts at the bottom, 40 down, in a box 10 wide and 40 high. At 180 it
        // starts from the opposite corner, (40, 10).
        int32_t angle, dx, dy, w, h;
    } cases[] = {
        {0, 0, 0, 40, 10}, {90, 0, 40, 10, 40}, {180, 40, 10, 40, 10}, {270, 10, 0, 10, 40}, {360, 0, 0, 40, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const TRotatedPlacement p = PlaceRotatedText(c.angle, 40, 10);
        EXPECT_EQ(p.Dx, c.dx);
        EXPECT_EQ(p.Dy, c.dy);
        EXPECT_EQ(p.Width, c.w);
        EXPECT_EQ(p.Height, c.h);
    }
}

} // namespace
