/*
 * Converts stored property values to the inspector's text and typed text back to values a form can
 * hold. ParseInspectorValue chooses its rule by Info.Kind, takes the allowed names from
 * EnumChoices and SetMembers, and for several kinds also asks TDFMAnalyzer whether the written
 * form fits. It either returns a finished TFormValue or leaves with ETolvanUserError, so a caller
 * never gets a half-checked value. The functions share no state: the registry and the form come in
 * as parameters.
 */
#include "formdesign/propertyvalues.h"

#include "formdesign/generator/dfmanalyzer.h"

#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/forms/formtext.h"

namespace {

// Never returns, so callers use it as a plain guard and the code after it may rely on the tested
// condition. Callers pass the text as typed, not the trimmed copy, so the message quotes what the
// user entered.
[[noreturn]] void Refuse(const TFormPropertyInfo &Info, const QString &Text)
{
    throw ETolvanUserError(QStringLiteral("'%1' is not a valid value for %2")
                               .arg(Text, QString::fromLatin1(Info.Name)));
}

bool IsNumberText(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1String("nan"), Qt::CaseInsensitive) &&
           !text.contains(QLatin1String("inf"), Qt::CaseInsensitive);
}

} // namespace

bool IsValidDesignName(const QByteArray &Name) { return IsValidMemberName(Name) && !Name.startsWith('%'); }

// A name such as %Form1 fits the shared member-name grammar and is stopped only by the second
// test.
void CheckDesignName(const char *what, const QByteArray &Name)
{
    CheckMemberName(what, Name);
    if (!IsValidDesignName(Name))
        throw ETolvanUserError(QStringLiteral("'%1' is not a valid %2 name")
                                   .arg(PrintableServerName(Name), QString::fromLatin1(what)));
}

QSize DesignClientSize(const TFormObject &Form)
{
    // A property that is missing or stored as something other than an integer counts as the
    // fallback.
    const auto number = [&Form](const char *name, int fallback) {
        const TFormProperty *p = Form.Property(name);
        return p && (p->Value.Type == TFormValueType::fvInteger || p->Value.Type == TFormValueType::fvInt64)
                   ? int(p->Value.Int)
                   : fallback;
    };
    // One stored client measure is enough to choose the client pair, the other taking its default:
    // ClientWidth 640 alone gives 640 x 300. Width and Height fall back to 0 instead, so Width 500
    // alone gives 500 x 0, which is empty and becomes 400 x 300 below.
    const QSize size = Form.Property("ClientWidth") || Form.Property("ClientHeight")
                           ? QSize(number("ClientWidth", 400), number("ClientHeight", 300))
                           : QSize(number("Width", 0), number("Height", 0));
    return size.isEmpty() ? QSize(400, 300) : size;
}

QString InspectorText(const TFormValue &Value)
{
    switch (Value.Type) {
    case TFormValueType::fvNull:
        return {};
    case TFormValueType::fvString:
        return ToUnicode(Value.StringBytes());
    case TFormValueType::fvSet: {
        QStringList members;
        for (const QByteArray &m : Value.Members)
            members << QString::fromLatin1(m);
        return QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case TFormValueType::fvList:
        return QStringLiteral("(TStrings)");
    case TFormValueType::fvCollection:
        return QStringLiteral("(TCollection)");
    case TFormValueType::fvBinary:
        return QStringLiteral("(Binary)");
    case TFormValueType::fvExtended:
    case TFormValueType::fvSingle:
    case TFormValueType::fvDouble:
    case TFormValueType::fvDate:
        // Fifteen significant digits are what a double holds reliably; more would show 0.1 with
        // rounding noise.
        return QString::number(double(Value.Float), 'g', 15);
    case TFormValueType::fvCurrency:
        // Currency is held as an integer count of ten-thousandths: 12345 is shown as 1.2345.
        return QString::number(double(Value.Int) / 10000.0, 'f', 4);
    default:
        return QString::fromLatin1(Value.Scalar());
    }
}

QStringList EnumChoices(const TFormPropertyInfo &Info, const TFormClassRegistry &Registry)
{
    if (Info.Kind != TFormTypeKind::tkEnumeration)
        return {};
    // Boolean is answered without the registry. The order matters: ParseInspectorValue takes index
    // 1 as True.
    if (Info.TypeName.compare("Boolean", Qt::CaseInsensitive) == 0)
        return {QStringLiteral("False"), QStringLiteral("True")};
    QStringList choices;
    if (const TFormTypeInfo *type = Registry.Type(Info.TypeName))
        for (const QByteArray &m : type->Members)
            choices << QString::fromLatin1(m);
    return choices;
}

QStringList SetMembers(const TFormPropertyInfo &Info, const TFormClassRegistry &Registry)
{
    QStringList members;
    // Two lookups are needed: the set type names its element type, and that type lists the
    // members. If either is not registered the result is empty, and ParseInspectorValue then
    // refuses every named member.
    const TFormTypeInfo *type = Registry.Type(Info.TypeName);
    if (Info.Kind != TFormTypeKind::tkSet || !type)
        return members;
    if (const TFormTypeInfo *element = Registry.Type(type->ElementType))
        for (const QByteArray &m : element->Members)
            members << QString::fromLatin1(m);
    return members;
}

TFormValue ParseInspectorValue(const TFormPropertyInfo &Info, const QString &Text, const TFormClassRegistry &Registry)
{
    // Spaces belong to the value of a string or a character, so only the other kinds are trimmed.
    const QString text = Info.Kind == TFormTypeKind::tkString || Info.Kind == TFormTypeKind::tkChar ? Text : Text.trimmed();
    switch (Info.Kind) {
    case TFormTypeKind::tkInteger:
    case TFormTypeKind::tkInt64: {
        const QByteArray raw = text.toLatin1();
        // toLatin1 replaces characters outside Latin-1, so the text is converted back and
        // compared; a difference means something was lost.
        if (text != QString::fromLatin1(raw) || !TDFMAnalyzer::ValueFitsKind(Info.Kind, raw))
            Refuse(Info, Text);
        bool ok = false;
        const qlonglong number = raw.toLongLong(&ok);
        if (ok) {
            // The text was read as 64 bits, so a 32-bit property needs its own range test:
            // 2147483647 passes, 2147483648 is refused.
            if (Info.Kind == TFormTypeKind::tkInteger && (number < INT_MIN || number > INT_MAX))
                Refuse(Info, Text);
            TFormValue v = TFormValue::Integer(number);
            if (Info.Kind == TFormTypeKind::tkInt64)
                v.Type = TFormValueType::fvInt64;
            return v;
        }
        // Text that is not a plain number but passed the check above, such as clBtnFace, is kept
        // as an identifier.
        return TFormValue::Ident(raw);
    }
    case TFormTypeKind::tkChar: {
        const QByteArray bytes = FromUnicode(text);
        // Empty text and longer text fail the byte count. Characters the code page lacks are
        // tested separately, because the count says nothing about them.
        if (bytes.size() != 1 || UnmappableCharacters(text).size())
            Refuse(Info, Text);
        return TFormValue::String(bytes);
    }
    case TFormTypeKind::tkEnumeration: {
        const QStringList choices = EnumChoices(Info, Registry);
        // The match is case-sensitive: "true" is refused for a Boolean, "True" is found at index
        // 1.
        const qsizetype at = choices.indexOf(text, 0);
        if (at < 0 || !TDFMAnalyzer::ValueFitsKind(Info.Kind, text.toLatin1()))
            Refuse(Info, Text);
        if (Info.TypeName.compare("Boolean", Qt::CaseInsensitive) == 0)
            return TFormValue::Boolean(at == 1);
        return TFormValue::Ident(text.toLatin1());
    }
    case TFormTypeKind::tkFloat: {
        if (!IsNumberText(text))
            Refuse(Info, Text);
        TFormValue v;
        // Every float property gets an extended value, whatever its declared float type.
        v.Type = TFormValueType::fvExtended;
        v.Float = text.toDouble();
        return v;
    }
    case TFormTypeKind::tkString: {
        if (!UnmappableCharacters(text).isEmpty())
            throw ETolvanUserError(QStringLiteral("The server's code page cannot hold %1 (value of %2)")
                                       .arg(UnmappableCharacters(text), QString::fromLatin1(Info.Name)));
        TFormValue v = TFormValue::String(FromUnicode(text));
        // The written value must read back as one string (quotes doubled, controls as #n).
        const QList<QByteArray> lines = TFormText::ValueLines(v);
        // A long string may be written over several lines joined by " +". The pieces are put on
        // one line without that sign, so 'abc' + followed by 'def' is checked as 'abc' 'def'. An
        // empty result is checked as a pair of quotes.
        QByteArray joined;
        for (const QByteArray &line : lines)
            joined += (joined.isEmpty() ? QByteArray() : QByteArray(" ")) +
                      (line.trimmed().endsWith(" +") ? line.trimmed().chopped(2) : line.trimmed());
        // An empty ControlClass is not stored: the control keeps its standard server class.
        if (!(text.isEmpty() && Info.Name == "ControlClass") &&
            !TDFMAnalyzer::PropertyValueFits(Info.Name, Info.Kind, joined.isEmpty() ? QByteArray("''") : joined))
            Refuse(Info, Text);
        return v;
    }
    case TFormTypeKind::tkSet: {
        if (!text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
            Refuse(Info, Text);
        const QStringList allowed = SetMembers(Info, Registry);
        TFormValue v;
        v.Type = TFormValueType::fvSet;
        for (const QString &part : text.mid(1, text.size() - 2).split(QLatin1Char(','))) {
            const QString member = part.trimmed();
            // Only a wholly blank list may have an empty part: "[]" and "[ ]" give the empty set,
            // while in "[akLeft,]" the part after the comma goes on to the membership test and is
            // refused.
            if (member.isEmpty() && text.mid(1, text.size() - 2).trimmed().isEmpty())
                continue;
            if (!allowed.contains(member))
                Refuse(Info, Text);
            // A member typed twice is stored once.
            if (!v.Members.contains(member.toLatin1()))
                v.Members << member.toLatin1();
        }
        // Members in the order of the element type, as the form text writes them.
        std::sort(v.Members.begin(), v.Members.end(), [&](const QByteArray &a, const QByteArray &b) {
            return allowed.indexOf(QString::fromLatin1(a)) < allowed.indexOf(QString::fromLatin1(b));
        });
        // The analyzer judges written text, so the sorted members are put back into brackets for
        // it.
        QByteArray raw = "[" + v.Members.join(", ") + "]";
        if (!TDFMAnalyzer::ValueFitsKind(Info.Kind, raw))
            Refuse(Info, Text);
        return v;
    }
    case TFormTypeKind::tkMethod:
    case TFormTypeKind::tkClass: {
        if (text.isEmpty())
            return {};
        const QByteArray name = text.toLatin1();
        if (text != QString::fromLatin1(name) || !IsValidDesignName(name))
            Refuse(Info, Text);
        return TFormValue::Ident(name);
    }
    }
    // Reached for kinds without a case above; each case returns or throws by itself.
    Refuse(Info, Text);
}
