// The painted pictures: their sizes, which icons exist, and that they show something where
// the windows expect it.
#include <QtTest>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <functional>
#include <vector>

#include "kit/Artwork.h"

using namespace qmr::kit;

namespace {

// QImage equality compares format as well as pixels, so every image these tests compare or read
// goes through this conversion to 32-bit ARGB first.
QImage argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Difference between the lightest and the darkest pixel of `area`, on a 0..255 grey scale.
int contrast(const QImage& image, const QRect& area) {
    // Starting at the opposite ends lets the first pixel set both bounds; an area holding no
    // pixels leaves them as they are and gives 0 - 255 = -255.
    int darkest = 255;
    int lightest = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, so the
    // inclusive loops cover exactly width × height pixels.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // qGray uses only the red, green and blue channels, so alpha plays no part in the
            // measure.
            const int grey = qGray(image.pixel(x, y));
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    return lightest - darkest;
}

// Pixels of `area` darker than `grey`.
int darkPixels(const QImage& image, const QRect& area, int grey) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) < grey ? 1 : 0;
    return count;
}

// Whether any pixel differs from the first one.
bool hasDetail(const QImage& image) {
    // A uniform image returns false, including one of a single pixel.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// These five toolbar positions are the ones whose icon toolbarIcons expects to be null.
bool isSeparator(int index) {
    return index == 5 || index == 8 || index == 12 || index == 16 || index == 18;
}

// The images of the icons that exist, checked to be distinct from one another.
void checkDistinct(const std::vector<QImage>& images) {
    // i and j are positions among the icons actually drawn, not toolbar or tree indices, because
    // the null ones were skipped before the images were collected.
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            QVERIFY2(images[i] != images[j], qPrintable(QStringLiteral("%1 and %2 look alike").arg(i).arg(j)));
}

}  // namespace

using PixmapMaker = std::function<QPixmap()>;
// QTest::addColumn and QFETCH need the std::function type registered with the meta-type system.
Q_DECLARE_METATYPE(PixmapMaker)

class ArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void pictureSizes_data() {
        QTest::addColumn<PixmapMaker>("make");
        QTest::addColumn<QSize>("size");
        QTest::newRow("banner") << PixmapMaker(bannerPicture) << QSize(400, 100);
        QTest::newRow("start page") << PixmapMaker(startPagePicture) << QSize(519, 168);
        QTest::newRow("strip 1") << PixmapMaker([] { return toolbarStripPicture(1); }) << QSize(1, 38);
        QTest::newRow("strip 640") << PixmapMaker([] { return toolbarStripPicture(640); }) << QSize(640, 38);
        QTest::newRow("strip 1920") << PixmapMaker([] { return toolbarStripPicture(1920); }) << QSize(1920, 38);
        // A second request for width 640, after other widths, must still come back at 640 × 38.
        QTest::newRow("strip 640 again") << PixmapMaker([] { return toolbarStripPicture(640); }) << QSize(640, 38);
    }

    void pictureSizes() {
        QFETCH(PixmapMaker, make);
        QFETCH(QSize, size);
        const QPixmap picture = make();
        QCOMPARE(picture.size(), size);
        // The strip of width 1 is checked for size only.
        if (size.width() > 1)
            QVERIFY(hasDetail(argb(picture)));
    }

    // A width of zero or below yields a null pixmap rather than an empty picture.
    void stripWithoutWidthIsNull() {
        QVERIFY(toolbarStripPicture(0).isNull());
        QVERIFY(toolbarStripPicture(-3).isNull());
    }

    void stripColumnsAreAlike() {
        // Stretched or tiled sideways behind the toolbar, the strip must show no seams.
        const QImage strip = argb(toolbarStripPicture(300));
        // Every column must equal column 0, so the strip may change only from top to bottom.
        const QImage first = strip.copy(0, 0, 1, strip.height());
        for (int x = 1; x < strip.width(); ++x)
            QVERIFY2(strip.copy(x, 0, 1, strip.height()) == first, qPrintable(QString::number(x)));
        // The column itself must not be one flat colour.
        QVERIFY(hasDetail(first));
    }

    // Equal cache keys mean each second call hands back the same pixmap data rather than a new
    // painting.
    void picturesAreCached() {
        QCOMPARE(bannerPicture().cacheKey(), bannerPicture().cacheKey());
        QCOMPARE(startPagePicture().cacheKey(), startPagePicture().cacheKey());
        QCOMPARE(toolbarStripPicture(500).cacheKey(), toolbarStripPicture(500).cacheKey());
        QCOMPARE(toolbarIcon(0).cacheKey(), toolbarIcon(0).cacheKey());
        QCOMPARE(treeIcon(0).cacheKey(), treeIcon(0).cacheKey());
        QCOMPARE(programIcon().cacheKey(), programIcon().cacheKey());
    }

    void toolbarIcons() {
        std::vector<QImage> drawn;
        // The range runs one past each end of 0..23, so both out-of-range indices must give a null
        // icon.
        for (int index = -1; index <= 24; ++index) {
            const QIcon icon = toolbarIcon(index);
            const bool expected = index >= 0 && index <= 23 && !isSeparator(index);
            // A null icon is required exactly where none is expected, and a real one everywhere
            // else.
            QVERIFY2(icon.isNull() != expected, qPrintable(QString::number(index)));
            if (!expected)
                continue;
            QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
            const QImage normal = argb(icon.pixmap(QSize(16, 16)));
            // The disabled pixmap must differ from the normal one, and every pixel must have equal
            // red, green and blue, whatever its alpha.
            const QImage disabled = argb(icon.pixmap(QSize(16, 16), QIcon::Disabled));
            QCOMPARE(normal.size(), QSize(16, 16));
            QVERIFY2(hasDetail(normal), qPrintable(QString::number(index)));
            QVERIFY2(disabled != normal, qPrintable(QString::number(index)));
            bool grey = true;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QColor c = QColor::fromRgba(disabled.pixel(x, y));
                    grey = grey && c.red() == c.green() && c.green() == c.blue();
                }
            QVERIFY2(grey, qPrintable(QString::number(index)));
            drawn.push_back(normal);
        }
        checkDistinct(drawn);
    }

    void treeIcons() {
        std::vector<QImage> drawn;
        // Valid tree indices are 0..8; the loop also asks for -1 and 9, which must be null.
        for (int index = -1; index <= 9; ++index) {
            const QIcon icon = treeIcon(index);
            const bool expected = index >= 0 && index <= 8;
            QVERIFY2(icon.isNull() != expected, qPrintable(QString::number(index)));
            if (!expected)
                continue;
            const QImage image = argb(icon.pixmap(QSize(16, 16)));
            QCOMPARE(image.size(), QSize(16, 16));
            QVERIFY2(hasDetail(image), qPrintable(QString::number(index)));
            drawn.push_back(image);
        }
        checkDistinct(drawn);
    }

    void programIconSizes() {
        const QIcon icon = programIcon();
        for (const int size : {16, 32, 48, 64, 128}) {
            // The size must be among the icon's own sizes, not only reachable by scaling.
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
            const QImage image = argb(icon.pixmap(QSize(size, size)));
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(hasDetail(image));
        }
    }

    void bannerShowsItsText() {
        const QImage banner = argb(bannerPicture());
        // The product name is dark ink on a light ground, the subtitle a softer grey.
        QVERIFY(darkPixels(banner, QRect(100, 10, 290, 48), 110) > 200);
        QVERIFY(contrast(banner, QRect(100, 64, 260, 28)) > 100);
        // Nothing dark past the right margin: the name was made to fit, not cut off.
        QCOMPARE(darkPixels(banner, QRect(390, 0, 10, 96), 160), 0);
    }

    void startPageCaptions_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("打开例程") << QRect(352, 40, 128, 32);
        QTest::newRow("新建工程") << QRect(40, 120, 128, 32);
        QTest::newRow("访问官网") << QRect(224, 80, 88, 24);
    }

    void startPageCaptions() {
        QFETCH(QRect, area);
        const QImage page = argb(startPagePicture());
        QVERIFY(contrast(page, area) > 100);
        // The clickable labels lie exactly over these places, so the captions stay inside them.
        const QRect around = area.adjusted(-3, -3, 3, 3);
        for (const QRect& edge : {QRect(around.left(), around.top(), around.width(), 2),
                                  QRect(around.left(), around.bottom() - 1, around.width(), 2),
                                  QRect(around.left(), around.top(), 2, around.height()),
                                  QRect(around.right() - 1, around.top(), 2, around.height())})
            QVERIFY(contrast(page, edge) < 40);
    }

    void pngRoundTrip_data() {
        QTest::addColumn<PixmapMaker>("make");
        QTest::newRow("banner") << PixmapMaker(bannerPicture);
        QTest::newRow("start page") << PixmapMaker(startPagePicture);
        QTest::newRow("strip") << PixmapMaker([] { return toolbarStripPicture(77); });
        QTest::newRow("icon") << PixmapMaker([] { return programIcon().pixmap(QSize(48, 48)); });
    }

    void pngRoundTrip() {
        QFETCH(PixmapMaker, make);
        const QPixmap picture = make();
        const QByteArray bytes = pngBytes(picture);
        // The eight-byte PNG signature must open the data.
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        QPixmap loaded;
        QVERIFY(loaded.loadFromData(bytes));
        QCOMPARE(loaded.size(), picture.size());
        // Loading the bytes back must give the same pixels, not just the same size.
        QVERIFY(argb(loaded) == argb(picture));
    }

    void pngOfNothingIsEmpty() {
        // A null pixmap gives no bytes at all.
        QVERIFY(pngBytes(QPixmap()).isEmpty());
    }
};

// QTEST_MAIN runs each private slot in turn, feeding every row of a matching _data slot to the
// test of the same name.
QTEST_MAIN(ArtworkTest)
#include "ArtworkTest.moc"
