/*
 * Builds prepared reports: unit and font conversion, Item factories, page geometry from PageSetup,
 * and BandFlow, which lays bands onto pages. BandFlow keeps a cursor (current column, next free y,
 * whether the column is empty) on the last page, and addBand advances it. place copies a band's
 * items onto a page: it translates and clips them, turns SysData into text and sizes texts. Calls
 * go setPageFooter, then addBand any number of times, then finish. finish places the footer on
 * every page after all bands are in, so each page's footer gets that page's number.
 */
#include <plat/paint/report.h>

#include <plat/paint/chart.h>

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace plat::report {

int inchesToUnits(double inches)
{
    // 0.2 * 96 is 19.200000000000003 in binary; round the last bits away before rounding.
    return int(std::lround(std::round(inches * kUnitsPerInch * 1e6) / 1e6));
}

QFont reportFont(const QFont& font)
{
    QFont f(font);
    // A font already sized in pixels is kept. A point size becomes pixels: 10 pt is 13.33 and
    // gives 13. With no size, 8 pt gives 11 pixels, and the result is never below 1.
    if (f.pixelSize() <= 0) {
        const double points = f.pointSizeF() > 0 ? f.pointSizeF() : 8.0;
        f.setPixelSize(std::max(1, int(std::lround(points * kUnitsPerInch / 72.0))));
    }
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

Item Item::rectangle(const QRectF& rect, bool frame, const QColor& fill)
{
    Item i;
    i.kind = Rect;
    i.rect = rect;
    i.frame = frame;
    i.fill = fill;
    return i;
}

Item Item::picture(const QRectF& rect, const QString& file, bool stretch, bool frame)
{
    Item i;
    i.kind = Picture;
    i.rect = rect;
    i.file = file;
    i.stretch = stretch;
    i.frame = frame;
    return i;
}

Item Item::picture(const QRectF& rect, const QImage& image, bool stretch, bool frame)
{
    // Built from the file overload, so `file` stays empty and painting uses `image`.
    Item i = picture(rect, QString(), stretch, frame);
    i.image = image;
    return i;
}

Item Item::picture(const QRectF& rect, const plat::Picture& picture, bool stretch, bool frame)
{
    // A metafile's image() is null, so such an item paints through `vector`; every other kind
    // carries its image.
    Item i = Item::picture(rect, picture.image(), stretch, frame);
    if (picture.isMetafile())
        i.vector = picture;
    return i;
}

Item Item::label(const QRectF& rect, const QString& text, const QFont& font, bool autoSize,
                 bool wordWrap)
{
    Item i;
    i.kind = Text;
    i.rect = rect;
    i.text = text;
    i.font = reportFont(font);
    i.autoSize = autoSize;
    i.wordWrap = wordWrap;
    return i;
}

Item Item::sysData(const QRectF& rect, SysKind kind, const QFont& font, const QString& format)
{
    // Starts as a one-line auto-sized label whose text is filled in when its band is placed.
    Item i = label(rect, QString(), font, true, false);
    i.kind = SysData;
    i.sysKind = kind;
    i.format = format;
    return i;
}

Item Item::chartItem(const QRectF& rect, const ::plat::chart::Chart& chart)
{
    Item i;
    i.kind = Chart;
    i.rect = rect;
    i.chart = std::make_shared<const ::plat::chart::Chart>(chart);
    return i;
}

QRectF sizedTextRect(const Item& text)
{
    if (!text.autoSize)
        return text.rect;
    QRectF r = text.rect;
    const QFontMetricsF fm(text.font);
    if (text.wordWrap) {
        // Measured against a very tall box of the item's width. The height only grows, never
        // shrinks; without wrap only the width changes, and it may shrink.
        const QRectF need = fm.boundingRect(QRectF(0, 0, r.width(), 1e6),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                            text.text);
        r.setHeight(std::max(r.height(), std::ceil(need.height())));
    } else {
        r.setWidth(std::ceil(fm.horizontalAdvance(text.text)));
    }
    return r;
}

QSize PageSetup::pageSize() const
{
    // Landscape Letter is 1056 by 816.
    return landscape ? QSize(paper.height(), paper.width()) : paper;
}

QRect PageSetup::printableRect() const
{
    const QSize page = pageSize();
    // Each pair is rounded after summing: a 0.1 inch left and right margin take round(19.2) = 19
    // pixels, where rounding each side alone would take 20.
    return QRect(inchesToUnits(leftMargin), inchesToUnits(topMargin),
                 page.width() - inchesToUnits(leftMargin + rightMargin),
                 page.height() - inchesToUnits(topMargin + bottomMargin));
}

int PageSetup::columnWidth() const
{
    // Fewer than 1 column counts as 1. Printable width 768 with 3 columns 0.25 inch apart: (768 -
    // 48) / 3 = 240, so columns start at left + 0, 264 and 528.
    const int cols = std::max(1, columns);
    const int free = printableRect().width() - (cols - 1) * inchesToUnits(columnSpace);
    return std::max(0, free / cols);
}

int PageSetup::columnLeft(int column) const
{
    return printableRect().left() + column * (columnWidth() + inchesToUnits(columnSpace));
}

BandFlow::BandFlow(const PageSetup& setup, const QDate& date) : setup_(setup), date_(date)
{
    report_.pageSize = setup_.pageSize();
    report_.landscape = setup_.landscape;
}

void BandFlow::setPageFooter(const Band& footer)
{
    footer_ = footer;
}

double BandFlow::detailHeight() const
{
    const double footer = footer_ ? footer_->height : 0.0;
    return std::max(0.0, setup_.printableRect().height() - footer);
}

void BandFlow::newPage()
{
    report_.pages.append(Page());
    column_ = 0;
    // A new page resets the cursor to column 0 at the printable top.
    y_ = setup_.printableRect().top();
    columnEmpty_ = true;
}

void BandFlow::addBand(const Band& band)
{
    // The first page is created lazily by the first band.
    if (report_.pages.isEmpty())
        newPage();
    const double top = setup_.printableRect().top();
    const double bottom = top + detailHeight();
    const double h = std::max(0.0, band.height);
    constexpr double eps = 1e-9;

    // Only a column that already holds a band moves on. eps keeps a band that exactly fills the
    // remaining space in place despite rounding in doubles.
    if (!columnEmpty_ && y_ + h > bottom + eps) {
        // newPage resets column_ to 0 when the last column is passed.
        if (++column_ >= std::max(1, setup_.columns))
            newPage();
        y_ = top;
        columnEmpty_ = true;
    }
    const QRectF full(setup_.columnLeft(column_), y_, setup_.columnWidth(), h);
    // An empty column always takes the band; one too tall for it is cut at the column's foot
    // and fills the column, so the next band moves on.
    const QRectF visible(full.left(), full.top(), full.width(), std::min(h, bottom - y_));
    place(band, full, visible, int(report_.pages.size()) - 1);
    // A band taller than the room left sets y_ to the foot: in an empty column spanning 48 to
    // 1037, a 1200-high band shows 989 and the next band moves on.
    y_ = h > bottom - y_ + eps ? bottom : y_ + h;
    columnEmpty_ = false;
}

// Copies a band's items onto a page: band-relative rectangles become page rectangles, each item
// is cut to the visible part of its band, system data becomes text and texts take their size.
void BandFlow::place(const Band& band, const QRectF& full, const QRectF& visible, int pageIndex)
{
    // Nothing is placed when nothing shows, not even the band colour.
    if (visible.isEmpty())
        return;
    Page& page = report_.pages[pageIndex];
    // The band colour goes in first so its items paint over it.
    if (band.color.isValid())
        page.items.append(Item::rectangle(visible, false, band.color));
    const QPointF at = full.topLeft();
    for (Item item : band.items) {
        item.rect.translate(at);
        // An item's own clip is band-relative and is narrowed to the visible part of the band.
        item.clip = item.clip.isEmpty() ? visible : item.clip.translated(at) & visible;
        if (item.clip.isEmpty())
            continue;
        if (item.kind == Item::SysData) {
            item.kind = Item::Text;
            // Page numbers are 1-based from the index of the page being filled.
            item.text = item.sysKind == Item::PageNumber
                            ? QString::number(pageIndex + 1)
                            : date_.toString(item.format.isEmpty()
                                                 ? QString::fromLatin1(kDefaultDateFormat)
                                                 : item.format);
        }
        // Sized after SysData is resolved, so the measurement uses the final string.
        if (item.kind == Item::Text)
            item.rect = sizedTextRect(item);
        page.items.append(item);
    }
}

PreparedReport BandFlow::finish()
{
    if (report_.pages.isEmpty())
        newPage();
    if (footer_) {
        const QRect printable = setup_.printableRect();
        const double h = std::max(0.0, footer_->height);
        // QRect::bottom() is top + height - 1, so the + 1 puts the footer's foot on the printable
        // foot. Intersecting with the printable area cuts a footer taller than that area at its
        // top.
        const QRectF full(printable.left(), printable.bottom() + 1 - h, printable.width(), h);
        const QRectF visible = full & QRectF(printable);
        for (int p = 0; p < report_.pages.size(); ++p)
            place(*footer_, full, visible, p);
    }
    // Returns a copy; the flow's own state stays as it is.
    return report_;
}

} // namespace plat::report
