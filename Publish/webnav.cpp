#include "webnav.h"

TWebPublishNav::TWebPublishNav(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebPublishNav"));
    setWindowTitle(QStringLiteral("Web Site Parameters Transfer"));
    NMHTTP1.InputFileMode = false;
    NMHTTP1.OutputFileMode = false;
    // A status outside 2xx means the web host did not take the page parameters: the request
    // fails, and the job says so as for a refused connection.
    NMHTTP1.FailOnErrorStatus = true;
    NMHTTP1.OnSuccess = [this] { NMHTTP1Success(); };
    NMHTTP1.OnFailure = [this] { NMHTTP1Failure(); };
}

void TWebPublishNav::NMHTTP1Success() {}

void TWebPublishNav::NMHTTP1Failure() {}
