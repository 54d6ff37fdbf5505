/*
 * Gives the abstract shell interface its one out-of-line definition, the virtual destructor.
 */
#include "shell/studioshell.h"

TStudioShell::~TStudioShell() = default;
