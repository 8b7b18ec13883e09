#include <plat/gui/image.h>

#include <QPainter>

namespace plat {

void Image::SetPicture(const QImage& image)
{
    picture_ = image;
    if (image.isNull())
        PictureFile.clear();
    else if (autoSize_)
        resize(image.size());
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
    if (autoSize_ && !picture_.isNull())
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
    if (!picture_.isNull()) {
        p.save();
        p.setClipRect(rect());
        if (stretch_) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(rect(), picture_);
        } else {
            p.drawImage(QPoint(0, 0), picture_);
        }
        p.restore();
    }
    if (frame_) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace plat
