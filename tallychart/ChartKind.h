#pragma once
// The chart of the main window: its design settings and what each chart kind sets.
// Kind indexes: 0 "Bar Chart 2D", 1 "Bar Chart 3D", 2 "Pie Chart 2D", 3 "Pie Chart 3D"; any
// other index is no kind (only the title is set, nothing is drawn).
#include <plat/paint/chart.h>

#include <QList>
#include <QString>
#include <QStringList>

// Design settings of Chart1 as the window is created.
void DesignChart1(plat::chart::Chart& chart);

// Sets the title to the one line `title`, then the settings of `kind`. Settings a kind does not
// name keep their design value or the value an earlier kind gave them, so the walls and depth
// of Bar Chart 3D stay for later kinds, and bar marks once hidden (a bar chart of more than 14
// lines) stay hidden for the rest of the run.
void ApplyKindSettings(plat::chart::Chart& chart, int kind, const QString& title, int lineCount);

// Empties both series, then puts the first `rows` values and labels into the series of `kind`
// (bars or pie), each point in its automatic colour.
void FillKindSeries(plat::chart::Chart& chart, int kind, const QList<int>& values,
                    const QStringList& labels, int rows);
