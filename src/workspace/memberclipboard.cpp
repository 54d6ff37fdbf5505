/*
 * Turns class members into CDL text and back. ReadMembers parses the text into a class that serves
 * only as a container and notes which names the target already has; PasteMembers then copies from
 * that container into the target. Reading leaves the target unchanged, so the replaced names can
 * be shown before anything is pasted.
 */
#include "memberclipboard.h"

#include "classedits.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"
#include "classmodel/memberlists.h"
#include "listcodec/tolvanerror.h"

namespace {

// The member lists the clipboard carries, in the order they are pasted.
template <class Class, class Visit>
void ForEachClipboardList(Class &c, Visit &&visit)
{
    visit(c.Properties);
    visit(c.Methods);
    visit(c.Parameters);
    visit(c.Queries);
}

} // namespace

namespace MemberClipboard {

QByteArray MemberText(TCacheClass &Class, const TMemberRef &Member, TServerVersion Version, int MajorVersion)
{
    if (!HasMember(Member))
        return {};
    TFixedCDLVersions versions(Version, MajorVersion);
    TCDLWriter writer(versions);
    TCDLLines lines;
    // The last arm accepts the remaining member kinds and writes nothing, which leaves lines empty
    // and the result with it.
    std::visit(TOverloaded{[&](TCacheProperty *p) { writer.WritePropertyCDL(*p, 0, lines); },
                           [&](TCacheMethod *m) { writer.WriteMethodCDL(Class, *m, 0, lines); },
                           [&](TCacheParameter *p) { writer.WriteParameterCDL(*p, 0, lines); },
                           [&](TCacheQuery *q) { writer.WriteQueryCDL(*q, 0, lines); }, [](auto) {}},
               Member);
    return lines.isEmpty() ? QByteArray() : TCDLWriter::LinesToText(lines);
}

TClipboardMembers ReadMembers(const QByteArray &Text, const TCacheClass &Target, int MajorVersion)
{
    QByteArray source;
    // The parser gets the text rebuilt with CR LF after each line, the last one included.
    for (const QByteArray &line : SplitCDLLines(Text))
        source += line + "\r\n";
    TClipboardMembers read;
    read.Members = std::make_unique<TCacheClass>();
    try {
        TCDLParser parser(source, MajorVersion);
        parser.ParseMembers(*read.Members);
    } catch (const std::exception &e) {
        // The half-filled container is freed as the exception leaves, so no partial result gets
        // out.
        throw ETolvanUserError(QStringLiteral("The clipboard does not hold class members that can be pasted:\n%1")
                                   .arg(QString::fromUtf8(e.what())));
    }
    int count = 0;
    ForEachClipboardList(*read.Members, [&](const auto &list) {
        count += list.Count();
        // The element type selects the list of Target to search: a pasted property is compared
        // with properties, and a method of the same name does not count as replaced.
        for (const auto &member : list)
            if (MemberListOf<std::decay_t<decltype(member)>>(Target).IndexOfName(member.Name) >= 0)
                read.Replaced.append(member.Name);
    });
    if (count == 0)
        throw ETolvanUserError(QStringLiteral("The clipboard holds no property, method, parameter or query."));
    return read;
}

void PasteMembers(TCacheClass &Target, const TClipboardMembers &Members)
{
    if (!Members.Members)
        return;
    ForEachClipboardList(*Members.Members, [&](auto &list) {
        for (auto &member : list)
            ClassEdits::PasteMember(Target, &member);
    });
}

} // namespace MemberClipboard
