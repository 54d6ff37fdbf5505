/*
 * Supplies the starting text of two kinds of project routine and tests whether a routine's lines
 * hold the hook labels. The test looks for the same six labels that the hook template defines, so
 * a label renamed in one place must be renamed in the other, or a routine started from the
 * template no longer passes.
 */
#include "projects/projectroutines.h"

// Labels start in the first column and commands after a space, which is how ObjectScript tells
// them apart; the last line has no CR LF.
const char PrePostRoutineTemplate[] = "PreImport(ProjectName)\r\n q 0\r\nPostImport(ProjectName)\r\n q 0\r\n"
                                      "PreExport(ProjectName)\r\n q 0\r\nPostExport(ProjectName)\r\n q 0";

// A label counts only at the very start of a line and in the same letter case: "PreRead(UserName)"
// matches, " PreRead" and "preread" do not. Arguments and the code below the label are not looked
// at, and the order of the labels does not matter.
bool IsValidHookRoutineText(const QList<QByteArray> &lines)
{
    for (const char *label : {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"}) {
        bool found = false;
        // Once found is true it stays true, and the || skips the comparison for the remaining
        // lines.
        for (const QByteArray &line : lines)
            found = found || line.startsWith(label);
        // One missing label settles the answer, so an empty list fails at PostRead.
        if (!found)
            return false;
    }
    return true;
}

// The adjacent literals join into one string, so each line carries its own CR LF; without it the
// next line would run on, and a label there would lose its place in the first column. Keep the
// space before each semicolon and q, and none before a label.
const char HookRoutineTemplate[] =
    " ; VIRivezo hook routine. See corresponding functions for details.\r\n"
    " ; Function parameters:\r\n"
    " ; Username - user name provided during database logon\r\n"
    " ; ObjectName - Name of object\r\n"
    " ; ObjectType - type of object to work with. Possible values are:\r\n"
    " ;    \"CLS\" - class\r\n"
    " ;    \"INT\" - INT COS routine\r\n"
    " ;    \"MAC\" - MAC COS routine\r\n"
    " ;    \"BAS\" - Basic routine\r\n"
    " ;    \"CSP\" - CSP file\r\n"
    " ;    \"CSR\" - CSR file\r\n"
    " ; &OpenMode - reference to integer value that specifies how editor should treat object after certain operation.  Possible values are:\r\n"
    " ;   0 - open with read-write access (default value)\r\n"
    " ;   1 - open with read-only access\r\n"
    " ;   2 - deny access (object will not be loaded into editor) (for PreRead function only)\r\n"
    " ; &Message - reference to string value that will be displayed as message box, if not empty. Empty by default.\r\n"
    " ;\r\n"
    " ; All functions should return 0 for success indication. If returned value differs from 0, editor will ignore OpenMode and Message values,\r\n"
    " ; open object with read-write access and notify user about error code value. The same will happen if routine is not compiled or contain\r\n"
    " ; any runtime errors.\r\n"
    "\r\n"
    " ; Function is called after object is loaded succesfully into editor\r\n"
    " ; Set OpenMode to 0/1 to specify fullread-only access to object being loaded.\r\n"
    "PostRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)\r\n"
    " q 0\r\n"
    "\r\n"
    " ; Functions is called before object is loaded into editor\r\n"
    " ; Set OpenMode parameter to manage access type for the object. The only function\r\n"
    " ; that can specify 2 (deny access) as OpenMode value. This value will cancel\r\n"
    " ; object loading.\r\n"
    "PreRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)\r\n"
    " q 0\r\n"
    "\r\n"
    " ; Function is called when user pressed Save button, but before object is really saved.\r\n"
    " ; Set OpenMode to 1 to cancel save.\r\n"
    "PreSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)\r\n"
    " q 0\r\n"
    "\r\n"
    " ; Function is called after object is successfully saved into database.\r\n"
    " ; OpenMode parameter is ignored.\r\n"
    "PostSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)\r\n"
    " q 0\r\n"
    "\r\n"
    " ; Function is called just before object in editor to be marked as modified.\r\n"
    " ; Set OpenMode to 0 to enable object editing or 1 to deprecate further object editing.\r\n"
    "PostModify(UserName, ObjectName, ObjectType, &OpenMode, &Message)\r\n"
    " q 0\r\n"
    "\r\n"
    " ; Function is called just after object is closed in editor\r\n"
    " ; No values analyzed after call by editor\r\n"
    "PostClose(Username, ObjectName, ObjectType, &OpenMode, &Message)\r\n"
    " q 0";
