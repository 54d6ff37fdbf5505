#pragma once

// Stored projects of the studio: one subtree of ^TLProject per project, the layout the studio
// reads back, and one named blob "<project>.<picture>" per picture or icon. The project class
// writes, tests and deletes projects through these functions, and so does the seed.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

namespace devserver {

class Store;

namespace library {

using TextPair = QPair<QByteArray, QByteArray>;

struct StoredProject
{
    QByteArray name;
    QByteArray prePostRoutine, title, logoImage, logoTime, helpFile, mainForm, icon, locale, description;
    bool singleInstance = false;
    QList<TextPair> classes; // name, folder
    QList<QByteArray> routines, includes, globals;
    QList<TextPair> csp; // URL, server path
    QList<TextPair> autoLines; // class, variable
    QList<QByteArray> pictures, icons;
    // The bytes of the pictures and icons that were given any; the blobs of the others are kept.
    QHash<QByteArray, QByteArray> pictureData;
    QList<QPair<QByteArray, QList<TextPair>>> stringTables; // locale, (id, text) in order
};

// The blob of picture or icon `picture` of `project`.
inline QByteArray pictureBlobName(const QByteArray &project, const QByteArray &picture)
{
    return project + '.' + picture;
}

// Another stored project than `project` that lists a picture or icon whose blob is `blobName`;
// empty when there is none.
QByteArray otherBlobOwner(Store &store, const QByteArray &nameSpace, const QByteArray &blobName,
                          const QByteArray &project);

// Writes the project: its item subtrees are replaced, its header and settings overwritten, nodes
// the studio adds itself (the hook routine) kept, and the given pictures written into their blobs.
// Answers an empty text, or why nothing was written.
QByteArray writeProject(Store &store, const QByteArray &nameSpace, const StoredProject &project);

// Adds a picture (or an icon) with its bytes to a stored project that does not list it yet; false
// when there is no such project or it lists the name already.
bool addProjectPicture(Store &store, const QByteArray &nameSpace, const QByteArray &project, const QByteArray &picture,
                       const QByteArray &data, bool icon);

// Makes a form class the main form of a stored project that has none, and a form it creates at
// start under variable; false when there is no such project or it has a main form.
bool setProjectMainForm(Store &store, const QByteArray &nameSpace, const QByteArray &project,
                        const QByteArray &className, const QByteArray &variable);

// True when the header of the stored project is $LB("TLVP",name).
// Adds a class in a folder to a stored project; false when there is no such project.
bool addProjectClass(Store &store, const QByteArray &nameSpace, const QByteArray &project, const QByteArray &className,
                     const QByteArray &folder);

// Renames an item of a stored project's item node ("Globals", "Routines", ...), keeping its value;
// false when the project does not list `from` or lists `to` already.
bool renameProjectItem(Store &store, const QByteArray &nameSpace, const QByteArray &project, const QByteArray &node,
                       const QByteArray &from, const QByteArray &to);

bool projectExists(Store &store, const QByteArray &nameSpace, const QByteArray &name);

// Kills the project's subtree and the blobs of its pictures and icons; a blob another project also
// lists is kept. Answers the texts of the blobs kept.
QList<QByteArray> deleteProject(Store &store, const QByteArray &nameSpace, const QByteArray &name);

} // namespace library
} // namespace devserver
