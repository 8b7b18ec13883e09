#pragma once
// Windows wildcard masks ("*" and "?"), compared without regard to case, with the old rule that a
// final ".*" also takes a name without any dot: "*.*" matches every name and "fi*.*" matches
// "fi0001" as well as "fi0001.dat".
#include <QStringView>

namespace plat {

bool wildcardMatches(QStringView mask, QStringView name);

} // namespace plat
