#pragma once

#include "classmodel/storeddesign.h"
#include "platform/forms/formclassregistry.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QSet>

#include <optional>

class TCacheClass;
struct TCacheProperty;
class TMConnect;
struct TCacheMethod;

// The form code generator: turns the form text of a designed form into the server members of its
// form class: the method Initialization that creates every control and sets its properties,
// %OnNew, OnCreate (when missing), Destroy, the properties Form, StaticControl and one per
// control, KestrinDesignVersion and a handler method for every event handler the class lacks.
//
// Every value of the form text is checked by its kind before it becomes code: outside form text
// (a file, another server's design) must not be able to put commands into the generated methods.
// A value that cannot be written safely stops the generation with EFormError; generation works
// on a copy of the class, so a stopped generation leaves the class (and its undo) as it was.
//
// Pictures, glyphs, bitmaps, icons and reports (binary values) are not written into
// Initialization: their hex text stays in the stored design, each becomes a stream item of the
// class with the place of its hex text, is assigned to its control from the form's Resources,
// and the generated LoadResources rebuilds it on the server from the stored design.
//
// One generator serves one generation.
class TDFMAnalyzer
{
public:
    // Source holds form text (CR LF or LF lines) when SourceIsText, else a form resource (the
    // resource header and the binary form), converted to form text here.
    TDFMAnalyzer(const QByteArray &Source, bool SourceIsText, bool Optimized,
                 const TFormClassRegistry &Registry = TFormClassRegistry::Instance());

    // Writes the form's members into Target. The server's major version (for the library class
    // names) is the class's; for a class made without one it is Server's. With a Server, a class
    // the server flags as a form (IsForm) gets for the body of Initialization the server's
    // conversion (%Library.TLProject's GetWebFormDesignerFromDFM over a scratch global of the
    // job, the form text sent many lines to a request); every other member is written here as for
    // any class.
    void Generate(TCacheClass &Target, TMConnect *Server = nullptr);
    // Appends the report name of every report component of the form text.
    void GetReportNames(QByteArrayList &List) const;
    // The class named on the first line of the form text.
    QByteArray GetFormClassName() const;
    // Warning lines of the last generation: "[Warning]Initialization(<line>) ...".
    const QByteArrayList &Warnings() const { return FWarnings; }
    // Name=value pairs: a report component's name and its report name.
    const QByteArrayList &ReportNames() const { return FReportNames; }

    // A string value of the form text ('It''s', #13#10, pieces joined with " +") as an
    // ObjectScript string expression; Default for an empty text. EFormError for text that is
    // not a string value.
    static QByteArray FormStringToScript(const QByteArray &Text, const QByteArray &Default = QByteArray());
    // The server class of a palette class: "%TM" + the name without its first letter.
    static QByteArray ServerControlClassName(const QByteArray &ClassName);

    // The code lines of a new handler of an event type: the argument line, the arguments
    // unpacked, the user-code markers, the arguments packed back, " q".
    static QList<QByteArray> EventHandlerCode(const TFormTypeInfo *Event,
                                              const TFormClassRegistry &Registry = TFormClassRegistry::Instance());
    // The first line of a handler of an event type: " ; Args format: $lb(Sender)".
    static QByteArray EventArgsLine(const TFormTypeInfo *Event);
    // Whether a value as the form text writes it passes the checks the generation makes on
    // values of that kind (the ones that refuse a value); floats and object references only warn.
    static bool ValueFitsKind(TFormTypeKind Kind, const QByteArray &RawValue);
    // As ValueFitsKind, with the rules of particular properties: ControlClass names a server
    // class (the class-name grammar).
    static bool PropertyValueFits(const QByteArray &Name, TFormTypeKind Kind, const QByteArray &RawValue);

    // Longest code text of Initialization before it is split over Initialization1, 2, ...
    static constexpr qint64 SplitLimit = 10024000;
    // The stream property a binary value is assigned to: "Picture.Data" -> "Picture.StreamData",
    // "Bitmap" -> "StreamBitmap".
    static QByteArray StreamPropertyName(const QByteArray &Name);
    // Splits Method over continuation methods <Name>1, <Name>2, ... of Target when its code text
    // (two characters per line break) exceeds SplitLimit; each part ends by calling the next.
    static void SplitInitialization(TCacheClass &Target, TCacheMethod &Method, const QByteArray &Arguments);

private:
    // Property assignments of one object waiting to be written; Objects marks a value that names
    // an object of the form.
    struct TBatch
    {
        QByteArrayList Names, Values;
        QList<bool> Objects;
        void Add(const QByteArray &name, const QByteArray &value, bool object = false)
        {
            Names << name;
            Values << value;
            Objects << object;
        }
    };
    enum TResultKind { rkAssign = 0, rkComment = 1, rkHandled = 2, rkBinary = 3 };

    bool NextLine(QByteArray &Line);
    void FirstPass();
    void ConvertForm();
    void ConvertObject(const QByteArray &ObjectLine, const QByteArray &ParentRef, const QByteArray &ParentClass);
    void WalkObject(const QByteArray &Name, const QByteArray &ClassName, bool IsForm);
    QByteArray ConvertProperty(const QByteArray &ClassName, const QByteArray &Name, const QByteArray &RawValue);
    QByteArray ConvertString(const QByteArray &RawValue);
    QByteArray ConvertStringList();
    void ConvertCollection(const QByteArray &Name, const QByteArray &ItemClass);
    QByteArray ConvertNumberList(const QByteArray &Name, const QByteArray &RawValue);
    // Reads a binary value whose property line is the last line read: a stored name, quoted
    // segments on the following lines, or hex text in braces (recording where it is stored).
    void ReadBinaryValue(const QByteArray &RawValue);
    void ConvertResource(const QByteArray &Name, const QByteArray &Control, TBatch &Batch);
    void AddResource(const QByteArray &Key, const QByteArray &Bytes);
    void GenerateLoadResources(TCacheClass &Target) const;
    void CreateEventHandlerMethod(const QByteArray &HandlerName, const TFormTypeInfo *Event);
    void FlushPropertyBatch(const QByteArray &ObjectRef, TBatch &Batch);
    void EnsureDesignVersion();
    // The server's conversion of the form text: the lines of the body of Initialization.
    QList<QByteArray> ServerInitialization(TMConnect &Connection) const;
    void AddWarning(const QByteArray &Text);
    [[noreturn]] void Refuse(const QByteArray &Name, const QByteArray &Value) const;
    QByteArray ControlReference(const QByteArray &Name) const;
    bool IsStaticControl(const QByteArray &Name) const;
    bool IsObjectName(const QByteArray &Name) const;
    // The registry's published property, remembered per class and name for this generation.
    const std::optional<TFormPropertyInfo> &FindProperty(const QByteArray &ClassName, const QByteArray &Name);
    // EFormError for a class the registry lacks; each class is looked up once.
    void CheckClass(const QByteArray &ClassName);
    void CheckObjectName(const QByteArray &Name) const;

    const TFormClassRegistry &FRegistry;
    QByteArray FFirstLine; // the first line as the source had it
    QByteArrayList FLines; // as they are stored
    TStoredDesign FLayout;
    // The last binary value read: its bytes, whether it had hex text of its own and where.
    QByteArray FBinaryValue;
    bool FValueHasHex = false;
    TStoredDesign::TPlace FResourceStart, FResourceEnd;
    QHash<QByteArray, QByteArray> FReportNameOf; // report component (lower case) -> report name
    int FLineIndex = 0;
    int FResultKind = rkAssign;
    TCacheClass *FTarget = nullptr;
    int FVersion = 0;
    bool FOptimized = false;
    bool FDesignVersionEnsured = false;
    // Initialization's creation lines and menu additions while the walk writes them.
    QByteArrayList FCreates;
    QByteArrayList FMenuAdds;
    int FNotebookPageCount = 0;
    TCacheMethod *FInitMethod = nullptr;
    TCacheMethod *FDestroyMethod = nullptr;
    QByteArray FObjectRef;
    QByteArray FControlName;
    QByteArray FControlRef;
    QByteArrayList FObjectNames; // lower case, in text order
    QSet<QByteArray> FObjectNameSet;
    QByteArrayList FReportNames;
    QSet<QByteArray> FStaticNames; // lower case
    QHash<QByteArray, TCacheProperty *> FPropertyByName; // the working class's properties during the walk
    QHash<QByteArray, QHash<QByteArray, std::optional<TFormPropertyInfo>>> FProperties; // class -> name -> info
    QSet<QByteArray> FCheckedClasses;
    QByteArrayList FWarnings;
};

// Generates the form's code into cls from the design it stores, as a save does (Server as for
// TDFMAnalyzer::Generate).
void GenerateFormCode(TCacheClass &cls, bool optimized, TMConnect *server);
// A form class that arrived in a project file: every image (name, bytes) of the project becomes a
// stream item of the class, then its form code is generated from its stored design. Answers why
// the code could not be generated (the class then keeps the members it came with); empty when
// done.
QString RegenerateImportedFormClass(TCacheClass &cls, const QList<std::pair<QByteArray, QByteArray>> &images,
                                    bool optimized, TMConnect *server);
