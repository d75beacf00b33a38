// Painting of every picture the program shows; nothing is loaded from image files.
#include "kit/Artwork.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <array>

namespace qmr::kit {
namespace {

// The palette: ink blues and teals on the light grey window background.
constexpr QColor kPaper(240, 240, 240);
// Each colour is opaque; translucent variants are made where needed with withAlpha.
constexpr QColor kInk(30, 58, 95);
constexpr QColor kInkDeep(19, 38, 64);
constexpr QColor kInkSoft(88, 116, 146);
constexpr QColor kTeal(33, 140, 130);
constexpr QColor kTealDeep(22, 106, 99);
constexpr QColor kTealLight(142, 212, 200);
constexpr QColor kSubText(80, 102, 118);
constexpr QColor kLine(96, 116, 134);
constexpr QColor kFolderBack(96, 176, 164);
constexpr QColor kFolderFront(168, 222, 212);
constexpr QColor kFolderEdge(30, 118, 108);
constexpr QColor kViolet(112, 92, 168);
constexpr QColor kVioletDeep(78, 60, 128);
constexpr QColor kAmber(232, 150, 62);
constexpr QColor kAmberDeep(170, 96, 28);
constexpr QColor kGreen(48, 160, 92);
constexpr QColor kGreenDeep(30, 114, 62);
constexpr QColor kRed(214, 72, 72);
constexpr QColor kRedDeep(156, 40, 40);

// Takes the colour by value and changes only its alpha, so the palette constants stay as they are.
QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QImage blankImage(QSize size) {
    // A QImage starts with undefined pixels, so the fill to transparent is what makes the
    // unpainted areas clear.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& p) {
    // Every picture and icon painter passes through here, so all edges, text and scaled pixmaps
    // are antialiased alike.
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
}

QPen roundPen(const QColor& color, qreal width) {
    // Round caps and joins keep short strokes and corners soft at 16-pixel sizes.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QLinearGradient verticalGradient(qreal top, qreal bottom, const QColor& from, const QColor& to) {
    // The gradient runs only along y, from `top` to `bottom`; x plays no part.
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

QFont uiFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // The first installed family in this list is used, ending with the generic sans serif.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif")});
    // Sized in pixels, so pictures come out the same on every screen resolution.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    // No hinting keeps glyph shapes at their true outline, which suits the smooth, scaled drawing
    // used here.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The largest size of `font`, at most its own, at which `text` fits in `box`.
QFont fittedFont(QFont font, const QString& text, QSizeF box) {
    // Shrinks one pixel at a time and never below 7, so a text too long even at 7 is still drawn
    // at 7. It needs a font sized in pixels, as uiFont gives; a point-sized font reports pixelSize
    // -1 and the loop would not run at all.
    while (font.pixelSize() > 7) {
        const QFontMetricsF metrics(font);
        // Synthetic bold and antialiasing spill a pixel or two past the advance.
        if (metrics.horizontalAdvance(text) + 2 <= box.width() && metrics.height() <= box.height())
            break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

// Baseline that centres a line of `font` vertically in `box`.
qreal centredBaseline(const QFont& font, const QRectF& box) {
    const QFontMetricsF metrics(font);
    // Centres ascent plus descent in the box. Example: top 12, height 44, ascent 30, descent 8
    // gives 12 + (44 − 38)/2 + 30 = 45.
    return box.top() + (box.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
}

// ---------------------------------------------------------------------------------------------
// The feather and the program mark

struct FeatherLook {
    QColor vane;
    QColor vaneShade;
    QColor shaft;
    bool barbs = true;
};

// A quill from its nib to its tip; `halfWidth` is the widest half of the vane.
void drawFeather(QPainter& p, QPointF nib, QPointF tip, qreal halfWidth, const FeatherLook& look) {
    const QLineF axis(nib, tip);
    const qreal len = axis.length();
    const qreal w = halfWidth;
    p.save();
    p.translate(nib);
    // After this, x runs from nib to tip and y is across the vane. QLineF measures angles
    // counter-clockwise with y upwards, while rotate turns clockwise on the y-down screen, hence
    // the minus.
    p.rotate(-axis.angle());

    QPainterPath vane;
    // The vane starts a fifth of the way along, leaving the bare quill near the nib; both curves
    // meet at the tip (len, 0).
    vane.moveTo(0.20 * len, 0);
    // The upper edge bulges to about −w and the lower one to about 0.8w, so the vane is slightly
    // lopsided.
    vane.cubicTo(0.30 * len, -1.00 * w, 0.70 * len, -1.05 * w, len, 0);
    vane.cubicTo(0.78 * len, 0.80 * w, 0.38 * len, 0.78 * w, 0.20 * len, 0);
    vane.closeSubpath();
    if (look.barbs) {
        // Splits in the vane run outwards and towards the tip, as the barbs grow.
        QPainterPath splits;
        auto split = [&](qreal at, qreal side) {
            // Each wedge is a thin triangle from just off the axis at `at`, reaching 1.4w out,
            // beyond the vane's edge, and leaning towards the tip.
            QPolygonF wedge;
            wedge << QPointF(at * len, side * 0.10 * w)
                  << QPointF((at + 0.11) * len, side * 1.4 * w)
                  << QPointF((at + 0.15) * len, side * 1.4 * w);
            splits.addPolygon(wedge);
            splits.closeSubpath();
        };
        // Side −1 is the upper half (negative y) and +1 the lower: two splits above, one below.
        split(0.36, -1);
        split(0.58, -1);
        split(0.46, 1);
        // The wedges are cut out of the vane, leaving notches in its outline.
        vane = vane.subtracted(splits);
    }
    // The shade runs across the vane's width in the rotated frame, so it follows the feather at
    // any angle.
    QLinearGradient shade(0, -w, 0, w);
    shade.setColorAt(0, look.vane);
    shade.setColorAt(1, look.vaneShade);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(vane);

    QPainterPath shaft;
    // Shaft half-width is 9% of the vane's, but at least 0.6 so it stays visible on thin feathers.
    // Example: w 19 gives 1.71.
    const qreal sw = qMax<qreal>(w * 0.09, 0.6);
    shaft.moveTo(0, 0);
    shaft.lineTo(0.10 * len, -sw);
    // The shaft tapers from full width at a tenth of the length to a quarter near the tip, and
    // comes to a point at the nib.
    shaft.lineTo(0.97 * len, -sw * 0.25);
    shaft.lineTo(0.97 * len, sw * 0.25);
    shaft.lineTo(0.10 * len, sw);
    shaft.closeSubpath();
    p.setBrush(look.shaft);
    p.drawPath(shaft);
    // Undoes the translate and rotate, together with the pen and brush set here.
    p.restore();
}

// The program mark in a 128-unit square: a white feather writing a teal ink stroke on an
// ink-blue tile. Small sizes fill the whole square, since a margin there is only a blurred
// edge, and leave out the splits of the vane.
void drawProgramMark(QPainter& p, bool detailed) {
    // Detailed marks keep a 4-unit margin inside the 128 square; undetailed ones fill it
    // completely.
    const QRectF tile = detailed ? QRectF(4, 4, 120, 120) : QRectF(0, 0, 128, 128);
    QLinearGradient ground(tile.topLeft(), tile.bottomRight());
    ground.setColorAt(0, QColor(38, 74, 118));
    ground.setColorAt(1, QColor(24, 118, 122));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(tile, 26, 26);
    // A white highlight fading out by y 72, painted over the same rounded tile as a sheen on its
    // upper part.
    QLinearGradient sheen(0, 4, 0, 72);
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawRoundedRect(tile, 26, 26);

    QPainterPath stroke;
    stroke.moveTo(20, 104);
    // The ink stroke is a closed shape between two curves from (20, 104) to (108, 92), thicker in
    // the middle.
    stroke.cubicTo(42, 90, 72, 110, 108, 92);
    stroke.cubicTo(76, 118, 44, 104, 20, 104);
    stroke.closeSubpath();
    p.setBrush(kTealLight);
    p.drawPath(stroke);
    // The ink dot at the stroke's start is larger in the small marks, so it stays visible.
    p.drawEllipse(QPointF(32, 95), detailed ? 4.5 : 6.0, detailed ? 4.5 : 6.0);

    FeatherLook look{QColor(255, 255, 255), QColor(206, 236, 232), QColor(226, 244, 240), detailed};
    // The nib sits next to the ink dot and the tip reaches the upper right; the vane is wider in
    // small marks.
    drawFeather(p, QPointF(34, 92), QPointF(108, 18), detailed ? 19 : 22, look);
}

// A faint feather and two ink-wash waves, the background motif of the large pictures.
void drawWash(QPainter& p, const QRectF& area, int strength) {
    // `strength` is the alpha, 0 to 255, of both waves.
    p.save();
    p.setPen(Qt::NoPen);
    QPainterPath back;
    back.moveTo(area.left(), area.bottom());
    // The back wave rises from the bottom left to the top right corner; its second control point
    // lies 4 below the bottom, keeping the middle of the curve low.
    back.cubicTo(area.left() + area.width() * 0.30, area.top() + area.height() * 0.35,
                area.left() + area.width() * 0.62, area.bottom() + 4,
                area.right(), area.top());
    back.lineTo(area.right(), area.bottom());
    back.closeSubpath();
    p.setBrush(withAlpha(kTeal, strength));
    p.drawPath(back);

    QPainterPath front;
    // The front wave starts 35% across and ends at 45% height, overlapping the back one in a
    // darker ink tone.
    front.moveTo(area.left() + area.width() * 0.35, area.bottom());
    front.cubicTo(area.left() + area.width() * 0.60, area.top() + area.height() * 0.55,
                 area.left() + area.width() * 0.80, area.bottom() + 2,
                 area.right(), area.top() + area.height() * 0.45);
    front.lineTo(area.right(), area.bottom());
    front.closeSubpath();
    p.setBrush(withAlpha(kInk, strength));
    p.drawPath(front);
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Banner

QPixmap paintBanner() {
    // The banner is 400 by 100 pixels.
    QImage image = blankImage(QSize(400, 100));
    QPainter p(&image);
    prepare(p);
    QLinearGradient ground(0, 0, 400, 100);
    ground.setColorAt(0, QColor(251, 252, 252));
    ground.setColorAt(1, QColor(224, 237, 239));
    p.fillRect(image.rect(), ground);
    // The wash fills the lower right band, from x 170 and y 52 to the edges.
    drawWash(p, QRectF(170, 52, 230, 48), 22);
    // Alphas of 26 to 40 keep this feather a faint background mark.
    drawFeather(p, QPointF(318, 96), QPointF(392, 10), 20,
                {withAlpha(kTeal, 34), withAlpha(kInk, 26), withAlpha(kTeal, 40), true});

    p.save();
    p.translate(14, 14);
    // Scales the 128-unit mark to 72 pixels, placed from (14, 14) to (86, 86).
    p.scale(72.0 / 128, 72.0 / 128);
    drawProgramMark(p, true);
    p.restore();

    const QString name = QStringLiteral("墨羽");
    const QString latin = QStringLiteral(" Quillmoor");
    const QRectF titleBox(102, 12, 286, 44);
    // Fitted as one string so both parts share a size; they are drawn separately in two colours,
    // the Latin part starting at the advance of the Chinese name.
    const QFont title = fittedFont(uiFont(32, true), name + latin, titleBox.size());
    const qreal baseline = centredBaseline(title, titleBox);
    p.setFont(title);
    p.setPen(kInk);
    p.drawText(QPointF(titleBox.left(), baseline), name);
    p.setPen(kTeal);
    p.drawText(QPointF(titleBox.left() + QFontMetricsF(title).horizontalAdvance(name), baseline),
               latin);

    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    // A short teal bar under the title, starting 2 pixels in from its left edge.
    p.drawRoundedRect(QRectF(titleBox.left() + 2, 60, 26, 3), 1.5, 1.5);

    QFont sub = uiFont(16, false);
    // Letter spacing is set before fitting, so the measured width includes it.
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    const QString subtitle = QStringLiteral("2D 游戏开发工作站");
    const QRectF subBox(titleBox.left() + 1, 66, 250, 24);
    sub = fittedFont(sub, subtitle, subBox.size());
    p.setFont(sub);
    p.setPen(kSubText);
    p.drawText(QPointF(subBox.left(), centredBaseline(sub, subBox)), subtitle);

    QLinearGradient accent(0, 0, 400, 0);
    accent.setColorAt(0, kInk);
    accent.setColorAt(0.55, kTeal);
    accent.setColorAt(1, withAlpha(kTeal, 60));
    // A 2-pixel accent line along the bottom rows, 98 and 99, fading out to the right.
    p.fillRect(QRectF(0, 98, 400, 2), accent);
    // The painter must be finished before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

// ---------------------------------------------------------------------------------------------
// Start page

// A white glyph of an open book, in a 14-unit square at `origin`.
void drawBookGlyph(QPainter& p, QPointF origin) {
    p.save();
    p.translate(origin);
    p.setPen(roundPen(Qt::white, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath left;
    // The two pages are mirror images about x 7, joined by the spine line drawn after them.
    left.moveTo(7, 3.5);
    left.cubicTo(5, 2, 2.5, 2, 1, 2.6);
    left.lineTo(1, 11.8);
    left.cubicTo(2.5, 11.2, 5, 11.2, 7, 12.6);
    QPainterPath right;
    right.moveTo(7, 3.5);
    right.cubicTo(9, 2, 11.5, 2, 13, 2.6);
    right.lineTo(13, 11.8);
    right.cubicTo(11.5, 11.2, 9, 11.2, 7, 12.6);
    p.drawPath(left);
    p.drawPath(right);
    p.drawLine(QPointF(7, 3.5), QPointF(7, 12.6));
    p.restore();
}

// A white plus in a ring, in a 14-unit square at `origin`.
void drawNewGlyph(QPainter& p, QPointF origin) {
    p.save();
    p.translate(origin);
    p.setPen(roundPen(Qt::white, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7, 7), 6, 6);
    p.drawLine(QPointF(7, 4), QPointF(7, 10));
    p.drawLine(QPointF(4, 7), QPointF(10, 7));
    p.restore();
}

// A flat button filling `box`: rounded, a glyph and a white caption centred together.
void drawButton(QPainter& p, const QRectF& box, const QString& caption, const QColor& fill,
                const QColor& edge, void (*glyph)(QPainter&, QPointF)) {
    // The half-pixel inset puts the 1-pixel border on pixel centres; the extra bottom inset leaves
    // room for the shadow drawn 1 lower.
    const QRectF face = box.adjusted(0.5, 0.5, -0.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(kInkDeep, 40));
    p.drawRoundedRect(face.translated(0, 1), 6, 6);
    // The face is lit from above: 8% lighter at the top, the plain fill at the bottom.
    p.setBrush(verticalGradient(face.top(), face.bottom(), fill.lighter(108), fill));
    p.setPen(QPen(edge, 1));
    p.drawRoundedRect(face, 6, 6);

    const qreal glyphSize = 14;
    const qreal gap = 8;
    const QFont font = fittedFont(uiFont(15, true), caption,
                                  QSizeF(face.width() - glyphSize - gap - 16, face.height()));
    const qreal width = glyphSize + gap + QFontMetricsF(font).horizontalAdvance(caption);
    // Glyph, gap and caption are centred as one group, so the glyph moves with the caption's
    // width.
    const qreal left = face.center().x() - width / 2;
    glyph(p, QPointF(left, face.center().y() - glyphSize / 2));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(left + glyphSize + gap, centredBaseline(font, face)), caption);
}

// A link filling `box`: teal underlined caption followed by an outward arrow.
void drawLink(QPainter& p, const QRectF& box, const QString& caption) {
    const qreal arrow = 8;
    const qreal gap = 4;
    const QFont font = fittedFont(uiFont(14, false), caption,
                                  QSizeF(box.width() - arrow - gap - 6, box.height() - 4));
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(caption);
    const qreal left = box.center().x() - (textWidth + gap + arrow) / 2;
    // The baseline is raised one pixel so the underline 3.5 below it stays inside the box.
    const qreal baseline = centredBaseline(font, box) - 1;
    p.setFont(font);
    p.setPen(kTeal);
    p.drawText(QPointF(left, baseline), caption);
    p.setPen(QPen(withAlpha(kTeal, 150), 1));
    p.drawLine(QPointF(left, baseline + 3.5), QPointF(left + textWidth, baseline + 3.5));

    // The arrow's top right corner is set at three quarters of the ascent above the baseline,
    // level with the upper part of the text.
    const QPointF corner(left + textWidth + gap, baseline - metrics.ascent() * 0.75);
    p.setPen(roundPen(kTeal, 1.4));
    // A diagonal from lower left to upper right, then two short legs from that corner form the
    // outward arrow.
    p.drawLine(corner + QPointF(0, arrow), corner + QPointF(arrow, 0));
    p.drawLine(corner + QPointF(arrow * 0.35, 0), corner + QPointF(arrow, 0));
    p.drawLine(corner + QPointF(arrow, 0), corner + QPointF(arrow, arrow * 0.65));
}

QPixmap paintStartPage() {
    // The start page picture is 519 by 168 pixels.
    QImage image = blankImage(QSize(519, 168));
    QPainter p(&image);
    prepare(p);
    // Window grey under the card, so its rounded corners show the background, not transparency.
    p.fillRect(image.rect(), kPaper);

    // The half-pixel offset keeps the 1-pixel card border crisp.
    const QRectF card(0.5, 0.5, 518, 167);
    QLinearGradient ground(0, 0, 519, 168);
    ground.setColorAt(0, QColor(253, 253, 253));
    ground.setColorAt(1, QColor(228, 239, 241));
    p.setPen(QPen(QColor(204, 216, 222), 1));
    p.setBrush(ground);
    p.drawRoundedRect(card, 10, 10);

    p.save();
    QPainterPath inside;
    inside.addRoundedRect(card, 10, 10);
    // The clip cuts the wash and the feather at the card's rounded edge.
    p.setClipPath(inside);
    drawWash(p, QRectF(250, 112, 269, 56), 20);
    drawFeather(p, QPointF(396, 166), QPointF(508, 84), 24,
                {withAlpha(kTeal, 38), withAlpha(kInk, 28), withAlpha(kTeal, 46), true});
    p.restore();

    const QString welcome = QStringLiteral("欢迎使用 墨羽");
    const QString latin = QStringLiteral(" Quillmoor");
    const QRectF titleBox(40, 14, 296, 34);
    const QFont title = fittedFont(uiFont(24, true), welcome + latin, titleBox.size());
    const qreal baseline = centredBaseline(title, titleBox);
    p.setFont(title);
    p.setPen(kInk);
    p.drawText(QPointF(titleBox.left(), baseline), welcome);
    p.setPen(kTeal);
    p.drawText(QPointF(titleBox.left() + QFontMetricsF(title).horizontalAdvance(welcome), baseline),
               latin);
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawRoundedRect(QRectF(41, 51, 26, 3), 1.5, 1.5);

    const QString hello = QStringLiteral("打开一个例程看看，或新建工程开始创作。");
    const QRectF helloBox(40, 58, 296, 20);
    const QFont helloFont = fittedFont(uiFont(13, false), hello, helloBox.size());
    p.setFont(helloFont);
    p.setPen(kSubText);
    p.drawText(QPointF(helloBox.left(), centredBaseline(helloFont, helloBox)), hello);

    const QString more = QStringLiteral("更多教程与资源");
    const QRectF moreBox(40, 80, 174, 24);
    const QFont moreFont = fittedFont(uiFont(13, false), more, moreBox.size());
    p.setFont(moreFont);
    p.setPen(kSubText);
    // This line is right-aligned in its box, so it ends at x 214, just before the link box.
    p.drawText(QPointF(moreBox.right() - QFontMetricsF(moreFont).horizontalAdvance(more),
                       centredBaseline(moreFont, moreBox)),
               more);

    // Both buttons and the link are painted into the picture itself at these fixed rectangles.
    drawButton(p, QRectF(352, 40, 128, 32), QStringLiteral("打开例程"), kTeal, kTealDeep,
               drawBookGlyph);
    drawButton(p, QRectF(40, 120, 128, 32), QStringLiteral("新建工程"), kInk, kInkDeep,
               drawNewGlyph);
    drawLink(p, QRectF(224, 80, 88, 24), QStringLiteral("访问官网"));
    p.end();
    return QPixmap::fromImage(image);
}

// ---------------------------------------------------------------------------------------------
// Toolbar strip

QImage paintStripColumn() {
    // A single pixel column, 38 high, stretched later to any toolbar width.
    QImage column = blankImage(QSize(1, 38));
    QPainter p(&column);
    QLinearGradient ground(0, 0, 0, 38);
    ground.setColorAt(0, QColor(252, 253, 253));
    ground.setColorAt(0.5, QColor(242, 246, 247));
    ground.setColorAt(1, QColor(229, 237, 240));
    p.fillRect(column.rect(), ground);
    // A white highlight on the top row and a darker border on the bottom row.
    p.fillRect(QRect(0, 0, 1, 1), QColor(255, 255, 255));
    p.fillRect(QRect(0, 37, 1, 1), QColor(200, 212, 219));
    p.end();
    return column;
}

// ---------------------------------------------------------------------------------------------
// Icons, drawn in a 16-unit square

using IconPainter = void (*)(QPainter&);

void drawPage(QPainter& p, const QRectF& r, qreal fold) {
    QPainterPath page;
    page.moveTo(r.topLeft());
    // The top right corner is cut by `fold` along both edges; the next polygon fills that fold.
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(roundPen(kInkSoft, 1));
    p.setBrush(verticalGradient(r.top(), r.bottom(), Qt::white, QColor(232, 240, 244)));
    p.drawPath(page);
    QPolygonF corner;
    corner << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
           << QPointF(r.right(), r.top() + fold);
    p.setBrush(QColor(206, 220, 230));
    p.drawPolygon(corner);
}

void drawFolder(QPainter& p, const QRectF& r) {
    QPainterPath back;
    // The back carries a tab on its left, 6 wide, with rounded top corners.
    back.moveTo(r.left(), r.top() + 1);
    back.quadTo(r.left(), r.top(), r.left() + 1, r.top());
    back.lineTo(r.left() + 4.5, r.top());
    back.lineTo(r.left() + 6, r.top() + 1.5);
    back.lineTo(r.right() - 1, r.top() + 1.5);
    back.quadTo(r.right(), r.top() + 1.5, r.right(), r.top() + 2.5);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(roundPen(kFolderEdge, 1));
    p.setBrush(kFolderBack);
    p.drawPath(back);
    // The front panel starts 3.5 below the top, leaving the back's tab showing above it.
    const QRectF front(r.left(), r.top() + 3.5, r.width(), r.height() - 3.5);
    p.setBrush(verticalGradient(front.top(), front.bottom(), kFolderFront, kFolderBack.lighter(112)));
    p.drawRoundedRect(front, 1, 1);
}

void drawOpenFolder(QPainter& p, const QRectF& r) {
    QPainterPath back;
    // This path is left open: the brush fills it as if closed, but the pen does not stroke the
    // closing edge.
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top() + 1);
    back.lineTo(r.left() + 4.5, r.top() + 1);
    back.lineTo(r.left() + 6, r.top() + 2.5);
    back.lineTo(r.right() - 1.5, r.top() + 2.5);
    back.lineTo(r.right() - 1.5, r.top() + 5);
    p.setPen(roundPen(kFolderEdge, 1));
    p.setBrush(kFolderBack);
    p.drawPath(back);
    QPolygonF front;
    // The front flap leans, its top edge shifted right, so the folder looks opened.
    front << QPointF(r.left() + 2.5, r.top() + 5.5) << QPointF(r.right() + 0.5, r.top() + 5.5)
          << QPointF(r.right() - 2, r.bottom()) << QPointF(r.left(), r.bottom());
    p.setBrush(verticalGradient(r.top() + 5.5, r.bottom(), kFolderFront, kFolderBack.lighter(112)));
    p.drawPolygon(front);
}

void drawArrowHead(QPainter& p, QPointF tip, qreal angleDegrees, qreal size, const QColor& color) {
    p.save();
    p.translate(tip);
    p.rotate(angleDegrees);
    QPolygonF head;
    // The head points along +x from `tip`; the rotation turns it to the arrow's direction.
    head << QPointF(0, 0) << QPointF(-size, -size * 0.8) << QPointF(-size, size * 0.8);
    p.setPen(roundPen(color, 0.8));
    p.setBrush(color);
    p.drawPolygon(head);
    p.restore();
}

// A straight arrow with a filled head at `to`.
void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& color, qreal width = 1.8) {
    const QLineF line(from, to);
    const qreal head = 3.4;
    QLineF shaft = line;
    // The shaft stops under the head instead of poking past the tip; qMax keeps zero for an arrow
    // shorter than its head.
    shaft.setLength(qMax<qreal>(0, line.length() - head + 0.5));
    p.setPen(roundPen(color, width));
    p.drawLine(shaft);
    // The same minus-angle conversion as for the feather, so the head points from `from` towards
    // `to`.
    drawArrowHead(p, to, -line.angle(), head, color);
}

void drawFloppy(QPainter& p, const QColor& body, const QColor& edge) {
    QPainterPath shell;
    shell.moveTo(2.5, 3.5);
    shell.quadTo(2.5, 2.5, 3.5, 2.5);
    shell.lineTo(11.5, 2.5);
    shell.lineTo(13.5, 4.5);
    shell.lineTo(13.5, 12.5);
    shell.quadTo(13.5, 13.5, 12.5, 13.5);
    shell.lineTo(3.5, 13.5);
    shell.quadTo(2.5, 13.5, 2.5, 12.5);
    shell.closeSubpath();
    p.setPen(roundPen(edge, 1));
    p.setBrush(verticalGradient(2.5, 13.5, body.lighter(125), body));
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 226, 234));
    // The shutter, with a darker slot, near the top; the label area with two lines sits below it.
    p.drawRect(QRectF(5, 3, 5.5, 3.5));
    p.setBrush(edge);
    p.drawRect(QRectF(8.4, 3.6, 1.3, 2.3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4.5, 8.5, 7, 4.5), 0.6, 0.6);
    p.setPen(QPen(withAlpha(body, 160), 0.8));
    p.drawLine(QPointF(5.8, 10.2), QPointF(10.2, 10.2));
    p.drawLine(QPointF(5.8, 11.8), QPointF(9, 11.8));
}

void drawRibbon(QPainter& p, qreal left) {
    QPainterPath ribbon;
    ribbon.moveTo(left, 1.5);
    ribbon.lineTo(left + 5.5, 1.5);
    ribbon.lineTo(left + 5.5, 14.5);
    ribbon.lineTo(left + 2.75, 11.5);
    ribbon.lineTo(left, 14.5);
    ribbon.closeSubpath();
    p.setPen(roundPen(kTealDeep, 1));
    p.setBrush(verticalGradient(1.5, 14.5, kTealLight, kTeal));
    p.drawPath(ribbon);
}

void drawTextLines(QPainter& p, const std::array<std::pair<qreal, qreal>, 4>& spans) {
    p.setPen(QPen(kLine, 1.4, Qt::SolidLine, Qt::FlatCap));
    // Four rows at fixed heights; each span gives a row's start and end x.
    const qreal rows[] = {2.5, 6.2, 9.8, 13.5};
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(spans[i].first, rows[i]), QPointF(spans[i].second, rows[i]));
}

void drawGem(QPainter& p) {
    QPolygonF gem;
    gem << QPointF(4.5, 2.5) << QPointF(11.5, 2.5) << QPointF(14.5, 6.5) << QPointF(8, 14.5)
        << QPointF(1.5, 6.5);
    QLinearGradient shade(0, 2, 0, 14);
    shade.setColorAt(0, kViolet.lighter(140));
    shade.setColorAt(1, kViolet);
    p.setPen(roundPen(kVioletDeep, 1));
    p.setBrush(shade);
    p.drawPolygon(gem);
    p.setPen(roundPen(withAlpha(Qt::white, 170), 0.8));
    p.drawLine(QPointF(2.2, 6.5), QPointF(13.8, 6.5));
    p.drawLine(QPointF(5.5, 6.5), QPointF(8, 13.2));
    p.drawLine(QPointF(10.5, 6.5), QPointF(8, 13.2));
}

void drawCube(QPainter& p) {
    // Three faces of an isometric cube meet at `centre`: the top lightest, the left plain, the
    // right darkest.
    const QPointF top(8, 1.5), right(14, 4.5), left(2, 4.5), centre(8, 7.5);
    const QPointF bottom(8, 14.5), bottomLeft(2, 11.5), bottomRight(14, 11.5);
    p.setPen(roundPen(kAmberDeep, 1));
    p.setBrush(kAmber.lighter(135));
    p.drawPolygon(QPolygonF{top, right, centre, left});
    p.setBrush(kAmber);
    p.drawPolygon(QPolygonF{left, centre, bottom, bottomLeft});
    p.setBrush(kAmber.darker(118));
    p.drawPolygon(QPolygonF{centre, right, bottomRight, bottom});
}

void drawConstantBox(QPainter& p) {
    p.setPen(roundPen(kInkDeep, 1));
    p.setBrush(verticalGradient(2.5, 13.5, kInkSoft, kInk));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2.5, 2.5);
    p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.2, 6.3), QPointF(10.8, 6.3));
    p.drawLine(QPointF(5.2, 9.7), QPointF(10.8, 9.7));
}

// A smaller copy of `badge` in the lower right corner, lifted off what is under it by a halo.
void drawBadge(QPainter& p, void (*badge)(QPainter&)) {
    p.save();
    // Maps the 16-unit square to 6.5..16.1, the lower right corner. The halo's centre (8, 8) lands
    // at 11.3 with radius about 5.2.
    p.translate(6.5, 6.5);
    p.scale(0.6, 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 230));
    p.drawEllipse(QPointF(8, 8), 8.6, 8.6);
    badge(p);
    p.restore();
}

void iconNewDocument(QPainter& p) {
    drawPage(p, QRectF(2.5, 1.5, 9, 13), 3);
    p.setPen(QPen(withAlpha(kLine, 170), 1));
    p.drawLine(QPointF(4.5, 6.5), QPointF(9.5, 6.5));
    p.drawLine(QPointF(4.5, 9), QPointF(7.5, 9));
    p.setPen(roundPen(Qt::white, 1));
    p.setBrush(kTeal);
    p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
    p.setPen(roundPen(Qt::white, 1.5));
    p.drawLine(QPointF(11.5, 9.4), QPointF(11.5, 13.6));
    p.drawLine(QPointF(9.4, 11.5), QPointF(13.6, 11.5));
}

void iconOpenDocument(QPainter& p) {
    drawOpenFolder(p, QRectF(1, 2, 13, 12));
    // The page stands in the opened folder, between its back and its front.
    QPainterPath page;
    page.addRect(QRectF(4.5, 1.5, 7, 8));
    p.save();
    // The page is clipped at 7.6, so only its part above the front flap shows, and it seems to
    // stand inside the folder.
    p.setClipRect(QRectF(0, 0, 16, 7.6));
    p.setPen(roundPen(kInkSoft, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(withAlpha(kLine, 170), 1));
    p.drawLine(QPointF(6, 4), QPointF(10, 4));
    p.drawLine(QPointF(6, 6), QPointF(9, 6));
    p.restore();
    QPolygonF front;
    front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13, 14) << QPointF(1, 14);
    p.setPen(roundPen(kFolderEdge, 1));
    p.setBrush(verticalGradient(7.5, 14, kFolderFront, kFolderBack.lighter(112)));
    p.drawPolygon(front);
}

void iconSaveScript(QPainter& p) {
    drawFloppy(p, kInk, kInkDeep);
}

void iconSaveProject(QPainter& p) {
    p.save();
    // A smaller teal floppy up and to the right behind a larger ink one down and to the left.
    p.translate(4, -0.5);
    p.scale(0.75, 0.75);
    drawFloppy(p, kTeal, kTealDeep);
    p.restore();
    p.save();
    p.translate(-1, 4);
    p.scale(0.78, 0.78);
    drawFloppy(p, kInk, kInkDeep);
    p.restore();
}

void iconOpenProjectFolder(QPainter& p) {
    drawFolder(p, QRectF(1.5, 3.5, 12, 10));
    // A wide white line drawn under the arrow separates it from the folder it crosses.
    p.setPen(roundPen(Qt::white, 3.4));
    p.drawLine(QPointF(8.5, 10.5), QPointF(13.2, 5.8));
    drawArrow(p, QPointF(8.5, 10.5), QPointF(14.5, 4.5), kInk, 1.7);
}

void iconDecreaseIndent(QPainter& p) {
    // The two middle rows start at 8, leaving room on the left for the triangle.
    drawTextLines(p, {{{2, 14}, {8, 14}, {8, 14}, {2, 14}}});
    QPolygonF head;
    head << QPointF(6, 5) << QPointF(2, 8) << QPointF(6, 11);
    p.setPen(roundPen(kTeal, 1));
    p.setBrush(kTeal);
    p.drawPolygon(head);
}

void iconIncreaseIndent(QPainter& p) {
    drawTextLines(p, {{{2, 14}, {8, 14}, {8, 14}, {2, 14}}});
    QPolygonF head;
    head << QPointF(2, 5) << QPointF(6, 8) << QPointF(2, 11);
    p.setPen(roundPen(kTeal, 1));
    p.setBrush(kTeal);
    p.drawPolygon(head);
}

void iconFind(QPainter& p) {
    p.setPen(roundPen(kInkDeep, 3));
    p.drawLine(QPointF(9.8, 9.8), QPointF(13.8, 13.8));
    p.setPen(roundPen(kInk, 1.6));
    QRadialGradient lens(QPointF(5.4, 5.2), 5);
    lens.setColorAt(0, Qt::white);
    lens.setColorAt(1, QColor(190, 228, 224));
    p.setBrush(lens);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(roundPen(withAlpha(Qt::white, 230), 1));
    // Arc angles are in sixteenths of a degree: a glint starting at 100° and spanning 70°.
    p.drawArc(QRectF(3.8, 3.8, 5.4, 5.4), 100 * 16, 70 * 16);
}

void iconPreviousBookmark(QPainter& p) {
    drawRibbon(p, 9);
    drawArrow(p, QPointF(7.6, 8), QPointF(1.2, 8), kInk);
}

void iconNextBookmark(QPainter& p) {
    drawRibbon(p, 1.5);
    drawArrow(p, QPointF(8.4, 8), QPointF(14.8, 8), kInk);
}

void iconDebugRun(QPainter& p) {
    QPolygonF play;
    play << QPointF(4, 2.5) << QPointF(13.5, 8) << QPointF(4, 13.5);
    p.setPen(roundPen(kGreenDeep, 1.2));
    p.setBrush(verticalGradient(2.5, 13.5, kGreen.lighter(130), kGreen));
    p.drawPolygon(play);
}

void iconStopDebugging(QPainter& p) {
    p.setPen(roundPen(kRedDeep, 1));
    p.setBrush(verticalGradient(2.5, 13.5, kRed.lighter(125), kRed));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

void iconContinue(QPainter& p) {
    p.setPen(roundPen(kGreenDeep, 1));
    p.setBrush(kGreen);
    p.drawRoundedRect(QRectF(2, 2.5, 2.6, 11), 0.8, 0.8);
    QPolygonF play;
    play << QPointF(6.5, 2.5) << QPointF(14.5, 8) << QPointF(6.5, 13.5);
    p.setPen(roundPen(kGreenDeep, 1.2));
    p.setBrush(verticalGradient(2.5, 13.5, kGreen.lighter(130), kGreen));
    p.drawPolygon(play);
}

// The line a step starts from: a dot under the arrow.
void drawStepDot(QPainter& p, QPointF centre) {
    p.setPen(roundPen(kInkDeep, 1));
    p.setBrush(kInkSoft);
    p.drawEllipse(centre, 2, 2);
}

void iconStepOver(QPainter& p) {
    QPainterPath arc;
    arc.moveTo(2.5, 9);
    arc.cubicTo(3, 1.5, 12, 1.5, 12.8, 7.5);
    p.setPen(QPen(kTeal, 1.7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // The head is turned 80°, pointing almost straight down at the end of the arc.
    drawArrowHead(p, QPointF(13.2, 10), 80, 3.4, kTeal);
    drawStepDot(p, QPointF(8, 12.5));
}

void iconStepInto(QPainter& p) {
    drawArrow(p, QPointF(8, 1.5), QPointF(8, 10), kTeal);
    drawStepDot(p, QPointF(8, 13));
}

void iconStepOut(QPainter& p) {
    drawArrow(p, QPointF(8, 10), QPointF(8, 1.5), kTeal);
    drawStepDot(p, QPointF(8, 13));
}

void iconPause(QPainter& p) {
    p.setPen(roundPen(kAmberDeep, 1));
    p.setBrush(verticalGradient(2.5, 13.5, kAmber.lighter(125), kAmber));
    p.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 1, 1);
    p.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 1, 1);
}

void iconCompile(QPainter& p) {
    QPainterPath gear;
    const QPointF c(8, 8);
    const qreal outer = 7.2;
    const qreal inner = 5.3;
    auto at = [&](qreal degrees, qreal radius) {
        const qreal a = qDegreesToRadians(degrees);
        return QPointF(c.x() + radius * qCos(a), c.y() + radius * qSin(a));
    };
    for (int i = 0; i < 8; ++i) {
        // Eight teeth, one every 45°, starting at 22.5°. Each tooth rises from ±15° at the inner
        // radius to ±8° at the outer, so its sides slope.
        const qreal a = i * 45.0 + 22.5;
        const QPointF start = at(a - 15, inner);
        if (i == 0)
            gear.moveTo(start);
        else
            gear.lineTo(start);
        gear.lineTo(at(a - 8, outer));
        gear.lineTo(at(a + 8, outer));
        gear.lineTo(at(a + 15, inner));
    }
    gear.closeSubpath();
    gear.addEllipse(c, 2.2, 2.2);
    // Odd-even filling turns the circle added inside the gear into a hole.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(roundPen(kInkDeep, 0.9));
    QRadialGradient shade(QPointF(6, 5), 9);
    shade.setColorAt(0, kInkSoft.lighter(120));
    shade.setColorAt(1, kInk);
    p.setBrush(shade);
    p.drawPath(gear);
}

void iconWordWrap(QPainter& p) {
    p.setPen(QPen(kLine, 1.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(2, 2.5), QPointF(14, 2.5));
    QPainterPath wrap;
    wrap.moveTo(2, 7.5);
    wrap.lineTo(10.5, 7.5);
    wrap.cubicTo(14.8, 7.5, 14.8, 13, 10.5, 13);
    wrap.lineTo(8, 13);
    p.setPen(QPen(kTeal, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wrap);
    // Turned 180° so the head points left, at the end of the wrapped line.
    drawArrowHead(p, QPointF(4.5, 13), 180, 3.6, kTeal);
}

void iconProjectFile(QPainter& p) {
    drawPage(p, QRectF(2.5, 1.5, 11, 13), 3.5);
    p.setPen(QPen(kTeal, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 6.5), QPointF(9, 6.5));
    p.setPen(QPen(kLine, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6.5, 9), QPointF(11, 9));
    p.drawLine(QPointF(6.5, 11.5), QPointF(10, 11.5));
}

void iconLibrary(QPainter& p) {
    p.setPen(roundPen(kInkDeep, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3.5, 11, 10, 3.5), 1, 1);
    p.setBrush(verticalGradient(1.5, 12.5, kInkSoft, kInk));
    p.drawRoundedRect(QRectF(2.5, 1.5, 11, 11), 1.2, 1.2);
    p.setPen(QPen(kInkDeep, 1.2));
    p.drawLine(QPointF(5, 2), QPointF(5, 12));
    p.setPen(QPen(withAlpha(Qt::white, 200), 1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 5), QPointF(11, 5));
    QPolygonF mark;
    mark << QPointF(9.8, 1.5) << QPointF(12.2, 1.5) << QPointF(12.2, 7.5) << QPointF(11, 6.3)
         << QPointF(9.8, 7.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kTealLight);
    p.drawPolygon(mark);
}

void iconConstantsFolder(QPainter& p) {
    drawFolder(p, QRectF(0.5, 1.5, 14, 11));
    drawBadge(p, drawConstantBox);
}

void iconClass(QPainter& p) {
    drawCube(p);
}

void iconDataTypesFolder(QPainter& p) {
    drawFolder(p, QRectF(0.5, 1.5, 14, 11));
    drawBadge(p, drawCube);
}

void iconMethod(QPainter& p) {
    drawGem(p);
}

void iconMethodGroup(QPainter& p) {
    drawFolder(p, QRectF(0.5, 1.5, 14, 11));
    drawBadge(p, drawGem);
}

void iconConstant(QPainter& p) {
    drawConstantBox(p);
}

void iconFolder(QPainter& p) {
    drawFolder(p, QRectF(1.5, 2.5, 13, 11));
}

// The greyed look of a disabled icon: grey shades lifted towards the background, half faded.
QImage greyed(const QImage& source) {
    // Converted to non-premultiplied ARGB32, so colour and alpha can be written independently per
    // pixel.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grey is lifted into 120..247: black gives 120 and white 247. Alpha drops to three
            // fifths, 255 becoming 153.
            const int grey = 120 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 3 / 5);
        }
    }
    return image;
}

QIcon makeIcon(IconPainter painter) {
    QIcon icon;
    // Painted at 16 and 32 pixels, the second for high-density screens. Scaling lets every painter
    // draw in the same 16-unit square.
    for (const int scale : {1, 2}) {
        QImage image = blankImage(QSize(16 * scale, 16 * scale));
        QPainter p(&image);
        prepare(p);
        p.scale(scale, scale);
        painter(p);
        p.end();
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal);
        // The disabled form comes from the same painted image at each size.
        icon.addPixmap(QPixmap::fromImage(greyed(image)), QIcon::Disabled);
    }
    return icon;
}

template <std::size_t N>
QIcon pick(const std::array<QIcon, N>& icons, int index) {
    // An index out of range gives a null icon, as the slots holding QIcon() do.
    if (index < 0 || index >= static_cast<int>(N))
        return QIcon();
    return icons[static_cast<std::size_t>(index)];
}

}  // namespace

// The caches below are deliberately never destroyed: pixmaps must not outlive the
// application object, and static destructors run after it is gone.

QPixmap bannerPicture() {
    // Painted on the first call and cached; later calls return the same pixmap.
    static const QPixmap* picture = new QPixmap(paintBanner());
    return *picture;
}

QPixmap startPagePicture() {
    static const QPixmap* picture = new QPixmap(paintStartPage());
    return *picture;
}

QPixmap toolbarStripPicture(int width) {
    // A width below 1 gives a null pixmap and does not touch the cache.
    if (width < 1)
        return QPixmap();
    static const QImage column = paintStripColumn();
    // Windows ask again with the same width on every repaint, and new widths while resized.
    static QPixmap* last = new QPixmap();
    if (last->width() != width)
        *last = QPixmap::fromImage(column.scaled(width, column.height()));
    return *last;
}

QIcon toolbarIcon(int index) {
    // The position in this array is the index callers pass; QIcon() slots are null.
    static const auto* icons = new std::array<QIcon, 24>{
        makeIcon(iconNewDocument),      makeIcon(iconOpenDocument),
        makeIcon(iconSaveScript),       makeIcon(iconSaveProject),
        makeIcon(iconOpenProjectFolder), QIcon(),
        makeIcon(iconDecreaseIndent),   makeIcon(iconIncreaseIndent),
        QIcon(),                        makeIcon(iconFind),
        makeIcon(iconPreviousBookmark), makeIcon(iconNextBookmark),
        QIcon(),                        makeIcon(iconDebugRun),
        makeIcon(iconStopDebugging),    makeIcon(iconCompile),
        QIcon(),                        makeIcon(iconWordWrap),
        QIcon(),                        makeIcon(iconContinue),
        makeIcon(iconStepOver),         makeIcon(iconStepInto),
        makeIcon(iconStepOut),          makeIcon(iconPause),
    };
    return pick(*icons, index);
}

QIcon treeIcon(int index) {
    // Nine tree icons, indexed by their position in this array.
    static const auto* icons = new std::array<QIcon, 9>{
        makeIcon(iconFolder),          makeIcon(iconLibrary),    makeIcon(iconConstantsFolder),
        makeIcon(iconClass),           makeIcon(iconDataTypesFolder), makeIcon(iconMethod),
        makeIcon(iconMethodGroup),     makeIcon(iconConstant),   makeIcon(iconProjectFile),
    };
    return pick(*icons, index);
}

QIcon programIcon() {
    static const QIcon* icon = [] {
        auto* made = new QIcon();
        for (const int size : {16, 32, 48, 64, 128}) {
            QImage image = blankImage(QSize(size, size));
            QPainter p(&image);
            prepare(p);
            p.scale(size / 128.0, size / 128.0);
            // Sizes of 32 and more get the margin and the vane splits; 16 gets the plain,
            // full-tile mark.
            drawProgramMark(p, size >= 32);
            p.end();
            // Added without a mode, so each size is the Normal one.
            made->addPixmap(QPixmap::fromImage(image));
        }
        return made;
    }();
    return *icon;
}

QByteArray pngBytes(const QPixmap& pixmap) {
    QByteArray bytes;
    // A null pixmap gives an empty byte array.
    if (pixmap.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as PNG into `bytes` through the buffer.
    pixmap.save(&buffer, "PNG");
    return bytes;
}

}  // namespace qmr::kit
