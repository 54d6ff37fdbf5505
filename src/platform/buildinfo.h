#pragma once

#include <QString>

// The program's version ("0.1.0", from the project) and its build: the source revision it was
// built from as `git describe` gives it, or the version when the source is not a git checkout.
// Both are written at build time.
QString KestrinVersion();
QString KestrinBuild();
