#include <plat/zip/mask.h>

namespace plat::zip {

namespace {

bool isSep(QChar c) { return c == u'/' || c == u'\\'; }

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

bool maskMatches(QStringView mask, QStringView name)
{
    if (mask == u"*" || mask == u"*.*")
        return true;
    if (wild(mask, name))
        return true;
    if (mask.endsWith(u".*") && !name.contains(u'.'))
        return wild(mask.chopped(2), name);
    return false;
}

QString bareName(QStringView name)
{
    qsizetype i = name.size();
    while (i > 0 && !isSep(name[i - 1]))
        --i;
    return name.mid(i).toString();
}

bool unsafeEntryName(QStringView name)
{
    if (name.isEmpty() || isSep(name[0]))
        return true;
    if (name.size() >= 2 && name[1] == u':')
        return true;
    const QString bare = bareName(name);
    if (bare.isEmpty() || bare == u".")
        return true;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSep(name[i])) {
            if (name.mid(start, i - start) == u"..")
                return true;
            start = i + 1;
        }
    }
    return false;
}

} // namespace plat::zip
