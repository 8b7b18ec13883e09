/*
 * Image keeps one picture and three flags. Each setter stores its value and asks for a repaint.
 * paintEvent draws the picture clipped to the control, either stretched to its rectangle or at its
 * natural size from the top-left corner, and then draws the optional frame on top.
 */
#include <plat/gui/image.h>

#include <QPainter>

namespace plat {

void Image::SetPicture(const QImage& image)
{
    SetGraphic(plat::Picture(image));
}

void Image::SetGraphic(const plat::Picture& picture)
{
    picture_ = picture;
    if (picture.isEmpty())
        PictureFile.clear();
    else if (autoSize_)
        resize(picture.size());
    update();
}

void Image::SetStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void Image::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_ && !picture_.isEmpty())
        resize(picture_.size());
}

void Image::SetFrame(bool frame)
{
    frame_ = frame;
    update();
}

void Image::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!picture_.isEmpty()) {
        p.save();
        p.setClipRect(rect());
        // At natural size, a 40x30 picture in a 100x100 control covers only the top-left 40x30; a
        // larger picture is cut off by the clip set above.
        picture_.draw(p, stretch_ ? QRectF(rect()) : QRectF(QPointF(0, 0), QSizeF(picture_.size())));
        p.restore();
    }
    if (frame_) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace plat
