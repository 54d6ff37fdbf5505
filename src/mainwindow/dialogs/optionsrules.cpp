/*
 * Converts between the options dialogs' controls and the values kept in the settings. One flag
 * table serves both directions: FlagSet looks for a row's letters in stored text, and
 * CompileOptionsText joins the letters of the checked rows. Nothing else is kept between calls.
 */
#include "mainwindow/dialogs/optionsrules.h"

#include <cmath>

const QList<TCompileFlag> &TOptionsRules::CompileFlags()
{
    // Row order matters: checked lists are matched to it by index, and it sets the order of the
    // written letters. No row uses "c", so the prefix is not read as a flag.
    static const QList<TCompileFlag> flags = {
        {"cba", "Include application classes", "a"},
        {"cbb", "Include sub classes", "b"},
        {"cbd", "Display", "d"},
        {"cbe", "Delete extent", "e"},
        {"cbf", "Force a compilation even when classes instances are in use", "f"},
        {"cbh", "Generate help", "h"},
        {"cbk", "Keep source", "k"},
        {"cbl", "Use lock while compilation classes", "l"},
        {"cbp", "Include percent classes", "p"},
        {"cbq", "SQL-only compilation", "q"},
        {"cbr", "Recursive.  It means include all the classes that are dependency predecessors", "r"},
        {"cbs", "Include system classes", "s"},
        {"cbu", "Update only.  It means do not compile classes that are up-to-date", "u"},
        {"cbv", "Keep objects valid", "v"},
        {"cby",
         "Include classes that are related to the current class in the way that they either reference to or are "
         "referenced by the current class in SQL usage",
         "y"},
        {"cbo1", "Optimize ..Property to i%Property where possible", "o1"},
        {"cbo2", "Optimize calls within this class, no incremental compile support", "o2"},
        {"cbo3", "Optimize calls within this class and to system classes", "o3"},
    };
    return flags;
}

bool TOptionsRules::FlagSet(const QString &compileOptions, const TCompileFlag &flag)
{
    return compileOptions.contains(QLatin1String(flag.Letters));
}

QString TOptionsRules::CompileOptionsText(const QList<bool> &checked, const QString &prefix)
{
    QString text = prefix;
    // Stops at the shorter list; with prefix "c" and only rows 0 and 2 checked, the text is "cad".
    for (int i = 0; i < CompileFlags().size() && i < checked.size(); ++i)
        if (checked.at(i))
            text += QLatin1String(CompileFlags().at(i).Letters);
    return text;
}

QString TOptionsRules::CompileDialogPrefix(const QString &stored)
{
    return stored.startsWith(QLatin1String(OptionsPrefix)) ? QString::fromLatin1(OptionsPrefix) : QString();
}

int TOptionsRules::DelayPosition(int milliseconds)
{
    // Dividing by 250.0 keeps the fraction: 875 ms gives 1.5, rounds to 2 and becomes position 3,
    // while 625 ms gives 0.5, rounds to 0 and becomes 1.
    const double steps = std::nearbyint((milliseconds - 500) / 250.0); // the default rounding: halves to even
    return qBound(MinDelayPosition, int(steps) + 1, MaxDelayPosition);
}

int TOptionsRules::IntegerOr(const QString &text, int old)
{
    bool ok = false;
    // Empty, non-numeric or overflowing text clears ok, so old is returned.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : old;
}
