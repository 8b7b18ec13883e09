#pragma once
// The database navigator: ten buttons (first, prior, next, last, insert, delete, edit, post,
// cancel, refresh) with hints, acting on the table of its data source; each button is enabled
// only where its action makes sense in the table's current state. Delete asks "Delete record?".
#include <plat/gui/grid.h>

#include <QWidget>

class QToolButton;

namespace plat {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum NavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget* parent = nullptr);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    QToolButton* button(NavigateBtn which) const;
    // Does what a click on the button does (also when the button is disabled: callers check).
    void btnClick(NavigateBtn which);

signals:
    void clicked(int button);

private:
    void rebind();
    void updateButtons();

    QPointer<DataSource> source_;
    QPointer<db::Table> bound_;
    bool updatePending_ = false;
    QToolButton* buttons_[ButtonCount] = {};
};

} // namespace plat
