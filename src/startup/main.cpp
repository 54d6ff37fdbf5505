// The studio: logon, main window, message loop, goodbye to the server.
#include "platform/gui/applicationhandler.h"
#include "startup/startup.h"

int main(int argc, char **argv)
{
    TKestrinApplication application(argc, argv);
    TStartup startup;
    return startup.Run();
}
