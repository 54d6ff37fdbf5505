/*
 * Finds the report forms embedded in a form's text and stores each one as a named blob.
 * designReports walks the lines with a stack of open objects and answers pairs of name and bytes,
 * which storeFormReports writes under the class's name. storedDesignLines recovers design lines
 * from stored pieces, where they carry a prefix.
 */
#include "devserver/library/reportblobs.h"

#include "devserver/library/namedblobs.h"

namespace devserver::library {

namespace {

// One level of nesting in the form text. An item of a collection gets a level too, so that its
// "end" closes the item and not the object around it.
struct OpenObject
{
    QByteArray name;
    bool item = false;
    QByteArray data;
    QByteArray report;
    bool hasReport = false;
};

// The text of a one-line quoted form string ('It''s'); the raw value when it is not one.
QByteArray unquoted(const QByteArray &value)
{
    if (value.size() < 2 || !value.startsWith('\'') || !value.endsWith('\''))
        return {};
    return value.mid(1, value.size() - 2).replace("''", "'");
}

// Blanks are dropped and an odd last digit is cut off, so five digits give two bytes.
QByteArray hexBytes(const QByteArray &hex)
{
    QByteArray digits;
    for (char c : hex)
        if (c != ' ' && c != '\t')
            digits.append(c);
    return QByteArray::fromHex(digits.left(digits.size() & ~qsizetype(1)));
}

} // namespace

QList<QPair<QByteArray, QByteArray>> designReports(const QList<QByteArray> &formLines)
{
    QList<QPair<QByteArray, QByteArray>> reports;
    QList<OpenObject> open;
    for (qsizetype i = 0; i < formLines.size(); ++i) {
        const QByteArray line = formLines[i].trimmed();
        if (line.startsWith("object ") || line.startsWith("inherited ") || line.startsWith("inline ")) {
            const QByteArray head = line.mid(line.indexOf(' ') + 1);
            const qsizetype colon = head.indexOf(':');
            open.append({(colon < 0 ? head : head.left(colon)).trimmed(), false, {}, {}, false});
        } else if (line == "item") {
            open.append({{}, true, {}, {}, false});
        } else if (line.startsWith("end") && (line.size() == 3 || line == "end>")) {
            if (open.isEmpty())
                continue;
            const OpenObject done = open.takeLast();
            if (!done.item && done.hasReport && !done.report.isEmpty()) {
                // The object's Data text names the report; without one, the object's own name
                // does. Inner objects close first, so their reports come before the outer one's.
                const QByteArray name = done.data.isEmpty() ? done.name : done.data;
                if (!name.isEmpty())
                    reports.append({name, done.report});
            }
        } else if (!open.isEmpty() && !open.last().item) {
            // Properties belong to the innermost open object; those of items are ignored.
            const qsizetype eq = line.indexOf(" = ");
            if (eq < 0)
                continue;
            const QByteArray name = line.left(eq), value = line.mid(eq + 3);
            if (name == "Data") {
                open.last().data = unquoted(value);
            } else if (name == "ReportForm" && value.startsWith('{')) {
                QByteArray hex = value.mid(1);
                // The hex may run over several lines. Advancing i here keeps the outer loop from
                // reading them as properties.
                while (!hex.contains('}') && i + 1 < formLines.size())
                    hex += formLines[++i].trimmed();
                open.last().report = hexBytes(hex.left(hex.indexOf('}')));
                open.last().hasReport = true;
            }
        }
    }
    return reports;
}

QList<QByteArray> storedDesignLines(const QList<QList<QByteArray>> &pieces)
{
    QList<QByteArray> lines;
    for (const QList<QByteArray> &piece : pieces)
        for (const QByteArray &line : piece)
            if (line.startsWith(" ;"))
                lines.append(line.mid(2));
    return lines;
}

int storeFormReports(Store &store, const QByteArray &nameSpace, const QByteArray &className,
                     const QList<QByteArray> &formLines)
{
    int written = 0;
    for (const auto &[name, bytes] : designReports(formLines)) {
        writeNamedBlob(store, nameSpace, className + ".TLVReport." + name, bytes);
        ++written;
    }
    return written;
}

} // namespace devserver::library
