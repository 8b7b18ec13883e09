#pragma once
// Names and masks of zip entries. Masks are Windows wildcards (plat/core/wildcard.h): "*.*"
// matches every name and "fi*.*" matches "fi0001" as well as "fi0001.dat"; an empty mask matches
// nothing but an empty name.
#include <QString>
#include <QStringView>

namespace plat::zip {

bool maskMatches(QStringView mask, QStringView name);

// The last component of a stored or Windows name ("/" and "\" both separate).
QString bareName(QStringView name);

// A stored name that must never be written outside its target folder, even after its folders
// are stripped: one holding a ".." component, a drive ("C:") or a leading separator, or one whose
// bare name is empty (a folder entry).
bool unsafeEntryName(QStringView name);

} // namespace plat::zip
