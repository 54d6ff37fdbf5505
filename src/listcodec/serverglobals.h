#pragma once

// The globals the server keeps its own work in, by name without '^': the class dictionary,
// routine sources and objects, stored projects, blobs, system settings, uploads and the scratch
// globals of every job. The studio keeps them out of a project's globals; the development
// server's imports never write them.

#include <QByteArray>

// A scratch global: ^mtemp... and ^CacheTemp..., each job's working data below its job number.
bool IsScratchGlobal(const QByteArray &name);
// One of the server's own globals, scratch globals included.
bool IsServerStoreGlobal(const QByteArray &name);
