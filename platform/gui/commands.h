#pragma once
// Menu items and tool-bar buttons. A menu item and its tool-bar button share one handler, so a
// window's commands are made in pairs by addCommand; every handler runs inside the handler guard.
#include <QIcon>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QObject;
class QToolBar;
class QToolButton;

namespace plat {

// A form's tool bar along the top of `window`, fixed where the form puts it: not movable, not
// floatable, no context menu to hide it; `height` pixels high when given.
QToolBar* addFixedToolBar(QMainWindow* window, const QString& name, int height = 0);

// A menu item: object name, caption ("&Print") and picture.
QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption, const QIcon& icon,
                     QObject* context, std::function<void()> handler);

// A flat tool-bar button (23 by 22 pixels, no focus) with its hint; an empty hint shows none.
QToolButton* addSpeedButton(QToolBar* bar, const QString& name, const QString& hint,
                            const QIcon& icon, QObject* context, std::function<void()> handler);

struct CommandSpec {
    QString item;       // menu item: object name and caption
    QString caption;
    QString button;     // tool-bar button: object name and hint
    QString hint;
    QIcon icon;         // shown by both
};

struct Command {
    QAction* item = nullptr;
    QToolButton* button = nullptr;
};

// A menu item and its tool-bar button, both running `handler`.
Command addCommand(QMenu* menu, QToolBar* bar, const CommandSpec& spec, QObject* context,
                   std::function<void()> handler);

// The same for a form's own handler, storing the item and the button in the form's fields.
template <class Form>
void addCommand(QMenu* menu, QToolBar* bar, const CommandSpec& spec, Form* form,
                void (Form::*handler)(), QAction*& item, QToolButton*& button)
{
    const Command c = addCommand(menu, bar, spec, form, [form, handler] { (form->*handler)(); });
    item = c.item;
    button = c.button;
}

} // namespace plat
