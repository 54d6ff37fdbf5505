#pragma once

// Every helper header at once. New code includes the header of its concern instead.

#include "connection/classnames.h"
#include "connection/environment.h"
#include "connection/hexlines.h"
#include "connection/horolog.h"
#include "connection/objectscriptstring.h"
#include "connection/routinefiles.h"
#include "connection/textfunctions.h"
#include "connection/textmatching.h"
