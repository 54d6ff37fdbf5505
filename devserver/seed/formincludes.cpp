/*
 * Builds the include routine for designed forms and writes it, with three small system includes,
 * into the routine global of %SYS. Constant tables of names and numbers become one #define line
 * each, placed after a fixed block of binding macros. Each include goes through the same writer,
 * which replaces the stored copy as a whole, so seeding again gives the same lines with a new time
 * stamp.
 */
#include "devserver/seed/formincludes.h"

#include "devserver/lang/datetime.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

namespace devserver::seed {

namespace {

// One table row, which becomes one "#define name value" line.
struct Define
{
    const char *name;
    // Signed, since system colours and most cursors are negative.
    qint64 value;
};

// Colours: RGB values as the form text stores them, system colours as 0x80000000 + index.
const Define Colours[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080},   {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},      {"clPurple", 0x800080},   {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},      {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},  {"clAqua", 0xFFFF00},    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},    {"clWhite", 0xFFFFFF},    {"clNone", 0x1FFFFFFF},  {"clDefault", 0x20000000},
    {"clScrollBar", -2147483648LL},         {"clBackground", -2147483647LL},
    {"clActiveCaption", -2147483646LL},     {"clInactiveCaption", -2147483645LL},
    {"clMenu", -2147483644LL},              {"clWindow", -2147483643LL},
    {"clWindowFrame", -2147483642LL},       {"clMenuText", -2147483641LL},
    {"clWindowText", -2147483640LL},        {"clCaptionText", -2147483639LL},
    {"clActiveBorder", -2147483638LL},      {"clInactiveBorder", -2147483637LL},
    {"clAppWorkSpace", -2147483636LL},      {"clHighlight", -2147483635LL},
    {"clHighlightText", -2147483634LL},     {"clBtnFace", -2147483633LL},
    {"clBtnShadow", -2147483632LL},         {"clGrayText", -2147483631LL},
    {"clBtnText", -2147483630LL},           {"clInactiveCaptionText", -2147483629LL},
    {"clBtnHighlight", -2147483628LL},      {"cl3DDkShadow", -2147483627LL},
    {"cl3DLight", -2147483626LL},           {"clInfoText", -2147483625LL},
    {"clInfoBk", -2147483624LL},
};

// Character sets, written in the form text with "_" (DEFAULT_CHARSET).
const Define Charsets[] = {
    {"ANSICHARSET", 0},        {"DEFAULTCHARSET", 1},     {"SYMBOLCHARSET", 2},    {"MACCHARSET", 77},
    {"SHIFTJISCHARSET", 128},  {"HANGEULCHARSET", 129},   {"JOHABCHARSET", 130},   {"GB2312CHARSET", 134},
    {"CHINESEBIG5CHARSET", 136}, {"GREEKCHARSET", 161},   {"TURKISHCHARSET", 162}, {"VIETNAMESECHARSET", 163},
    {"HEBREWCHARSET", 177},    {"ARABICCHARSET", 178},    {"BALTICCHARSET", 186},  {"RUSSIANCHARSET", 204},
    {"THAICHARSET", 222},      {"EASTEUROPECHARSET", 238}, {"OEMCHARSET", 255},
};

// Two names may share a number, as crSize and crSizeAll do with -22; each still gets its own
// define, so the name cannot be found back from the value.
const Define Cursors[] = {
    {"crDefault", 0},   {"crNone", -1},       {"crArrow", -2},     {"crCross", -3},     {"crIBeam", -4},
    {"crSize", -22},    {"crSizeNESW", -6},   {"crSizeNS", -7},    {"crSizeNWSE", -8},  {"crSizeWE", -9},
    {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},     {"crNoDrop", -13},   {"crHSplit", -14},
    {"crVSplit", -15},  {"crMultiDrag", -16}, {"crSQLWait", -17},  {"crNo", -18},       {"crAppStart", -19},
    {"crHelp", -20},    {"crHandPoint", -21}, {"crSizeAll", -22},
};

} // namespace

// Gives the lines in a fixed order: 7 of comments and macros, then 45 colours, 19 character sets
// and 23 cursors, 94 in all.
QList<QByteArray> formIncludeLines()
{
    // STARTBINDING and FINISHBINDING work as a pair around the CREATECONTROL calls: the first sets
    // %tlvclBinding to 1 and the second kills it. CREATECONTROL hands address and static to %New
    // as one list.
    QList<QByteArray> lines = {
        "#; Binding of designed forms: the form and its controls are created between STARTBINDING and",
        "#; FINISHBINDING; a control's parent is given by its address.",
        "#define OK 1",
        "#define TLVCLParentAddress 0",
        "#define STARTBINDING n %tlvclBinding s %tlvclBinding=1",
        "#define CREATECONTROL(%class,%ref,%parent,%address,%static) s %ref=##class(%class).%New($lb(%address,%static))",
        "#define FINISHBINDING k %tlvclBinding",
    };
    // Taking the table by reference keeps its array size, which the range loop needs. Values come
    // out in decimal: clRed, 0x0000FF, gives "#define clRed 255", and clNone gives 536870911.
    const auto add = [&lines](const auto &defines) {
        for (const Define &d : defines)
            lines.append(QByteArray("#define ") + d.name + ' ' + QByteArray::number(d.value));
    };
    add(Colours);
    add(Charsets);
    add(Cursors);
    return lines;
}

namespace {

// Stores the time stamp at (name,0), the line count at (name,0,0) and the text from (name,0,1) on.
// Lines therefore count from 1, as subscript 0 is taken by the count. The kill comes first so that
// a shorter text leaves no old lines behind its end.
void writeInclude(Store &store, const QByteArray &name, const QList<QByteArray> &lines)
{
    using collation::encode;
    const QByteArray ns = "%SYS", global = "rINC";
    store.kill(ns, global, encode({name}));
    store.set(ns, global, encode({name, "0"}), datetime::horolog());
    store.set(ns, global, encode({name, "0", "0"}), QByteArray::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        store.set(ns, global, encode({name, "0", QByteArray::number(i + 1)}), lines[i]);
}

} // namespace

// Writes four includes. The first is the one %Library.TMFormClass names in its IncludeCode
// keyword; %occInclude holds no defines and only pulls in the two written before it.
void writeFormInclude(Store &store)
{
    writeInclude(store, FormIncludeName, formIncludeLines());
    // The system include files classes name most, so that such classes compile here too.
    const QList<QByteArray> status = {"#define OK 1", "#define ISOK(%sc) (+%sc)", "#define ISERR(%sc) ('%sc)",
                                      "#define ERROR(%code) $lb(%code)"};
    writeInclude(store, "%occStatus", status);
    writeInclude(store, "%occErrors", {"#; Error codes: none are named here yet."});
    writeInclude(store, "%occInclude", {"#include %occStatus", "#include %occErrors"});
}

} // namespace devserver::seed
