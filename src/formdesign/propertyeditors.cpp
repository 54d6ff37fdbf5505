/*
 * Picks the studio's own editor for a property and translates between a notebook's page captions
 * and its PageIndex. NotebookPages lists the captions in page order, and both ActivePage and
 * PageIndexOf rely on a position in that list being the page index.
 */
#include "formdesign/propertyeditors.h"

#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"

TStudioPropertyEditors::TKind TStudioPropertyEditors::KindOf(const TFormClassRegistry &registry,
                                                             const QByteArray &className, const QByteArray &path)
{
    static const struct
    {
        const char *ancestor, *path;
        TKind kind;
    } editors[] = {{"TCustomChart", "SeriesList", skSeriesList},
                   {"TsComPort", "Port", skComPort},
                   {"TNotebook", "ActivePage", skActivePage}};
    // The whole path must match, so a nested property such as "X.Port" gets no studio editor.
    for (const auto &e : editors)
        if (path == e.path && registry.InheritsFrom(className, e.ancestor))
            return e.kind;
    return skNone;
}

QStringList TStudioPropertyEditors::NotebookPages(const TFormObject &notebook)
{
    QStringList pages;
    for (const TFormObject &page : notebook.Children)
        if (page.ClassName.compare("TPage", Qt::CaseInsensitive) == 0) {
            const TFormProperty *caption = page.Property("Caption");
            // A page without a caption still adds an empty entry; skipping it would shift the
            // index of each page after it.
            pages << (caption ? ToUnicode(caption->Value.StringBytes()) : QString());
        }
    return pages;
}

QString TStudioPropertyEditors::ActivePage(const TFormClassRegistry &registry, const TFormObject *notebook)
{
    if (!notebook)
        return QStringLiteral("Unknown");
    const QStringList pages = NotebookPages(*notebook);
    const TFormValue index = registry.Value(*notebook, "PageIndex");
    // A value that is not an integer counts as page 0.
    const qint64 at = index.Type == TFormValueType::fvInteger || index.Type == TFormValueType::fvInt64 ? index.Int : 0;
    return at >= 0 && at < pages.size() ? pages.at(at) : QStringLiteral("Unknown");
}

int TStudioPropertyEditors::PageIndexOf(const TFormObject &notebook, const QString &caption)
{
    // When two pages share a caption, the first one is found.
    return int(NotebookPages(notebook).indexOf(caption));
}
