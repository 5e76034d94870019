#pragma once

#include <QByteArray>
#include <QImage>

// Writes an image as a GIF89a file with a 256-colour palette (Qt reads GIF
// but has no writer).
QByteArray EncodeGif(const QImage& image);
