#include <plat/paint/reportcontrols.h>

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace plat::report {

namespace {

// The control's items are cut to its own clip (when it has one) as well as to its band.
void appendClipped(QList<Item>& items, Item item, const QRect& clip)
{
    if (!clip.isEmpty())
        item.clip = QRectF(clip);
    items.append(item);
}

} // namespace

void QRImage::Emit(QList<Item>& items) const
{
    const QRectF box(BoundsRect());
    if (Picture.isEmpty() && !Graphic.isEmpty())
        appendClipped(items, Item::picture(box, Graphic, Stretch, Frame), Clip);
    else
        appendClipped(items,
                      Picture.isEmpty() ? Item::picture(box, Image, Stretch, Frame)
                                        : Item::picture(box, Picture, Stretch, Frame),
                      Clip);
}

void QRLabel::Emit(QList<Item>& items) const
{
    if (Caption.isEmpty() || Height <= 0)
        return;
    if (!WordWrap) {
        appendClipped(items, Item::label(QRectF(Left, Top, 0, Height), Caption, Font, true, false),
                      Clip);
        return;
    }
    if (Width <= 0)
        return;
    const QFont font = reportFont(Font);
    const QFontMetricsF fm(font);
    // As wide as the painter lays the text out on one line, up to Width: a last letter that
    // overhangs makes that a hair more than the text's advance, and a box cut to the advance
    // would wrap the last word onto a line the height may cut.
    const double oneLine =
        fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, Caption).width();
    const double width = std::min<double>(Width, std::ceil(oneLine));
    // Whole wrapped lines only, as many as the height holds; a single line taller than the
    // height is cut at it.
    const double spacing = fm.lineSpacing();
    const int lines = std::max(1, int(std::floor(Height / spacing)));
    const double height = std::min<double>(Height, lines * spacing);
    appendClipped(items, Item::label(QRectF(Left, Top, width, height), Caption, Font, false, true),
                  Clip);
}

void QRSysData::Emit(QList<Item>& items) const
{
    appendClipped(items, Item::sysData(QRectF(Left, Top, Width, Height), Data, Font, Format), Clip);
}

Band QRBand::Build() const
{
    Band band;
    band.height = Height;
    band.color = Color;
    for (const QRPrintable* c : Controls)
        if (c->Prints())
            c->Emit(band.items);
    return band;
}

} // namespace plat::report
