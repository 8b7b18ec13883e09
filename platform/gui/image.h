#pragma once
// The form library's picture control. The picture is drawn stretched to the control or at its own
// size from the top-left corner (cut at the control's edges). With AutoSize, putting a picture in
// gives the control the picture's size in pixels; an empty picture leaves the size alone. Frame
// draws a black one-pixel frame over the picture. At design: no picture, no stretching, no
// automatic sizing, no frame. It holds any picture of the picture layer (SetGraphic): a metafile
// is drawn as vectors at the control's size.
#include <plat/paint/picture.h>

#include <QImage>
#include <QString>
#include <QWidget>

namespace plat {

class Image : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void SetPicture(const QImage& image);
    void Clear() { SetPicture(QImage()); }
    const QImage& Picture() const { return picture_.image(); }
    void SetGraphic(const plat::Picture& picture);
    const plat::Picture& Graphic() const { return picture_; }
    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }
    void SetFrame(bool frame);
    bool Frame() const { return frame_; }
    // Host path of the picture shown, for the program to keep; cleared with the picture.
    QString PictureFile;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    plat::Picture picture_;
    bool stretch_ = false;
    bool autoSize_ = false;
    bool frame_ = false;
};

} // namespace plat
