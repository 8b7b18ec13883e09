#pragma once
// The Open dialog: pick another directory table among the "*.db" files of the picture folder.
#include <QDialog>
#include <QListWidget>

class QPushButton;

// A list of the files of one folder that match a mask.
class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    void SetDirectory(const QString& winDir);
    void SetMask(const QString& mask);
    QString Directory() const { return directory_; }
    QString Mask() const { return mask_; }
    QString FileName() const; // selected name, empty when none
    void Update();

private:
    QString directory_;
    QString mask_ = QStringLiteral("*.*");
};

class TDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TDBSelect(QWidget* parent = nullptr);

    void BOpenClick();
    void BCancelClick();

    TFileListBox* FileListBox1 = nullptr;
    QPushButton* BOpen = nullptr;
    QPushButton* BCancel = nullptr;
};

extern TDBSelect* DBSelect;
