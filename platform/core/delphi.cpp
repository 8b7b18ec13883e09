/*
 * Provides 1-based string positions, clamping substring and delete helpers, integer parsing and
 * ASCII-only case functions. StrToInt and StrToIntDef share one parser and differ only in failure
 * handling: the first throws ConvertError, the second returns the default. SameText is CompareText
 * plus a length check.
 */
#include <plat/core/delphi.h>

#include <plat/core/errors.h>

#include <limits>

namespace plat {

int Pos(const QString& sub, const QString& s)
{
    if (sub.isEmpty())
        return 0;
    // indexOf gives -1 when absent, so adding 1 gives 0; Pos("lo", "hello") is 3 + 1 = 4.
    return int(s.indexOf(sub)) + 1;
}

// An index below 1 reads from the start without shortening the count.
QString Copy(const QString& s, int index, int count)
{
    const qint64 len = s.size();
    // Copy("abcdef", 3, 2) is "cd"; Copy("abcdef", 0, 2) starts at the first character and still
    // takes two, "ab"; Copy("abc", 2, 10) is cut to "bc".
    qint64 from = index < 1 ? 0 : qint64(index) - 1;
    if (from >= len || count <= 0)
        return QString();
    const qint64 n = qMin<qint64>(count, len - from);
    return s.mid(from, n);
}

// Unlike Copy, an index outside the text deletes nothing.
void Delete(QString& s, int index, int count)
{
    const qint64 len = s.size();
    if (index < 1 || index > len || count <= 0)
        return;
    // Delete("abcdef", 5, 10) removes only the two characters left, giving "abcd".
    const qint64 n = qMin<qint64>(count, len - (index - 1));
    s.remove(index - 1, n);
}

namespace {

bool parseInt(const QString& s, int& out)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Only spaces are skipped in front; trailing spaces make the text invalid.
    while (i < n && s[i] == u' ')
        ++i;
    bool neg = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        neg = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    // Both "$1F" and "0x1F" read as hex 31, and a sign may come before either prefix: "-$10" is
    // -16.
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a lone sign or a bare prefix has no digits and fails.
    if (i >= n)
        return false;
    quint64 v = 0;
    // Hex takes any 32-bit pattern ($FFFFFFFF is -1); decimal must fit a signed 32-bit value.
    const quint64 limit = hex ? 0xFFFFFFFFull : (neg ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + d;
        // The check runs after each digit, so v never grows past limit times 16 plus 15;
        // "2147483648" fails, while "-2147483648" passes under the larger negative limit.
        if (v > limit)
            return false;
    }
    // A hex value is reread as a signed 32-bit pattern, so "$FFFFFFFF" gives -1 and "-$FFFFFFFF"
    // gives 1.
    const qint64 sv = hex ? qint64(qint32(quint32(v))) : qint64(v);
    out = int(neg ? -sv : sv);
    return true;
}

} // namespace

int StrToInt(const QString& s)
{
    int v = 0;
    if (!parseInt(s, v))
        throw ConvertError(u'\'' + s + QStringLiteral("' is not a valid integer value"));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v = 0;
    return parseInt(s, v) ? v : def;
}

QString IntToStr(qint64 v)
{
    return QString::number(v);
}

QString Trim(const QString& s)
{
    qsizetype a = 0, b = s.size();
    // Every code unit up to 0x20, control characters included, counts as a blank.
    while (a < b && s[a].unicode() <= u' ')
        ++a;
    while (b > a && s[b - 1].unicode() <= u' ')
        --b;
    return s.mid(a, b - a);
}

QString UpperCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

int CompareText(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Letters are upper-cased before comparing, so "a" vs "B" gives 65 - 66 = -1.
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return int(x) - int(y);
    }
    // When one text is a prefix of the other, the shorter sorts first: "ab" vs "abc" gives -1.
    return int(a.size() - b.size());
}

bool SameText(const QString& a, const QString& b)
{
    // The length test first skips the character loop for texts of different lengths.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

} // namespace plat
