#pragma once
// The form library's spin edit: a whole number with up and down arrows.
//  - Range: MinValue to MaxValue; both 0 means no range at all (any 32-bit value). A value set
//    from outside is clamped into the range.
//  - The arrows and the up and down keys change the value one unit a step; page keys and the
//    mouse wheel do nothing.
//  - EditorEnabled (default on): the value can be typed. Off: the text cannot be typed into.
//  - Value() reads the text as a whole number, clamped into the range; text that is no number
//    reads as MinValue (0 for a spin without a range), and settles on that value when the
//    control loses the focus.
//  - entered() and exited() are the control's focus events when the focus moves between controls
//    (not when its window is activated or deactivated, nor for a pop-up); setting a value from
//    code fires neither, so a handler of exited() sees only what the user did.
#include <QSpinBox>

namespace plat {

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr, int minValue = 0, int maxValue = 0, int value = 0);

    void SetRange(int minValue, int maxValue);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetEditorEnabled(bool enabled);
    bool EditorEnabled() const;
    int Value() const;
    void SetValue(int value) { setValue(value); }

signals:
    void entered();
    void exited();

protected:
    QString textFromValue(int value) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int min_ = 0;
    int max_ = 0;
};

} // namespace plat
