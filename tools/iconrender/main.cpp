// orvalo-icon-render: the program's SVG icon rendered to a square PNG, for the icon themes
// that want pixel sizes beside the scalable icon. Run by the build, not installed.
//
//   orvalo-icon-render ICON.svg SIZE OUT.png
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList strArgs = QCoreApplication::arguments();
    bool blnOk = false;
    const int intSize = strArgs.value(2).toInt(&blnOk);
    if (strArgs.size() != 4 || !blnOk || intSize < 1 || intSize > 4096) {
        std::fprintf(stderr, "usage: orvalo-icon-render ICON.svg SIZE OUT.png\n");
        return 2;
    }
    QSvgRenderer svg(strArgs[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "orvalo-icon-render: %s is not a readable SVG\n",
                     qPrintable(strArgs[1]));
        return 1;
    }
    QImage image(intSize, intSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, intSize, intSize));
    }
    if (!image.save(strArgs[3], "PNG")) {
        std::fprintf(stderr, "orvalo-icon-render: %s could not be written\n",
                     qPrintable(strArgs[3]));
        return 1;
    }
    return 0;
}
