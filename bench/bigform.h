#pragma once

// A large form text shared by the form benchmarks: about 5 MB, 2,000 objects (panels holding
// edits), with integers, identifiers, sets, dotted names, long and multi-line strings, string
// lists, static controls and 1 MB of hex data; and the same ten times over, 20,000 objects.

#include "platform/forms/formtext.h"
#include "support/ratioreporter.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace benchforms {

inline TFormValue Text(const QByteArray &s) { return TFormValue::String(s); }

// The picture data of a button glyph: the size, then a BMP stream of width x height.
inline QByteArray Bitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(quint32(bmp.size()), data.data());
    return data + bmp;
}

inline QByteArray MakeForm(int objects)
{
    TFormObject form;
    form.ClassName = "TForm1";
    form.Name = "Form1";
    form.SetProperty("Caption", Text("A form of many controls"));
    // A glyph: its size, then a bitmap of about 5 KB.
    QByteArray hex = Bitmap(40, 40);
    TFormObject *panel = nullptr;
    for (int i = 0; i < objects; ++i) {
        TFormObject o;
        o.ClassName = i % 20 == 0 ? "CPanel" : "CEdit";
        o.Name = o.ClassName.mid(1) + QByteArray::number(i);
        for (const char *p : {"Left", "Top", "Width", "Height", "TabOrder", "MaxLength"})
            o.SetProperty(p, TFormValue::Integer(i % 500 + qstrlen(p)));
        for (const char *p : {"Color", "Align", "BorderStyle", "CharCase"})
            o.SetProperty(p, TFormValue::Ident(QByteArray("cl") + p + "Value"));
        TFormValue anchors;
        anchors.Type = TFormValueType::fvSet;
        anchors.Members = {"akLeft", "akTop", "akRight"};
        o.SetProperty("Anchors", anchors);
        o.SetProperty("Font.Name", Text("MS Sans Serif"));
        o.SetProperty("Font.Style", anchors);
        o.SetProperty("Hint", Text("Line one of the hint of control " + QByteArray::number(i) + "\r\nand its second line"));
        o.SetProperty("Text", Text(QByteArray(300, 't') + "'quoted'"));
        TFormValue items;
        items.Type = TFormValueType::fvList;
        for (int k = 0; k < 22; ++k)
            items.Items.append(Text("Item number " + QByteArray::number(k) + " of the list box"));
        o.SetProperty("Items.Strings", items);
        o.SetProperty("ControlClass", Text("Demo.Control" + QByteArray::number(i)));
        o.SetProperty("Static", TFormValue::Boolean(i % 3 == 0));
        if (i % 20 == 10)
            o.SetProperty("Glyph.Data", TFormValue::Binary(hex));
        if (o.ClassName == "CPanel") {
            form.Children.append(o);
            panel = &form.Children.last();
        } else if (panel) {
            panel->Children.append(o);
        }
    }
    return TFormText::Write(form);
}

constexpr int FormObjects = 2000;
constexpr int LargeFormObjects = 20000;

// The form texts of MakeForm, each made once.
inline const QByteArray &Form()
{
    static const QByteArray text = MakeForm(FormObjects);
    return text;
}
inline const QByteArray &LargeForm()
{
    static const QByteArray text = MakeForm(LargeFormObjects);
    return text;
}

// Runs the registered benchmarks and prints the ratio of the time of `measured` to `baseline`.
// `form` gives the form text the benchmarks read.
inline int RunRatio(int argc, char **argv, const char *label, const char *measured, const char *baseline,
                    const QByteArray &(*form)() = Form)
{
    return testsupport::RunRatioBenchmarks(argc, argv, {{label, measured, baseline}},
                                           [form] { std::printf("form text: %.2f MB\n", double(form().size()) / 1e6); });
}

} // namespace benchforms
