// Writes the program's icon, drawn by the workstation's artwork, as an icon file with four
// 32-bit images (16, 32, 48, 64) and a 128-pixel PNG, for published games to carry.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/Artwork.h"
#include "publish/IconResource.h"
#include "shared/Files.h"

// Exactly two arguments, the icon file then the PNG; anything else prints usage and exits with 2.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: program-icon FILE.ico FILE.png\n");
        return 2;
    }
    // Drawing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before the icon is drawn into pixmaps.
    QGuiApplication app(argc, argv);
    const QIcon icon = qmr::kit::programIcon();
    std::vector<qmr::IconImage> images;
    for (const int size : {16, 32, 48, 64}) {
        // Converting to ARGB32 makes pixel() return packed ARGB. The size check catches a pixmap
        // that comes back smaller than asked.
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.width() != size || image.height() != size) {
            std::fprintf(stderr, "program-icon: no %d-pixel image\n", size);
            return 1;
        }
        std::vector<std::uint32_t> argb;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) argb.push_back(image.pixel(x, y));
        images.push_back(qmr::iconImageFromPixels(size, argb));
    }
    std::string error;
    if (!qmr::writeFileAtomic(argv[1], qmr::iconFileBytes(images), &error)) {
        std::fprintf(stderr, "program-icon: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The PNG is drawn only after the icon file was written, so a failed icon file leaves the PNG
    // unwritten.
    const QByteArray png = qmr::kit::pngBytes(icon.pixmap(128, 128));
    if (png.isEmpty() || !qmr::writeFileAtomic(argv[2], std::string_view(png.constData(), png.size()), &error)) {
        std::fprintf(stderr, "program-icon: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
