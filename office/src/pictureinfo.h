#pragma once

#include <QByteArray>

#include <optional>

namespace tavro::office {

// What a document needs to embed a picture: its pixel size and how the package names its type.
struct PictureInfo
{
    int width = 0;
    int height = 0;
    const char *contentType = "";
    const char *extension = "";
};

// Read from the picture's header (JPEG, PNG, GIF, BMP, TIFF); nothing when the bytes are none of
// these or name no size.
std::optional<PictureInfo> pictureInfo(const QByteArray &bytes);

} // namespace tavro::office
