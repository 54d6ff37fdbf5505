// Every property the class table publishes for a wrapped class, events aside, can be read and
// written through the wrapper of that class, and a new wrapper reads the table's default of each
// ordinal property whose default is a number, a member or a set; a Boolean reads back what was
// written, both ways.
#include "formdesign/components/wrappers/canvaswrapper.h"
#include "formdesign/components/wrappers/imagelistwrapper.h"
#include "formdesign/components/wrappers/propertywrappers.h"
#include "formdesign/components/wrappers/widgets/dateedit.h"
#include "formdesign/components/wrappers/widgets/glwrappers.h"
#include "formdesign/components/wrappers/widgets/menuwrappers.h"
#include "platform/forms/formclassregistry.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Whether the wrapper has a property of the name (names of the table compare without case).
QMetaProperty PropertyOf(const QObject &wrapper, const QByteArray &name)
{
    const QMetaObject *meta = wrapper.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (QByteArray(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return meta->property(i);
    return {};
}

// The ordinal value of a table default: a number, a member's index or a set's bits; nullopt for
// a named constant (a colour, a cursor) or a type the table does not list.
std::optional<int> OrdinalDefault(const TFormClassRegistry &registry, const TFormPropertyInfo &p)
{
    bool ok = false;
    const int number = p.Default.toInt(&ok);
    if (ok)
        return number;
    const TFormTypeInfo *type = registry.Type(p.TypeName);
    if (!type)
        return std::nullopt;
    if (type->Kind == TFormTypeKind::tkEnumeration && type->Members.contains(p.Default))
        return int(type->Members.indexOf(p.Default));
    const TFormTypeInfo *element = registry.Type(type->ElementType);
    if (type->Kind != TFormTypeKind::tkSet || !element || !p.Default.startsWith('['))
        return std::nullopt;
    int bits = 0;
    for (const QByteArray &member : p.Default.mid(1, p.Default.size() - 2).split(','))
        if (!member.trimmed().isEmpty())
            bits |= 1 << element->Members.indexOf(member.trimmed());
    return bits;
}

TEST(PublishedProperties, EveryPublishedPropertyHasAWrapperAccessor)
{
    struct Row
    {
        const char *tableClass;
        std::function<TMComponent *()> create;
    };
    const Row rows[] = {
        {"TFont", [] { return new TMFont; }},
        {"TPen", [] { return new TMPen; }},
        {"TBrush", [] { return new TMBrush; }},
        {"TSizeConstraints", [] { return new TMSizeConstraints; }},
        {"TCanvas", [] { return new TMCanvas; }},
        {"TImageList", [] { return new TMImageList; }},
        {"TMenuItem", [] { return new TMMenuItem; }},
        {"TMainMenu", [] { return new TMMainMenu; }},
        {"TPopupMenu", [] { return new TMPopupMenu; }},
        {"TDateEdit", [] { return new TMDateEdit; }},
        {"TMGLPanel", [] { return new TMGLPanel; }},
        {"CGLPanel", [] { return new CGLPanel; }},
    };
    // The component's name and Tag belong to the form, not to the wrapper (its Tag is its handle).
    const QByteArrayList ownedByTheForm = {"Name", "Tag"};
    // An edit is a tab stop when created, whatever a windowed control's stored default is.
    const QByteArrayList ownInitial = {"TDateEdit.TabStop"};
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    for (const Row &row : rows) {
        std::unique_ptr<TMComponent> wrapper(row.create());
        wrapper->AfterConstruction();
        QByteArrayList missing, wrongDefault, notReadBack;
        for (const TFormPropertyInfo &p : registry.Published(row.tableClass)) {
            if (p.Kind == TFormTypeKind::tkMethod || ownedByTheForm.contains(p.Name))
                continue;
            const QMetaProperty property = PropertyOf(*wrapper, p.Name);
            if (!property.isValid() || !property.isWritable()) {
                missing << p.Name;
                continue;
            }
            const bool tableInitial = p.HasDefault && !ownInitial.contains(row.tableClass + QByteArray(".") + p.Name);
            const std::optional<int> initial = tableInitial ? OrdinalDefault(registry, p) : std::nullopt;
            if (initial && property.read(wrapper.get()).toInt() != *initial)
                wrongDefault << p.Name + " " + property.read(wrapper.get()).toByteArray() + " not " + p.Default;
            if (p.TypeName == "Boolean")
                for (int turn = 0; turn < 2; ++turn) {
                    const bool flipped = !property.read(wrapper.get()).toBool();
                    property.write(wrapper.get(), flipped);
                    if (property.read(wrapper.get()).toBool() != flipped)
                        notReadBack << p.Name;
                }
        }
        EXPECT_TRUE(missing.isEmpty()) << row.tableClass << " has no accessor of " << missing.join(", ").constData();
        EXPECT_TRUE(wrongDefault.isEmpty()) << row.tableClass << ": " << wrongDefault.join(", ").constData();
        EXPECT_TRUE(notReadBack.isEmpty()) << row.tableClass << " does not keep " << notReadBack.join(", ").constData();
    }
}

} // namespace
