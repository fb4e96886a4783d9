#pragma once

#include <QImage>
#include <QWidget>

// The plot surface picScreen: shows the retained picture 1:1 from its top-left corner on a
// white background, reports a left click and asks for its context menu (right button or the
// menu key).
class PlotView : public QWidget
{
    Q_OBJECT
public:
    explicit PlotView(QWidget* parent = nullptr);

    // The picture to show from now on; repainted with the next paint event.
    void SetImage(const QImage& imgPicture);
    // The same picture with only rectChanged drawn anew: only that part is repainted.
    void SetImage(const QImage& imgPicture, const QRect& rectChanged);
    // Lets go of the picture while its owner draws on it, so that the drawing copies nothing;
    // SetImage follows before anything is painted.
    void ReleaseImage() { image = QImage(); }
    const QImage& Image() const { return image; }

signals:
    void clicked();
    // The same click with where it was, in pixels of the picture.
    void pointClicked(QPointF ptLocal);
    // The context menu is wanted at ptLocal.
    void menuRequested(QPoint ptLocal);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage image;
    bool blnPressed = false;
};
