/*
 * Checks that TClipboardFormat returns members byte for byte while other programs see them as
 * text, and that ordinary text is not taken for members.
 */
#include "platform/codepage.h"
#include "platform/gui/clipboardformat.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

TEST(ClipboardFormat, MembersTravelUnderBothFlavours)
{
    // The last case gives its length, 2 control bytes plus 11 characters, because without it the
    // text would end at the leading zero byte.
    const QByteArray cases[] = {
        QByteArray("\r\nProperty Name As %String\r\n{\r\n\tDescription = \"\xcf\xf0\xe8\xe2\xe5\xf2\";\r\n}\r\n"),
        QByteArray(), // a class node: an empty text, still marked as members
        QByteArray("\x00\x01zero inside", 13),
    };
    for (const QByteArray &text : cases) {
        TClipboardFormat::Put(text);
        EXPECT_TRUE(TClipboardFormat::HasMembers());
        EXPECT_EQ(TClipboardFormat::Get(), text);
        // Other programs read the same text as plain text.
        EXPECT_EQ(QApplication::clipboard()->text(), ToUnicode(text));
    }
    EXPECT_EQ(TClipboardFormat::MimeType(), QStringLiteral("application/x-kestrin-members"));
}

TEST(ClipboardFormat, PlainTextIsNoMembers)
{
    QApplication::clipboard()->setText(QStringLiteral("Property Name As %String {}"));
    EXPECT_FALSE(TClipboardFormat::HasMembers());
    EXPECT_EQ(TClipboardFormat::Get(), QByteArray());

    QApplication::clipboard()->clear();
    EXPECT_FALSE(TClipboardFormat::HasMembers());
    // The cast selects the overload for QMimeData; null data holds no members.
    EXPECT_FALSE(TClipboardFormat::HasMembers(static_cast<const QMimeData *>(nullptr)));
}
