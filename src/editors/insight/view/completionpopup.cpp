/*
 * Shows "name=rest" strings in a frameless tooltip window and paints the text of each row itself.
 * SetItems replaces the rows and their delegate together, because the drawing depends on the
 * style; the selection methods and ShowAt then work on that list, whose row numbers equal the
 * indexes of FItems. A double click reports the item's whole text through Chosen. Keys reach the
 * list only through calls from its owner, since neither the frame nor the list accepts the focus.
 */
#include "editors/insight/view/completionpopup.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Draws "name=kind details" as the kind word, the name in bold and the details; "name=text" of
// the template list as the name, then the text in bold.
class TItemDelegate : public QStyledItemDelegate
{
public:
    TItemDelegate(TCompletionPopup::TStyle style, QObject *parent) : QStyledItemDelegate(parent), FStyle(style) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws background and selection from a copy with its text emptied; otherwise
        // the raw item text would show under the text painted below.
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QFont normal = o.font, bold = o.font;
        bold.setBold(true);
        const QFontMetrics nm(normal), bm(bold);
        // drawText takes a baseline, so this centres the glyphs: a row 20 high with ascent 12 and
        // descent 4 gives 14, which leaves 2 pixels above and 2 below.
        const int y = o.rect.top() + (o.rect.height() + nm.ascent() - nm.descent()) / 2;
        // Only the first "=" splits the item, so later ones stay in the rest; an item without one
        // is all name.
        const qsizetype eq = text.indexOf(u'=');
        const QString name = eq < 0 ? text : text.left(eq);
        const QString rest = eq < 0 ? QString() : text.mid(eq + 1);
        int x = o.rect.left() + 1;
        if (FStyle == TCompletionPopup::sTemplates) {
            painter->setFont(normal);
            painter->drawText(x, y, name);
            const int nameWidth = bm.horizontalAdvance(name);
            painter->setFont(bold);
            // Descriptions line up 70 pixels in; a name 90 wide pushes its own to 1 + 90 + 5 = 96.
            painter->drawText(nameWidth < 71 ? o.rect.left() + 70 : x + nameWidth + 5, y, rest);
        } else {
            const qsizetype blank = rest.indexOf(u' ');
            // The kind keeps its trailing blank, which separates it from the name when it is wider
            // than the column: "Foo=METHOD (a)" gives "METHOD " and "(a)".
            const QString kind = blank < 0 ? rest : rest.left(blank + 1);
            const QString details = blank < 0 ? QString() : rest.mid(blank + 1);
            painter->setFont(normal);
            painter->drawText(x, y, kind);
            x += std::max(nm.horizontalAdvance(QStringLiteral("PROCEDURE")), bm.horizontalAdvance(kind));
            painter->setFont(bold);
            painter->drawText(x, y, name);
            x += bm.horizontalAdvance(name);
            painter->setFont(normal);
            painter->drawText(x, y, details);
        }
        painter->restore();
    }

private:
    TCompletionPopup::TStyle FStyle;
};

} // namespace

TCompletionPopup::TCompletionPopup(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint), FList(new QListWidget(this))
{
    setObjectName(QStringLiteral("CompletionList"));
    setAccessibleName(QStringLiteral("Completion list"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::NoFocus);
    FList->setObjectName(QStringLiteral("CompletionItems"));
    FList->setAccessibleName(QStringLiteral("Completion items"));
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FList);
    connect(FList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        emit Chosen(FItems.value(FList->row(item)));
    });
}

void TCompletionPopup::SetItems(const QStringList &items, const QStringList &inserts, TStyle style)
{
    FItems = items;
    FInserts = inserts;
    // The view neither owns nor deletes its delegate, so the previous one has to go here or each
    // call would leave one behind.
    delete FList->itemDelegate();
    FList->setItemDelegate(new TItemDelegate(style, FList));
    FList->clear();
    for (const QString &item : items) {
        auto *row = new QListWidgetItem(item, FList);
        // What a screen reader says: the name and its kind.
        row->setData(Qt::AccessibleTextRole, QString(item).replace(u'=', u' '));
    }
    resize(style == sTemplates ? 262 : 350, FList->sizeHintForRow(0) * VisibleRows() + 2 * frameWidth() + 4);
    if (!items.isEmpty())
        FList->setCurrentRow(0);
}

void TCompletionPopup::SelectMatching(const QString &text)
{
    int row = 0;
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        if (FItems.at(i).startsWith(text, Qt::CaseInsensitive)) {
            row = int(i);
            break;
        }
    }
    if (!FItems.isEmpty())
        FList->setCurrentRow(row);
}

int TCompletionPopup::CurrentRow() const { return FList->currentRow(); }

QString TCompletionPopup::CurrentItem() const { return FItems.value(FList->currentRow()); }

void TCompletionPopup::MoveSelection(int rows)
{
    if (FItems.isEmpty())
        return;
    // With 5 items and row 3 current, a page of 8 down asks for row 11 and stops at 4.
    FList->setCurrentRow(qBound(0, FList->currentRow() + rows, int(FItems.size()) - 1));
}

void TCompletionPopup::ShowAt(QPoint screenPos)
{
    const QScreen *s = QGuiApplication::screenAt(screenPos);
    if (!s)
        s = QGuiApplication::primaryScreen();
    QPoint pos = screenPos;
    // A list that would cross the right edge opens to the left of the point: x 1800 on a screen
    // 1920 wide with a list of 350 becomes 1450.
    if (s && pos.x() + width() > s->geometry().right())
        pos.rx() -= width();
    move(pos);
    show();
    raise();
}
