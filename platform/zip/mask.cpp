/*
 * Checks stored entry names: matching them against wildcard masks, taking their last component,
 * and refusing names that could land outside the target folder. Both "/" and "\" separate
 * components.
 */
#include <plat/zip/mask.h>

#include <plat/core/wildcard.h>

namespace plat::zip {

namespace {

bool isSep(QChar c) { return c == u'/' || c == u'\\'; }

} // namespace

bool maskMatches(QStringView mask, QStringView name)
{
    return wildcardMatches(mask, name);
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
    // The loop treats the end of the name as a final separator, so each component is compared
    // whole. For example, "a/../b" yields "a", "..", "b" and is refused, while "..fi" is kept.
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
