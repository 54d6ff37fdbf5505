// A form string's characters reach the designer and the generated code by one code-page rule:
// what the designer shows is what the server's text holds, in any code page.
#include "formdesign/generator/dfmanalyzer.h"

#include "platform/codepage.h"
#include "platform/forms/formtext.h"

#include <gtest/gtest.h>

namespace {

// The code page of the test's choice while it lives.
struct CodePage
{
    explicit CodePage(const char *name) : Old(qgetenv("KESTRIN_CODEPAGE")) { qputenv("KESTRIN_CODEPAGE", name); }
    ~CodePage()
    {
        if (Old.isEmpty())
            qunsetenv("KESTRIN_CODEPAGE");
        else
            qputenv("KESTRIN_CODEPAGE", Old);
    }
    QByteArray Old;
};

// The text of a one-piece ObjectScript string literal, read as the server's text.
QString LiteralText(const QByteArray &expression)
{
    EXPECT_TRUE(expression.startsWith('"') && expression.endsWith('"')) << expression.constData();
    return ToUnicode(expression.mid(1, expression.size() - 2).replace("\"\"", "\""));
}

TEST(FormStringCodePage, TheDesignerShowsWhatTheServerStores)
{
    const struct
    {
        const char *codePage;
        QByteArray value;
        QString shown;
    } cases[] = {
        {"windows-1252", "'Caf'#233", QStringLiteral("Caf\u00E9")},
        {"windows-1251", "#1055'\xF0\xE8\xE2\xE5\xF2'", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")},
        // A character the code page cannot hold is a question mark on both sides, never a
        // control character.
        {"windows-1251", "'Caf'#233", QStringLiteral("Caf?")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage + std::string(" ") + c.value.constData());
        const CodePage page(c.codePage);
        const TFormObject form = TFormText::Read("object A: TB\r\n  Caption = " + c.value + "\r\nend\r\n");
        ASSERT_NE(form.Property("Caption"), nullptr);
        const QString designer = ToUnicode(form.Property("Caption")->Value.StringBytes());
        EXPECT_EQ(designer, c.shown);
        EXPECT_EQ(LiteralText(TDFMAnalyzer::FormStringToScript(c.value)), designer);
    }
}

} // namespace
