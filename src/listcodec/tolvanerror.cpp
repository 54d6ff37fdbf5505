/*
 * Stores an exception's message both as QString and as UTF-8 bytes.
 */
#include "listcodec/tolvanerror.h"

// FMessage is declared before FWhat, so it is already filled when FWhat converts it.
ETolvanException::ETolvanException(QString message) : FMessage(std::move(message)), FWhat(FMessage.toUtf8()) {}
