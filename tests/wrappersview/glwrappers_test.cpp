// The panel and font dialog wrappers and the palette classes on top of them.
#include "formdesign/components/wrappers/widgets/glwrappers.h"
#include "formdesign/components/wrappers/widgets/registration.h"
#include "platform/forms/formtext.h"
#include "support/wrapperdriver.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

QImage Render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_RGB32);
    w->render(&image);
    return image;
}

TEST(PanelWrapper, PaintsItsBevels)
{
    TMGLPanel panel;
    panel.AfterConstruction();
    panel.Control()->setGeometry(0, 0, 40, 30);
    panel.SetBevelOuter(TPanelObject::bvRaised);
    panel.SetBevelInner(TPanelObject::bvLowered);
    panel.SetBorderWidth(2);
    const QImage image = Render(panel.Panel());
    const QRgb white = TPanelObject::Highlight().rgb(), gray = TPanelObject::Shadow().rgb();
    // Outer raised: light top left, dark bottom right.
    EXPECT_EQ(image.pixel(0, 0), white);
    EXPECT_EQ(image.pixel(39, 29), gray);
    // Inner lowered, inside the border width: dark top left, light bottom right.
    EXPECT_EQ(image.pixel(3, 3), gray);
    EXPECT_EQ(image.pixel(36, 26), white);
    EXPECT_EQ(image.pixel(20, 15), QColor(0xC0, 0xC0, 0xC0).rgb()) << "the panel's colour inside";
}

TEST(PanelWrapper, PaletteClassesCreatedByNameWithoutSinkForwardNothing)
{
    RegisterWidgetWrapperClasses();
    QWidget form;
    std::unique_ptr<TMComponent> created(TWrapperClasses::Create(QStringLiteral("CGLPanel"), &form));
    auto *panel = qobject_cast<CGLPanel *>(created.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Control()->parentWidget(), &form);
    EXPECT_EQ(panel->Control()->property("Tag").toInt(), panel->HandleOf());
    panel->setProperty("BevelInner", TPanelObject::bvLowered);
    panel->setProperty("ControlClass", QStringLiteral("User.Panel"));
    EXPECT_EQ(panel->BevelInner(), int(TPanelObject::bvLowered));
    EXPECT_EQ(panel->property("ControlClass").toString(), "User.Panel");
    // No sink: a click goes nowhere and nothing fails.
    panel->Control()->OnClick();
    std::unique_ptr<TMComponent> dialog(TWrapperClasses::Create(QStringLiteral("CGL"), &form));
    ASSERT_NE(qobject_cast<CGL *>(dialog.get()), nullptr);
}

TEST(FontDialogWrapper, ExecuteApplyAndCancel)
{
    TWrapperDriver driver;
    TMGL gl;
    gl.AfterConstruction();
    driver.Drive(&gl, "5@F");
    gl.Font()->SetName(QStringLiteral("Courier"));
    EXPECT_EQ(gl.Dialog()->Font()->Name(), "Courier") << "the Font wrapper is the dialog's font";

    // Writing Font leaves the dialog's font as it is.
    TMFont other;
    other.SetName(QStringLiteral("Arial"));
    gl.setProperty("Font", QVariant::fromValue(&other));
    EXPECT_EQ(gl.Dialog()->Font()->Name(), "Courier");

    // Apply, then Cancel: "OnApply" with the integer 0, "False", the font as it was.
    QTimer::singleShot(0, [&] {
        QFontDialog *shown = gl.Dialog()->Shown();
        ASSERT_NE(shown, nullptr);
        for (QPushButton *b : shown->findChildren<QPushButton *>())
            if (b->accessibleName() == "Apply")
                b->click();
        shown->reject();
    });
    EXPECT_EQ(driver.Call(&gl, "Execute"), "False");
    ASSERT_EQ(driver.Named("OnApply").size(), 1);
    EXPECT_EQ(driver.Named("OnApply")[0].Args, (QList<QByteArray>{"5", "0"}));
    EXPECT_EQ(driver.Named("OnShow").size(), 1);
    EXPECT_EQ(driver.Named("OnClose").size(), 1);
    EXPECT_EQ(gl.Font()->Name(), "Courier");

    QTimer::singleShot(0, [&] { gl.Dialog()->Shown()->accept(); });
    EXPECT_EQ(driver.Call(&gl, "Execute"), "True");
}

} // namespace

namespace {

// A stored form holding a CGLPanel with bevels and a CGL, as the designer meets it: the classes
// are created by name with no sink, take the stored values, forward nothing, and the form text
// writes back as it was read.
TEST(PanelWrapper, StoredFormWithPaletteClasses)
{
    QFile file(QStringLiteral(KESTRIN_FIXTURES "/forms/GLPanel.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const TFormObject form = TFormText::Read(text);
    EXPECT_EQ(TFormText::Write(form), text);

    RegisterWidgetWrapperClasses();
    QWidget formWidget;
    formWidget.resize(320, 200);
    const QMap<QByteArray, int> bevels = {{"bvNone", 0}, {"bvLowered", 1}, {"bvRaised", 2}, {"bvSpace", 3}};
    QList<TMComponent *> created;
    for (const TFormObject &child : form.Children) {
        TMComponent *w = TWrapperClasses::Create(QString::fromLatin1(child.ClassName), &formWidget);
        ASSERT_NE(w, nullptr) << child.ClassName.constData();
        w->setParent(&formWidget);
        created << w;
        for (const TFormProperty &p : child.Properties) {
            const QVariant value = p.Value.IsString() ? QVariant(QString::fromLatin1(p.Value.StringBytes()))
                                   : bevels.contains(p.Value.Scalar()) ? QVariant(bevels[p.Value.Scalar()])
                                                                       : QVariant(p.Value.Scalar().toInt());
            EXPECT_TRUE(w->setProperty(p.Name.constData(), value)) << p.Name.constData();
        }
    }
    auto *panel = qobject_cast<CGLPanel *>(created.value(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->OnEvent) << "no sink in the designer";
    EXPECT_EQ(panel->Control()->geometry(), QRect(8, 8, 120, 60));
    EXPECT_EQ(panel->property("ControlClass").toString(), "User.TotalsPanel");
    const QImage image = Render(panel->Panel());
    // The lowered inner bevel starts inside the raised outer one and the border width.
    EXPECT_EQ(image.pixel(4, 4), TPanelObject::Shadow().rgb());
    EXPECT_EQ(image.pixel(115, 55), TPanelObject::Highlight().rgb());
    EXPECT_EQ(qobject_cast<CGL *>(created.value(1))->MaxFontSize(), 24);
}

} // namespace
