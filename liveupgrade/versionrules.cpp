#include "versionrules.h"

#include <plat/core/wintext.h>

bool VersionGreater(const QString& a, const QString& b)
{
    const QByteArray x = plat::toAnsi(a);
    const QByteArray y = plat::toAnsi(b);
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(x[i]);
        const auto cy = static_cast<unsigned char>(y[i]);
        if (cx != cy)
            return cx > cy;
    }
    return x.size() > y.size();
}

QString VersionGeneration(const QString& version)
{
    return version.left(1) + version.mid(11);
}

QStringList SplitFileList(const QString& list)
{
    QStringList pieces = list.split(QLatin1Char(','));
    // The piece after a final comma (and the one piece of an empty list) is no entry.
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}
