#pragma once
// The hidden window that holds the HTTP client of the parameter request. It is never shown; the
// request's reply (body and header in memory) is ignored but for its status, which must be 2xx.
#include <plat/net/httpclient.h>

#include <QWidget>

class TWebPublishNav : public QWidget {
    Q_OBJECT
public:
    explicit TWebPublishNav(QWidget* parent = nullptr);

    plat::HttpClient NMHTTP1;

    void NMHTTP1Success();
    void NMHTTP1Failure();
};
