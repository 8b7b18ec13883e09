/*
 * ReportPreview copies the prepared report and lays out a toolbar of zoom, page and print buttons
 * above a scroll area holding a PreviewPage. Every page or zoom change goes through
 * updateControls, which resizes and repaints the page and enables the buttons. previewReport
 * refuses while another preview is open, writes a PDF when the unattended driver asks for one, and
 * otherwise runs the dialog modally while a counter marks a preview as showing.
 */
#include <plat/gui/preview.h>

#include <plat/gui/app.h>
#include <plat/paint/reportpaint.h>
#include <plat/gui/reportprint.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace plat::report {

namespace {
// Zoom stays between 10 % and 400 %, and each step multiplies or divides it by 1.25.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.25;
constexpr int kPageGap = 12;     // grey border around the page, screen pixels
}

// The page itself, drawn at the preview's zoom.
class PreviewPage : public QWidget {
public:
    explicit PreviewPage(QWidget* parent) : QWidget(parent) {}

    void setView(const PreparedReport* report, int page, double zoom)
    {
        report_ = report;
        page_ = page;
        zoom_ = zoom;
        // Rounding up keeps the widget at least as large as the painted page: an 850-pixel width
        // at zoom 0.33 gives ceil(280.5) = 281.
        const QSize s(int(std::ceil(report->pageSize.width() * zoom)),
                      int(std::ceil(report->pageSize.height() * zoom)));
        // With a fixed size, the scroll area shows scroll bars once the page plus its gaps exceeds
        // the viewport.
        setFixedSize(s + QSize(2 * kPageGap, 2 * kPageGap));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (!report_)
            return;
        const QRectF paper(kPageGap, kPageGap, report_->pageSize.width() * zoom_,
                           report_->pageSize.height() * zoom_);
        // The black rectangle, offset 3 pixels down and right, then the white paper drawn over it
        // leave a shadow along the right and bottom edges.
        p.fillRect(paper.translated(3, 3), Qt::black);
        p.fillRect(paper, Qt::white);
        // An out-of-range page shows blank paper; the clip keeps page content off the grey border.
        if (page_ >= 0 && page_ < report_->pages.size()) {
            p.setClipRect(paper);
            paintPage(p, report_->pages[page_], zoom_, paper.topLeft());
        }
    }

private:
    const PreparedReport* report_ = nullptr;
    int page_ = 0;
    double zoom_ = 1.0;
};

namespace {
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text,
                        const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setMinimumWidth(28);
    return b;
}
}

ReportPreview::ReportPreview(const PreparedReport& report, const QString& caption,
                             const PrintSettings& settings, QWidget* parent)
    : QDialog(parent), report_(report), settings_(settings), caption_(caption)
{
    // Adding one empty page keeps pageCount at least 1, so setPage's clamp range 0..pageCount-1 is
    // never empty.
    if (report_.pages.isEmpty())
        report_.pages.append(Page());
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(caption);

    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    auto* fit = toolButton(bar, QStringLiteral("previewZoomFit"), tr("Fit"), tr("Whole page"));
    zoomIn_ = toolButton(bar, QStringLiteral("previewZoomIn"), QStringLiteral("+"), tr("Zoom in"));
    zoomOut_ = toolButton(bar, QStringLiteral("previewZoomOut"), QStringLiteral("-"), tr("Zoom out"));
    auto* actual = toolButton(bar, QStringLiteral("previewZoom100"), QStringLiteral("100%"), tr("Actual size"));
    first_ = toolButton(bar, QStringLiteral("previewFirst"), QStringLiteral("|<"), tr("First page"));
    prior_ = toolButton(bar, QStringLiteral("previewPrior"), QStringLiteral("<"), tr("Previous page"));
    next_ = toolButton(bar, QStringLiteral("previewNext"), QStringLiteral(">"), tr("Next page"));
    last_ = toolButton(bar, QStringLiteral("previewLast"), QStringLiteral(">|"), tr("Last page"));
    pageLabel_ = new QLabel(bar);
    pageLabel_->setObjectName(QStringLiteral("previewPageLabel"));
    pageLabel_->setMinimumWidth(110);
    pageLabel_->setAlignment(Qt::AlignCenter);
    auto* printButton = new QPushButton(tr("Print"), bar);
    printButton->setObjectName(QStringLiteral("previewPrint"));
    // Turning autoDefault off keeps Enter from pressing Print or Close as the dialog's default
    // button.
    printButton->setAutoDefault(false);
    auto* closeButton = new QPushButton(tr("Close"), bar);
    closeButton->setObjectName(QStringLiteral("previewClose"));
    closeButton->setAutoDefault(false);

    for (QWidget* w : {static_cast<QWidget*>(fit), static_cast<QWidget*>(zoomIn_),
                       static_cast<QWidget*>(zoomOut_), static_cast<QWidget*>(actual)})
        row->addWidget(w);
    row->addSpacing(12);
    for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(prior_),
                       static_cast<QWidget*>(pageLabel_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(last_)})
        row->addWidget(w);
    row->addSpacing(12);
    row->addWidget(printButton);
    row->addStretch(1);
    row->addWidget(closeButton);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("previewScroll"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageWidget_ = new PreviewPage(scroll_);
    scroll_->setWidget(pageWidget_);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    col->addWidget(scroll_, 1);

    connect(fit, &QToolButton::clicked, this, [this] { zoomToFit(); });
    connect(zoomIn_, &QToolButton::clicked, this, [this] { zoomIn(); });
    connect(zoomOut_, &QToolButton::clicked, this, [this] { zoomOut(); });
    connect(actual, &QToolButton::clicked, this, [this] { setZoom(1.0); });
    connect(first_, &QToolButton::clicked, this, [this] { firstPage(); });
    connect(prior_, &QToolButton::clicked, this, [this] { priorPage(); });
    connect(next_, &QToolButton::clicked, this, [this] { nextPage(); });
    connect(last_, &QToolButton::clicked, this, [this] { lastPage(); });
    connect(printButton, &QPushButton::clicked, this, [this] { guarded([this] { print(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // The initial width is the page at 100 % plus both gaps and 40 pixels of room; the height
    // starts at 760.
    resize(report_.pageSize.width() + 2 * kPageGap + 40, 760);
    updateControls();
}

QString ReportPreview::pageLabelText() const
{
    return tr("Page %1 of %2").arg(page_ + 1).arg(pageCount());
}

void ReportPreview::setPage(int index)
{
    // Out-of-range indexes are clamped, so priorPage on page 0 or nextPage on the last page
    // changes nothing and returns here.
    const int p = std::clamp(index, 0, pageCount() - 1);
    if (p == page_)
        return;
    page_ = p;
    updateControls();
    // A newly shown page opens scrolled to its top.
    scroll_->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom)
{
    // The clamp makes zooming stop exactly at a limit: from 3.5, zoomIn gives 4.375, which becomes
    // 4.0 and disables the zoom-in button.
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateControls();
}

void ReportPreview::zoomIn()
{
    setZoom(zoom_ * kZoomStep);
}

void ReportPreview::zoomOut()
{
    setZoom(zoom_ / kZoomStep);
}

void ReportPreview::zoomToFit()
{
    // This is the viewport size the scroll area offers when no scroll bar is needed, less the gap
    // on each side.
    const QSize view = scroll_->maximumViewportSize() - QSize(2 * kPageGap, 2 * kPageGap);
    const double zx = double(view.width()) / report_.pageSize.width();
    const double zy = double(view.height()) / report_.pageSize.height();
    // The smaller ratio fits both dimensions: a 600x800 view for an 850x1100 page gives 0.706 and
    // 0.727, so the zoom becomes 0.706.
    setZoom(std::min(zx, zy));
}

void ReportPreview::print()
{
    // The dialog edits a copy, so the stored settings change only when it is accepted, and the
    // report is then printed with them.
    PrintSettings chosen = settings_;
    if (!printDialog(chosen))
        return;
    settings_ = chosen;
    printReport(report_, settings_, caption_);
}

void ReportPreview::updateControls()
{
    // Every page and zoom change made through setPage and setZoom ends here, so the page widget,
    // the label and the button states match page_ and zoom_.
    pageWidget_->setView(&report_, page_, zoom_);
    pageLabel_->setText(pageLabelText());
    first_->setEnabled(page_ > 0);
    prior_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < pageCount() - 1);
    last_->setEnabled(page_ < pageCount() - 1);
    zoomIn_->setEnabled(zoom_ < kMaxZoom);
    zoomOut_->setEnabled(zoom_ > kMinZoom);
}

namespace {
// Counts the previewReport calls that are inside execModal; previewShowing reads it.
int openPreviews = 0;
}

bool previewShowing()
{
    return openPreviews > 0;
}

namespace {
// Closes an owned preview when its owner is closed or hidden by the program (the unattended
// driver's close, the program's own end), so that the handler that opened it returns.
class CloseWithOwner : public QObject {
public:
    // Parented to the dialog, so the filter object is destroyed together with the preview.
    CloseWithOwner(QWidget* owner, QDialog* dialog) : QObject(dialog), dialog_(dialog)
    {
        owner->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Hides from the window system are spontaneous and ignored; only a hide caused by the
        // program, while the preview is visible, rejects it and ends its modal loop.
        if (event->type() == QEvent::Hide && !event->spontaneous() && dialog_->isVisible())
            dialog_->reject();
        return false;
    }

private:
    QDialog* dialog_;
};
} // namespace

bool previewReport(const PreparedReport& report, const QString& caption,
                   const PrintSettings& settings, QWidget* owner)
{
    if (previewShowing())
        return false;
    if (const std::optional<QString> pdf = scriptedPreview()) {
        writePdf(report, *pdf, caption);
        return true;
    }
    // The call waits until the window closes. Without an owner the program's other windows stay
    // usable meanwhile: window-modal without a parent blocks no other window, and the preview
    // still counts as the active modal window (the unattended driver acts in it and closes it).
    // An owned preview is application-modal, as a dialog shown modally by its owner is.
    ReportPreview preview(report, caption, settings, owner);
    preview.setWindowModality(owner ? Qt::ApplicationModal : Qt::WindowModal);
    if (owner)
        new CloseWithOwner(owner, &preview);
    ++openPreviews;
    // The destructor runs on every exit from this scope, including when execModal throws, so the
    // counter goes back down.
    struct Done { ~Done() { --openPreviews; } } done;
    execModal(&preview);
    return true;
}

} // namespace plat::report
