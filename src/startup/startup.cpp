#include "startup/startup.h"

#include "connection/mconnect.h"
#include "editors/search/view/findform.h"
#include "formdesign/components/wrappers/widgets/registration.h"
#include "listcodec/tolvanerror.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outputwindow.h"
#include "platform/buildinfo.h"
#include "platform/gui/applicationhandler.h"
#include "startup/connectiondialog.h"
#include "startup/dm.h"
#include "startup/guinotifier.h"
#include "startup/logoform.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

// A line on standard output, seen at once by a script that waits for it.
void Report(const QString &line)
{
    std::printf("kestrin: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// A failure of a start-up check, on standard error: nobody is there to close a message box.
void ReportFailure(const QString &line)
{
    std::fprintf(stderr, "kestrin: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// What the user is told of an exception: the message of our own errors, the text of others.
QString MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ETolvanException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

} // namespace

TStartup::TStartup()
{
    ShowConnectionDialog = [](TConForm &form) {
        form.raise();
        form.activateWindow();
        return form.exec();
    };
    RunMessageLoop = [](TMainForm &) { return QApplication::exec(); };
}

TStartup::~TStartup()
{
    // The splash belongs to nobody but itself; it must not outlive the sequence.
    if (FLogoForm)
        delete FLogoForm.data();
}

bool TStartup::ParseArguments(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("Log on with this stored alias."),
                                   QStringLiteral("name"));
    const QCommandLineOption quitWhenShown(QStringLiteral("quit-when-shown"),
                                           QStringLiteral("Quit as soon as the main window is shown."));
    parser.addOption(alias);
    parser.addOption(quitWhenShown);
    if (!parser.parse(arguments)) {
        if (error)
            *error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        if (error)
            *error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
        return false;
    }
    FStartAlias = parser.value(alias);
    if (parser.isSet(alias) && FStartAlias.isEmpty()) {
        if (error)
            *error = QStringLiteral("The alias option needs the name of an alias.");
        return false;
    }
    FQuitWhenShown = parser.isSet(quitWhenShown);
    return true;
}

int TStartup::Run()
{
    PrepareApplication();
    if (!Logon())
        return FQuitWhenShown ? 1 : 0;
    if (FQuitWhenShown)
        Report(QStringLiteral("logged on to %1").arg(FConForm->Namespace()));
    ShowSplash();
    CreateForms();
    ShowMainWindow();
    const int exitCode = RunMessageLoop(*FMainForm);
    Finish();
    return exitCode;
}

void TStartup::PrepareApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvan Developer"));
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QCoreApplication::setApplicationVersion(KestrinVersion());
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
    TKestrinApplication::InstallExceptionHandling();
    // The wrapper classes of designed forms, CGLPanel and CGL among them, for stored forms.
    RegisterWidgetWrapperClasses();
    TMComponent::SetMessageBox([](const QString &text) {
        QMessageBox::information(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(), text);
    });
    if (!FNotifier)
        FNotifier = std::make_unique<TGuiNotifier>();
}

bool TStartup::Logon()
{
    if (!FConForm)
        FConForm = std::make_unique<TConForm>();
    FFailedAttempts = 0;
    while (FFailedAttempts < MaxAttempts) {
        if (FFailedAttempts == 0 && !FStartAlias.isEmpty())
            QTimer::singleShot(0, FConForm.get(), [this] { ConnectWithStartAlias(*FConForm); });
        if (ShowConnectionDialog(*FConForm) != QDialog::Accepted)
            return false;
        FDM = CreateDataModule();
        if (FDM->CC->Active())
            return true;
        FDM.reset();
        ++FFailedAttempts;
        if (FQuitWhenShown)
            return false;
    }
    return false;
}

void TStartup::ConnectWithStartAlias(TConForm &form)
{
    if (!form.isVisible())
        return;
    const int index = form.AliasCB()->findText(FStartAlias, Qt::MatchExactly);
    if (index < 0) {
        ReportFailure(QStringLiteral("there is no connection alias named \"%1\"").arg(FStartAlias));
        if (FQuitWhenShown)
            form.reject();
        return;
    }
    form.PageControl()->setCurrentWidget(form.ConnectionsPage());
    form.AliasCB()->setCurrentIndex(index);
    form.PasswordEdit()->clear();
    form.ConnectButton()->click();
}

std::unique_ptr<TDM> TStartup::CreateDataModule()
{
    auto dm = std::make_unique<TDM>(*FConForm);
    dm->CC->SetNotifier(FNotifier.get());
    try {
        dm->DataModule1Create();
    } catch (...) {
        if (FQuitWhenShown)
            ReportFailure(QStringLiteral("logon failed: %1").arg(MessageOf(std::current_exception())));
        else
            TKestrinApplication::HandleException(std::current_exception());
    }
    return dm;
}

void TStartup::ShowSplash()
{
    FLogoForm = new TLogoForm;
    FLogoForm->show();
    FLogoForm->repaint();
}

void TStartup::CreateForms()
{
    FMainForm = std::make_unique<TMainForm>(*FDM->CC, *FDM->VR);
    ConnectMainWindow();
    CreateDialogForms();
}

void TStartup::ConnectMainWindow()
{
    connect(FMainForm.get(), &TMainForm::Shown, this, [this] {
        if (FLogoForm)
            FLogoForm->close();
    });
    connect(FMainForm.get(), &TMainForm::Closed, qApp, &QCoreApplication::quit);
    if (FQuitWhenShown) {
        TMainForm *main = FMainForm.get();
        connect(main, &TMainForm::Shown, main, [main] {
            Report(QStringLiteral("main window shown"));
            // Closed as a user closes it, once the showing is over.
            QTimer::singleShot(0, main, [main] { main->close(); });
        });
    }
    // Terminal output and server events go to the output window, core progress to its status bar.
    TOutputWindow *output = FMainForm->Output();
    connect(FDM.get(), &TDM::MessagesAdded, output, [output](const QStringList &lines, bool continuesLast) {
        output->ShowOutput(true);
        output->AddMessages(lines, continuesLast);
    });
    connect(FDM.get(), &TDM::DebugEvent, output, &TOutputWindow::AddDebugEvent);
    if (FNotifier)
        FNotifier->SetStatusBar(FMainForm->StatusBar());
    // The reconnect command uses the same dialog and the data module's reconnect.
    FMainForm->ShowConnectionDialog = [this] { return ShowConnectionDialog(*FConForm) == QDialog::Accepted; };
    FMainForm->Reconnect = [this] { return FDM->Reconnect(); };
}

void TStartup::CreateDialogForms()
{
    // The dialog forms the studio keeps for its whole run, created once in this fixed order and
    // owned by the main window. A form takes its place in the list when its class is written;
    // none of them talks to the server while it is created.
    QWidget *owner = FMainForm.get();
    //   TCompileOptionsForm
    FFindForm = new TFindForm(owner);
    //   TReplaceForm, TOptionsForm, TQueryWizardForm, TNewClassForm, TFrmCacheClassList,
    //   TFrmCacheRoutineList, TFrmCacheGlobalList, TFrmSqlQueryUnit, TFrmAddNewClassToTemplateUnit,
    //   TFrmAddNewClassUnit, TFrmCacheProjectList, TIndexForm, TStorageForm, TRenameClassForm,
    //   TOpenProjectForm, TQueryViewForm, TCodeTemplateForm, TSQLStorageForm, TImportCDLForm,
    //   TOverwriteForm, TExportClassFormatForm, TCopyReportForm, TWizardForm, TReportsForm,
    //   TRenameReportForm, TLookupOptionsForm, TNewLocaleForm, TStringResourceForm
}

void TStartup::ShowMainWindow()
{
    FMainForm->SetCaption(FMainForm->GetTitleText());
    FMainForm->show();
}

void TStartup::Finish()
{
    if (FDM && FDM->CC->Active())
        FDM->CC->SetActive(false);
}
