// Draws every image of the program: those compiled into it, written into the first folder given
// (src/resources/), and the application icon at the sizes the desktop's icon theme takes,
// written into the second (packaging/icons/); both through scripts/draw-images. The images are plain QPainter
// drawings, one small function each, so a change of look is a change here; the written files are committed.
// Nothing depends on the fonts of the machine, so every run writes the same files.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The palette of the common style sheet: button blue, the hover and focus blue, the border slate,
// and the light grey of disabled buttons.
const QColor kBlue(85, 170, 255);
const QColor kDeepBlue(0x14, 0x64, 0xA0);
const QColor kSlate(0x32, 0x41, 0x4B);
const QColor kPale(214, 235, 255);
const QColor kGreyFill(228, 230, 229);
const QColor kGreyLine(150, 150, 150);

QColor faded(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QPen line(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// --- window and button icons ---

// An LED driver module with its row of screw terminals, its LED casting a beam upwards.
void drawProgramIcon(QPainter& p) {
    QLinearGradient beam(0, 30, 0, 2);
    beam.setColorAt(0, faded(kBlue, 230));
    beam.setColorAt(1, faded(kBlue, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(beam);
    p.drawPolygon(QPolygonF({{26, 30}, {38, 30}, {60, 2}, {4, 2}}));
    p.setPen(line(Qt::white, 2));
    for (qreal x : {18.0, 32.0, 46.0})
        p.drawLine(QPointF(32 + (x - 32) * 0.25, 24), QPointF(x, 8));

    p.setPen(QPen(kSlate, 2));
    p.setBrush(kDeepBlue);
    p.drawRoundedRect(QRectF(5, 33, 54, 26), 5, 5);
    p.setBrush(kPale);
    for (qreal x : {14.0, 25.0, 39.0, 50.0})
        p.drawEllipse(QPointF(x, 50), 3.5, 3.5);
    p.setPen(line(kBlue, 2));
    p.drawLine(QPointF(11, 40), QPointF(53, 40));

    p.setPen(QPen(kDeepBlue, 2));
    p.setBrush(Qt::white);
    p.drawChord(QRectF(25, 25, 14, 14), 0, 180 * 16);
}

// A magnifying glass: the detection dialog searches the ports for the tool.
void drawMagnifier(QPainter& p) {
    p.setPen(line(kSlate, 7));
    p.drawLine(QPointF(30, 30), QPointF(42, 42));
    p.setPen(QPen(kDeepBlue, 4));
    p.setBrush(kPale);
    p.drawEllipse(QPointF(19, 19), 14, 14);
    p.setPen(line(Qt::white, 3));
    p.drawArc(QRectF(10, 10, 18, 18), 100 * 16, 70 * 16);
}

// A floppy disk with its shutter and label.
void drawSaveIcon(QPainter& p) {
    QPainterPath body;
    body.moveTo(5, 5);
    body.lineTo(37, 5);
    body.lineTo(45, 13);
    body.lineTo(45, 45);
    body.lineTo(5, 45);
    body.closeSubpath();
    p.setPen(line(kDeepBlue, 2));
    p.setBrush(kBlue);
    p.drawPath(body);
    p.setBrush(kPale);
    p.drawRect(QRectF(13, 5, 22, 13));
    p.setBrush(kDeepBlue);
    p.drawRect(QRectF(27, 8, 4, 7));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(11, 25, 28, 20), 2, 2);
    p.setPen(line(kBlue, 2));
    for (qreal y : {31.0, 37.0})
        p.drawLine(QPointF(16, y), QPointF(34, y));
}

// An arrow coming down into a tray: a profile taken into the window.
void drawLoadIcon(QPainter& p) {
    p.setPen(line(kDeepBlue, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{6, 30}, {6, 44}, {44, 44}, {44, 30}}));
    p.setPen(QPen(kDeepBlue, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({{20, 4}, {30, 4}, {30, 19}, {38, 19}, {25, 35}, {12, 19}, {20, 19}}));
}

// A clock face at ten past ten, for the buttons that open the time-based functions.
void drawClock(QPainter& p) {
    const QPointF centre(16, 16);
    p.setPen(QPen(kDeepBlue, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 14, 14);
    for (int hour = 0; hour < 12; ++hour) {
        const qreal a = qDegreesToRadians(hour * 30.0);
        const qreal inner = hour % 3 == 0 ? 8.5 : 10.0;
        const QPointF dir(qSin(a), -qCos(a));
        p.setPen(line(hour % 3 == 0 ? kSlate : kBlue, 1.5));
        p.drawLine(centre + dir * inner, centre + dir * 11.5);
    }
    p.setPen(line(kSlate, 2.5));
    p.drawLine(centre, centre + QPointF(-5.5, -3));
    p.setPen(line(kSlate, 2));
    p.drawLine(centre, centre + QPointF(6, -6.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(centre, 2, 2);
}

// Two arrows chasing each other round a circle on a blue tile: the driver's functions updated.
// A JPEG holds no transparency, so the tile sits on white.
void drawUpdateTile(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    const QPointF centre(32, 32);
    const qreal r = 17;
    const qreal span = 130;
    for (qreal start : {30.0, 210.0}) {
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), int(start * 16), int(span * 16));
        // The head points along the circle where the arc ends (angles run anticlockwise, y down).
        const qreal a = qDegreesToRadians(start + span);
        const QPointF radial(qCos(a), -qSin(a));
        const QPointF ahead(-qSin(a), -qCos(a));
        const QPointF end = centre + radial * r;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({end + ahead * 10, end + radial * 8, end - radial * 8}));
    }
}

// --- the wordmark ---

// One letter of the wordmark on a 16 x 24 grid, as centre lines: straight strokes with cut
// corners, like lettering on a circuit board.
using Polyline = QVector<QPointF>;
QVector<Polyline> glyph(char letter) {
    switch (letter) {
    case 'D':
        return {{{0, 0}, {10, 0}, {16, 6}, {16, 18}, {10, 24}, {0, 24}, {0, 0}}};
    case 'R':
        return {{{0, 24}, {0, 0}, {12, 0}, {16, 4}, {16, 8}, {12, 12}, {0, 12}}, {{7, 12}, {16, 24}}};
    case 'E':
        return {{{16, 0}, {0, 0}, {0, 24}, {16, 24}}, {{0, 12}, {12, 12}}};
    case 'L':
        return {{{0, 0}, {0, 24}, {16, 24}}};
    case 'V':
        return {{{0, 0}, {6, 24}, {10, 24}, {16, 0}}};
    case 'O':
        return {{{4, 0}, {12, 0}, {16, 4}, {16, 20}, {12, 24}, {4, 24}, {0, 20}, {0, 4}, {4, 0}}};
    }
    return {};
}

// "DRELVO" in deep blue, its O lit in button blue like an LED.
void drawLogo(QPainter& p) {
    const char* word = "DRELVO";
    const qreal advance = 22;
    for (int i = 0; word[i]; ++i) {
        const QPointF origin(7 + i * advance, 8);
        const bool lit = word[i] == 'O';
        p.setPen(QPen(lit ? kBlue : kDeepBlue, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        for (const Polyline& stroke : glyph(word[i]))
            p.drawPolyline(QPolygonF(stroke).translated(origin));
    }
}

// --- style-sheet images ---

void drawArrow(QPainter& p, bool up, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(up ? QPolygonF({{1, 7}, {9, 7}, {5, 3}}) : QPolygonF({{1, 3}, {9, 3}, {5, 7}}));
}

void drawCheckBox(QPainter& p, bool checked, bool enabled) {
    const QColor frame = enabled ? (checked ? kDeepBlue : kSlate) : kGreyLine;
    const QColor fill = enabled ? (checked ? kBlue : Qt::white) : kGreyFill;
    p.setPen(QPen(frame, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    if (checked) {
        p.setPen(line(enabled ? Qt::white : kGreyLine, 2));
        p.drawPolyline(QPolygonF({{4, 8.5}, {7, 11.5}, {12, 4.5}}));
    }
}

struct Image {
    const char* file;
    QSize size;
    std::function<void(QPainter&)> draw;
    bool forDesktop = false; // the application icon for the icon theme, not a resource
};

// The program icon, drawn on its 64-unit grid, at `pixels` square for the icon theme.
Image desktopIcon(const char* file, int pixels) {
    return {file,
            {pixels, pixels},
            [pixels](QPainter& p) {
                p.scale(pixels / 64.0, pixels / 64.0);
                drawProgramIcon(p);
            },
            true};
}

const Image kImages[] = {
    {"icon.png", {64, 64}, drawProgramIcon},
    {"zoom-out.png", {48, 48}, drawMagnifier},
    {"saveIcon_50.png", {50, 50}, drawSaveIcon},
    {"downloadIcon_50.png", {50, 50}, drawLoadIcon},
    {"time.png", {32, 32}, drawClock},
    {"update.jpg", {64, 64}, drawUpdateTile},
    {"logo.png", {140, 40}, drawLogo},
    {"up_arrow.png", {10, 10}, [](QPainter& p) { drawArrow(p, true, kSlate); }},
    {"down_arrow.png", {10, 10}, [](QPainter& p) { drawArrow(p, false, kSlate); }},
    {"up_arrow_disabled.png", {10, 10}, [](QPainter& p) { drawArrow(p, true, kGreyLine); }},
    {"down_arrow_disabled.png", {10, 10}, [](QPainter& p) { drawArrow(p, false, kGreyLine); }},
    {"checkbox_checked.png", {16, 16}, [](QPainter& p) { drawCheckBox(p, true, true); }},
    {"checkbox_unchecked.png", {16, 16}, [](QPainter& p) { drawCheckBox(p, false, true); }},
    {"checkbox_checked_disabled.png", {16, 16}, [](QPainter& p) { drawCheckBox(p, true, false); }},
    {"checkbox_unchecked_disabled.png", {16, 16}, [](QPainter& p) { drawCheckBox(p, false, false); }},
    desktopIcon("48/drelvo-config.png", 48),
    desktopIcon("128/drelvo-config.png", 128),
    desktopIcon("256/drelvo-config.png", 256),
};

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv); // loads the image-format plugins (JPEG)
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw-images RESOURCE_FOLDER ICON_THEME_FOLDER\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    const QDir icons(QString::fromLocal8Bit(argv[2]));
    for (const Image& image : kImages) {
        const QDir& out = image.forDesktop ? icons : resources;
        const bool jpeg = QByteArray(image.file).endsWith(".jpg");
        QImage canvas(image.size, QImage::Format_ARGB32);
        canvas.fill(jpeg ? Qt::white : Qt::transparent);
        {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing);
            image.draw(p);
        }
        const QString path = out.filePath(QString::fromLatin1(image.file));
        QDir().mkpath(QFileInfo(path).path());
        const bool saved = jpeg ? canvas.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 95)
                                : canvas.save(path, "PNG");
        if (!saved) {
            std::fprintf(stderr, "draw-images: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
