/*
 * Confirmation dialog with a centred question and Yes/No buttons. Yes ends it Accepted and No ends
 * it Rejected; the caller reads the result of the modal run and decides what to do.
 */
#include "AbortNet.h"

#include <plat/gui/app.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAbortNet::TAbortNet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AbortNet"));
    setWindowTitle(QStringLiteral("Aborting Network Install."));
    Label1 = new QLabel(QStringLiteral("Are you sure you want to cancel this operation?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    PathYes = new QPushButton(QStringLiteral("Yes"), this);
    PathYes->setObjectName(QStringLiteral("PathYes"));
    // Yes is the default, so Enter confirms.
    PathYes->setDefault(true);
    PathNo = new QPushButton(QStringLiteral("No"), this);
    PathNo->setObjectName(QStringLiteral("PathNo"));
    // This keeps focus on No from taking over as the Enter button.
    PathNo->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(PathYes);
    buttons->addSpacing(16);
    buttons->addWidget(PathNo);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(258, 78);   // 3870 x 1170 twips

    plat::onEvent(PathYes, &QPushButton::clicked, this, [this] { PathYes_Click(); });
    plat::onEvent(PathNo, &QPushButton::clicked, this, [this] { PathNo_Click(); });
}

void TAbortNet::PathYes_Click()
{
    // Accepted is the only result the caller acts on; closing the window counts as Rejected.
    done(QDialog::Accepted);
}

void TAbortNet::PathNo_Click()
{
    done(QDialog::Rejected);
}
