#pragma once
// The report preview window: the prepared pages at a zoom, paged through one at a time, with
// Print and Close. Zoom 100 % shows one report pixel as one screen pixel.
#include <plat/gui/dialogs.h>
#include <plat/paint/report.h>

#include <QDialog>

class QLabel;
class QScrollArea;
class QToolButton;

namespace plat::report {

class PreviewPage;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const PreparedReport& report, const QString& caption,
                  const PrintSettings& settings = PrintSettings(), QWidget* parent = nullptr);

    int currentPage() const { return page_; }      // 0-based
    int pageCount() const { return int(report_.pages.size()); }
    double zoom() const { return zoom_; }           // 1.0 = 100 %
    QString pageLabelText() const;

    void setPage(int index);
    void firstPage() { setPage(0); }
    void priorPage() { setPage(page_ - 1); }
    void nextPage() { setPage(page_ + 1); }
    void lastPage() { setPage(pageCount() - 1); }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void zoomToFit();       // the whole page in the window
    // Print button: the print dialog, then the pages as chosen in it.
    void print();

    const PrintSettings& printSettings() const { return settings_; }

private:
    void updateControls();

    PreparedReport report_;
    PrintSettings settings_;
    QString caption_;
    int page_ = 0;
    double zoom_ = 1.0;
    PreviewPage* pageWidget_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QToolButton* first_ = nullptr;
    QToolButton* prior_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* last_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
};

// Shows the report in the preview window and returns when it is closed. Without an `owner` the
// program's other windows stay usable while it is open; with one, the preview is a modal dialog
// of that window, which takes no input meanwhile, and it closes when its owner closes. When the
// unattended driver's next line is "preview <file>.pdf", writes the pages to that file instead
// and returns without showing anything. Refused (false, nothing shown) while another preview
// window is open.
bool previewReport(const PreparedReport& report, const QString& caption = QStringLiteral("Print Preview"),
                   const PrintSettings& settings = PrintSettings(), QWidget* owner = nullptr);

// Whether a preview window is open (a program refuses a second preview or print meanwhile).
bool previewShowing();

} // namespace plat::report
