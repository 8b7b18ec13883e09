#pragma once
// What the N-up report forms TReport2..TReport7 share: N households side by side in one row
// band, the next N in the next row. A form is created for one preview or print and released
// after it, so its layout and the settings copied into it never carry over to the next run.
#include "Qrepdir.h"

#include <QObject>
#include <array>
#include <memory>
#include <vector>

class TNUpReport : public QObject {
    Q_OBJECT
public:
    ~TNUpReport() override;

    int Slots() const { return n_; }
    TQuickRep* Report() { return &report_; }

    // Lookup tables filled by FormCreate: slot i (1-based) -> its picture box, and text line k
    // of slot i -> its label.
    TQRImage* PictureBox(int slot) const { return pictureBoxes_[slot - 1]; }
    TQRLabel* LineLabel(int slot, int line) const { return lineLabels_[slot - 1][line - 1]; }

    TQRBand QRBand1;
    // QRImage1..QRImage<N> and QRLabel1..QRLabel<4N>; label 4(i-1)+k is text line k of slot i.
    TQRImage* QRImage(int i) const { return images_[i - 1].get(); }
    TQRLabel* QRLabel(int i) const { return labels_[i - 1].get(); }

    // Preview: bind, CopyPrintSetup, preview; false when refused (a preview is open).
    bool RunPreview(plat::db::Table* table);
    // Print: bind, CopyPrintSetup, the print dialog (on the default printer), print when
    // confirmed. False when cancelled.
    bool RunPrint(plat::db::Table* table);

protected:
    TNUpReport(int slotCount, const QString& formName, const QString& reportName);

    void FormCreate();
    // Layout at the start of every run, and the row fill before every row band.
    void LayoutBeforePrint();
    void QRBand1BeforePrint();

    TQuickRep report_;

private:
    int n_;
    std::vector<std::unique_ptr<TQRImage>> images_;
    std::vector<std::unique_ptr<TQRLabel>> labels_;
    std::vector<TQRImage*> pictureBoxes_;
    std::vector<std::array<TQRLabel*, 4>> lineLabels_;
};

// A new N-up report form for 2 to 7 columns, owned by the caller; null for other counts (those
// print with the column report).
std::unique_ptr<TNUpReport> CreateReportForm(int columns);
