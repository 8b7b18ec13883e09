/*
 * Matches Windows wildcard masks without regard to case: a backtracking matcher handles "*" and
 * "?", and wildcardMatches adds the rule that a mask ending in ".*" also takes a name with no dot.
 */
#include <plat/core/wildcard.h>

namespace plat {

namespace {

// Iterative "*" and "?" matcher without regard to case.
bool wild(QStringView mask, QStringView name)
{
    qsizetype m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] != u'*' &&
            (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool wildcardMatches(QStringView mask, QStringView name)
{
    if (mask == u"*" || mask == u"*.*")
        return true;
    if (wild(mask, name))
        return true;
    if (mask.endsWith(u".*") && !name.contains(u'.'))
        return wild(mask.chopped(2), name);
    return false;
}

} // namespace plat
