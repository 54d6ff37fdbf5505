#pragma once

#include <QByteArray>

// The one rule by which a character code of a form string ('#233', a wide string's character)
// becomes server text, for the designer and the generated code alike: codes below 128 as they
// are, others as the server's code page holds the character, and "?" for a character the code
// page cannot hold (never the encoder's substitute control character).
QByteArray FormCharBytes(uint code);
