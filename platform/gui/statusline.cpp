#include <plat/gui/statusline.h>

#include <QValidator>

namespace plat {

namespace {

class TypingLimit : public QValidator {
public:
    TypingLimit(int length, QObject* parent) : QValidator(parent), length_(length) {}
    State validate(QString& input, int&) const override
    {
        return input.size() > length_ ? Invalid : Acceptable;
    }

private:
    int length_;
};

} // namespace

void StatusLine::Show(const QString& text)
{
    setText(text);
    setCursorPosition(0);
    if (isVisible())
        repaint();
}

void StatusLine::SetTypingLimit(int length)
{
    // QLineEdit's maxLength would cut the program's own texts as well: a validator judges typing
    // only, as setText() bypasses it.
    delete validator();
    setValidator(new TypingLimit(length, this));
}

} // namespace plat
