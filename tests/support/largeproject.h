#pragma once

// A project of many items in the proportions of a large application: half classes (in nested
// folders, long package names), a fifth routines of every kind, and globals and CSP pages with
// their file paths in the rest. Used by the size tests and the projects benchmark.

#include "projects/tolvanproject.h"

namespace testsupport {

inline void FillLargeProject(TTolvanProject &p, int items)
{
    const int classes = items / 2, routines = items / 5, globals = (items - classes - routines) / 2;
    const int pages = items - classes - routines - globals;
    for (int i = 0; i < classes; ++i)
        p.AddClass("Large.Application.Package" + QByteArray::number(i % 25) + ".Class" + QByteArray::number(i))->Folder =
            "Folder" + QByteArray::number(i % 10) + "\\Sub" + QByteArray::number(i % 7);
    const char *const kinds[] = {".MAC", ".INT", ".BAS"};
    for (int i = 0; i < routines; ++i)
        p.AddRoutine("LargeRoutine" + QByteArray::number(i) + kinds[i % 3]);
    for (int i = 0; i < globals; ++i)
        p.AddGlobal("^LargeGlobal" + QByteArray::number(i));
    for (int i = 0; i < pages; ++i)
        p.AddCSP("/csp/user/large/page" + QByteArray::number(i) + ".csp")->Path =
            "C:\\CacheSys\\CSP\\user\\large\\page" + QByteArray::number(i) + ".csp";
    p.AUTO = {p.Classes.Items(0)->Name + "=Main"};
    p.MainForm = p.Classes.Items(0)->Name;
}

} // namespace testsupport
