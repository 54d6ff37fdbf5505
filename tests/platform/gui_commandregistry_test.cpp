#include "platform/gui/commandregistry.h"
#include "platform/gui/commandids.h"

#include <QAction>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Two pages and a registry that reads the page from the test.
class CommandRegistryTest : public ::testing::Test
{
protected:
    enum { Left = 1, Right = 2 };
    CommandRegistryTest()
    {
        Commands.CurrentContext = [this] { return Page; };
        Commands.ShowError = [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                Shown << QString::fromUtf8(e.what());
            }
        };
    }
    void Show(int page)
    {
        Page = page;
        Commands.Update();
    }

    int Page = Left;
    TCommandRegistry Commands;
    QStringList Shown;
};

} // namespace

TEST_F(CommandRegistryTest, TheHandlerOfThePageShownRunsAndACommandWithoutOneStaysOff)
{
    QAction *save = Commands.Register(CommandId::miSave, "&Save", QKeySequence::Save);
    EXPECT_EQ(Commands.Action(CommandId::miSave), save);
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_FALSE(save->isEnabled()) << "no work yet";

    QStringList ran;
    Commands.AddHandler(CommandId::miSave, Left, [&] { ran << "left"; });
    bool rightCan = false;
    Commands.AddHandler(
        CommandId::miSave, Right, [&] { ran << "right"; }, [&] { return rightCan; });
    // A handler for every page serves the pages without one of their own.
    Commands.AddHandler(CommandId::miSave, TCommandRegistry::AnyContext, [&] { ran << "any"; });

    const struct
    {
        int page;
        bool can, enabled;
        const char *runs;
    } cases[] = {
        {Left, false, true, "left"},
        {Right, false, false, nullptr},
        {Right, true, true, "right"},
        {7, false, true, "any"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        rightCan = c.can;
        Show(c.page);
        EXPECT_EQ(save->isEnabled(), c.enabled);
        ran.clear();
        save->trigger();
        EXPECT_EQ(ran, c.runs ? QStringList{c.runs} : QStringList());
    }
    EXPECT_TRUE(Commands.HasHandler(CommandId::miSave, 7));
    EXPECT_FALSE(Commands.HasHandler(CommandId::miCompile, Left));
}

TEST_F(CommandRegistryTest, ACommandActsInItsContextsUnderItsConditionsAndAStaleStateRunsNothing)
{
    QAction *compile = Commands.Register(CommandId::miCompile, "Compile");
    int runs = 0;
    // A handler for every context serves only the contexts the command is given.
    Commands.AddHandler(CommandId::miCompile, TCommandRegistry::AnyContext, [&] { ++runs; });
    Commands.SetContexts({CommandId::miCompile}, {Left});
    bool ready = false;
    bool ruleAsked = false;
    Commands.AddCondition(CommandId::miCompile, [&] { return ready; });
    Commands.SetRule(CommandId::miCompile, TCommandRegistry::AnyContext, [&] {
        ruleAsked = true;
        return true;
    });
    Show(Left);
    EXPECT_FALSE(compile->isEnabled()) << "its condition does not hold";
    EXPECT_FALSE(ruleAsked) << "the condition comes before the handler's rule";
    ready = true;
    Show(Right);
    EXPECT_FALSE(compile->isEnabled());
    EXPECT_FALSE(Commands.HasHandler(CommandId::miCompile, Right));
    Show(Left);
    EXPECT_TRUE(compile->isEnabled());
    EXPECT_TRUE(Commands.HasHandler(CommandId::miCompile, Left));
    // The page changed without an update: the trigger asks the rules again.
    Page = Right;
    compile->trigger();
    EXPECT_EQ(runs, 0);
    Page = Left;
    compile->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(CommandRegistryTest, WhatAHandlerThrowsIsShownOnceAndGoesNoFurther)
{
    QAction *remove = Commands.Register(CommandId::miDelete, "Delete");
    Commands.AddHandler(CommandId::miDelete, Left, [] { throw std::runtime_error("Can't delete"); });
    // A rule that throws counts as off and is shown too.
    Commands.Register(CommandId::miCompile, "Broken");
    Commands.AddHandler(
        CommandId::miCompile, Left, [] {}, []() -> bool { throw std::runtime_error("no rule"); });
    QStringList ran;
    QObject::connect(&Commands, &TCommandRegistry::Ran, [&](const QString &id) { ran << id; });
    Show(Left);
    EXPECT_FALSE(Commands.Action(CommandId::miCompile)->isEnabled());
    Shown.clear();
    remove->trigger();
    EXPECT_EQ(Shown, QStringList{"Can't delete"});
    EXPECT_EQ(ran, QStringList{CommandId::miDelete.Name()});
}

// A command's name that arrives at run time (an action's object name, a setting) is looked up
// among the commands; a name no command has is reported where it arrives, never dropped.
TEST_F(CommandRegistryTest, ANameNoCommandHasIsReportedWhereItArrives)
{
    EXPECT_EQ(TCommandId::FromName(u"miSave"), CommandId::miSave);
    EXPECT_EQ(TCommandId::Find(u"miSvae"), std::nullopt);
    try {
        TCommandId::FromName(u"miSvae");
        ADD_FAILURE() << "an unknown name was taken";
    } catch (const EUnknownCommand &e) {
        EXPECT_STREQ(e.what(), "No command is named \"miSvae\".");
    }

    // An action that arrives with a misspelt object name is refused and gets no place.
    QAction misspelt(QStringLiteral("Save"));
    misspelt.setObjectName(QStringLiteral("miSvae"));
    EXPECT_THROW(Commands.Register(&misspelt), EUnknownCommand);
    EXPECT_FALSE(Commands.Ids().contains(QStringLiteral("miSvae")));
    // One with a command's name takes its place under that command.
    QAction save(QStringLiteral("Save"));
    save.setObjectName(QString::fromUtf16(u"miSave"));
    EXPECT_EQ(Commands.Register(&save), &save);
    EXPECT_EQ(Commands.Action(CommandId::miSave), &save);
}
