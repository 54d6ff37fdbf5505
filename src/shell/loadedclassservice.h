#pragma once

#include <QByteArray>
#include <QByteArrayList>

class TCacheClass;
class TClassDocument;

// What the class pages (editors/classpages/view, TClassPagesArea) offer the areas that read or
// edit loaded classes: the workspace's classes, each held by its document, and the report of an
// edit made outside the class pages.
class TLoadedClassService
{
public:
    virtual ~TLoadedClassService() = default;

    // The class a name means on the server logged on to (names without a package qualified);
    // null when the studio does not list it.
    virtual TCacheClass *FindLoadedClass(const QByteArray &name) const = 0;
    // The names of the classes the studio lists, in list order.
    virtual QByteArrayList LoadedClassNames() const = 0;
    // The document that holds a listed class (its undo stack, its lock, its save); null when
    // the class is not listed.
    virtual TClassDocument *ClassDocument(const QByteArray &name) const = 0;
    // An edit went into a loaded class from outside the class pages (a member dialog, a wizard,
    // the Design page): the class is no longer compiled, its first edit takes its lock and its
    // node in the class tree shows it modified.
    virtual void ClassEdited(TCacheClass &cls) = 0;
};
