#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <iosfwd>
#include <optional>
#include <stdexcept>

// The window's commands by id. A command's id is the object name of its action: automation and
// the stored tool bar layouts know it by that name, so the constant carries it unchanged, and a
// search for the name finds the constant. The registry and the shell's command functions take a
// TCommandId, never a string, so a misspelt id does not compile; a name that arrives at run time
// (an action's object name, a setting) goes through TCommandId::FromName, which throws
// EUnknownCommand for a name no command has.
class TCommandId
{
public:
    constexpr explicit TCommandId(const char *name) : FName(name) {}

    // The object name of the command's action.
    QString Name() const { return QString::fromLatin1(FName); }
    operator QString() const { return Name(); }
    constexpr const char *Latin1() const { return FName; }

    friend bool operator==(TCommandId left, TCommandId right);
    // Its name, for test messages.
    friend std::ostream &operator<<(std::ostream &out, TCommandId id);

    // Every command, in menu order.
    static const QList<TCommandId> &All();
    // The command of that object name, or none.
    static std::optional<TCommandId> Find(QStringView name);
    // The command of that object name; throws EUnknownCommand when no command has it.
    static TCommandId FromName(QStringView name);

private:
    const char *FName;
};

// A name that is no command's: a programming fault, reported where the name is looked up.
class EUnknownCommand : public std::invalid_argument
{
public:
    explicit EUnknownCommand(const QString &name);
};

// The list behind the constants: one line per command, in menu order.
// clang-format off
#define KESTRIN_COMMAND_IDS(C) \
    C(miProjectNew) \
    C(miNewClass) \
    C(miNewRoutine) \
    C(miNewBasicRoutine) \
    C(mmiNewCSP) \
    C(miProjectOpen) \
    C(miSave) \
    C(miSaveAs) \
    C(mmiSaveProjectAs) \
    C(miSaveAll) \
    C(miCloseRoutine) \
    C(mmiCloseAll) \
    C(miProjectClose) \
    C(miImportXML) \
    C(miImportClassDefinition) \
    C(miImportDFM) \
    C(miProjectImport) \
    C(miProjectExport) \
    C(miExporttoXML) \
    C(miExportClassDefinition) \
    C(miExportFormDefinition) \
    C(ExportJAVA) \
    C(miProjectDelete) \
    C(mmiDeleteClasses) \
    C(mmiDeleteGlobals) \
    C(mmiDeleteRoutines) \
    C(mmiDeleteCSPFiles) \
    C(N18) \
    C(miReconnect) \
    C(miExit) \
    C(miUndo) \
    C(miApplyChanges) \
    C(miCut) \
    C(miCopy) \
    C(miPaste) \
    C(miDelete) \
    C(miAlign) \
    C(miSize) \
    C(miScale) \
    C(miCreationOrder) \
    C(miEditTabOrder) \
    C(miFind) \
    C(miSearchAgain) \
    C(miIncrementalSearch) \
    C(Project1) \
    C(Classes1) \
    C(Routines1) \
    C(Globals1) \
    C(CSPfiles1) \
    C(miMainToolbar) \
    C(miComponentPaletteToolbar) \
    C(Navigation1) \
    C(miOutputWindow) \
    C(miDesignWindow) \
    C(miRefreshClass) \
    C(miRefreshAll) \
    C(mmiAddclasses) \
    C(mmiAddRoutine) \
    C(mmiAddInclude) \
    C(mmiAddGlobal) \
    C(mmiAddCSPpage) \
    C(mmiNewFolder) \
    C(mmiDeleteFolder) \
    C(mmiDeleteProjectItem) \
    C(miProjectSave) \
    C(miNewMethod) \
    C(miNewProperty) \
    C(miNewParameter) \
    C(miNewQuery) \
    C(mmiNewIndex) \
    C(mmiNewForeignKey) \
    C(mmiNewSQLTrigger) \
    C(mmiNewProjection) \
    C(miNewQueryWizard) \
    C(miFormWizard) \
    C(miShowDocumentation) \
    C(miRun) \
    C(miCompile) \
    C(miCompileClasses) \
    C(miCompileRoutines) \
    C(miOptions) \
    C(miQueryViewer) \
    C(SQLbuilder1) \
    C(Bin1) \
    C(BinCachel1) \
    C(Cache1) \
    C(CSP1) \
    C(miContents) \
    C(miAbout) \
    C(N19) \
    C(tbShowDocumentation) \
    C(tbNew) \
    C(tbDelete) \
    C(tbOpenProject) \
    C(tbSave) \
    C(tbSaveAll) \
    C(tbCompile) \
    C(tbRun) \
    C(tbViewOther) \
    C(btJumpNextBrance) \
    C(miOpenRoutine) \
    C(miSaveRoutine) \
    C(miSaveRoutineAs) \
    C(miRoutineRename) \
    C(miRoutineDelete) \
    C(miRefreshRoutines) \
    C(miReplace) \
    C(miSaveCSP) \
    C(miCloseCSP) \
    C(mmiCSPOpenReload) \
    C(mmiCSPDelete) \
    C(mmiAddCSPToProject) \
    C(CompileCSPFile) \
    C(Viewinbrowser1) \
    C(miRefreshCSP) \
    C(tbGotoClass)
// clang-format on

namespace CommandId {
#define KESTRIN_COMMAND_ID(name) inline constexpr TCommandId name{#name};
KESTRIN_COMMAND_IDS(KESTRIN_COMMAND_ID)
#undef KESTRIN_COMMAND_ID
} // namespace CommandId
