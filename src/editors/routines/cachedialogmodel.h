#pragma once

// What the server open and save dialogs know without a window: the file types of a filter and
// their masks, listing the server's routines, include files, classes, globals, CSP pages and
// projects for a mask, turning the typed or chosen text into names, the existence test of a
// chosen name, and the dialogs' history. Every name that reaches server code is checked against
// its grammar first and placed into a string literal.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TMConnect;

// The kinds of items the dialogs list; the numbers are the list's image indexes.
enum class TDialogItemKind : int {
    CspApplication = 0,
    Basic = 1,
    Class = 2,
    Include = 3,
    Int = 4,
    Mac = 5,
    CspPage = 6,
    Csr = 7,
    Global = 8,
    Project = 9,
    CspFolder = 10,
};

struct TDialogItem
{
    TDialogItem() = default;
    TDialogItem(QByteArray caption, TDialogItemKind kind, bool hasRecord = false, QByteArray url = {},
                QByteArray filePath = {})
        : Caption(std::move(caption)), Kind(kind), HasRecord(hasRecord), Url(std::move(url)),
          FilePath(std::move(filePath))
    {}

    QByteArray Caption;
    TDialogItemKind Kind = TDialogItemKind::Mac;
    // CSP applications, folders and pages carry their URL and server file path.
    bool HasRecord = false;
    QByteArray Url;
    QByteArray FilePath;

    int Image() const { return Kind == TDialogItemKind::CspFolder ? 0 : int(Kind); }
    // The "Type" column.
    QString TypeText() const;
};

class TCacheDialogModel
{
public:
    static constexpr int HistorySize = 10;

    TCacheDialogModel(TMConnect &connection, bool saveDialog);

    // ---- File types
    // "description|masks|description|masks..."; raises ETolvanUserError "File Open dialog
    // contains invalid filter value (%s)" (or "File Save ...") for a mask text outside the
    // known extensions. "*.*" lists every kind.
    void SetFilter(const QString &filter);
    const QStringList &Descriptions() const { return FDescriptions; }
    const QList<QByteArray> &MaskTexts() const { return FMaskTexts; }
    static bool MaskTextValid(const QByteArray &maskText);
    // CSP mode: a mask text mentions CSP or CSR pages.
    bool CspMode() const;
    // The first extension of a type's masks ("*.MAC, *.INT" -> ".MAC"); empty for "*.*".
    QByteArray TypeExtension(int type) const;

    // ---- Listing
    // The namespace rule: with the box checked and a namespace without '%', names with '%' are
    // hidden.
    bool HideOtherNamespaces = false;
    QByteArray NameSpace();
    // Items of every comma-separated mask of maskText, with the current type's mask text
    // standing in for a missing extension. Raises "Filter string contains invalid filter
    // extension (%s)".
    QList<TDialogItem> ListItems(const QByteArray &maskText, int currentType);
    // The pages and folders of a CSP folder (its URL), folders first.
    QList<TDialogItem> ListCspFolder(const QByteArray &url);
    // Creates a folder below the CSP folder of parentUrl; the name must be one folder name (no
    // separators, no "." or ".."), else ETolvanUserError and nothing is sent. The new item, or
    // an empty caption when the server refused.
    TDialogItem CreateCspFolder(const QByteArray &parentUrl, const QByteArray &name);
    static bool IsValidFolderName(const QByteArray &name);

    // ---- Names
    // Whether a server item of that name exists. A name outside its kind's grammar does not;
    // a request that fails or gets no answer raises ECacheObjectError.
    bool ServerItemExists(const QByteArray &name);
    QByteArray ServerFileNameByUrl(const QByteArray &url);
    // The parts of the name box: split at tabs (one item) or at commas (several chosen);
    // trimmed, surrounding quotes stripped and doubled quotes undone.
    static QList<QByteArray> SplitNames(const QByteArray &text, bool several);
    // A part completed with the type's extension when it has none or fails the mask check.
    QByteArray CompleteName(const QByteArray &part, int currentType) const;
    // The text for several chosen captions: each in quotes (quotes inside doubled), ", " between.
    static QByteArray JoinChosen(const QList<QByteArray> &captions);
    // Raises ETolvanUserError when a name the dialog would hand on breaks its kind's grammar.
    static void CheckItemName(const QByteArray &name);

    // Save dialog: names with another extension than the six routine and page extensions get
    // defaultExt; names without extension the type's.
    QList<QByteArray> ApplySaveExtensions(const QList<QByteArray> &names, const QByteArray &defaultExt,
                                          int currentType) const;

    // ---- History (newest first, at most ten) and the namespace box, kept in the settings
    static QStringList ReadHistory();
    static void WriteHistory(const QStringList &history);
    // text put first when it is not in history yet, the eleventh entry dropped.
    static QStringList PushHistory(QStringList history, const QString &text);
    // Entries that, with doubled quotes undone, match one of the mask text's masks (any case).
    static QStringList HistoryFor(const QStringList &history, const QByteArray &maskText);
    static bool ReadDontUseOther(bool &value);
    static void WriteDontUseOther(bool value);

private:
    bool Hidden(const QByteArray &name);
    void ListWalk(const QByteArray &global, const QByteArray &base, TDialogItemKind kind, const QByteArray &ext,
                  QList<TDialogItem> &items);
    void ListRoutineGlobal(const QByteArray &base, bool basic, QList<TDialogItem> &items);
    void ListClasses(const QByteArray &base, QList<TDialogItem> &items);
    void ListGlobals(const QByteArray &base, QList<TDialogItem> &items);
    void ListCsr(const QByteArray &base, QList<TDialogItem> &items);
    void ListCspApplications(QList<TDialogItem> &items);
    void ListProjects(const QByteArray &base, QList<TDialogItem> &items);
    QByteArray ProjectClass();

    TMConnect &FConnection;
    bool FSave;
    QStringList FDescriptions;
    QList<QByteArray> FMaskTexts;
    QByteArray FNameSpace;
};
