#pragma once

#include "listcodec/tolvanerror.h"

// An error in reading or writing a class on the server, shown to the user like the others.
class ECacheObjectError : public ETolvanException
{
public:
    using ETolvanException::ETolvanException;
};
