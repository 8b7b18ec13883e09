#pragma once
// The data module: the database components of the program. Never shown.
#include <QObject>

namespace plat {
class DataSource;
namespace db {
class Table;
}
} // namespace plat

class TDBForm : public QObject {
    Q_OBJECT
public:
    explicit TDBForm(QObject* parent = nullptr);
    ~TDBForm() override;

    QString Caption() const { return QStringLiteral("Database Form"); }

    // A fresh table component takes the place of the current one; the one before it stays
    // (closed) until the data module goes.
    plat::db::Table* NewLumTable();
    plat::db::Table* NewWexoSetup();

    plat::db::Table* LumTable = nullptr;
    plat::DataSource* DataSource1 = nullptr;
    plat::db::Table* WexoSetup = nullptr;
    plat::DataSource* SourceSetup = nullptr;
};

extern TDBForm* DBForm;
