/*
 * Every setter stores its value and calls apply, which clamps the position into Min..Max and
 * passes range and value to the Qt bar. An empty or reversed range shows range 0..1 at 0 instead.
 */
#include <plat/gui/progressbar.h>

#include <algorithm>

namespace plat {

ProgressBar::ProgressBar(QWidget* parent, int min, int max) : QProgressBar(parent), min_(min), max_(max)
{
    setTextVisible(false);
    position_ = min_;
    apply();
}

void ProgressBar::SetMin(int min)
{
    min_ = min;
    apply();
}

void ProgressBar::SetMax(int max)
{
    max_ = max;
    apply();
}

void ProgressBar::SetPosition(int position)
{
    position_ = position;
    apply();
}

void ProgressBar::apply()
{
    if (max_ <= min_) {
        position_ = min_;
        setRange(0, 1);
        setValue(0);
        return;
    }
    position_ = std::clamp(position_, min_, max_);
    setRange(min_, max_);
    setValue(position_);
}

} // namespace plat
