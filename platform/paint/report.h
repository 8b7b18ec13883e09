#pragma once
// The report layer's page model: pages are prepared once as lists of items with exact rectangles
// in report pixels (96 to the inch); preview, print and tests all work on that list. Nothing here
// looks at a screen or printer resolution: scaling to a device happens only when painting
// (reportpaint.h).
#include <plat/paint/picture.h>

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace plat::chart {
struct Chart;
}

namespace plat::report {

constexpr double kUnitsPerInch = 96.0;

// Paper sizes in report pixels, portrait.
constexpr QSize kLetter{816, 1056};

// Report pixels for a length in inches, rounded to whole pixels (half away from zero).
int inchesToUnits(double inches);

// A copy of `font` whose size is a pixel size in report units (a point is 96/72 report pixels),
// with hinting off so that text measures the same at every device resolution.
QFont reportFont(const QFont& font);

// One thing drawn on a page. Rectangles are in report pixels, relative to the band while a band
// is being built and to the page once prepared. Items paint in list order (later over earlier).
struct Item {
    enum Kind { Rect, Picture, Text, SysData, Chart };
    enum SysKind { Date, PageNumber };

    Kind kind = Rect;
    QRectF rect;
    // Painting is cut to this rectangle when it is not empty (page coordinates once prepared).
    QRectF clip;

    // Rect: frame and fill. A rect with neither draws nothing.
    bool frame = false;     // one report pixel, black, inside the rectangle
    QColor fill;            // invalid: no fill

    // Picture: a host file (decoded by its extension when painted) or a shared image; `frame`
    // draws the black frame over it. Stretch scales to the box; otherwise the picture is drawn
    // at its own size (one image pixel to one report pixel) from the box's top-left corner and
    // cut at the box's edges.
    QString file;
    QImage image;           // used when `file` is empty; implicitly shared, never copied per page
    plat::Picture vector;   // a metafile, drawn as vectors (then `file` and `image` are unused)
    bool stretch = false;

    // Text and SysData: left-justified, top-aligned, on an opaque white background filling the
    // item's rectangle. `autoSize` without `wordWrap`: one line, the width becomes the text's
    // width. `wordWrap`: lines break at words within the width; with `autoSize` the height grows
    // to the wrapped lines, otherwise lines below the height are cut.
    QString text;
    QFont font;             // pixel size in report units (reportFont)
    QColor color = Qt::black;
    bool autoSize = false;
    bool wordWrap = false;

    // SysData: resolved into a Text item when its band is placed. `format` is a QDate format.
    SysKind sysKind = Date;
    QString format;

    // Chart: laid out to the item's rectangle (one chart unit to one report pixel) and painted
    // as vectors (chartpaint.h). Shared, never copied per page.
    std::shared_ptr<const ::plat::chart::Chart> chart;

    static Item rectangle(const QRectF& rect, bool frame, const QColor& fill = QColor());
    static Item picture(const QRectF& rect, const QString& file, bool stretch, bool frame = true);
    static Item picture(const QRectF& rect, const QImage& image, bool stretch, bool frame = true);
    // Any picture: a metafile as vectors, the others as their image.
    static Item picture(const QRectF& rect, const plat::Picture& picture, bool stretch, bool frame = true);
    static Item label(const QRectF& rect, const QString& text, const QFont& font,
                      bool autoSize = true, bool wordWrap = false);
    static Item sysData(const QRectF& rect, SysKind kind, const QFont& font,
                        const QString& format = QString());
    static Item chartItem(const QRectF& rect, const ::plat::chart::Chart& chart);
};

// Short date format used by date items that give none.
inline constexpr const char* kDefaultDateFormat = "M/d/yyyy";

struct Page {
    QList<Item> items;
};

// Pages ready to paint, all of one size and orientation.
struct PreparedReport {
    QSize pageSize = kLetter;   // oriented: width and height as printed
    bool landscape = false;
    QList<Page> pages;
};

// Paper, orientation, margins (inches) and page columns of a report.
//  - Page width and height are the paper's, swapped in landscape.
//  - Margins are rounded to whole pixels in pairs: the printable width is the page width less
//    round(left + right), the printable height the page height less round(top + bottom); the
//    printable area starts at (round(left), round(top)).
//    Letter portrait with 0.5 inch top and 0.2 inch bottom: 1056 - round(67.2) = 989 high.
//  - Page column width W = floor((printable width - (columns - 1) * round(column space))
//    / columns); column c (0-based) starts at left + c * (W + round(column space)).
struct PageSetup {
    QSize paper = kLetter;      // portrait
    bool landscape = false;
    double leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    int columns = 1;
    double columnSpace = 0;

    QSize pageSize() const;
    QRect printableRect() const;
    int columnWidth() const;
    int columnLeft(int column) const;   // page x of a page column (0-based)
};

// A band: a fixed-height strip whose items are placed relative to its top-left corner.
struct Band {
    double height = 0;
    QColor color;               // invalid: transparent
    QList<Item> items;
};

// Places bands on pages. Detail bands go down the current page column; a band that does not fit
// below the previous one starts at the top of the next page column, and after the last column a
// new page begins. A report with one page column places bands across the full printable width.
//  - The page footer band, when set, sits at the bottom of the printable area of every page,
//    the last one included, and takes its height from the space for detail bands.
//  - A band taller than that space goes alone into an empty page column and is cut at the
//    column's foot; the next band starts in the next column, so pagination always advances.
//  - Every item is cut to its band's rectangle on the page (and to its own clip, if any).
//  - A report without bands has one page.
class BandFlow {
public:
    explicit BandFlow(const PageSetup& setup, const QDate& date = QDate::currentDate());

    void setPageFooter(const Band& footer);   // before the first band
    void addBand(const Band& band);
    int pageCount() const { return int(report_.pages.size()); }
    PreparedReport finish();

    const PageSetup& setup() const { return setup_; }
    double detailHeight() const;    // room for detail bands in one page column

private:
    void newPage();
    void place(const Band& band, const QRectF& full, const QRectF& visible, int pageIndex);

    PageSetup setup_;
    QDate date_;
    PreparedReport report_;
    std::optional<Band> footer_;
    int column_ = 0;
    double y_ = 0;                  // next free y in the current column (page coordinates)
    bool columnEmpty_ = true;
    bool finished_ = false;
};

// A text item's rectangle after sizing to its text (see Item).
QRectF sizedTextRect(const Item& text);

} // namespace plat::report
