#pragma once
// The Open dialog: pick another directory table among the "*.db" files of the picture folder.
#include <plat/gui/filelistbox.h>

#include <QDialog>

class QPushButton;

class TDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TDBSelect(QWidget* parent = nullptr);

    void BOpenClick();
    void BCancelClick();

    plat::FileListBox* FileListBox1 = nullptr;
    QPushButton* BOpen = nullptr;
    QPushButton* BCancel = nullptr;
};

extern TDBSelect* DBSelect;
