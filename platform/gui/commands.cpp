/*
 * Builds a main window's top tool bar, its menu items and its tool-bar buttons, and connects each
 * item or button to a handler through onEvent with a context object. addCommand makes one menu
 * item and one button from a single CommandSpec that share the same handler and icon. The bar is
 * created with the window as parent and each button with the bar as parent, and both are added
 * there before being returned.
 */
#include <plat/gui/commands.h>

#include <plat/gui/app.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace plat {

QToolBar* addFixedToolBar(QMainWindow* window, const QString& name, int height)
{
    auto* bar = new QToolBar(window);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    // Zero or a negative height leaves the bar at the height Qt lays out for it.
    if (height > 0)
        bar->setFixedHeight(height);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption, const QIcon& icon,
                     QObject* context, std::function<void()> handler)
{
    QAction* a = menu->addAction(icon, caption);
    a->setObjectName(name);
    onEvent(a, &QAction::triggered, context, std::move(handler));
    return a;
}

QToolButton* addSpeedButton(QToolBar* bar, const QString& name, const QString& hint,
                            const QIcon& icon, QObject* context, std::function<void()> handler)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    // Every speed button gets the same 23 by 22 size, whatever its icon.
    b->setFixedSize(23, 22);
    bar->addWidget(b);
    onEvent(b, &QToolButton::clicked, context, std::move(handler));
    return b;
}

Command addCommand(QMenu* menu, QToolBar* bar, const CommandSpec& spec, QObject* context,
                   std::function<void()> handler)
{
    Command c;
    // The menu item takes a copy of the handler and the button then takes the moved original, so
    // the item must be made first; swapping these two lines would give the item an empty function.
    c.item = addMenuItem(menu, spec.item, spec.caption, spec.icon, context, handler);
    c.button = addSpeedButton(bar, spec.button, spec.hint, spec.icon, context, std::move(handler));
    return c;
}

} // namespace plat
