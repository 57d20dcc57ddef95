#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <stdexcept>

namespace kv::devices {

// A picture that cannot go to the receipt printer; text() names the file and the reason.
class PictureError : public std::runtime_error {
public:
    explicit PictureError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// A one-bit picture, row after row from the top; true is black.
struct TData {
    QVector<bool> pixels;
    int Height = 0;
    int Width = 0;
    bool black(int x, int y) const { return y < Height && x < Width && pixels[y * Width + x]; }
};

// A logo or QR-code picture file as the ESC/POS bytes of a 24-dot bit image.
class TPosPrintBmp {
public:
    // The most the printer's buffer takes; a 500 x 500 picture fits.
    static constexpr int BufferSize = 32768;

    explicit TPosPrintBmp(const QString &fileName) : FileName(fileName) {}

    // The stream; Size is its length. Throws PictureError for a file that cannot be read
    // and for a picture too large for the buffer.
    QByteArray GetPrintData();

    static TData LoadMonoImage(const QImage &image);
    static QByteArray WriteBitImage(const TData &data);
    // 30R + 59G + 11B over 100, halves to even.
    static int luma(int r, int g, int b);

    QString FileName;
    int Size = 0;
};

} // namespace kv::devices
