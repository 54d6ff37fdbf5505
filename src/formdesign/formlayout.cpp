/*
 * Computes where the visual children of a container stand in a client area of a given size.
 * Children without an alignment are placed first, straight from their stored bounds and anchors.
 * The aligned ones are collected by alignment value on the same pass and then handed, group by
 * group, the edges of a shared rectangle that shrinks with each control placed. The two kinds do
 * not affect each other, so an unaligned control may lie under an aligned one.
 */
#include "formdesign/formlayout.h"

#include "formdesign/designdocument.h"
#include "platform/forms/formclassregistry.h"

#include <algorithm>

QHash<QByteArray, QRect> TFormLayout::Place(const TFormObject &container, QSize designedSize, QSize clientSize,
                                            const TFormClassRegistry &registry)
{
    QHash<QByteArray, QRect> result;
    const int dw = clientSize.width() - designedSize.width();
    const int dh = clientSize.height() - designedSize.height();
    QHash<QByteArray, QList<const TFormObject *>> aligned;
    for (const TFormObject &child : container.Children) {
        // The name is the key of the result, so an unnamed child gets no entry, nor does one of an
        // unregistered or non-visual class.
        if (child.Name.isEmpty() || !registry.Find(child.ClassName) || !TDesignDocument::IsVisual(registry, child.ClassName))
            continue;
        // A button grid publishes Align but takes no alignment from it.
        const QByteArray align = registry.InheritsFrom(child.ClassName, "TButtonGrid")
                                     ? QByteArray()
                                     : registry.Value(child, "Align").Scalar();
        if (!align.isEmpty() && align != "alNone" && align != "alCustom") {
            aligned[align].append(&child);
            continue;
        }
        QRect r = TDesignDocument::StoredBounds(child);
        const TFormValue anchors = registry.Value(child, "Anchors");
        // Without a stored or default set the control counts as anchored left and top, which keeps
        // its pixels unchanged.
        const QByteArrayList members =
            anchors.Type == TFormValueType::fvSet ? anchors.Members : QByteArrayList{"akLeft", "akTop"};
        const bool left = members.contains("akLeft"), right = members.contains("akRight");
        const bool top = members.contains("akTop"), bottom = members.contains("akBottom");
        // With dw = 40, a control at left 10 and 100 wide becomes 140 wide when anchored on both
        // sides, moves to 50 with akRight alone, and to 30 with neither.
        if (left && right)
            r.setWidth(std::max(0, r.width() + dw));
        else if (right)
            r.translate(dw, 0);
        else if (!left)
            r.translate(dw / 2, 0);
        if (top && bottom)
            r.setHeight(std::max(0, r.height() + dh));
        else if (bottom)
            r.translate(0, dh);
        else if (!top)
            r.translate(0, dh / 2);
        result.insert(child.Name, r);
    }
    QRect rest(QPoint(0, 0), clientSize);
    const auto take = [&](const char *align, auto order, auto place) {
        QList<const TFormObject *> group = aligned.value(align);
        // The sort is stable, so controls with equal stored edges keep their order in the
        // container.
        std::stable_sort(group.begin(), group.end(), [&](const TFormObject *a, const TFormObject *b) {
            return order(TDesignDocument::StoredBounds(*a), TDesignDocument::StoredBounds(*b));
        });
        for (const TFormObject *c : group)
            result.insert(c->Name, place(TDesignDocument::StoredBounds(*c)));
    };
    take("alTop", [](QRect a, QRect b) { return a.top() < b.top(); }, [&](QRect s) {
        QRect r(rest.left(), rest.top(), rest.width(), std::min(s.height(), rest.height()));
        rest.setTop(r.bottom() + 1);
        return r;
    });
    take("alBottom", [](QRect a, QRect b) { return a.bottom() > b.bottom(); }, [&](QRect s) {
        const int h = std::min(s.height(), rest.height());
        // QRect's bottom is top + height - 1, hence the ones: in a rest of 0 to 99 a height of 20
        // gives top 80 and leaves 0 to 79.
        QRect r(rest.left(), rest.bottom() + 1 - h, rest.width(), h);
        rest.setBottom(r.top() - 1);
        return r;
    });
    take("alLeft", [](QRect a, QRect b) { return a.left() < b.left(); }, [&](QRect s) {
        QRect r(rest.left(), rest.top(), std::min(s.width(), rest.width()), rest.height());
        rest.setLeft(r.right() + 1);
        return r;
    });
    take("alRight", [](QRect a, QRect b) { return a.right() > b.right(); }, [&](QRect s) {
        const int w = std::min(s.width(), rest.width());
        QRect r(rest.right() + 1 - w, rest.top(), w, rest.height());
        rest.setRight(r.left() - 1);
        return r;
    });
    // Must come last, as it takes what the edges left; several client controls all get the same
    // rectangle.
    take("alClient", [](QRect, QRect) { return false; }, [&](QRect) { return rest; });
    return result;
}
