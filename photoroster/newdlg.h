#pragma once
// The New dialog: the name of a new directory table, made and filled from the household export.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TNewDirectory : public QDialog {
    Q_OBJECT
public:
    explicit TNewDirectory(QWidget* parent = nullptr);

    void bCreateClick();
    void bcancelClick();

    QLineEdit* Edit1 = nullptr;
    QPushButton* bCreate = nullptr;
    QPushButton* bcancel = nullptr;
};

extern TNewDirectory* NewDirectory;

// Why a typed table name cannot be used (empty when it can): it must stay a plain file name in
// the picture folder, with the extension .db or none, that fits the page-setup table's field.
QString CheckNewTableName(const QString& name);
