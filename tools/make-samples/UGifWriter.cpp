/*
 * Writes a QImage as a one-frame GIF89a. EncodeGif reduces the image to at most 256 palette
 * entries and writes the header, a color table padded to 256 entries and one image descriptor. The
 * palette indices go through Lzw, which emits variable-width codes that TBitWriter packs least
 * significant bit first. The compressed bytes are then cut into sub-blocks.
 */
#include "UGifWriter.h"

#include <QHash>
#include <QVector>

namespace {

class TBitWriter {
public:
  // Trace: Put(256, 9) on an empty writer appends byte 0x00 and keeps one bit pending.
  void Put(int code, int bits) {
    FAcc |= static_cast<quint32>(code) << FCount;
    FCount += bits;
    while (FCount >= 8) {
      FBytes.append(static_cast<char>(FAcc & 0xFF));
      FAcc >>= 8;
      FCount -= 8;
    }
  }
  QByteArray Finish() {
    if (FCount > 0)
      FBytes.append(static_cast<char>(FAcc & 0xFF));
    return FBytes;
  }

private:
  QByteArray FBytes;
  quint32 FAcc = 0;
  int FCount = 0;
};

// Keys are prefix code shifted left 8 plus the next byte; pixels must hold at least one byte.
QByteArray Lzw(const QByteArray& pixels, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  TBitWriter out;
  QHash<quint32, int> dict;
  int next = end + 1;
  int codeSize = minCodeSize + 1;
  out.Put(clear, codeSize);
  int prefix = static_cast<uchar>(pixels[0]);
  for (int i = 1; i < pixels.size(); ++i) {
    int c = static_cast<uchar>(pixels[i]);
    quint32 key = (static_cast<quint32>(prefix) << 8) | static_cast<quint32>(c);
    auto it = dict.constFind(key);
    if (it != dict.constEnd()) {
      prefix = it.value();
      continue;
    }
    out.Put(prefix, codeSize);
    // Widen the codes exactly when a decoder will, as giflib does.
    if (next >= (1 << codeSize) && codeSize < 12)
      ++codeSize;
    // A full table is emptied and a clear code resets the code width.
    if (next >= 4095) {
      out.Put(clear, codeSize);
      dict.clear();
      next = end + 1;
      codeSize = minCodeSize + 1;
    } else {
      dict.insert(key, next++);
    }
    prefix = c;
  }
  out.Put(prefix, codeSize);
  if (next >= (1 << codeSize) && codeSize < 12)
    ++codeSize;
  out.Put(end, codeSize);
  return out.Finish();
}

void PutWord(QByteArray& b, int v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>((v >> 8) & 0xFF));
}

} // namespace

QByteArray EncodeGif(const QImage& image) {
  QImage img = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QVector<QRgb> table = img.colorTable();
  table.resize(256);
  QByteArray gif("GIF89a");
  PutWord(gif, img.width());
  PutWord(gif, img.height());
  gif.append(static_cast<char>(0xF7)); // global table, 8 bits, 256 entries
  gif.append('\0');
  gif.append('\0');
  for (QRgb c : table) {
    gif.append(static_cast<char>(qRed(c)));
    gif.append(static_cast<char>(qGreen(c)));
    gif.append(static_cast<char>(qBlue(c)));
  }
  gif.append(',');
  PutWord(gif, 0);
  PutWord(gif, 0);
  PutWord(gif, img.width());
  PutWord(gif, img.height());
  gif.append('\0');
  QByteArray pixels;
  for (int y = 0; y < img.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), img.width());
  gif.append(static_cast<char>(8));
  QByteArray data = Lzw(pixels, 8);
  // Sub-blocks hold at most 255 bytes, each preceded by its length.
  for (int i = 0; i < data.size(); i += 255) {
    QByteArray block = data.mid(i, 255);
    gif.append(static_cast<char>(block.size()));
    gif.append(block);
  }
  // The zero-length block ends the image data, and ';' ends the file.
  gif.append('\0');
  gif.append(';');
  return gif;
}
