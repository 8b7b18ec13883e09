#pragma once
// What every dataset of the engine shares, local table and SQL query alike: the error it throws
// and the state of its cursor.
#include <plat/core/errors.h>

#include <QString>

namespace plat::db {

class DbError : public plat::Error {
public:
    enum Kind { General, KeyViolation, RequiredField, NotATable, ReadOnly, NotFound, NotEditing };
    DbError(Kind kind, const QString& message) : Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

enum class State { Inactive, Browse, Edit, Insert };

} // namespace plat::db
