#pragma once

#include "formdesign/components/wrappers/mcomponent.h"

// Registers every wrapper class, those of widgets and menus too (once; later calls do nothing).
void RegisterWidgetWrapperClasses();
