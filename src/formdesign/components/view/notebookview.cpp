/*
 * Mirrors a stored notebook as a stack of frames. Show first matches the number of frames to the
 * stored pages, then renames them by position and finally selects the page, so a frame belongs to
 * a position and not to a caption.
 */
#include "formdesign/components/view/notebookview.h"

#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"

#include <QFrame>

TNotebookView::TNotebookView(QWidget *parent) : QStackedWidget(parent) {}

void TNotebookView::Show(const TFormClassRegistry &registry, const TFormObject &notebook)
{
    QStringList captions;
    for (const TFormObject &page : notebook.Children)
        if (page.ClassName.compare("TPage", Qt::CaseInsensitive) == 0)
            captions << (page.Property("Caption") ? ToUnicode(page.Property("Caption")->Value.StringBytes()) : QString());
    // Surplus pages go from the end, and deleting a frame deletes its child controls too.
    while (count() > captions.size()) {
        QWidget *last = widget(count() - 1);
        removeWidget(last);
        delete last;
    }
    while (count() < captions.size()) {
        auto *page = new QFrame(this);
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        addWidget(page);
    }
    for (int i = 0; i < captions.size(); ++i) {
        widget(i)->setObjectName(captions[i]);
        widget(i)->setAccessibleName(captions[i]);
    }
    const TFormValue index = registry.Value(notebook, "PageIndex");
    // A PageIndex that is not an integer counts as 0; one out of range leaves the current page
    // shown.
    const qint64 at = index.Type == TFormValueType::fvInteger || index.Type == TFormValueType::fvInt64 ? index.Int : 0;
    if (at >= 0 && at < count())
        setCurrentIndex(int(at));
}

QString TNotebookView::ShownPage() const { return currentWidget() ? currentWidget()->objectName() : QString(); }
