/*
 * Settings files are handled by loading the whole file into a Doc on every call: the bytes are
 * decoded from Windows-1252 so that each character sits at its byte position, and the text is
 * parsed into Line records that point into it. Reads walk those records, from findSection to
 * sectionEnd to findKey. Writes splice the text at the recorded positions, so the other bytes stay
 * as they were, and save encodes the text back and replaces the file through saveFileAtomic. Line
 * positions hold only for the text they were parsed from, so any further edit needs a fresh parse.
 */
#include <plat/core/ini.h>

#include <plat/core/config.h>
#include <plat/core/delphi.h>
#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <QFile>
#include <QList>
#include <sys/stat.h>

namespace plat {

namespace {

// One line of the file as it lies in the text: content [start, start+len), then eol
// terminator characters (0, 1 or 2).
struct Line {
    enum Kind { Blank, Comment, Section, Key, Other } kind = Blank;
    qsizetype start = 0, len = 0, eol = 0;
    QString name;   // section or key name, trimmed
    QString value;  // raw text after "=" (Key)
    // Offset of the first "=" within the line's content rather than the whole text, so put can
    // keep the key exactly as it was written.
    qsizetype eq = -1;
};

// The file decoded 1:1 from Windows-1252, so positions in the text are byte positions.
struct Doc {
    QString text;
    QList<Line> lines;
    bool exists = false;

    // A CRLF, a lone CR or a lone LF ends a line, and a last line without one gets eol 0; for
    // example "a\r\nb" gives (start 0, len 1, eol 2) and (start 3, len 1, eol 0). An empty text
    // gives no lines.
    void parse()
    {
        lines.clear();
        const qsizetype n = text.size();
        qsizetype start = 0;
        while (start < n) {
            qsizetype i = start;
            while (i < n && text[i] != u'\r' && text[i] != u'\n')
                ++i;
            Line l;
            l.start = start;
            l.len = i - start;
            if (i < n)
                l.eol = (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            classify(l);
            lines.append(l);
            start = i + l.eol;
        }
    }

    // The order of the tests decides the kind: a line starting with ";" or "[" is a comment or a
    // section even when it holds "=". The "=" search runs on the untrimmed content, so eq stays
    // relative to start.
    void classify(Line& l) const
    {
        const QString c = text.mid(l.start, l.len);
        const QString t = Trim(c);
        if (t.isEmpty()) {
            l.kind = Line::Blank;
        } else if (t[0] == u';') {
            l.kind = Line::Comment;
        } else if (t[0] == u'[') {
            l.kind = Line::Section;
            const qsizetype close = t.indexOf(u']');
            // "[ Main ]x" gives close 7 and the name "Main"; without a "]" the rest of the line is
            // the name.
            l.name = Trim(close < 0 ? t.mid(1) : t.mid(1, close - 1));
        } else if ((l.eq = c.indexOf(u'=')) >= 0) {
            l.kind = Line::Key;
            l.name = Trim(c.left(l.eq));
            l.value = c.mid(l.eq + 1);
        } else {
            l.kind = Line::Other;
        }
    }

    // New lines reuse the terminator of the first terminated line, so the file keeps one style;
    // CRLF is used only when no line is terminated.
    QString eolText() const
    {
        for (const Line& l : lines)
            if (l.eol)
                return text.mid(l.start + l.len, l.eol);
        return QStringLiteral("\r\n");
    }

    // Index of the first header of `section`, -1 when absent.
    int findSection(const QString& section) const
    {
        // The first header wins; the keys under a later header with the same name are never seen
        // by lookups.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Section && lines[i].name.compare(section, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // One past the last line of the section whose header is at `header`.
    int sectionEnd(int header) const
    {
        int i = header + 1;
        while (i < lines.size() && lines[i].kind != Line::Section)
            ++i;
        return i;
    }

    int findKey(int header, const QString& key) const
    {
        const int end = sectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Key && lines[i].name.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Only one matching pair is stripped: ` "a b" ` gives `a b`, while `"x'` and a lone `"` stay as
// they are.
QString cleanValue(const QString& raw)
{
    QString v = Trim(raw);
    if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {}

namespace {

// A name with no backslash, slash or colon goes into the Windows folder, so "lum.ini" becomes
// windowsDir + "\lum.ini" before being mapped to the host.
QString resolveIni(const QString& fileName)
{
    QString name = fileName;
    bool bare = true;
    for (QChar c : name)
        if (c == u'\\' || c == u'/' || c == u':')
            bare = false;
    if (bare)
        name = includeTrailingBackslash(config().windowsDir) + name;
    return hostPath(name);
}

// If the name cannot be mapped or the file cannot be opened, an empty Doc is returned: reads then
// give their defaults, and writes start from empty text.
Doc load(const QString& fileName)
{
    Doc d;
    QString host;
    try {
        host = resolveIni(fileName);
    } catch (const FileError&) {
        return d;
    }
    QFile f(host);
    if (f.open(QIODevice::ReadOnly)) {
        d.exists = true;
        d.text = fromAnsi(f.readAll());
        d.parse();
    }
    return d;
}

void save(const QString& fileName, const Doc& d)
{
    const QString failure = QStringLiteral("Unable to write to ") + fileName;
    try {
        const QString host = resolveIni(fileName);
        // The folder must exist: a missing file is created, a missing folder is not.
        struct stat st {};
        // "/a/b.ini" gives "/a/"; a name without "/" gives "", and the current folder "." is
        // checked instead.
        const QString dir = host.left(host.lastIndexOf(u'/') + 1);
        if (::stat(QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), &st) != 0
            || !S_ISDIR(st.st_mode))
            throw FileError(failure);
        saveFileAtomic(host, toAnsi(d.text));
    } catch (const FileError&) {
        throw FileError(failure);
    }
}

} // namespace

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Doc d = load(fileName_);
    const int s = d.findSection(section);
    if (s < 0)
        return def;
    const int k = d.findKey(s, key);
    // A key that is present with an empty value gives "", not def.
    return k < 0 ? def : cleanValue(d.lines[k].value);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    // A missing key gives empty text, which is not a whole number, so the result is def.
    return StrToIntDef(readString(section, key, QString()), def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // "2" gives true and "0" gives false; text that is not a number gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

// One key written into the loaded text, as writeString describes.
void put(Doc& d, const QString& section, const QString& key, const QString& value)
{
    // A line break in a value would start new lines (and could forge keys): it becomes a blank.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString eol = d.eolText();
    const int s = d.findSection(section);
    if (s >= 0) {
        const int k = d.findKey(s, key);
        if (k >= 0) {
            const Line& l = d.lines[k];
            // The key keeps its original spelling and case, and the blanks around "=" are dropped;
            // only the content is replaced, so the line's terminator stays.
            const QString keyText = Trim(d.text.mid(l.start, l.eq));
            d.text.replace(l.start, l.len, keyText + u'=' + v);
        } else {
            // After the last line of the section that holds anything but blanks or comments.
            int last = s;
            const int end = d.sectionEnd(s);
            for (int i = s + 1; i < end; ++i)
                if (d.lines[i].kind != Line::Blank && d.lines[i].kind != Line::Comment)
                    last = i;
            // If the section holds only blanks or comments, last is the header itself and the key
            // goes right under it.
            const Line& l = d.lines[last];
            qsizetype at = l.start + l.len + l.eol;
            QString insert = key + u'=' + v + eol;
            // With "[A]\nx=1" and no terminator on the last line, "\ny=2\n" is inserted at 7,
            // giving "[A]\nx=1\ny=2\n".
            if (l.eol == 0)
                insert = eol + insert;
            d.text.insert(at, insert);
        }
    } else {
        QString add;
        // This keeps the new header from running onto an unterminated last line.
        if (!d.text.isEmpty() && !d.text.endsWith(u'\n') && !d.text.endsWith(u'\r'))
            add += eol;
        add += u'[' + section + u']' + eol + key + u'=' + v + eol;
        d.text += add;
    }
}

} // namespace

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Doc d = load(fileName_);
    put(d, section, key, value);
    save(fileName_, d);
}

namespace {

void putAll(Doc& d, const QList<IniFile::Entry>& entries)
{
    for (const IniFile::Entry& e : entries) {
        put(d, e.section, e.key, e.value);
        // What the next write would read back from the file.
        d.text = fromAnsi(toAnsi(d.text));
        d.parse();
    }
}

} // namespace

void IniFile::writeStrings(const QList<Entry>& entries)
{
    Doc d = load(fileName_);
    putAll(d, entries);
    save(fileName_, d);
}

QByteArray IniFile::newFileText(const QList<Entry>& entries)
{
    // Starts from an empty Doc, so the result matches writeStrings on a file that does not exist.
    Doc d;
    putAll(d, entries);
    return toAnsi(d.text);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// As the original ini class: a section exists when it holds at least one key.
bool IniFile::sectionExists(const QString& section) const
{
    // A header with no keys under it counts as absent.
    return !readSection(section).isEmpty();
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    for (const QString& k : readSection(section))
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only keys under the first header of this name are listed, and a key name that appears twice is
// listed twice; lines with an empty key name such as "=x" are skipped.
QStringList IniFile::readSection(const QString& section) const
{
    const Doc d = load(fileName_);
    QStringList keys;
    const int s = d.findSection(section);
    if (s < 0)
        return keys;
    const int end = d.sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (d.lines[i].kind == Line::Key && !d.lines[i].name.isEmpty())
            keys.append(d.lines[i].name);
    return keys;
}

QStringList IniFile::readSections() const
{
    const Doc d = load(fileName_);
    QStringList names;
    for (const Line& l : d.lines) {
        if (l.kind != Line::Section)
            continue;
        // The list is deduplicated without regard to case, and the first spelling of each name is
        // kept.
        bool seen = false;
        for (const QString& n : names)
            seen = seen || n.compare(l.name, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(l.name);
    }
    return names;
}

void IniFile::eraseSection(const QString& section)
{
    Doc d = load(fileName_);
    const int s = d.findSection(section);
    // No write takes place here, so a missing file is not created.
    if (s < 0)
        return;
    const int end = d.sectionEnd(s);
    const qsizetype from = d.lines[s].start;
    // Removes the header through the last line before the next header, terminators included, or
    // through the end of the text; later sections with the same name remain.
    const qsizetype to = end < d.lines.size() ? d.lines[end].start : d.text.size();
    d.text.remove(from, to - from);
    save(fileName_, d);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Doc d = load(fileName_);
    const int s = d.findSection(section);
    const int k = s < 0 ? -1 : d.findKey(s, key);
    if (k < 0)
        return;
    const Line& l = d.lines[k];
    // Removes the content and its terminator; if the key was the last, unterminated line, the line
    // before it keeps its own terminator.
    d.text.remove(l.start, l.len + l.eol);
    save(fileName_, d);
}

} // namespace plat
