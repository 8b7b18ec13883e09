#pragma once
// The form library's progress bar: Min, Max and Position, with the position always held inside
// the range (a position past Max shows a full bar, where Qt's bar would ignore it). A range whose
// Max is not above its Min shows an empty bar, not Qt's busy indicator. No percentage text.
#include <QProgressBar>

namespace plat {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr, int min = 0, int max = 100);

    void SetMin(int min);
    void SetMax(int max);
    void SetPosition(int position);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }

private:
    void apply();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

} // namespace plat
