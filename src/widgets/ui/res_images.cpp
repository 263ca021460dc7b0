/*
 * Turns image bytes, passed in or found by name among the embedded resources, into a TBitmap, and
 * keeps an ordered list that owns such bitmaps. A failed decode reaches the list as an empty
 * bitmap, not as an error.
 */
#include "widgets/ui/res_images.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include "platform/resources.h"

namespace kit {

namespace {
constexpr int32_t kLargestSide = 4096;
}

bool DecodeBitmapBytes(std::span<const uint8_t> bytes, TBitmap& bitmap)
{
    // Emptied first, so that each failing return below leaves an empty bitmap.
    bitmap.SetSize(0, 0);
    // Wraps the bytes without copying them, so they must stay valid until the reader is done.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Checked before any pixels are decoded: 4096 by 4096 passes, 4097 by 10 is refused. So is an
    // image whose size the reader cannot tell in advance.
    if (!size.isValid() || size.width() > kLargestSide || size.height() > kLargestSide) return false;
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    bitmap.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            bitmap.SetPixel(x, y, RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))));
        }
    return true;
}

bool LoadResourceBitmap(const std::string& name, TBitmap& bitmap)
{
    return DecodeBitmapBytes(plat::FindEmbeddedResource(name), bitmap);
}

} // namespace kit

const TBitmap* TXResImages::Get(int32_t index) const
{
    return index < 0 || index >= Count() ? nullptr : images_[size_t(index)].get();
}

void TXResImages::Add(std::unique_ptr<TBitmap> bitmap) { images_.push_back(std::move(bitmap)); }

void TXResImages::AddResource(const std::string& name)
{
    auto bitmap = std::make_unique<TBitmap>();
    kit::LoadResourceBitmap(name, *bitmap);
    Add(std::move(bitmap));
}
