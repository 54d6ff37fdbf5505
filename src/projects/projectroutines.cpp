#include "projects/projectroutines.h"

const char PrePostRoutineTemplate[] = "PreImport(ProjectName)\r\n q 0\r\nPostImport(ProjectName)\r\n q 0\r\n"
                                      "PreExport(ProjectName)\r\n q 0\r\nPostExport(ProjectName)\r\n q 0";

bool IsValidHookRoutineText(const QList<QByteArray> &lines)
{
    for (const char *label : {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"}) {
        bool found = false;
        for (const QByteArray &line : lines)
            found = found || line.startsWith(label);
        if (!found)
            return false;
    }
    return true;
}
