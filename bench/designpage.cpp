// Opening and leaving the Design page must cost little beyond what cannot be avoided: the same
// run opens the design of a 500-control form (reading it, building and placing its widgets
// under the design surface) and creates the same widgets alone, and leaves the page (the design
// written as the class keeps it) beside writing the form text alone, each pair in turns. Goals:
// both ratios at most 2.

#include "formdesign/components/view/componentwidgets.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/view/designform.h"
#include "interleaved.h"
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"
#include "verdicts.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// A form of 500 controls: panels of edits, labels, buttons and check boxes, and a few timers.
const QByteArray &Design()
{
    static const QByteArray text = [] {
        const TFormClassRegistry &registry = TFormClassRegistry::Instance();
        TDesignDocument document(registry);
        const char *const kinds[] = {"CEdit", "CLabel", "CButton", "CCheckBox"};
        QByteArray panel;
        for (int i = 0; i < 500; ++i) {
            if (i % 25 == 0) {
                panel = document.Insert("CPanel", "DesignForm", {(i / 25) % 4 * 200, (i / 100) * 300});
                continue;
            }
            if (i % 50 == 1) {
                document.Insert("CTimer", "DesignForm", {i, 0});
                continue;
            }
            document.Insert(kinds[i % 4], panel, {8, (i % 25) * 10});
        }
        return document.Text();
    }();
    return text;
}

void CreateWidgetsAlone()
{
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    static const TFormObject form = TFormText::Read(Design());
    QWidget host;
    host.resize(800, 600);
    int count = 0;
    for (const TFormObject &o : form.Children) {
        QWidget *w = TComponentWidgets::Create(registry, o, &host);
        w->setGeometry(TDesignDocument::StoredBounds(o));
        ++count;
        for (const TFormObject &c : o.Children) {
            TComponentWidgets::Create(registry, c, w)->setGeometry(TDesignDocument::StoredBounds(c));
            ++count;
        }
    }
    benchmark::DoNotOptimize(count);
}

bool openedWhole = true;

void OpenDesignPage()
{
    TFormDesigner designer(TFormClassRegistry::Instance(), nullptr);
    TDesignForm form;
    form.SetDesigner(&designer);
    designer.Document()->Load(Design());
    openedWhole = openedWhole && form.ComponentCount() == 500;
}

void WriteFormText()
{
    static const TFormObject form = TFormText::Read(Design());
    benchmark::DoNotOptimize(TFormText::Write(form).size());
}

// The page left: the design of the open page written as the class keeps it.
void LeaveDesignPage(TFormDesigner &designer) { benchmark::DoNotOptimize(designer.Document()->Text().size()); }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFormDesigner designer(TFormClassRegistry::Instance(), nullptr);
    TDesignForm form;
    form.SetDesigner(&designer);
    designer.Document()->Load(Design());
    testsupport::Verdicts verdicts;
    interleaved::JudgeRatio(verdicts, "design page opened / its widgets created alone",
                            interleaved::Timed(OpenDesignPage), interleaved::Timed(CreateWidgetsAlone), 2);
    verdicts.require("the design opened whole", openedWhole);
    interleaved::JudgeRatio(verdicts, "design page left / form text written",
                            interleaved::Timed([&] { LeaveDesignPage(designer); }), interleaved::Timed(WriteFormText),
                            2);
    verdicts.printSummary();
    return 0;
}
