// Renders an SVG file to a PNG of the SVG's own size, on white or, with --transparent, on
// nothing:
//   render_svg in.svg out.png [--transparent]
// Build (see README.md):
//   g++ -std=c++20 -fPIC render_svg.cpp -o render_svg $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool transparent = argc == 4 && qstrcmp(argv[3], "--transparent") == 0;
    if (argc != 3 && !transparent) {
        std::fprintf(stderr, "usage: render_svg in.svg out.png [--transparent]\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    QImage image(svg.defaultSize(),
        transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
