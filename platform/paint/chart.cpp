/*
 * Provides the chart helpers that carry no layout: a font builder, the default palette and its use
 * by index, and the number text shared by marks, legends and axes. formatValue uses one fixed
 * English (United States) locale, so its output does not follow the system locale.
 */
#include <plat/paint/chart.h>

#include <QLocale>
#include <cmath>

namespace plat::chart {

QFont chartFont(int pixelSize, bool bold)
{
    QFont f;
    // The families are listed in order of preference, so the same text metrics come out wherever
    // any one of them is installed.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Neighbours differ in hue and in brightness, so adjacent bars and slices stay apart also on a
// grey printer.
QList<QColor> Chart::defaultPalette()
{
    return {QColor(255, 0, 0),   QColor(0, 160, 0),    QColor(255, 255, 0), QColor(0, 0, 255),
            QColor(160, 160, 160), QColor(255, 0, 255), QColor(0, 128, 128), QColor(0, 0, 128),
            QColor(128, 0, 0),   QColor(0, 255, 0),    QColor(128, 128, 0), QColor(128, 0, 128),
            QColor(255, 128, 0), QColor(0, 255, 255),  QColor(128, 64, 0),  QColor(255, 160, 200)};
}

QColor Chart::automaticColor(int index) const
{
    // An empty palette still gives a colour, so callers never index an empty list.
    if (palette.isEmpty())
        return Qt::red;
    // Indexes wrap around the palette: with the 16 default colours, index 17 takes colour 1.
    return palette[int(index % palette.size())];
}

QString formatValue(double value)
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Whole values take the integer path for thousands separators and no decimals, e.g. -1234
    // gives "-1,234"; the bound keeps the qlonglong conversion where doubles hold whole numbers
    // exactly.
    if (std::abs(value) < 9e15 && value == std::round(value))
        return locale.toString(qlonglong(value));
    // Three fixed decimals, then trailing zeros and a bare point go: 2.5 gives "2.500" then "2.5",
    // and 0.0004 gives "0.000", then "0.", then "0".
    QString s = locale.toString(value, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace plat::chart
