/*
 * Holds the catalogues of built-in functions and variables as constant tables and serves them as
 * completion lists and argument templates. Each derived constructor copies its tables into the
 * entry vector of the base class, in table order. The base class turns the entries into two
 * parallel lists on the first request and keeps them, so entries have to be added before either
 * list is asked for. Template lookups bypass those lists and search the entries directly, where
 * the first match wins; table order therefore decides which of two entries sharing a name or
 * abbreviation is answered.
 */
#include "editors/insight/funcinfo.h"

namespace {

// One catalogue row as plain C strings. Args is null in the variable table, so code reading that
// table must not convert it; in the Basic table ShortName is an empty string, not null.
struct FuncRow {
    const char *Name;
    const char *ShortName;
    const char *Args;
};

// Shared by the $ZDATEH and $ZDH rows. The abbreviation has a row of its own because the long row
// names itself as its short form, so a lookup of "$ZDH" would not reach it.
const char kZDateH[] = "date,{dformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}";
// Shared by $ZDATETIME and $ZDT. The capital H survives into the item text, since only names are
// lower-cased when an entry is added.
const char kZDateTime[] =
    "Hdatetime,{dformat},{tformat},{precision},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}";
// Shared by $ZDATETIMEH and $ZDTH; unlike the template above it has no {precision}, so the two
// cannot be merged.
const char kZDateTimeH[] =
    "datetime,{dformat},{tformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}";

// ObjectScript system functions, in catalogue order (duplicates and shared abbreviations kept).
const FuncRow kCacheFuncs[] = {
    {"$ASCII", "$A", "expression,{position}"},
    {"$BIT", "$BIT", "bitstring,position,{bitvalue}"},
    {"$BITCOUNT", "$BITCOUNT", "bitstring,{bitvalue}"},
    {"$BITFIND", "$BITFIND", "bitstring,bitvalue,{position}"},
    {"$BITLOGIC", "$BITLOGIC", "string_expression"},
    {"$CASE", "$CASE", "expression,case:value,{case:value},{...},{default}"},
    {"$CHAR", "$C", "expression,{...}"},
    {"$DATA", "$D", "variable,{target}"},
    {"$EXTRACT", "$E", "expression,{from},{to}"},
    {"$FIND", "$F", "string,substring,{position}"},
    {"$FNUMBER", "$FN", "inumber,format,{decimal}"},
    {"$GET", "$G", "variable,{default}"},
    {"$INCREMENT", "$I", "variable,{num}"},
    {"$INUMBER", "$IN", "fnumber,format,{erropt}"},
    {"$JUSTIFY", "$J", "expression,width,{decimal}"},
    {"$LENGTH", "$L", "expression,{delimiter}"},
    {"$LIST", "$LI", "list,{position},{end}"},
    {"$LISTBUILD", "$LB", "element,{...}"},
    {"$LB", "$LB", "element,{...}"},
    {"$LISTDATA", "$LD", "list,{position}"},
    {"$LD", "$LD", "list,{position}"},
    {"$LISTFIND", "$LF", "list,value,{startafter}"},
    {"$LF", "$LF", "list,value,{startafter}"},
    {"$LISTGET", "$LG", "list,{position},{default}"},
    {"$LG", "$LG", "list,{position},{default}"},
    {"$LISTLENGTH", "$LL", "list"},
    {"$NAME", "$NA", "variable,{integer}"},
    {"$NEXT", "$N", "variable"},
    {"$NUMBER", "$NUM", "number,{format},{min},{max}"},
    {"$ORDER", "$O", "variable,{direction},{target}"},
    {"$PIECE", "$P", "plist,delimiter,{from},{to}"},
    {"$QLENGTH", "$QL", "namevalue"},
    {"$QSUBSCRIPT", "$QS", "namevalue,intexpr"},
    {"$QUERY", "$Q", "reference,[{-1}],{target}"},
    {"$RANDOM", "$R", "range"},
    {"$REVERSE", "$RE", "string"},
    {"$SELECT", "$S", "expression:value,{...}"},
    {"$STACK", "$ST", "context_level,{code_string}"},
    {"$TEXT", "$T", "location"},
    {"$TRANSLATE", "$TR", "string,identifier,{associator}"},
    {"$VIEW", "$VI", "offset,{mode},{length}"},
    {"$ZABS", "$ZABS", "n"},
    {"$ZARCCOS", "$ZARCCOS", "n"},
    {"$ZARCSIN", "$ZARCSIN", "n"},
    {"$ZARCTAN", "$ZARCTAN", "n"},
    {"$ZBITAND", "$ZBITAND", "bitstring1,bitstring2"},
    {"$ZBITCOUNT", "$ZBITCOUNT", "bitstring"},
    {"$ZBITFIND", "$ZBITFIND", "bitstring,truthval,{position}"},
    {"$ZBITGET", "$ZBITGET", "bitstring,position"},
    {"$ZBITLEN", "$ZBITLEN", "bitstring"},
    {"$ZBITNOT", "$ZBITNOT", "bitstring"},
    {"$ZBITOR", "$ZBITOR", "bitstring1,bitstring2"},
    {"$ZBITSET", "$ZBITSET", "bitstring,position,truthval"},
    {"$ZBITSTR", "$ZBITSTR", "size,{truthval}"},
    {"$ZBITXOR", "$ZBITXOR", "bitstring1,bitstring2"},
    {"$ZBOOLEAN", "$ZBOOLEAN", "arg1,arg2,bit_op"},
    {"$ZCONVERT", "$ZCONVERT", "string,mode,{trans}"},
    {"$ZCVT", "$ZCVT", "string,mode,{trans}"},
    {"$ZCOS", "$ZCOS", "n"},
    {"$ZCOT", "$ZCOT", "n"},
    {"$ZCRC", "$ZCRC", "string,mode,{expression}"},
    {"$ZCSC", "$ZCSC", "n"},
    {"$ZCYC", "$ZC", "string"},
    {"$ZDATE", "$ZD", "Hdate,{dformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDATEH", "$ZDATEH", kZDateH},
    {"$ZDH", "$ZDH", kZDateH},
    {"$ZDATETIME", "$ZDATETIME", kZDateTime},
    {"$ZDT", "$ZDT", kZDateTime},
    {"$ZDATETIMEH", "$ZDATETIMEH", kZDateTimeH},
    {"$ZDTH", "$ZDTH", kZDateTimeH},
    {"$ZEXP", "$ZEXP", "n"},
    {"$ZF", "$ZF", "\"function_name\",{args}"},
    {"$ZHEX", "$ZH", "arg"},
    {"$ZINCREMENT", "$ZINCR", "variable,{num}"},
    {"$ZISWIDE", "$ZIS", "\"char\""},
    {"$ZLASCII", "$ZLA", "string,{position}"},
    {"$ZLCHAR", "$ZLC", "n"},
    {"$ZLN", "$ZLN", "n"},
    {"$ZLOG", "$ZLOG", "n"},
    {"$ZNAME", "$ZNAME", "string"},
    {"$ZNEXT", "$ZNEXT", "global-reference"},
    {"$ZORDER", "$ZORDER", "variable"},
    {"$ZPOSITION", "$ZP", "expression,field,{pitch}"},
    {"$ZPOWER", "$ZPOWER", "num,n"},
    {"$ZPREVIOUS", "$ZP", "variable"},
    {"$ZSEARCH", "$ZSE", "target"},
    {"$ZSEC", "$ZSEC", "n"},
    {"$ZSEEK", "$ZSEEK", "offset,{mode}"},
    {"$ZSIN", "$ZSIN", "n"},
    {"$ZSORT", "$ZSORT", "variable,{direction}"},
    {"$ZSQR", "$ZSQR", "n"},
    {"$ZSTRIP", "$ZSTRIP", "string,action,{removechar},{keepchar}"},
    {"$ZTAN", "$ZTAN", "n"},
    {"$ZTIME", "$ZT", "Htime,{format},{precision},{erropt}"},
    {"$ZTIMEH", "$ZTIMEH", "time,{format},{erropt}"},
    {"$ZTH", "$ZTH", "time,{format},{erropt}"},
    {"$ZU", "$ZU", "index,{params}"},
    {"$ZWCHAR", "$ZWC", "n"},
    {"$ZWASCII", "$ZWA", "string,{position}"},
    {"$ZWIDTH", "$ZW", "expression,{pitch}"},
    {"$ZWPACK", "$ZWP", "\"string\""},
    {"$ZWBPACK", "$ZWBP", "\"string\""},
    {"$ZWUNPACK", "$ZWUNP", "\"string\""},
    {"$ZWBUNPACK", "$ZWBUNP", "\"string\""},
    {"$ZZDEC", "$ZZDEC", "hex-string"},
    {"$ZZENKAKU", "$ZZ", "expression,{flag1},{flag2}"},
    {"$ZZHEX", "$ZZHEX", "expression"},
};

// ObjectScript system variables: long name, short name (the long name where none differs).
const FuncRow kCacheVars[] = {
    {"$DEVICE", "$DEVICE", nullptr},   {"$ECODE", "$EC", nullptr},         {"$ESTACK", "$ES", nullptr},
    {"$ETRAP", "$ET", nullptr},        {"$HOROLOG", "$H", nullptr},        {"$IO", "$I", nullptr},
    {"$JOB", "$J", nullptr},           {"$KEY", "$K", nullptr},            {"$PRINCIPAL", "$P", nullptr},
    {"$QUIT", "$Q", nullptr},          {"$STACK", "$ST", nullptr},         {"$STORAGE", "$S", nullptr},
    {"$TEST", "$T", nullptr},          {"$TLEVEL", "$TL", nullptr},        {"$X", "$X", nullptr},
    {"$Y", "$Y", nullptr},             {"$ZA", "$ZA", nullptr},            {"$ZB", "$ZB", nullptr},
    {"$ZCHILD", "$ZC", nullptr},       {"$ZEOF", "$ZEOF", nullptr},        {"$ZERR", "$ZERR", nullptr},
    {"$ZHOROLOG", "$ZH", nullptr},     {"$ZIO", "$ZI", nullptr},           {"$ZJOB", "$ZJOB", nullptr},
    {"$ZMODE", "$ZMODE", nullptr},     {"$ZN", "$ZN", nullptr},            {"$ZNSPACE", "$ZNSPACE", nullptr},
    {"$ZORDER", "$ZO", nullptr},       {"$ZPARENT", "$ZP", nullptr},       {"$ZPI", "$ZPI", nullptr},
    {"$ZPOS", "$ZPOS", nullptr},       {"$ZREFERENCE", "$ZR", nullptr},    {"$ZSTORAGE", "$ZS", nullptr},
    {"$ZTIMESTAMP", "$ZTIMESTAMP", nullptr}, {"$ZTS", "$ZTS", nullptr},   {"$ZTRAP", "$ZT", nullptr},
    {"$ZVERSION", "$ZV", nullptr},
};

// Basic functions, in catalogue order; they have no abbreviations.
const FuncRow kBasicFuncs[] = {
    {"Abs", "", "number"},
    {"Asc", "", "string"},
    {"Atn", "", "number"},
    {"Chr", "", "charcode"},
    {"Cos", "", "number"},
    {"Date", "", ""},
    {"DateAdd", "", "interval,number,date"},
    {"DateConvert", "", "date"},
    {"DateDiff", "", "interval,date1,date2,{firstdayofweek},{firstweekofyear}"},
    {"DatePart", "", "interval,date,{firstdayofweek},{firstweekofyear}"},
    {"DateSerial", "", "year,month,day"},
    {"DateTimeConvert", "", "datetime"},
    {"Day", "", "date"},
    {"Exists", "", "varname"},
    {"Exp", "", "number"},
    {"Int", "", "number"},
    {"Fix", "", "number"},
    {"Hex", "", "number"},
    {"Hour", "", "time"},
    {"Increment", "", "varname,change"},
    {"InStr", "", "start,{string1},{string2},{compare}"},
    {"InStrRev", "", "string1,string2,{start},{compare}"},
    {"IsObject", "", "expression"},
    {"Join", "", "list,{delimiter}"},
    {"LCase", "", "string"},
    {"Left", "", "string,length"},
    {"Len", "", "string,{delimiter}"},
    {"List", "", "list,to,{from}"},
    {"ListBuild", "", "element,{element},{...}"},
    {"ListExists", "", "list,position"},
    {"ListFind", "", "list,value,{start}"},
    {"ListGet", "", "list,position,{default}"},
    {"ListLength", "", "list"},
    {"Lock", "", "varname,{timeout}"},
    {"Log", "", "number"},
    {"Mid", "", "string,start,{length}"},
    {"Minute", "", "time"},
    {"Month", "", "date"},
    {"MonthName", "", "month,{abbreviate}"},
    {"Now", "", ""},
    {"Oct", "", "number"},
    {"Piece", "", "varname,delimiter,{from},{to}"},
    {"Replace", "", "expression,find,replacewith,{start},{count},{compare}"},
    {"Right", "", "string,length"},
    {"Rnd", "", "number"},
    {"Round", "", "expression,{numdecimalplaces}"},
    {"Second", "", "time"},
    {"Sgn", "", "number"},
    {"Sin", "", "number"},
    {"Space", "", "number"},
    {"Split", "", "expression,{delimiter},{count},{compare}"},
    {"Sqr", "", "number"},
    {"StrComp", "", "string1,string2,{compare}"},
    {"String", "", "number,character"},
    {"StrReverse", "", "string1"},
    {"Tan", "", "number"},
    {"Time", "", ""},
    {"TimeConvert", "", "time"},
    {"Timer", "", ""},
    {"TimeSerial", "", "hour,minute,second"},
    {"Traverse", "", "varname,{direction},{target}"},
    {"LTrim", "", "string"},
    {"RTrim", "", "string"},
    {"Trim", "", "string"},
    {"UCase", "", "string"},
    {"Unlock", "", "varname"},
    {"WeekdayName", "", "weekday,{firstdayofweek}"},
    {"WeekdayName", "", "weekday,{abbreviate},{firstdayofweek}"},
    {"Year", "", "date"},
};

// The argument list shown in an item: the template up to its first optional argument, then "...".
QString ShortTemplate(const QString &args)
{
    // The first brace marks where optional arguments begin: "expression,{position}" is cut at
    // index 11 and becomes "expression,...", with the comma kept. A template without braces, such
    // as "list", comes back whole, and an empty one stays empty.
    const qsizetype brace = args.indexOf(u'{');
    return brace < 0 ? args : args.left(brace) + QStringLiteral("...");
}

} // namespace

// Appends without looking for duplicates: "WeekdayName" stands twice in the Basic table and yields
// two items, while FindArgs answers with the first one's template. Once the lists are built, a
// further entry is found by FindArgs but does not show up in them.
void TCustomFuncInfo::AddFunc(const QString &name, const QString &shortName, const QString &args)
{
    FEntries.push_back({name.toLower(), shortName.toLower(), args, false});
}

// The flag is what tells a variable from a function. An empty template could not do so, because
// functions such as "Now" and "Timer" have one too.
void TCustomFuncInfo::AddVar(const QString &name, const QString &shortName)
{
    FEntries.push_back({name.toLower(), shortName.toLower(), QString(), true});
}

// Fills both lists in one pass over the entries, so position n in either list belongs to entry n.
// Code that sorts or filters one list must treat the other alike.
void TCustomFuncInfo::BuildLists()
{
    FItemTexts.clear();
    FInsertTexts.clear();
    for (const TCFunc &f : FEntries) {
        // "$HOROLOG" becomes "$horolog=var " and "$ASCII" becomes "$ascii=function
        // (expression,...)". The part before "=" is the long name in lower case.
        if (f.IsVariable)
            FItemTexts << QStringLiteral("%1=var ").arg(f.Name);
        else
            FItemTexts << QStringLiteral("%1=function (%2)").arg(f.Name, ShortTemplate(f.Args));
        // Added for variables as well, and even when it is empty, as in the Basic catalogue;
        // skipping empty ones would shift the positions against the item list.
        FInsertTexts << f.ShortName;
    }
}

// Returns a reference to the kept list, not a copy, so it must not be used after this object is
// gone.
const QStringList &TCustomFuncInfo::ItemList()
{
    // Emptiness stands for "not built yet". With no entries at all the build simply runs again at
    // each request and yields empty lists.
    if (FItemTexts.isEmpty())
        BuildLists();
    return FItemTexts;
}

const QStringList &TCustomFuncInfo::InsertList()
{
    // Testing the item list is enough here because both lists are filled together, so the two
    // accessors may be called in either order.
    if (FItemTexts.isEmpty())
        BuildLists();
    return FInsertTexts;
}

// Returns the full template, braces included, unlike the shortened form in the items. An empty
// result can mean an unknown name, a variable, or a function without arguments; the caller cannot
// tell these apart from the string alone.
QString TCustomFuncInfo::FindArgs(const QString &name) const
{
    // Basic entries have no abbreviation: an empty name names nothing.
    if (name.isEmpty())
        return QString();
    // Long and short names are tested entry by entry, not in two passes, so an earlier
    // abbreviation beats a later long name. "$ZP" belongs to both $ZPOSITION and $ZPREVIOUS; the
    // former comes first, and "expression,field,{pitch}" is returned.
    for (const TCFunc &f : FEntries)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0 || f.ShortName.compare(name, Qt::CaseInsensitive) == 0)
            return f.Args;
    return QString();
}

TCacheFuncInfo::TCacheFuncInfo()
{
    // Functions go in before variables because some names occur in both tables. "$STACK" and "$S"
    // thus find the templates of the functions $STACK and $SELECT; with the loops swapped, the
    // variables would match first and give an empty template.
    for (const FuncRow &r : kCacheFuncs)
        AddFunc(QString::fromLatin1(r.Name), QString::fromLatin1(r.ShortName), QString::fromLatin1(r.Args));
    // Args is left unread here, as it is null throughout this table.
    for (const FuncRow &r : kCacheVars)
        AddVar(QString::fromLatin1(r.Name), QString::fromLatin1(r.ShortName));
}

TCacheBasicFuncInfo::TCacheBasicFuncInfo()
{
    // The abbreviation is passed as an empty string, so the insert list of this catalogue consists
    // of empty strings. It is also why FindArgs turns an empty name away: it would otherwise match
    // the first row, Abs, and return "number".
    for (const FuncRow &r : kBasicFuncs)
        AddFunc(QString::fromLatin1(r.Name), QString(), QString::fromLatin1(r.Args));
}
