#include <plat/gui/spinedit.h>

#include <plat/core/delphi.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <exception>

namespace plat {

SpinEdit::SpinEdit(QWidget* parent, int minValue, int maxValue, int value) : QSpinBox(parent)
{
    SetRange(minValue, maxValue);
    setValue(value);
    setSingleStep(1);
    setWrapping(false);
    setAccelerated(false);
}

void SpinEdit::SetRange(int minValue, int maxValue)
{
    min_ = minValue;
    max_ = maxValue;
    if (minValue == 0 && maxValue == 0)
        setRange(INT_MIN, INT_MAX);
    else
        setRange(minValue, std::max(minValue, maxValue));
}

void SpinEdit::SetEditorEnabled(bool enabled)
{
    // Without the editor the arrows and the up and down keys still step the value.
    lineEdit()->setReadOnly(!enabled);
    setContextMenuPolicy(enabled ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

bool SpinEdit::EditorEnabled() const
{
    return !lineEdit()->isReadOnly();
}

int SpinEdit::Value() const
{
    try {
        return std::clamp(StrToInt(text()), minimum(), maximum());
    } catch (const std::exception&) {
        return min_;
    }
}

QString SpinEdit::textFromValue(int value) const
{
    // Plain digits, whatever the locale: no group separators.
    return QString::number(value);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    // One unit a step: no jumps by pages.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

namespace {

// Entering and leaving are moves of the focus between controls: a window that comes to the front
// or goes behind, or a pop-up menu that opens, neither enters nor leaves the control.
bool movesFocus(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

} // namespace

void SpinEdit::focusInEvent(QFocusEvent* event)
{
    QSpinBox::focusInEvent(event);
    if (movesFocus(event))
        emit entered();
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // The exit handler reads the text as the user left it; the spin box then settles its value.
    // Text that is no number settles on what it reads as (MinValue), not on the value it had
    // before the edit, so every later reading agrees with what the exit handler saw.
    if (movesFocus(event))
        emit exited();
    try {
        StrToInt(text());
    } catch (const std::exception&) {
        setValue(Value());
    }
    QSpinBox::focusOutEvent(event);
}

} // namespace plat
