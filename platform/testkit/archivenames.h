#pragma once
// The stored names of a zip archive, in order ("<cannot open>" when it cannot be opened). For
// tests that link the zip layer.
#include <plat/zip/reader.h>

#include <QStringList>

namespace plat::test {

inline QStringList archiveNames(const QString& winPath)
{
    plat::zip::ZipArchive a;
    if (a.open(winPath) != 0)
        return {QStringLiteral("<cannot open>")};
    QStringList out;
    for (const auto& e : a.entries())
        out << e.name;
    return out;
}

} // namespace plat::test
