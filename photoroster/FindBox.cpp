/*
 * Builds the Find dialog in a grid: a label, a text box, Find as the default button, and Cancel.
 * Both buttons reach their handlers through plat::onEvent. Find moves the shared directory table
 * of DBForm to the typed last name and accepts the dialog; Cancel rejects it.
 */
#include "FindBox.h"

#include "DBCanvas.h"

#include <plat/gui/app.h>
#include <plat/db/table.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFind* Find = nullptr;

TFind::TFind(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("Find Last Name"));
    auto* label = new QLabel(QStringLiteral("Last Name to Find"), this);
    FindTxt = new QLineEdit(this);
    FindTxt->setObjectName(QStringLiteral("FindTxt"));
    b_find = new QPushButton(QStringLiteral("Find"), this);
    b_find->setObjectName(QStringLiteral("b_find"));
    // As the default button of a QDialog, Find also runs when Enter is pressed in the text box.
    b_find->setDefault(true);
    b_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    b_cancel->setObjectName(QStringLiteral("b_cancel"));
    auto* g = new QGridLayout(this);
    g->addWidget(label, 0, 0, 1, 2);
    g->addWidget(FindTxt, 1, 0, 1, 2);
    g->addWidget(b_find, 2, 0);
    g->addWidget(b_cancel, 2, 1);
    resize(260, 110);
    plat::onEvent(b_find, &QPushButton::clicked, this, [this] { b_findClick(); });
    plat::onEvent(b_cancel, &QPushButton::clicked, this, [this] { b_cancelClick(); });
}

void TFind::b_findClick()
{
    plat::db::Table* t = DBForm->LumTable;
    const QString text = FindTxt->text();
    // The result of findKey is not checked; findNearest then leaves the table on the typed name or
    // the nearest key after it, in the order of the table's index (byName once BOpenClick has
    // opened it).
    t->findKey({text});
    t->findNearest({text});
    // The dialog is accepted whether or not a record matched.
    accept();
}

void TFind::b_cancelClick()
{
    reject();
}
