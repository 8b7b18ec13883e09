#include "webnav.h"

TWebPublishNav::TWebPublishNav(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebPublishNav"));
    setWindowTitle(QStringLiteral("Web Site Parameters Transfer"));
    NMHTTP1.InputFileMode = false;
    NMHTTP1.OutputFileMode = false;
    NMHTTP1.OnSuccess = [this] { NMHTTP1Success(); };
    NMHTTP1.OnFailure = [this] { NMHTTP1Failure(); };
}

void TWebPublishNav::NMHTTP1Success() {}

void TWebPublishNav::NMHTTP1Failure() {}
