#pragma once
// A status line: a one-line edit box that each step of a run overwrites with its text. The run
// blocks the window, so Show() paints the new text at once, from its first character. A maximum
// length set with SetTypingLimit limits what the user types, never the program's own texts.
#include <QLineEdit>

namespace plat {

class StatusLine : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    void Show(const QString& text);
    void SetTypingLimit(int length);
};

} // namespace plat
