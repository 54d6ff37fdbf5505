/*
 * Translates the text of a form design into ObjectScript members of a class: properties for the
 * controls, Initialization and its numbered parts, Destroy, %OnNew, LoadResources and stubs for
 * event handlers. Generate first scans the lines for object names, then walks them once through
 * the shared cursor FLineIndex, which the readers of multi-line values move past what they
 * consume. ConvertProperty returns a value as code and leaves in FResultKind what its caller has
 * to do with it. Accepted values gather in a TBatch, which is written out as SetMultiProperty
 * calls. Members are built in a copy of the class and handed to the target at the end, so a thrown
 * error keeps them from it. Binary values become stream items, and LoadResources reads their hex
 * text back from the stored design.
 */
#include "formdesign/generator/dfmanalyzer.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classrequests.h"
#include "connection/classnames.h"
#include "connection/objectscriptstring.h"
#include "connection/servernames.h"
#include "platform/codepage.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formchars.h"
#include "platform/graphics/graphic.h"

#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

namespace {

const QByteArray InitName = "Initialization";
const QByteArray InitSpec = "initvalue:%String=\"\"";
// ObjectScript reads text in the first column as a label, so generated code starts with a blank.
// These two lines are comments that bracket the place for a handler's own code.
const QByteArray BeginUserCode = " ;Beginning of user code";
const QByteArray EndUserCode = " ;End of user code";

// Plain ASCII ranges, independent of the locale: a code-page byte above 127 is neither a letter
// nor a digit here.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An identifier of the form text: a letter or "_", then letters, digits and "_".
bool IsIdentifier(const QByteArray &s)
{
    if (s.isEmpty() || !(IsLetter(s[0]) || s[0] == '_'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

// A define name as the include routine declares them: a letter, then letters and digits.
bool IsDefineName(const QByteArray &s)
{
    if (s.isEmpty() || !IsLetter(s[0]))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsLetter(c) || IsDigit(c); });
}

bool IsDecimalInteger(const QByteArray &s)
{
    // Writing the number back and comparing lets just the canonical form through: "12" and "-5"
    // pass, while "+5", "007" and "-0" do not. A number outside the 64-bit range fails through ok.
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    return ok && QByteArray::number(v) == s;
}

// A number as ObjectScript reads one: an optional sign, digits with an optional fraction, an
// optional exponent.
bool IsNumber(const QByteArray &s)
{
    // The index runs forward once, and the final i == n rejects whatever is left over. "-1.5e3",
    // ".5" and "5." pass; "." fails because no digit was counted, and "1e" because its exponent is
    // empty.
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == '-' || s[i] == '+'))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '-' || s[i] == '+'))
            ++i;
        const qsizetype start = i;
        while (i < n && IsDigit(s[i]))
            ++i;
        if (i == start)
            return false;
    }
    return i == n;
}

// Reads a string value of the form text: quoted pieces ('' inside one is an apostrophe) and
// character codes (#13), in any order, blanks between them allowed. False for anything else.
bool ReadFormString(const QByteArray &text, QByteArray &bytes)
{
    // The output is appended to bytes and may hold part of the value when the result is false, so
    // callers pass an empty array and drop it on failure. Empty text is a valid string of no
    // bytes. Example: 'It''s'#13 gives It, an apostrophe, s and the character 13.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '\'') {
            ++i;
            for (;;) {
                // The run up to the next quote goes in one piece.
                const qsizetype quote = text.indexOf('\'', i);
                if (quote < 0)
                    return false;
                bytes.append(text.constData() + i, quote - i);
                i = quote;
                // A quote directly followed by another stands for an apostrophe and the piece goes
                // on behind both; a quote followed by anything else ends the piece.
                if (i + 1 < n && text[i + 1] == '\'') {
                    bytes += '\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
        } else if (c == '#') {
            ++i;
            const qsizetype start = i;
            while (i < n && IsDigit(text[i]))
                ++i;
            bool ok = false;
            const uint code = text.mid(start, i - start).toUInt(&ok);
            // A "#" without digits ends here too: the empty text between start and i converts to
            // no number.
            if (!ok || code > 0xFFFF)
                return false;
            bytes += FormCharBytes(code);
        } else {
            return false;
        }
    }
    return true;
}

// Code-page bytes as one ObjectScript string expression: quotes doubled, control characters as
// $c(...) joined with "_" ("a"_$c(13,10)_"b").
QByteArray ScriptString(const QByteArray &bytes)
{
    // The result has at least its two outer quotes, even for no bytes. The converters rely on
    // this: an empty array from them means that the value could not be read, not that the string
    // was empty.
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A run of characters that need nothing goes in one piece.
        qsizetype end = i;
        while (end < bytes.size() && uchar(bytes[end]) >= 32 && uchar(bytes[end]) != 127 && bytes[end] != '"')
            ++end;
        if (end > i) {
            out.append(bytes.constData() + i, end - i);
            // Back to the last character of the run, since the loop's own step then lands on the
            // character that ended it.
            i = end - 1;
            continue;
        }
        const uchar c = uchar(bytes[i]);
        if (c == '"') {
            out += "\"\"";
        } else if (c < 32 || c == 127) {
            QByteArray codes = QByteArray::number(c);
            // A carriage return with its line feed becomes one $c(13,10); either of them alone
            // gets a call of its own.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                codes += ",10";
                ++i;
            }
            // Closes the literal, joins the codes and opens the next literal. A string that is
            // just a line feed therefore becomes ""_$c(10)_"", which is still one valid
            // expression.
            out += "\"_$c(" + codes + ")_\"";
        } else {
            out += char(c);
        }
    }
    return out + '"';
}

// Cuts one byte off either end without looking at it, and leaves doubled quotes inside as they
// are. Callers that need a quoted value test for the quote themselves.
QByteArray Dequoted(const QByteArray &s) { return s.size() >= 2 ? s.mid(1, s.size() - 2) : QByteArray(); }

// "Name = value": the name before the first " =", the value after the first "= ".
void SplitPropertyLine(const QByteArray &line, QByteArray &name, QByteArray &value)
{
    // The two searches are independent because lines arrive trimmed: "Caption =", whose value
    // stands on the following lines, contains " =" but no "= ". It yields the name and an empty
    // value, which the string and binary readers take as the sign to read on. A line without " ="
    // is a name as a whole.
    const qsizetype eq = line.indexOf(" =");
    name = eq < 0 ? line : line.left(eq);
    const qsizetype v = line.indexOf("= ");
    value = v < 0 ? QByteArray() : line.mid(v + 2);
}

// The items must be finished code expressions, as nothing is quoted here. No items give the text
// "$lb()".
QByteArray LbList(const QByteArrayList &items) { return "$lb(" + items.join(',') + ')'; }

QByteArray QuotedNames(const QByteArrayList &names)
{
    QByteArrayList quoted;
    for (const QByteArray &name : names)
        quoted << '"' + DoubleQuotes(name) + '"';
    return LbList(quoted);
}

bool IsMenuItemClass(const QByteArray &c) { return c == "TMenuItem" || c == "CMenuItem"; }

template <class T>
T *TakeOrAdd(TOwnedList<T> &list, const QByteArray &name, TCacheClass &cls)
{
    // An existing record is reused, so attributes that the generation does not set survive. The
    // list has to be the methods or properties of cls itself, because a missing item is added
    // through the class and not through the list.
    if (T *item = list.FindName(name))
        return item;
    if constexpr (std::is_same_v<T, TCacheMethod>)
        return cls.AddMethod(name);
    else
        return cls.AddProperty(name);
}

// Puts the members of Source in place of those of Target: a member of the same name keeps its
// record (callers may hold it), changed where the generation changed it.
template <class T>
void TakeOver(TOwnedList<T> &target, TOwnedList<T> &source)
{
    // By name, first record of a name first, as a search of the list would find them.
    QHash<QByteArray, QList<int>> byName;
    for (int i = 0; i < target.Count(); ++i)
        byName[target[i].Name] << i;
    std::vector<std::unique_ptr<T>> kept(size_t(target.Count()));
    // Taken from the end, so that the indexes still to be visited do not shift. Afterwards kept[i]
    // holds the record that stood at i, which is what the positions in byName refer to.
    for (int i = target.Count() - 1; i >= 0; --i)
        kept[size_t(i)] = target.Take(i);
    TOwnedList<T> result;
    for (int i = 0; i < source.Count(); ++i) {
        std::unique_ptr<T> item;
        auto at = byName.find(source[i].Name);
        // Records of the same name are paired in order: the first of the source with the first of
        // the target, and so on. Once the positions of a name are used up, a further source record
        // is copied into a new one.
        if (at != byName.end() && !at->isEmpty()) {
            item = std::move(kept[size_t(at->takeFirst())]);
            if (!(*item == source[i]))
                *item = source[i];
        } else {
            item = std::make_unique<T>(source[i]);
        }
        result.Add(std::move(item));
    }
    // The result has the order of the source. Target records without a counterpart are still in
    // kept and are destroyed on return, so a pointer held to one of them ends here.
    target = std::move(result);
}

} // namespace

TDFMAnalyzer::TDFMAnalyzer(const QByteArray &Source, bool SourceIsText, bool Optimized,
                           const TFormClassRegistry &Registry)
    : FRegistry(Registry), FLayout({}), FOptimized(Optimized)
{
    const QByteArray design = SourceIsText ? Source : TBinaryForm::DesignToText(TBinaryForm::ResourceData(Source));
    FFirstLine = design.left(design.indexOf('\n')).trimmed();
    // The walk reads the lines the class will store, so that the places of hex text it records
    // are those of the stored design.
    FLines = TStoredDesign::Lines(design);
    // The layout can be built only now, from the final lines; the empty one in the initializer
    // list just fills the member until then.
    FLayout = TStoredDesign(FLines);
}

// The first letter gives way to the prefix: "TEdit" becomes "%TMEdit" and "CFReport" becomes
// "%TMFReport".
QByteArray TDFMAnalyzer::ServerControlClassName(const QByteArray &ClassName) { return "%TM" + ClassName.mid(1); }

QByteArray TDFMAnalyzer::GetFormClassName() const
{
    const QByteArray &first = FFirstLine;
    // For "object Form1: TForm1" the result is "TForm1"; a first line without ": " gives an empty
    // name.
    const qsizetype colon = first.indexOf(": ");
    return colon < 0 ? QByteArray() : first.mid(colon + 2);
}

void TDFMAnalyzer::GetReportNames(QByteArrayList &List) const
{
    // Works on the lines alone, without a conversion. The flag holds from a report's object line
    // to the next "end", and a ReportForm line in between adds one entry, an empty one if its
    // value is not quoted.
    bool inReport = false;
    for (const QByteArray &raw : FLines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("object")) {
            const qsizetype colon = line.indexOf(": ");
            if (colon >= 0 && line.mid(colon + 2) == "CFReport")
                inReport = true;
        } else if (line == "end") {
            inReport = false;
        } else if (inReport) {
            QByteArray name, value;
            SplitPropertyLine(line, name, value);
            if (name == "ReportForm")
                List << (value.startsWith('\'') ? Dequoted(value) : QByteArray());
        }
    }
}

bool TDFMAnalyzer::NextLine(QByteArray &Line)
{
    // At the end of the text Line keeps its former content, so callers have to go by the result.
    if (FLineIndex >= FLines.size())
        return false;
    Line = FLines[FLineIndex++].trimmed();
    return true;
}

void TDFMAnalyzer::Refuse(const QByteArray &Name, const QByteArray &Value) const
{
    // Callers count on this call not returning: they use the value right after it without a
    // further test. FControlName must already name the object at hand, or the message points to
    // another one.
    throw EFormError(QStringLiteral("Value of property %1.%2 cannot be written as server code: %3")
                         .arg(ToUnicode(FControlName), ToUnicode(Name), ToUnicode(Value)));
}

void TDFMAnalyzer::AddWarning(const QByteArray &Text)
{
    // The number is the count of lines that the three parts of Initialization hold at this moment.
    // While no method is being built it is 0.
    const qsizetype line = FInitMethod ? FCreates.size() + FMenuAdds.size() + FInitMethod->Code.size() : 0;
    FWarnings << "[Warning]" + InitName + '(' + QByteArray::number(line) + ") " + Text;
}

QByteArray TDFMAnalyzer::ControlReference(const QByteArray &Name) const
{
    // The result lacks the leading "..", which the callers add: "Edit1" stays as it is, a static
    // one becomes StaticControl("Edit1"). The name goes between the quotes unescaped, which works
    // because CheckObjectName has accepted it.
    return IsStaticControl(Name) ? "StaticControl(\"" + Name + "\")" : Name;
}

bool TDFMAnalyzer::IsStaticControl(const QByteArray &Name) const { return FStaticNames.contains(Name.toLower()); }

const std::optional<TFormPropertyInfo> &TDFMAnalyzer::FindProperty(const QByteArray &ClassName, const QByteArray &Name)
{
    // By the names as they are written: a lookup builds no key, once per property of every object.
    auto &ofClass = FProperties[ClassName];
    // A property that the registry does not know is cached as well, as an empty optional, so the
    // registry is asked once per class and name. The result refers into the cache; ConvertProperty
    // copies it because converting the value can look up further properties.
    auto it = ofClass.find(Name);
    if (it == ofClass.end())
        it = ofClass.insert(Name, FRegistry.FindProperty(ClassName, Name));
    return *it;
}

bool TDFMAnalyzer::IsObjectName(const QByteArray &Name) const
{
    // Strings, numbers, sets and lists are never names: most values end here.
    if (Name.isEmpty() || !(IsLetter(Name[0]) || Name[0] == '_' || Name[0] == '%'))
        return false;
    return FObjectNameSet.contains(Name.toLower());
}

void TDFMAnalyzer::CheckClass(const QByteArray &ClassName)
{
    // Runs for property lines as well as object lines, hence the set of classes already found. Get
    // throws for an unknown class, so such a name is not inserted.
    if (FCheckedClasses.contains(ClassName))
        return;
    FRegistry.Get(ClassName); // "Class %s not found" for a class the registry lacks
    FCheckedClasses.insert(ClassName);
}

// Object names become member names of the form class and parts of code ("..Edit1").
void TDFMAnalyzer::CheckObjectName(const QByteArray &Name) const
{
    if (!IsValidMemberName(Name))
        Refuse("Name", Name);
}

// ---------------------------------------------------------------- the walk

void TDFMAnalyzer::FirstPass()
{
    // The walk needs these names ahead of time. "Static = True" stands below the object line, yet
    // decides how that object's creation line is written, and a property may refer to a component
    // that comes later in the text.
    FObjectNames.clear();
    FStaticNames.clear();
    FReportNameOf.clear();
    QByteArray objectClass;
    for (const QByteArray &raw : FLines) {
        // Only object lines and the "Static" and "Data" property lines matter here; the other
        // lines are many.
        const QByteArrayView view = QByteArrayView(raw).trimmed();
        const bool isObject = view.size() >= 7 && qstrnicmp(view.data(), "object ", 7) == 0;
        if (!isObject && !(view.startsWith("Static =") || view.startsWith("Data =")))
            continue;
        if (!isObject && !view.contains(" = "))
            continue;
        const QByteArray line = view.toByteArray();
        if (isObject) {
            const qsizetype colon = line.indexOf(": ");
            // An object line without a name is passed over here; ConvertObject gives such an
            // object a numbered name.
            if (colon < 0)
                continue;
            // The name lies between the first blank and the colon. In "object Edit1: TEdit" these
            // are at 6 and 12, so 5 characters are taken from position 7.
            const QByteArray name = line.mid(line.indexOf(' ') + 1, colon - line.indexOf(' ') - 1);
            FControlName = name;
            CheckObjectName(name);
            FObjectNames << name.toLower();
            objectClass = line.mid(colon + 2).trimmed();
        } else {
            QByteArray name, value;
            SplitPropertyLine(line, name, value);
            // An object's properties precede its child objects in the text, so the last name in
            // the list is the owner of this line. Names are kept in lower case, and look-ups lower
            // theirs too.
            if (name == "Static" && value == "True" && !FObjectNames.isEmpty())
                FStaticNames.insert(FObjectNames.last());
            // A report's name may follow its report data in the text: the key needs it first.
            if (name == "Data" && objectClass == "CFReport" && value.startsWith('\'') && !FObjectNames.isEmpty())
                FReportNameOf.insert(FObjectNames.last(), Dequoted(value));
        }
    }
    // Values may also name the form, whose property in the class is "Form". It is added after the
    // loop because inside it the last entry has to be the current object.
    FObjectNames << "form";
    FObjectNameSet = QSet<QByteArray>(FObjectNames.begin(), FObjectNames.end());
}

void TDFMAnalyzer::Generate(TCacheClass &Target, TMConnect *Server)
{
    // One analyzer serves one generation: the line cursor and the count of notebook pages run on
    // from where they are and are not set back here.
    FVersion = TClassRequests(Server).MajorVersion(Target);
    // Everything is written into a copy first: a value refused halfway leaves the class as it was.
    TCacheClass work;
    work.SetName(Target.Name);
    work.CopyFrom(Target);
    work.MethodLoader = nullptr;
    work.CacheVersion = FVersion;
    work.ClearStreamItems();
    FTarget = &work;
    FReportNames.clear();
    FWarnings.clear();
    FirstPass();
    ConvertForm();
    // A form class flagged by the server gets the body of Initialization from the server's own
    // conversion; every other member is written here, and the text was checked above before any
    // of it is sent.
    if (Target.IsForm() && Server)
        FInitMethod->Code = ServerInitialization(*Server);
    else
        FInitMethod->Code << " s MApplication.ClientState=\"Wait\""
                          << " q";
    // Splitting waits until the body is complete, whichever way it was made, because its total
    // length decides. LoadResources comes after the walk, which has recorded the stream items it
    // writes code for.
    SplitInitialization(work, *FInitMethod, "initvalue");
    GenerateLoadResources(work);

    // Generated members reach the target from here on, after the steps that can refuse a value.
    // The stream items are replaced as a whole, unlike methods and properties, whose records are
    // kept by name.
    TakeOver(Target.Properties, work.Properties);
    TakeOver(Target.Methods, work.Methods);
    Target.StreamItems = std::move(work.StreamItems);
    // These pointers lead into the local copy, which ends with this call.
    FTarget = nullptr;
    FInitMethod = FDestroyMethod = nullptr;
}

void TDFMAnalyzer::ConvertForm()
{
    TCacheClass &cls = *FTarget;
    QByteArray line;
    // Consumes the form's own object line. Its properties are then converted as those of a TForm,
    // whatever class that line names.
    NextLine(line);
    // Removes numbered members of an earlier generation. A design with fewer unnamed pages, or a
    // shorter Initialization with fewer parts, would otherwise leave the surplus ones in the
    // class.
    for (int n = 1; n <= 100; ++n)
        cls.DeleteProperty("NotebookPage" + QByteArray::number(n));
    for (int n = 1; n <= 100; ++n)
        cls.DeleteMethod(InitName + QByteArray::number(n));

    const QByteArray formClass = FullClassName("%TMForm", FVersion);
    // The pointer is used through the whole walk, while further methods are added to the same
    // class: the list owns separately allocated records, so they stay in place when it grows.
    FInitMethod = TakeOrAdd(cls.Methods, InitName, cls);
    // Initialization is written in three parts joined after the walk: the creation lines, the
    // menu items' additions after the line that ends the creation, and the rest (the property
    // lines). Each part only grows at its end, so thousands of controls cost no more each.
    TByteLines &code = FInitMethod->Code;
    code.clear();
    FMenuAdds.clear();
    FInitMethod->FormalSpec = InitSpec;
    // The method is a procedure block, where variables are private unless listed. Without this
    // entry the assignments to MApplication would not be seen by the code it calls.
    FInitMethod->PublicList = "MApplication";
    FCreates = {" s MApplication.ClientState=\"Loading\", %MApplication=MApplication ", " d ..LoadResources()"};
    if (FOptimized) {
        FCreates << " $$$STARTBINDING"
                 << " $$$CREATECONTROL(" + formClass + ",..Form,0,TLVCLParentAddress,0)";
        // This must be the first line of its part: the join moves that line directly behind the
        // creations and ahead of the menu additions. Without optimization the "NoWait" line below
        // takes this role.
        code << " $$$FINISHBINDING";
    } else {
        FCreates << " s ..Form=##class(" + formClass + ").%New(initvalue)";
    }
    code << " s MApplication.ClientState=\"NoWait\"";

    FDestroyMethod = TakeOrAdd(cls.Methods, "Destroy", cls);
    // Starts over with the bare quit. ConvertResource puts its RemoveAt lines in front, so the
    // quit remains last.
    FDestroyMethod->Code = {" q"};

    TCacheMethod *onNew = TakeOrAdd(cls.Methods, "%OnNew", cls);
    onNew->FormalSpec = InitSpec;
    onNew->ReturnType = "%Status";
    onNew->HasReturnType = true;
    // Without an initvalue, or with an empty one, the new object is returned at once with a good
    // status. Otherwise Initialization builds the controls before OnCreate runs, so OnCreate can
    // use them, and its status is the result.
    onNew->Code = {" ; n result",
                   " i $d(initvalue)=0 q $$$OK",
                   " i initvalue=\"\" q $$$OK",
                   " d ..Initialization(initvalue)",
                   " s result=..OnCreate(initvalue)",
                   " i result'=$$$OK  d",
                   " e  d ..Form.SetContainer(+##this)",
                   " q result"};

    // OnCreate is the place for the user's own code: one that exists is left alone, whereas
    // Initialization, Destroy and %OnNew get a new body with each generation.
    if (!cls.Methods.FindName("OnCreate")) {
        TCacheMethod *onCreate = cls.AddMethod("OnCreate");
        onCreate->FormalSpec = InitSpec;
        onCreate->ReturnType = "%Status";
        onCreate->HasReturnType = true;
        onCreate->Code = {" q $$$OK"};
    }

    // Static controls have no property of their own; they are kept here under their names as
    // subscripts, which needs a multidimensional property.
    TCacheProperty *statics = TakeOrAdd(cls.Properties, "StaticControl", cls);
    statics->Type = FullClassName("%String", FVersion);
    statics->Collection = pcNone;
    statics->MultiDimensional = true;

    TCacheProperty *form = TakeOrAdd(cls.Properties, "Form", cls);
    form->Type = formClass;
    form->Collection = pcNone;
    form->InitialExpression = "\"\"";

    // Built after the class's fixed properties are in place, and kept in step by ConvertObject
    // whenever it adds or deletes one. If a name occurs twice, its first record counts.
    FPropertyByName.clear();
    for (TCacheProperty &property : cls.Properties)
        if (!FPropertyByName.contains(property.Name))
            FPropertyByName.insert(property.Name, &property);

    FDesignVersionEnsured = false;
    WalkObject("Form", "TForm", true);
    FPropertyByName.clear();

    // With creations C1 C2, menu addition M and other lines F P1 P2, the result is C1 C2 F M P1
    // P2. The operands of << are evaluated from left to right, so takeFirst has shortened code
    // before the rest of it is appended.
    TByteLines joined = std::move(FCreates);
    joined.reserve(joined.size() + FMenuAdds.size() + code.size());
    joined << code.takeFirst() << FMenuAdds << code;
    code = std::move(joined);
    FCreates.clear();
    FMenuAdds.clear();
}

void TDFMAnalyzer::ConvertObject(const QByteArray &ObjectLine, const QByteArray &ParentRef,
                                 const QByteArray &ParentClass)
{
    TCacheClass &cls = *FTarget;
    QByteArray className, name;
    const qsizetype colon = ObjectLine.indexOf(": ");
    const qsizetype blank = ObjectLine.indexOf(' ');
    if (colon >= 0) {
        className = ObjectLine.mid(colon + 2).trimmed();
        name = ObjectLine.mid(blank + 1, colon - blank - 1);
    } else {
        className = ObjectLine.mid(blank + 1).trimmed();
        // An object line without a colon carries just the class. The first "object TPage" of a
        // form becomes "NotebookPage1", the next one "NotebookPage2".
        name = "Notebook" + className.mid(1) + QByteArray::number(++FNotebookPageCount);
    }
    FControlName = name;
    CheckObjectName(name);
    // Two separate tests: the registry must know the class, and its name must fit the class-name
    // grammar because it goes unquoted into ##class(...).
    CheckClass(className);
    if (!IsValidClassName(className))
        Refuse("ClassName", className);

    const bool isStatic = IsStaticControl(name);
    const QByteArray server = ServerControlClassName(className);
    // Object names are looked up by the index: a search of the list for each of thousands of
    // controls made the walk quadratic.
    TCacheProperty *property = FPropertyByName.value(name);
    // A control that has become static since the last generation still has a property, which is
    // removed. One that is no longer static gets a property again in the branch below.
    if (isStatic && property) {
        FPropertyByName.remove(name);
        cls.DeleteProperty(name);
        property = nullptr;
        FDesignVersionEnsured = false; // the property deleted may have been that one
    } else if (!isStatic && !property) {
        property = cls.AddProperty(name);
        FPropertyByName.insert(name, property);
    }
    // A property that was there before is brought up to date too, since the control may have
    // changed its class in the design.
    if (property) {
        property->Type = server;
        property->Collection = pcNone;
        property->InitialExpression = "\"\"";
    }

    const QByteArray ref = ControlReference(name);
    const QByteArray staticFlag = isStatic ? "1" : "0";
    const bool menuItem = IsMenuItemClass(className);
    // A TEdit named Edit1 inside Panel1 gives " s
    // ..Edit1=##class(%TMEdit).%New($lb(..Panel1.Address,0))". A menu item is created with the
    // form as its parent, whatever it stands under, and joins its menu through a line in
    // FMenuAdds.
    QByteArray create;
    if (FOptimized)
        create = " $$$CREATECONTROL(" + server + ",.." + ref + ",.." + (menuItem ? "Form" : ParentRef) + ",0,"
            + staticFlag + ')';
    else
        create =
            " s .." + ref + "=##class(" + server + ").%New($lb(.." + (menuItem ? "Form" : ParentRef) + ".Address,0))";
    // Appended before the object's lines are walked: the creation lines of its children must
    // follow it, as they use its Address.
    FCreates << create;
    // An item under another item is added to that item directly, one under a menu to the menu's
    // Items. The additions keep the order of the text, and with it the order of the menu.
    if (menuItem)
        FMenuAdds << (IsMenuItemClass(ParentClass) ? " d .." + ParentRef + ".Add(.." + ref + ')'
                                                   : " d .." + ParentRef + ".Items.Add(.." + ref + ')');
    WalkObject(name, className, false);
}

// Walks one object up to its "end" and calls itself through ConvertObject for the objects inside,
// so the depth of the calls is the nesting of the form. The end of the text closes an object just
// like "end".
void TDFMAnalyzer::WalkObject(const QByteArray &Name, const QByteArray &ClassName, bool IsForm)
{
    TBatch batch;
    const QByteArray ref = IsForm ? QByteArray("Form") : ControlReference(Name);
    const QByteArray objectRef = ".." + ref;
    QByteArray line;
    for (;;) {
        // Set anew on each turn because the walk of a child leaves its own reference here, and
        // ConvertCollection builds its lines from this member.
        FObjectRef = objectRef;
        if (!NextLine(line) || line == "end") {
            FlushPropertyBatch(objectRef, batch);
            EnsureDesignVersion();
            return;
        }
        if (line.startsWith("object")) {
            // What has gathered so far is written before the child's lines, so Initialization sets
            // an object's leading properties before those of its children.
            FlushPropertyBatch(objectRef, batch);
            ConvertObject(line, ref, ClassName);
            continue;
        }
        // Set per property for the same reason as the object reference above: a child may have
        // been walked since the last one.
        FControlName = Name;
        FControlRef = ref;
        QByteArray name, raw;
        SplitPropertyLine(line, name, raw);
        const QByteArray value = ConvertProperty(ClassName, name, raw);
        switch (FResultKind) {
        case rkAssign:
            // The report's name is not assigned as a property but kept as a "Name=value" entry in
            // FReportNames.
            if (ClassName == "CFReport" && name == "Data") {
                FReportNames << Name + '=' + Dequoted(value);
            } else if (name.contains(".Strings")) {
                FlushPropertyBatch(objectRef, batch);
                batch.Add(name, value);
                FlushPropertyBatch(objectRef, batch);
            } else if (!(name == "Static" && raw == "True")) {
                // "Static = True" is left out because FirstPass has already put it to use. The
                // last argument marks a value that names a component, which the flush writes
                // differently.
                batch.Add(name, value, IsObjectName(raw));
            }
            break;
        case rkComment:
            FInitMethod->Code << " ;s " + objectRef + '.' + name + '=' + value;
            break;
        case rkBinary:
            ConvertResource(name, Name, batch);
            break;
        default:
            break;
        }
    }
}

void TDFMAnalyzer::FlushPropertyBatch(const QByteArray &ObjectRef, TBatch &Batch)
{
    // An empty batch writes nothing, so flushing twice does no harm. Left 10 and Top 20 of Edit1
    // give " d ..Edit1.SetMultiProperty($lb("Left","Top"),$lb(10,20),$lb(0,0))"; dotted names
    // follow in one call per path.
    TByteLines &code = FInitMethod->Code;
    // The plain names in one call, its three lists written as they are read (one line per object).
    QByteArray names, values, kinds;
    // Dotted names grouped by the path before their last dot, paths in order without case.
    QByteArrayList paths;
    for (qsizetype i = 0; i < Batch.Names.size(); ++i) {
        const QByteArray &name = Batch.Names[i];
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0) {
            if (!names.isEmpty()) {
                names += ',';
                values += ',';
                kinds += ',';
            }
            names += '"' + (name.contains('"') ? DoubleQuotes(name) : name) + '"';
            // Unary plus turns an object reference into its number, which a $lb list can carry.
            // The third list has 1 at the same position, which tells such a number from a plain
            // one.
            if (Batch.Objects[i])
                values += '+';
            values += Batch.Values[i];
            kinds += Batch.Objects[i] ? '1' : '0';
        } else if (!paths.contains(name.left(dot))) {
            paths << name.left(dot);
        }
    }
    if (!names.isEmpty())
        code << " d " + ObjectRef + ".SetMultiProperty($lb(" + names + "),$lb(" + values + "),$lb(" + kinds + "))";
    // A stable sort, so that paths which differ just in case stay in the order of the text.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.toLower() < b.toLower(); });
    for (const QByteArray &path : paths) {
        QByteArrayList restNames, restValues;
        for (qsizetype i = 0; i < Batch.Names.size(); ++i) {
            const QByteArray &name = Batch.Names[i];
            // The position of the last dot admits direct members alone: for the path "Font" it
            // must be 4, which holds for "Font.Size" but not for "Font.Sub.X". The prefix test
            // then rejects "Icon.Data", whose dot is at 4 as well.
            if (name.lastIndexOf('.') == path.size() && name.startsWith(path)) {
                restNames << name.mid(path.size() + 1);
                restValues << Batch.Values[i];
            }
        }
        code << " d " + ObjectRef + '.' + path + ".SetMultiProperty(" + QuotedNames(restNames) + ','
                + LbList(restValues) + ')';
    }
    // The caller goes on filling the same batch for the lines that follow.
    Batch = TBatch();
}

// Asked at the end of every object, done once: the search of the class's properties for it cost
// as much as the controls before.
void TDFMAnalyzer::EnsureDesignVersion()
{
    if (FDesignVersionEnsured)
        return;
    FTarget->EnsureDesignVersion(FVersion);
    FDesignVersionEnsured = true;
}

// Cuts a long method into a chain: Initialization ends with a call of Initialization1, that one
// with a call of Initialization2, and so on. The last part ends with the method's own closing
// line. A method within SplitLimit is left as it is.
void TDFMAnalyzer::SplitInitialization(TCacheClass &Target, TCacheMethod &Method, const QByteArray &Arguments)
{
    qint64 total = 0;
    // The 2 added per line stand for its line break.
    for (const QByteArray &line : Method.Code)
        total += line.size() + 2;
    if (total <= SplitLimit)
        return;
    const TByteLines lines = std::move(Method.Code);
    Method.Code.clear();
    const QByteArray name = Method.Name, spec = Method.FormalSpec;
    TCacheMethod *current = &Method;
    qint64 count = 0;
    int part = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        current->Code << lines[i];
        count += lines[i].size() + 2;
        // Tested after the line has been added, so a part exceeds the limit by at most that line
        // and its closing call. The last line opens no new part, which would be empty.
        if (count > SplitLimit && i + 1 < lines.size()) {
            // Numbered from the name of the first method, not the current one: otherwise the third
            // part would be Initialization12.
            const QByteArray next = name + QByteArray::number(++part);
            current->Code << " d .." + next + '(' + Arguments + ')' << " q";
            current = Target.AddMethod(next);
            current->FormalSpec = spec;
            // A part is a procedure block of its own and must declare the public variable again,
            // since lines that set it may land in any part.
            current->PublicList = "MApplication";
            count = 0;
        }
    }
}

// ---------------------------------------------------------------- values

QByteArray TDFMAnalyzer::FormStringToScript(const QByteArray &Text, const QByteArray &Default)
{
    // The default is returned untouched, so it has to be a code expression already, quotes
    // included.
    if (Text.isEmpty())
        return Default;
    QByteArray bytes;
    if (!ReadFormString(Text, bytes))
        throw EFormError(QStringLiteral("'%1' is not a valid string value").arg(ToUnicode(Text)));
    return ScriptString(bytes);
}

QByteArray TDFMAnalyzer::ConvertString(const QByteArray &RawValue)
{
    // A long string continues over the following lines, its pieces joined by " +".
    QByteArray text = RawValue;
    // A value that ends in " +" continues, and so does an empty one, whose first piece is on the
    // next line. A plus inside the text cannot be mistaken for the sign, because a quote follows
    // it.
    bool continued = text.isEmpty() || text.endsWith(" +");
    if (text.endsWith(" +"))
        text = text.chopped(1).trimmed();
    while (continued && FLineIndex < FLines.size()) {
        const QByteArray next = FLines[FLineIndex].trimmed();
        // A line that starts no string piece is left for the walk, with the cursor still in front
        // of it. With "'abc' +" and "'def'" on the lines after "Caption =", the text collected is
        // " 'abc' 'def'" and the result "abcdef" in quotes.
        if (!next.startsWith('\'') && !next.startsWith('#'))
            break;
        ++FLineIndex;
        continued = next.endsWith(" +");
        // A blank keeps 'a' 'b' two pieces: side by side they would read as one doubled quote.
        text += ' ' + (continued ? next.chopped(1).trimmed() : next);
    }
    QByteArray bytes;
    // An empty result tells ConvertProperty to refuse the value; a valid empty string comes back
    // as two quotes.
    if (!ReadFormString(text, bytes))
        return {};
    return ScriptString(bytes);
}

QByteArray TDFMAnalyzer::ConvertStringList()
{
    QByteArrayList items;
    QByteArray line;
    bool done = false;
    const auto convert = [](const QByteArray &text) {
        QByteArray bytes;
        return ReadFormString(text, bytes) ? std::optional<QByteArray>(ScriptString(bytes)) : std::nullopt;
    };
    while (!done && NextLine(line)) {
        // Just a parenthesis outside the quotes closes the list: a last item 'a)' is written
        // 'a)'), and a line ending in 'a)' ends with a quote.
        if (line.endsWith(')')) {
            line.chop(1);
            done = true;
        }
        QByteArray item;
        // A blank line before the end announces an item split over the following lines. A blank
        // rest with done set comes from a ")" standing alone and counts as one empty string.
        if (!line.isEmpty() || done) {
            const auto converted = convert(line);
            if (!converted)
                return {};
            item = line.isEmpty() ? QByteArray("\"\"") : *converted;
        } else {
            // A long item: its pieces on the following lines, joined by " +".
            QByteArrayList pieces;
            QByteArray piece;
            while (NextLine(piece)) {
                const bool more = piece.endsWith(" +");
                if (more)
                    piece = piece.chopped(1).trimmed();
                else if (piece.endsWith(')')) {
                    piece.chop(1);
                    done = true;
                }
                const auto converted = convert(piece);
                if (!converted)
                    return {};
                pieces << *converted;
                if (!more)
                    break;
            }
            item = pieces.join('_');
        }
        items << item;
    }
    // The items 'a' and 'b' become "a"_$C(13,10)_"b", one expression for the list's whole text.
    return items.isEmpty() ? QByteArray("\"\"") : items.join("_$C(13,10)_");
}

QByteArray TDFMAnalyzer::ConvertNumberList(const QByteArray &Name, const QByteArray &RawValue)
{
    QByteArrayList numbers;
    bool good = RawValue == "(";
    QByteArray line;
    // Reading goes on to the closing line even after a bad entry: otherwise the walk would take
    // the rest of the list for property lines. "(" followed by "64" and "100)" gives $lb(64,100).
    while (NextLine(line)) {
        const bool last = line.contains(')');
        if (last) {
            good = good && line.indexOf(')') == line.size() - 1;
            line = line.chopped(1).trimmed();
        }
        good = good && IsNumber(line);
        numbers << line;
        if (last)
            break;
    }
    // A bad list costs a warning and its assignment, not the generation: rkHandled makes the walk
    // write nothing for it.
    if (!good || numbers.isEmpty()) {
        AddWarning("Value of property " + FControlName + '.' + Name + " is not a list of numbers and is not assigned");
        FResultKind = rkHandled;
        return {};
    }
    return LbList(numbers);
}

void TDFMAnalyzer::ConvertCollection(const QByteArray &Name, const QByteArray &ItemClass)
{
    FResultKind = rkHandled;
    // Copied at the start and used for each Add line, so the items go to the collection of the
    // object being walked.
    const QByteArray collectionRef = FObjectRef;
    TBatch batch;
    bool started = false;
    QByteArray line;
    while (NextLine(line)) {
        // This closes the last item together with the collection, while a plain "end" closes one
        // item. Nothing is written at a plain "end": the item's batch waits for the next "item" or
        // for the end of the collection.
        if (line == "end>" || line == "end >")
            break;
        if (line == "item" || line.startsWith("item ")) {
            if (started)
                FlushPropertyBatch("item", batch);
            // The variable item is used again for each item, so the properties of the one before
            // must be flushed first. For Columns of Grid1 the line is " n item s
            // item=..Grid1.Columns.Add()", and the calls that follow go to item.
            FInitMethod->Code << " n item s item=" + collectionRef + '.' + Name + ".Add()";
            started = true;
            continue;
        }
        if (line == "end")
            continue;
        QByteArray name, raw;
        SplitPropertyLine(line, name, raw);
        const QByteArray value = ConvertProperty(ItemClass, name, raw);
        // Values of another kind are dropped, but they have been converted all the same, because
        // that is what moves the cursor past their lines.
        if (FResultKind == rkAssign && started) {
            batch.Add(name, value);
        }
    }
    if (started)
        FlushPropertyBatch("item", batch);
    // The conversion of the last item property has left its own kind here. Without the reset the
    // caller would take the empty result of the collection for a value to assign.
    FResultKind = rkHandled;
}

TByteLines TDFMAnalyzer::EventHandlerCode(const TFormTypeInfo *Event, const TFormClassRegistry &Registry)
{
    QByteArrayList names;
    TByteLines code;
    // An event type the registry does not know arrives as null and is treated as one without
    // parameters: the handler then has the format comment, the two markers and the quit.
    const QList<TFormParameter> parameters = Event ? Event->Parameters : QList<TFormParameter>();
    for (const TFormParameter &p : parameters)
        names << p.Name;
    const QByteArray joined = names.join(',');
    code << EventArgsLine(Event);
    if (!names.isEmpty())
        code << " ; n " + joined;
    // Sender of type TObject and Key of a simple type give " s
    // Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))" and " s Key=$lg(Args,2)". List
    // positions count from 1, hence i + 1.
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const TFormParameter &p = parameters[i];
        const QByteArray at = QByteArray::number(i + 1);
        if (p.TypeName == "TObject" || Registry.Find(p.TypeName))
            code << " s " + p.Name + "=##class(%TMPersistent).GetObjOref($lg(Args," + at + "))";
        else
            code << " s " + p.Name + "=$lg(Args," + at + ')';
    }
    code << BeginUserCode << EndUserCode;
    // Packs the variables back in the order they were read, including changes the user's code made
    // to them.
    if (!names.isEmpty())
        code << " s Args=$lb(" + joined + ')';
    code << " q";
    return code;
}

QByteArray TDFMAnalyzer::EventArgsLine(const TFormTypeInfo *Event)
{
    QByteArrayList names;
    if (Event)
        for (const TFormParameter &p : Event->Parameters)
            names << p.Name;
    return " ; Args format: $lb(" + names.join(',') + ')';
}

void TDFMAnalyzer::CreateEventHandlerMethod(const QByteArray &HandlerName, const TFormTypeInfo *Event)
{
    TCacheMethod *method = FTarget->AddMethod(HandlerName);
    method->FormalSpec = "Args:%String";
    method->Code = EventHandlerCode(Event, FRegistry);
}

bool TDFMAnalyzer::PropertyValueFits(const QByteArray &Name, TFormTypeKind Kind, const QByteArray &RawValue)
{
    // This value names a class and ends up in code, so a readable string is not enough: it has to
    // be quoted and fit the class-name grammar.
    if (Name == "ControlClass")
        return RawValue.startsWith('\'') && IsValidClassName(Dequoted(RawValue));
    return ValueFitsKind(Kind, RawValue);
}

bool TDFMAnalyzer::ValueFitsKind(TFormTypeKind Kind, const QByteArray &RawValue)
{
    switch (Kind) {
    case TFormTypeKind::tkInteger:
    case TFormTypeKind::tkInt64:
        // Either a number or the name of a constant. The name is tested again without its
        // underscores, the form in which it is written as a define: "cl_Red" passes as "clRed",
        // while "_1" fails because "1" starts with no letter.
        return IsDecimalInteger(RawValue)
            || (IsIdentifier(RawValue) && IsDefineName(QByteArray(RawValue).replace('_', QByteArray())));
    case TFormTypeKind::tkChar: {
        if (RawValue.startsWith('#')) {
            bool ok = false;
            const uint code = RawValue.mid(1).toUInt(&ok);
            // The digits are copied into $c(...) as they stand, so they must be the plain number:
            // "#65" passes, "#065" does not.
            return ok && code <= 0xFFFF && QByteArray::number(code) == RawValue.mid(1);
        }
        QByteArray bytes;
        return ReadFormString(RawValue, bytes) && bytes.size() == 1;
    }
    case TFormTypeKind::tkEnumeration:
        return IsIdentifier(RawValue);
    case TFormTypeKind::tkString: {
        QByteArray bytes;
        return ReadFormString(RawValue, bytes);
    }
    case TFormTypeKind::tkSet: {
        if (!RawValue.startsWith('[') || !RawValue.endsWith(']'))
            return false;
        if (RawValue == "[]")
            return true;
        const QByteArrayList members = RawValue.mid(1, RawValue.size() - 2).split(',');
        // An empty member fails, as in "[akLeft,]"; the empty set has been accepted above.
        return std::all_of(members.begin(), members.end(),
                           [](const QByteArray &m) { return IsIdentifier(m.trimmed()); });
    }
    case TFormTypeKind::tkMethod:
        return IsValidMemberName(RawValue);
    case TFormTypeKind::tkFloat:
    // No value of these kinds is refused: ConvertProperty leaves an unsuitable one out with a
    // warning.
    case TFormTypeKind::tkClass:
        return true;
    }
    return true;
}

QByteArray TDFMAnalyzer::ConvertProperty(const QByteArray &ClassName, const QByteArray &Name,
                                         const QByteArray &RawValue)
{
    // The kind is valid together with the returned value and until the next call. A dotted name
    // calls this method again for its remainder, and the kind set by the innermost call is the one
    // that stands.
    FResultKind = rkAssign;
    CheckClass(ClassName);
    if (Name == "Visible" && ClassName == "TForm") {
        FResultKind = rkComment;
        return RawValue;
    }
    // The tests by name come before the registry is asked, so they hold even for a class in which
    // the registry lists no such property.
    if (Name == "ColWidths")
        return ConvertNumberList(Name, RawValue);
    // Binary values, also under a dotted name ("Picture.Data"): a report component's own "Data"
    // is its report name.
    // The part after the last dot, without copying it out: this runs for every property line.
    const auto lastIs = [&Name](const char *part) {
        // The character before the match must be a dot: for "Data" both "Data" and "Picture.Data"
        // match, "MetaData" does not.
        const qsizetype n = qstrlen(part);
        return Name.endsWith(part) && (Name.size() == n || Name[Name.size() - n - 1] == '.');
    };
    if (lastIs("Bitmap") || lastIs("ReportForm") || (lastIs("Data") && !(Name == "Data" && ClassName == "CFReport"))) {
        // Read even if ConvertResource drops the value later, because its lines have to be
        // consumed.
        ReadBinaryValue(RawValue);
        FResultKind = rkBinary;
        return {};
    }
    // The optimized creation lines are macro calls that name no class to replace: there the
    // value is assigned like any other string.
    if (Name == "ControlClass" && !FOptimized) {
        const QByteArray search = " s .." + FControlRef + "=##class(" + ServerControlClassName(ClassName) + ").%New";
        // The control's own creation line is the latest one: its properties come before its
        // children's blocks.
        for (qsizetype at = FCreates.size() - 1; at >= 0; --at) {
            QByteArray &line = FCreates[at];
            if (!line.contains(search))
                continue;
            const QByteArray server = Dequoted(RawValue);
            if (!PropertyValueFits(Name, TFormTypeKind::tkString, RawValue))
                Refuse(Name, RawValue);
            const qsizetype open = line.indexOf('('), close = line.indexOf(')');
            line = line.left(open + 1) + server + line.mid(close);
            FResultKind = rkHandled;
            return {};
        }
    }
    // Mostly reached through a dotted name: for "Lines.Strings" the call for "Lines" passes the
    // type of that property, and "Strings" is all that is left.
    if (Name == "Strings" && FRegistry.InheritsFrom(ClassName, "TStrings")) {
        if (RawValue != "(")
            Refuse(Name, RawValue);
        const QByteArray value = ConvertStringList();
        if (value.isEmpty())
            Refuse(Name, RawValue);
        return value;
    }
    if (const qsizetype dot = Name.indexOf('.'); dot >= 0) {
        // Takes one name off the front: "Font.Name" looks up Font, which must be an object
        // property, then converts "Name" as a property of Font's type. The walk still holds the
        // full name for the assignment.
        const auto prefix = FindProperty(ClassName, Name.left(dot));
        if (!prefix || prefix->Kind != TFormTypeKind::tkClass) {
            FResultKind = rkHandled;
            return RawValue;
        }
        return ConvertProperty(prefix->TypeName, Name.mid(dot + 1), RawValue);
    }
    const auto property = FindProperty(ClassName, Name);
    // A property that the registry does not list produces neither code nor a warning.
    if (!property) {
        FResultKind = rkHandled;
        return RawValue;
    }
    switch (property->Kind) {
    case TFormTypeKind::tkInteger:
    case TFormTypeKind::tkInt64: {
        if (IsDecimalInteger(RawValue))
            return RawValue;
        // The constant is written as a macro without underscores, so "cl_Red" becomes "$$$clRed".
        // The warning is there because the macro must be defined where the class is compiled.
        const QByteArray define = QByteArray(RawValue).replace('_', QByteArray());
        if (!ValueFitsKind(property->Kind, RawValue))
            Refuse(Name, RawValue);
        AddWarning("Value of property " + ClassName + '.' + Name + " converted to define value");
        return "$$$" + define;
    }
    case TFormTypeKind::tkChar: {
        if (!ValueFitsKind(property->Kind, RawValue))
            Refuse(Name, RawValue);
        if (RawValue.startsWith('#'))
            return "$c(" + RawValue.mid(1) + ')';
        QByteArray bytes;
        // The result needs no test here, since ValueFitsKind has just read the same text.
        ReadFormString(RawValue, bytes);
        return ScriptString(bytes);
    }
    case TFormTypeKind::tkEnumeration:
        if (!ValueFitsKind(property->Kind, RawValue))
            Refuse(Name, RawValue);
        return '"' + DoubleQuotes(RawValue) + '"';
    case TFormTypeKind::tkFloat:
        if (!IsNumber(RawValue)) {
            AddWarning("Value of property " + ClassName + '.' + Name + " is not a number and is not assigned");
            FResultKind = rkHandled;
        }
        return RawValue;
    case TFormTypeKind::tkString: {
        const QByteArray value = ConvertString(RawValue);
        if (value.isEmpty())
            Refuse(Name, RawValue);
        return value;
    }
    case TFormTypeKind::tkSet: {
        if (!ValueFitsKind(property->Kind, RawValue))
            Refuse(Name, RawValue);
        QByteArrayList members;
        // "[akLeft, akTop]" becomes $lb("akLeft","akTop"). Splitting the inside of "[]" gives one
        // empty member, which is skipped and leaves "$lb()".
        for (const QByteArray &m : RawValue.mid(1, RawValue.size() - 2).split(',')) {
            const QByteArray member = m.trimmed();
            if (member.isEmpty())
                continue;
            members << '"' + DoubleQuotes(member) + '"';
        }
        return LbList(members);
    }
    case TFormTypeKind::tkClass: {
        if (FRegistry.InheritsFrom(property->TypeName, "TCollection")) {
            // An empty collection stands on its own line; an open "<" has its items on the
            // following lines, which ConvertCollection reads.
            if (RawValue == "<>") {
                FResultKind = rkHandled;
                return {};
            }
            if (RawValue != "<")
                Refuse(Name, RawValue);
            // The item class given with the property takes precedence over the one of the
            // collection's type.
            QByteArray itemClass = property->ItemClass;
            if (itemClass.isEmpty())
                itemClass = FRegistry.Get(property->TypeName).ItemClass;
            ConvertCollection(Name, itemClass);
            return {};
        }
        // The reference may point to a component further down in the text: the creation lines
        // precede the property lines in Initialization, so the object exists by then.
        if (!IsObjectName(RawValue) || !IsValidMemberName(RawValue)) {
            AddWarning("Value of property " + ClassName + '.' + Name + " is not a component of this form: " + RawValue);
            FResultKind = rkHandled;
            return {};
        }
        return ".." + ControlReference(RawValue);
    }
    case TFormTypeKind::tkMethod:
        if (!ValueFitsKind(property->Kind, RawValue))
            Refuse(Name, RawValue);
        // An existing method of that name is kept with the code in it; a stub is made just for a
        // handler the class lacks.
        if (!FTarget->Methods.FindName(RawValue))
            CreateEventHandlerMethod(RawValue, FRegistry.Type(property->TypeName));
        return "$lb(##this,\"" + RawValue + "\")";
    }
    if (!IsNumber(RawValue)) {
        AddWarning("Value of property " + ClassName + '.' + Name + " is not a number and is not assigned");
        FResultKind = rkHandled;
    }
    return RawValue;
}

TByteLines TDFMAnalyzer::ServerInitialization(TMConnect &Connection) const
{
    TClassRequests requests(&Connection);
    // The process number in the name gives each server process its own global. Its name stays in a
    // variable, through which the following requests reach it, so they must run in the same
    // process.
    requests.Execute(" s glTolvanDesigner=\"^mtempTolvanWebDesigner(\"_$job_\")\"");
    // Clears what an interrupted conversion of the same process may have left, so that no old
    // lines mix with the new.
    requests.Execute(" k @glTolvanDesigner");
    requests.BeginBatch();
    // The class's name keys its resources: the conversion assigns them by it.
    requests.Exec(" s @glTolvanDesigner@(\"class\")=\"%s\"", Lit(FTarget->Name));
    for (int i = 0; i < FLines.size(); ++i)
        requests.Exec(" s @glTolvanDesigner@(\"src\",%d)=\"%s\"", i, Lit(FLines[i]));
    // The batch has to be closed before the conversion is called, which reads the lines from the
    // global.
    requests.EndBatch();
    requests.Execute("do ##class(%Library.TLProject).GetWebFormDesignerFromDFM(glTolvanDesigner)");
    TByteLines code;
    QByteArray key;
    for (;;) {
        // $o with an empty key gives the first subscript, with a key the one after it, and an
        // empty result behind the last. The loop therefore starts with an empty key and feeds each
        // result back.
        key = requests.Value("$o(@glTolvanDesigner@(\"dst\",\"%s\"))", Lit(key));
        if (key.isEmpty())
            break;
        QByteArray value = requests.Value("@glTolvanDesigner@(\"dst\",\"%s\")", Lit(key));
        // Line ends are brought to a single line feed first: splitting at "\n" alone would leave a
        // carriage return at the end of the lines.
        value.replace("\r\n", "\n").replace('\r', '\n');
        code += value.split('\n');
    }
    requests.Execute(" k @glTolvanDesigner   k glTolvanDesigner");
    code << " q";
    return code;
}

// ---------------------------------------------------------------- resources

namespace {

// The value of each hex digit, -1 for any other character: one look-up a character of
// megabytes of picture data.
constexpr std::array<qint8, 256> HexValues = [] {
    std::array<qint8, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = qint8(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        values[size_t(c)] = values[size_t(c + 'a' - 'A')] = qint8(c - 'A' + 10);
    return values;
}();

// Writes the bytes of the hex pairs of text[from, to) at out and moves it past them; false at
// the first character that is no hex digit (the pairs before it are written) or when a digit is
// left over.
bool DecodeHex(char *&out, const QByteArray &text, qsizetype from, qsizetype to)
{
    // The caller provides room for (to - from) / 2 bytes at out. "4A6F" writes the two bytes 0x4A
    // and 0x6F.
    const auto *in = reinterpret_cast<const uchar *>(text.constData() + from);
    // A local pointer: a char stored through the caller's might be its own bytes, read back each time.
    char *at = out;
    bool whole = (to - from) % 2 == 0;
    for (qsizetype i = 0; i < (to - from) / 2; ++i, in += 2) {
        const int high = HexValues[in[0]], low = HexValues[in[1]];
        if (high < 0 || low < 0) {
            whole = false;
            break;
        }
        *at++ = char(high << 4 | low);
    }
    out = at;
    return whole;
}

// The end of the text of line[from, to) without its trailing blanks.
qsizetype TrimmedEnd(const QByteArray &line, qsizetype from, qsizetype to)
{
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t'))
        --to;
    return to;
}

qsizetype FirstNonBlank(const QByteArray &line, qsizetype from)
{
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    return from;
}

QByteArray ResourceLiteral(const QByteArray &key) { return '"' + DoubleQuotes(key) + '"'; }

} // namespace

QByteArray TDFMAnalyzer::StreamPropertyName(const QByteArray &Name)
{
    const qsizetype dot = Name.lastIndexOf('.');
    // "Picture.Data" becomes "Picture.StreamData". Without a dot the index is -1, so the left part
    // is empty and "Bitmap" becomes "StreamBitmap".
    return Name.left(dot + 1) + "Stream" + Name.mid(dot + 1);
}

void TDFMAnalyzer::ReadBinaryValue(const QByteArray &RawValue)
{
    FBinaryValue.clear();
    // The start and end places are set for hex text alone and otherwise keep those of an earlier
    // value, so they may be used just when this flag is true.
    FValueHasHex = false;
    // A quoted value is a name rather than data: its bytes are taken as they stand.
    if (RawValue.contains('\'')) {
        FBinaryValue = Dequoted(RawValue);
        return;
    }
    if (RawValue.isEmpty()) {
        // Quoted segments, each but the last ending with " +".
        while (FLineIndex < FLines.size()) {
            const QByteArray next = FLines[FLineIndex].trimmed();
            if (!next.startsWith('\''))
                break;
            ++FLineIndex;
            if (next.endsWith('+') && next.size() >= 4) {
                // Four characters go: the opening quote and the closing quote with " +". The 7
                // characters of "'abc' +" leave the 3 of abc.
                FBinaryValue += next.mid(1, next.size() - 4);
                continue;
            }
            FBinaryValue += Dequoted(next);
            break;
        }
        return;
    }
    if (!RawValue.startsWith('{'))
        return; // no binary value: nothing to read, no line to consume
    // The cursor is already past the property line. The stored line is taken again instead of
    // RawValue, because the recorded places count columns in the line as it is stored.
    const int propertyLine = FLineIndex - 1;
    const QByteArray &line = FLines[propertyLine];
    const qsizetype open = line.indexOf('{');
    if (RawValue.contains('}')) {
        const qsizetype close = line.indexOf('}', open);
        const qsizetype digit = FirstNonBlank(line, open + 1);
        const qsizetype end = TrimmedEnd(line, digit, close);
        FBinaryValue.resize((end - digit) / 2);
        char *out = FBinaryValue.data();
        DecodeHex(out, line, digit, end);
        // Cut to what was decoded, which is less than the room if a character was no hex digit.
        FBinaryValue.truncate(out - FBinaryValue.constData());
        // Columns count from 1: digit + 1 is the first hex digit and close + 1 the brace itself.
        // The end thus lies one past the last digit, and end minus start is the number of
        // characters to read.
        FResourceStart = FLayout.Place(propertyLine, digit + 1);
        FResourceEnd = FLayout.Place(propertyLine, close + 1);
        FValueHasHex = close > digit;
        return;
    }
    // The lines up to the closing brace first: the bytes are written into a buffer of their
    // size. Appended line by line, a value of megabytes was copied into ever larger buffers,
    // which cost more per byte the larger the form.
    qsizetype room = 0;
    int last = int(FLines.size()); // the line of the closing brace, if any
    qsizetype lastClose = -1;
    for (int at = FLineIndex; at < FLines.size(); ++at) {
        const qsizetype close = FLines[at].indexOf('}');
        // An upper bound: half of a line's characters, indentation included. The buffer is cut to
        // the true length later.
        room += (close >= 0 ? close : FLines[at].size()) / 2;
        if (close >= 0) {
            last = at;
            lastClose = close;
            break;
        }
    }
    FBinaryValue.resize(room);
    char *const first = FBinaryValue.data();
    char *out = first;
    bool decoding = true;
    for (int at = FLineIndex; at < FLines.size(); ++at) {
        const QByteArray &data = FLines[at];
        const qsizetype close = at == last ? lastClose : -1;
        const qsizetype digit = FirstNonBlank(data, 0);
        if (at == FLineIndex)
            FResourceStart = FLayout.Place(at, digit + 1);
        // After a bad character no further line is decoded, but the loop runs on to the brace to
        // record the end and place the cursor behind the value.
        if (decoding)
            decoding = DecodeHex(out, data, digit, TrimmedEnd(data, digit, close >= 0 ? close : data.size()));
        if (close >= 0) {
            FBinaryValue.truncate(out - first);
            FResourceEnd = FLayout.Place(at, close + 1);
            FValueHasHex = !FBinaryValue.isEmpty();
            FLineIndex = at + 1;
            return;
        }
    }
    // Without a brace there is no end place, so FValueHasHex stays false and none is recorded.
    FBinaryValue.truncate(out - first);
    // No closing brace: the rest of the text was the value.
    FLineIndex = int(FLines.size());
}

void TDFMAnalyzer::ConvertResource(const QByteArray &Name, const QByteArray &Control, TBatch &Batch)
{
    const QByteArray className = FTarget->Name;
    // The property receives the stream that LoadResources has stored under the same key.
    // Picture.Data of Image1 in class User.Form1 sets Picture.StreamData from the key
    // "User.Form1.Image1.Picture.Data".
    const auto assign = [&](const QByteArray &key) {
        Batch.Add(StreamPropertyName(Name), "..Resources.GetAt(" + ResourceLiteral(key) + ')');
    };
    if (Name == "Bitmap" || Name == "Icon.Data" || Name == "ReportForm") {
        if (FBinaryValue.isEmpty())
            return;
        // A report is keyed by its report name, or by its control's name if it has none: with Data
        // = 'Sales' the key is "User.Form1.TLVReport.Sales".
        const QByteArray key = Name == "ReportForm"
            ? className + ".TLVReport." + FReportNameOf.value(Control.toLower(), Control)
            : className + '.' + Control + '.' + Name;
        assign(key);
        AddResource(key, FBinaryValue);
        FDestroyMethod->Code.prepend(" d ..Resources.RemoveAt(" + ResourceLiteral(key) + ')');
        return;
    }
    if (Name != "Picture.Data" && Name != "Glyph.Data" && Name != "GlyphMask.Data")
        return; // other binary data (a tree view's items) has no place on the server
    if (!FValueHasHex)
        return; // a stored name is no picture
    const TPictureData picture = ReadPictureData(FBinaryValue, Name == "Picture.Data");
    // The order of the tests matters: an unregistered graphic class is refused first, a picture
    // that declares no content is then left out quietly, and what remains unreadable or too short
    // is an error.
    if (picture.Valid && !IsGraphicClass(picture.ClassName))
        throw EFormError(QStringLiteral("Error converting design definition. Class '%1' not registered")
                             .arg(ToUnicode(picture.ClassName)));
    if (picture.Valid && picture.Size < 1)
        return;
    if (!picture.Valid || picture.Truncated)
        throw EFormError(
            QStringLiteral("Error converting design definition. Picture data of %1.%2 is shorter than its size")
                .arg(ToUnicode(Control), ToUnicode(Name)));
    const QByteArray key = className + '.' + Control + '.' + Name;
    assign(key);
    const std::unique_ptr<TGraphic> graphic = CreateGraphic(picture.ClassName);
    graphic->LoadFromStream(picture.Data);
    AddResource(key, GraphicToBitmapStream(*graphic));
}

void TDFMAnalyzer::AddResource(const QByteArray &Key, const QByteArray &Bytes)
{
    // A value without hex text of its own records no place: LoadResources reads nothing for it.
    const int at = FTarget->AddStreamItem(Key, Bytes, FValueHasHex ? int(FResourceStart.Position) : 0,
                                          FValueHasHex ? int(FResourceEnd.Position) : 0);
    TStreamItem &item = FTarget->StreamItems[at];
    // The stored design is spread over several methods. A position counts within one of them, so
    // it means nothing without its piece.
    item.StartPiece = FValueHasHex ? FResourceStart.Piece : 0;
    item.EndPiece = FValueHasHex ? FResourceEnd.Piece : 0;
}

void TDFMAnalyzer::GenerateLoadResources(TCacheClass &Target) const
{
    TCacheMethod *load = TakeOrAdd(Target.Methods, "LoadResources", Target);
    TByteLines &code = load->Code;
    code.clear();
    // The method is written even without resources, since Initialization calls it in any case.
    if (Target.StreamItems.Count() == 0) {
        code << " q";
        return;
    }
    const QByteArray className = DoubleQuotes(QualifyClassName(Target.Name, FVersion, QByteArray()));
    const auto openMethod = [&](int piece) {
        code << " s method=##class(%Dictionary.MethodDefinition).%OpenId(\"" + className + "||"
                + TStoredDesign::MethodName(piece) + "\")";
    };
    code << " ; Method is generated by Tolvan. Do not modify the code."
         << " ; n stream,str,str1,method,len,div,i,n";
    openMethod(0);
    code << "";
    // The stored text has comment signs, blanks and line breaks among its digits, so these are
    // stripped before the pairs are turned into characters. The lines carry no leading blank
    // because they serve both inside the loop, behind a dot, and outside it.
    const QByteArray readLines[] = {
        "s str=method.Implementation.Read(.len)", "s str=$TR(str,\" ;\"_$c(10)_$c(13),\"\"),str1=\"\"",
        "f n=1:2:$l(str) s str1=str1_$C($ZH($E(str,n,n+1))) ;Hex to Binary conversion", "d stream.Write(str1)"};
    // Reads Count stored characters from Start of the open method into stream, 32,000 a read; a
    // chunk starts on a hex pair and holds whole pairs, as every stored line does.
    const auto read = [&](qint64 start, qint64 count) {
        code << " d method.Implementation.MoveTo(" + QByteArray::number(start) + ')';
        const QByteArray n = QByteArray::number(count);
        // For 70000 characters div is 2 and the rest 6000: two reads of 32000 and one more. 64000
        // is two full reads and stops there, while 20000 takes the single read below.
        if (count > 31999) {
            code << " s len=32000,div=" + n + "\\32000"
                 << " for i=1:1:div  d";
            for (const QByteArray &line : readLines)
                code << " . " + line;
            code << " s len=" + n + "#32000";
            if (count % 32000 == 0)
                return; // nothing left: a read of 0 characters is no read on every server
        } else {
            code << " s len=" + n;
        }
        for (const QByteArray &line : readLines)
            code << ' ' + line;
    };
    // Mirrors which piece the generated code has open at this point, starting with the one opened
    // above. A method is opened again just when the piece changes.
    int open = 0;
    for (const TStreamItem &item : Target.StreamItems) {
        code << " ;Extracting resource for " + item.Name + " stream"
             << " s stream=##class(%GlobalCharacterStream).%New()";
        // An item without a place still gets a stream under its key, an empty one.
        if (item.StartPosition > 0) {
            // Hex text that runs past its method goes on after the "#if 0" line of the next.
            for (int piece = item.StartPiece; piece <= item.EndPiece; ++piece) {
                // Hex text from piece 1 into piece 2 is read in two parts: from its start to the
                // end of piece 1, then from behind the opening line of piece 2 to its end. Both go
                // into the same stream, which joins them.
                const qint64 from = piece == item.StartPiece ? item.StartPosition : TStoredDesign::OpeningLength + 1;
                const qint64 to = piece == item.EndPiece ? item.EndPosition : FLayout.PieceEnd(piece);
                if (to <= from)
                    continue;
                if (piece != open) {
                    openMethod(piece);
                    open = piece;
                }
                read(from, to - from);
            }
        }
        code << " d ..Resources.SetAt(stream," + ResourceLiteral(item.Name) + ')' << "";
    }
    code << " q";
}

void GenerateFormCode(TCacheClass &cls, bool optimized, TMConnect *server)
{
    // A fresh analyzer for each call, as its cursor serves one pass over the lines.
    TDFMAnalyzer(TBinaryForm::DesignToText(cls.DesignStream), true, optimized).Generate(cls, server);
}

QString RegenerateImportedFormClass(TCacheClass &cls, const QList<std::pair<QByteArray, QByteArray>> &images,
                                    bool optimized, TMConnect *server)
{
    // These items remain in the class if the generation fails with a user error. If it succeeds,
    // Generate replaces them with the items it has read from the design itself.
    for (const auto &[name, bytes] : images)
        cls.AddStreamItem(name, bytes, 0, 0);
    try {
        GenerateFormCode(cls, optimized, server);
    } catch (const ETolvanUserError &e) {
        return QStringLiteral("The form code of class '%1' was not regenerated: %2")
            .arg(ToUnicode(cls.Name), e.message());
    }
    // An empty text means success.
    return {};
}
