#pragma once
// The printable controls of a banded report form: picture boxes, labels and system data placed on
// a band, in report pixels (96 to the inch) relative to the band. Building a band turns its
// controls into the page model's items (report.h); the report run places the bands on pages.
// Data-bound controls and the report itself live in the widget layer (plat/gui/quickrep.h).
#include <plat/paint/report.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace plat::report {

// A printable control of a band. A disabled or hidden control prints nothing.
class QRPrintable {
public:
    virtual ~QRPrintable() = default;
    QString Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Enabled = true;
    bool Visible = true;
    // Band-relative rectangle the control is cut to (its cell); empty: only the band cuts it.
    QRect Clip;

    bool Prints() const { return Enabled && Visible; }
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
    // Appends the control's items (band-relative) for the band being printed.
    virtual void Emit(QList<Item>& items) const = 0;
};

// Picture box: the picture is a host file, decoded when painted, so a prepared page holds only
// its name; or, when no file is named, an image in memory (shared, not copied per page). With
// neither it prints as an empty box (its frame only, when it has one). Stretch scales the picture
// to the box; otherwise it is drawn at its own size from the top-left corner and cut at the box.
class QRImage : public QRPrintable {
public:
    bool Stretch = false;
    bool Frame = false;     // a black one-pixel frame drawn over the picture
    QString Picture;        // host path
    QImage Image;           // used when Picture is empty
    plat::Picture Graphic;  // used when Picture is empty and this is not: a metafile prints as vectors
    void Emit(QList<Item>& items) const override;
};

// Text label. Every text line sits on an opaque white background and never grows downwards:
//  - without WordWrap it is one line sized to its text (cut only at its band or clip);
//  - with WordWrap it is as wide as its text up to Width; longer text breaks at words within
//    Width, and what does not fit in Height is cut (a line never spills into the next one).
// An empty caption prints nothing.
class QRLabel : public QRPrintable {
public:
    QString Caption;
    QFont Font;
    bool WordWrap = false;
    void Emit(QList<Item>& items) const override;
};

// System data: the run date or the page number, sized to its text.
class QRSysData : public QRPrintable {
public:
    Item::SysKind Data = Item::Date;
    QFont Font;
    QString Format;     // date format; empty: the report layer's short date
    void Emit(QList<Item>& items) const override;
};

// A band; its controls print in list order, later ones over earlier ones. BeforePrint runs just
// before the band is built, each time it prints.
class QRBand {
public:
    QString Name;
    int Height = 0;
    QColor Color = Qt::white;
    QList<QRPrintable*> Controls;
    std::function<void()> BeforePrint;

    Band Build() const;
};

// Page of a report; lengths in inches. Orientation belongs to the print settings.
struct QRPage {
    QSize Paper = kLetter;    // portrait
    double TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0;
    int Columns = 1;
    double ColumnSpace = 0;
};

} // namespace plat::report
