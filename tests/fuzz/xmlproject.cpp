// Fuzz target of the XML project document's readers: any bytes are read or refused with a
// message; whatever the readers let into a project or onto a selection list is well formed for
// its kind, and a project read from a document writes a document that reads back to the same
// items.

#include "listcodec/tolvanerror.h"
#include "projects/projectnames.h"
#include "projects/tolvanproject.h"
#include "projects/xmlproject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool holds)
{
    if (!holds)
        abort();
}

int ItemCount(const TTolvanProject &p)
{
    return p.Classes.Count() + p.Includes.Count() + p.Routines.Count() + p.Globals.Count() + p.CSP.Count()
        + p.Icons.Count() + p.Images.Count() + int(p.AUTO.size()) + p.StringTables.Count();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray rewritten;
    int count = 0;
    try {
        const auto document = ReadXmlProjectDocument(bytes);
        QStringList messages;
        const TXmlProjectContents listed = ReadXmlProjectContents(*document, messages);
        for (const QByteArray &name : listed.Routines + listed.Includes)
            Check(IsValidProjectRoutineName(name));
        for (const QByteArray &name : listed.Globals)
            Check(IsValidProjectGlobal(name));
        for (const QByteArray &name : listed.CSPs)
            Check(IsValidCspUrl(name));
        Check(listed.PrePostRoutine.isEmpty() || IsValidProjectActionRoutine(listed.PrePostRoutine));

        TTolvanProject project(nullptr, {}, false);
        ReadXmlProject(*ProjectElementOf(*document), project, messages);
        for (const auto &routine : project.Routines)
            Check(IsValidProjectRoutineName(routine->Name) && !routine->Name.endsWith(".INC"));
        for (const auto &include : project.Includes)
            Check(include->Name.endsWith(".INC"));
        for (const auto &picture : project.Images)
            Check(!picture->Name.isEmpty() && !picture->Name.contains('/') && !picture->Name.contains('\\'));
        for (const auto &table : project.StringTables)
            Check(!table->Locale.isEmpty());

        auto written = CreateProjectDocument();
        QString error;
        Check(ExportProjectToXML(*written->Root(), project, QStringLiteral("now"), nullptr, &error));
        rewritten = WriteXmlDocument(*written);
        count = ItemCount(project);
    } catch (const ETolvanUserError &) {
        return 0; // refused with a message
    }
    // What the studio wrote reads back, to the same items.
    try {
        TTolvanProject again(nullptr, {}, false);
        QStringList messages;
        ReadXmlProject(*ProjectElementOf(*ReadXmlProjectDocument(rewritten)), again, messages);
        Check(ItemCount(again) == count);
    } catch (const ETolvanUserError &) {
        abort();
    }
    return 0;
}
