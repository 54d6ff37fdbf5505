// The studio: logon, main window, message loop, goodbye to the server.
#include "platform/gui/applicationhandler.h"
#include "platform/memorypolicy.h"
#include "startup/startup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    ApplyMemoryPolicy();
    TKestrinApplication application(argc, argv);
    TStartup startup;
    QString error;
    if (!startup.ParseArguments(QCoreApplication::arguments(), &error)) {
        std::fprintf(stderr, "kestrin: %s\nusage: kestrin [--alias NAME] [--quit-when-shown]\n", qPrintable(error));
        return 2;
    }
    return startup.Run();
}
